// View 15, the user's profile, against a user model whose results the tests post: the
// failed request, the texts and their measured heights, #194 under the picture or the
// third line, condition 8, and the picture asked for at its label's size.

#include "tests/screens/DetailsTesting.h"
#include "tests/support/LayoutTesting.h"

using namespace detailstest;

namespace {

using View = CUserInfoView;

class UserInfo : public DetailsTest {
protected:
    View* Open() { return Show<View>(EViewUserInfo); }
    RECT Place(View* pView, int32_t nId) const { return GetLayoutRect(Element(pView, nId), LayoutFrameScrolledRoot); }
    // What the information reply would copy from the user record.
    void PostInformation(const std::u16string& display, const std::u16string& extra3, const std::u16string& extra1,
                         const std::u16string& extra2)
    {
        CUserRecord* pUser = Users()->GetCurrentUser();
        pUser->m_strDisplayName = display;
        pUser->m_strExtraText3 = extra3;
        pUser->m_strExtraText1 = extra1;
        pUser->m_strExtraText2 = extra2;
        pUser->m_strPictureUrl = u"http://svc.example/pictures/user/alice.png";
        Users()->PostUserInformation(1);
        Pump();
    }
};

TEST_F(UserInfo, AFailedRequestShowsTheNoInformationTextWithEmptyNames)
{
    View* pView = Open();
    ASSERT_NE(pView, nullptr);
    // No request layer: the information request failed.
    EXPECT_EQ(pView->GetLabel(View::EExtraText3)->GetText(), u"S74");
    EXPECT_EQ(pView->GetLabel(View::EUserName)->GetText(), u"");
    EXPECT_EQ(pView->GetLabel(View::EDisplayName)->GetText(), u"");
    EXPECT_EQ(pView->GetCaption()->GetTitle()->GetText(), u"S220");
    EXPECT_EQ(App().m_nLeftSoftKey, 0);
    EXPECT_EQ(App().m_nRightSoftKey, 0);
    EXPECT_EQ(App().m_nPreviewMenuItem, 1);
    // The name lines take no height without text; the failure text its line.
    EXPECT_EQ(GetLayoutHeight(Element(pView, 191)), 0);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 192)), 0);
    EXPECT_GT(GetLayoutHeight(Element(pView, 193)), 0);
    // The picture could not be had.
    EXPECT_EQ(pView->GetLabel(View::EPicture)->GetPictureId(), 152);
}

TEST_F(UserInfo, TheRepliesTextsTakeTheirFontsAndHeights)
{
    View* pView = Open();
    PostInformation(u"Alice A.", u"", u"", u"");
    EXPECT_EQ(pView->GetLabel(View::EUserName)->GetText(), u"alice");
    EXPECT_EQ(pView->GetLabel(View::EDisplayName)->GetText(), u"Alice A.");
    EXPECT_EQ(pView->GetLabel(View::EExtraText3)->GetText(), u"");
    EXPECT_EQ(Users()->GetUserImageUrl(), u"http://svc.example/pictures/user/alice.png");
    // The fonts of the reference elements: 28 px bold for the name, 22 px bold for the
    // second line, 18 px regular for the third.
    EXPECT_EQ(GetLayoutHeight(Element(pView, 186)), 28);
    EXPECT_EQ(pView->GetLabel(View::EUserName)->GetFont()->GetSpec().m_nSize, 28);
    EXPECT_TRUE(pView->GetLabel(View::EUserName)->GetFont()->GetSpec().m_bBold);
    EXPECT_EQ(pView->GetLabel(View::EDisplayName)->GetFont()->GetSpec().m_nSize, 22);
    EXPECT_EQ(pView->GetLabel(View::EExtraText3)->GetFont()->GetSpec().m_nSize, 18);
    EXPECT_FALSE(pView->GetLabel(View::EExtraText3)->GetFont()->GetSpec().m_bBold);
    // One line each, as tall as the font's line: the elements and the labels alike.
    int32_t const nName = GetLayoutHeight(Element(pView, 191));
    EXPECT_GT(nName, 0);
    EXPECT_EQ(RectHeight(pView->GetLabel(View::EUserName)->GetRect()), nName);
    EXPECT_EQ(GetLayoutHeight(Element(pView, 193)), 0);
    // No first block: condition 8 stays 0, #199 the full width.
    EXPECT_EQ(RectWidth(Place(pView, 199)), 480);
    EXPECT_EQ(pView->GetLabel(View::EExtraText1Caption)->GetText(), u"");
    EXPECT_EQ(pView->GetLabel(View::EExtraText2Caption)->GetText(), u"");
}

TEST_F(UserInfo, TheBlocksOfTextWithTheirCaptions)
{
    View* pView = Open();
    PostInformation(u"", u"", u"First block", u"Second block");
    EXPECT_EQ(pView->GetLabel(View::EExtraText1Caption)->GetText(), u"S78");
    EXPECT_EQ(pView->GetLabel(View::EExtraText1)->GetText(), u"First block");
    EXPECT_EQ(pView->GetLabel(View::EExtraText2Caption)->GetText(), u"S77");
    EXPECT_EQ(pView->GetLabel(View::EExtraText2)->GetText(), u"Second block");
    // Condition 8 at 1: #199 has its 20 px insets and its measured height.
    RECT const block = Place(pView, 199);
    EXPECT_EQ(block.left, 20);
    EXPECT_EQ(block.right, 460);
    EXPECT_GT(RectHeight(block), 0);
    EXPECT_GT(RectHeight(Place(pView, 197)), 0);
    EXPECT_EQ(Place(pView, 196).top, block.bottom + 25);
    // A later reply without them: the second block is emptied, the first keeps its text
    // while condition 8 goes back to 0.
    PostInformation(u"", u"", u"", u"");
    EXPECT_EQ(pView->GetLabel(View::EExtraText2)->GetText(), u"");
    EXPECT_EQ(pView->GetLabel(View::EExtraText2Caption)->GetText(), u"");
    EXPECT_EQ(pView->GetLabel(View::EExtraText1)->GetText(), u"First block");
    EXPECT_EQ(RectWidth(Place(pView, 199)), 480);
}

TEST_F(UserInfo, ATurnOfTheScreenKeepsTheFirstBlocksInsets)
{
    View* pView = Open();
    PostInformation(u"", u"", u"First block", u"");
    ASSERT_EQ(Place(pView, 199).left, 20);
    // The display change binds the same page again: condition 8 stays 1.
    SetScreenAngle(90);
    Pump();
    ASSERT_EQ(Current<View>(), pView);
    EXPECT_EQ(Place(pView, 199).left, 20);
    EXPECT_GT(RectHeight(Place(pView, 199)), 0);
    SetScreenAngle(0);
    Pump();
}

TEST_F(UserInfo, AHalfTurnOfTheScreenLaysThePageOutAgainWithItsMeasuredTexts)
{
    // Upside down the screen keeps its size: the display change binds the same page again
    // and declares its content afresh; without a change of size the page must still be
    // laid out (else a drag cannot scroll it) with its texts measured again.
    View* pView = Open();
    PostInformation(u"Alice A.", u"", u"First block", u"");
    int32_t const nName = GetLayoutHeight(Element(pView, 191));
    RECT const block = Place(pView, 199);
    ASSERT_GT(nName, 0);
    ASSERT_GT(RectHeight(block), 0);
    SetScreenAngle(180);
    Pump();
    ASSERT_EQ(Current<View>(), pView);
    ASSERT_TRUE(IsLayoutSolved(Element(pView, 199)));
    EXPECT_EQ(GetLayoutHeight(Element(pView, 191)), nName);
    EXPECT_EQ(BoxOf(Place(pView, 199)), BoxOf(block));
    EXPECT_EQ(RectHeight(pView->GetLabel(View::EExtraText1)->GetRect()), RectHeight(block));
    SetScreenAngle(0);
    Pump();
}

TEST_F(UserInfo, TheSpacerFollowsThePictureOrTheThirdLine)
{
    View* pView = Open();
    // Short lines end well above the picture's bottom (20 + 160 = 180): #194 under it.
    PostInformation(u"Alice", u"Singer", u"", u"");
    EXPECT_EQ(Place(pView, 190).bottom, 180);
    EXPECT_EQ(Place(pView, 194).top, 180);
    EXPECT_EQ(RectHeight(Place(pView, 194)), 0);
    EXPECT_EQ(Place(pView, 198).top, 180 + 25);
    // A third line of many wrapped lines reaches below it: #194 under the third line.
    std::u16string tall;
    for (int i = 0; i < 60; ++i)
        tall += u"word ";
    PostInformation(u"Alice", tall, u"", u"");
    RECT const third = Place(pView, 193);
    ASSERT_GT(third.bottom, 180);
    EXPECT_EQ(Place(pView, 194).top, third.bottom);
    EXPECT_EQ(RectHeight(Place(pView, 194)), 0);
    EXPECT_EQ(Place(pView, 198).top, third.bottom + 25);
    EXPECT_EQ(RectHeight(pView->GetLabel(View::EExtraText3)->GetRect()), RectHeight(third));
}

TEST_F(UserInfo, ThePictureIsAskedForAgainAfterEachSizeChangeAtItsLabelsSize)
{
    CResultLog results;
    View* pView = Open();
    CtlLabel* pPicture = pView->GetLabel(View::EPicture);
    auto Asked = [&] { return std::count(results.m_order.begin(), results.m_order.end(), "user picture 0"); };
    auto Target = [&] {
        RECT const rc = Users()->GetPictureTarget(CUserModel::EUserImage);
        return std::pair { rc.right - rc.left, rc.bottom - rc.top };
    };
    // After the first layout and after the (failed) information reply: 120 by 160 on the
    // reference screen.
    EXPECT_EQ(Asked(), 2);
    EXPECT_EQ(Target(), (std::pair { 120, 160 }));
    EXPECT_EQ(RectWidth(pPicture->GetRect()), 120);
    // After the information reply, and after each turn of the screen.
    Users()->PostUserInformation(0);
    Pump();
    EXPECT_EQ(Asked(), 3);
    SetScreenAngle(90);
    Pump();
    ASSERT_EQ(Current<View>(), pView);
    EXPECT_EQ(Asked(), 4);
    EXPECT_EQ(Target(), (std::pair { RectWidth(pPicture->GetRect()), RectHeight(pPicture->GetRect()) }));
    SetScreenAngle(0);
    Pump();
    EXPECT_EQ(Asked(), 5);
    EXPECT_EQ(Target(), (std::pair { 120, 160 }));
}

TEST_F(UserInfo, ALayoutStillQueuedWhenThePageGoesAsksForNoPicture)
{
    ASSERT_NE(Open(), nullptr);
    // The information reply asks for the texts' layout; before that layout runs, another
    // view comes (the user went back, say).
    CResultLog results;
    Users()->PostUserInformation(1);
    CShowViewMessage::PostNew(&App(), 2);
    Pump();
    EXPECT_EQ(results.m_order, (std::vector<std::string> { "user information 1" }));
}

} // namespace
