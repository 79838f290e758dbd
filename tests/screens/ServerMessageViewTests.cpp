// The message page on the application object: its soft keys by the forced flag and the
// link, the link opened (by a fake xdg-open on PATH that writes down its arguments) before
// the program quits with 0, an ordinary message going back to the view it interrupted,
// and no busy animation while it is shown.

#include "controls/CtlAnimation.h"
#include "controls/History.h"
#include "screens/ServerMessageView.h"
#include "screens/TermsView.h"
#include "service/ServerReply.h"
#include "service/ServiceHost.h"
#include "shell/Resources.h"
#include "tests/screens/AppViewsTesting.h"
#include "tests/support/FakeOpener.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace appviewstest;

constexpr int32_t LEFT_SOFT_KEY = 112;

class MessagePage : public AppViewsTest {
protected:
    void SetUp() override
    {
        AppViewsTest::SetUp();
        pt::SetDeviceSetting("OPENER", std::nullopt);
        m_opener.emplace();
        StartProgram();
    }
    void TearDown() override
    {
        m_opener.reset();
        AppViewsTest::TearDown();
    }
    // What the fake opener was given (the count of its arguments first); none when it was
    // not run within the time.
    std::vector<std::string> Opened(int nMs) { return m_opener->Opened(nMs); }
    CServerMessageView* ShowMessage(uint8_t bForced, const std::u16string& url)
    {
        ShowServerMessage(u"A title", u"The text of the message", bForced, url);
        Pump();
        return Current<CServerMessageView>();
    }
    const vireko_testing::CTestVirekoApp::SoftKeyPair& Keys() { return *App().GetSoftKeyPair(0); }

    std::optional<testsupport::CFakeOpener> m_opener;
};

TEST_F(MessagePage, AForcedMessageWithoutALinkHasNoLeftActionAndExitOnTheRight)
{
    CServerMessageView* pView = ShowMessage(1, u"");
    ASSERT_NE(pView, nullptr);
    EXPECT_TRUE(pView->IsMessageMode());
    EXPECT_EQ(pView->GetTitle()->GetText(), u"A title");
    EXPECT_EQ(pView->GetText()->GetText(), u"The text of the message");
    EXPECT_EQ(pView->GetIcon()->GetPictureId(), CServerMessageView::MESSAGE_ICON);
    EXPECT_TRUE(Keys().m_left.m_action.IsEmpty());
    EXPECT_EQ(Keys().m_left.m_strLabel, GetResourceString(0));
    EXPECT_EQ(Keys().m_right.m_strLabel, GetResourceString(3));
    EXPECT_FALSE(Keys().m_right.m_action.IsEmpty());

    // The left key does nothing: the page stays and the program runs on.
    Release(LEFT_SOFT_KEY);
    Pump();
    EXPECT_EQ(App().GetCurrentViewId(), EViewServerMessage);
    EXPECT_FALSE(pt::HasQuit());
    EXPECT_TRUE(Opened(200).empty());
}

TEST_F(MessagePage, AForcedMessagesLeftKeyOpensItsLinkAndTheProgramQuitsWithZero)
{
    CServerMessageView* pView = ShowMessage(1, u"http://example.com/update?from=1.6");
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetLink(), u"http://example.com/update?from=1.6");
    EXPECT_EQ(Keys().m_left.m_strLabel, GetResourceString(13));
    EXPECT_EQ(Keys().m_right.m_strLabel, GetResourceString(3));

    Release(LEFT_SOFT_KEY);
    Pump();
    EXPECT_EQ(Opened(10000), (std::vector<std::string> { "1", "http://example.com/update?from=1.6" }));
    int nExitCode = -1;
    EXPECT_TRUE(pt::HasQuit(&nExitCode));
    EXPECT_EQ(nExitCode, 0);
}

TEST_F(MessagePage, AnOrdinaryMessageGoesBackToTheViewItInterrupted)
{
    ASSERT_NE(Open<CTermsView>(EViewTerms), nullptr);
    CServerMessageView* pView = ShowMessage(0, u"http://example.com/news");
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(CountHistoryEntries(EViewTerms), 1);
    EXPECT_EQ(Keys().m_left.m_strLabel, GetResourceString(5));
    EXPECT_EQ(Keys().m_right.m_strLabel, GetResourceString(15));

    Release(LEFT_SOFT_KEY);
    Pump();
    EXPECT_EQ(App().GetCurrentViewId(), EViewTerms);
    EXPECT_NE(Current<CTermsView>(), nullptr);
    EXPECT_EQ(CountHistoryEntries(EViewTerms), 0);
    EXPECT_FALSE(pt::HasQuit());
    EXPECT_TRUE(Opened(200).empty());
}

TEST_F(MessagePage, TheBusyAnimationStaysHiddenWhileThePageIsShown)
{
    CtlAnimation* pBusy = App().GetBusyAnimation();
    ASSERT_NE(pBusy, nullptr);
    // An open request raises the busy count.
    App().RaiseBusy();
    Pump();
    ASSERT_TRUE(pBusy->IsSelfVisible());

    CServerMessageView* pView = ShowMessage(0, u"");
    ASSERT_NE(pView, nullptr);
    EXPECT_TRUE(pView->IsBlockingBusy());
    EXPECT_FALSE(pBusy->IsSelfVisible());
    // Still hidden when another request starts meanwhile.
    App().RaiseBusy();
    Pump();
    EXPECT_FALSE(pBusy->IsSelfVisible());

    Release(LEFT_SOFT_KEY);
    Pump();
    EXPECT_NE(App().GetCurrentViewId(), EViewServerMessage);
    EXPECT_TRUE(pBusy->IsSelfVisible());
    EXPECT_EQ(App().GetBusySuppressCount(), 0);
    App().LowerBusy();
    App().LowerBusy();
    Pump();
    EXPECT_FALSE(pBusy->IsSelfVisible());
}

TEST_F(MessagePage, ItsPanelLiesBesideTheViewAndGoesWithIt)
{
    CServerMessageView* pView = ShowMessage(0, u"");
    ASSERT_NE(pView, nullptr);
    CtlPanel* pPanel = pView->GetPanel();
    EXPECT_EQ(pPanel->GetParent(), pView->GetParent());
    // The content panel covers the view: the page has no visible title bar.
    EXPECT_EQ(BoxOf(pPanel->GetScreenRect()), BoxOf(pView->GetScreenRect()));
    EXPECT_TRUE(pView->IsListening());

    Release(LEFT_SOFT_KEY);
    Pump();
    // Hidden, then deleted with the view: nothing of the page is left under the shell.
    for (CControl* c = App().GetFirstChild(); c; c = c->GetNextSibling())
        EXPECT_NE(c, pPanel);
}

} // namespace
