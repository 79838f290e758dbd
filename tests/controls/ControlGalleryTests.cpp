// Every control of the toolkit drawn with the program's own pictures (the built
// Vireko.res) and fonts, in portrait and landscape and in both skins, for a person to look
// at: set VIREKO_SCREENSHOT_DIR and each scene is saved there as a PNG. The checks here
// only make sure that each control drew its pictures where it stands.

#include "controls/CtlAdvButton.h"
#include "controls/CtlAnimation.h"
#include "controls/CtlButton.h"
#include "controls/CtlLinkLabel.h"
#include "controls/CtlScrollPanel.h"
#include "controls/CtlSoftKeyButton.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "tests/controls/GalleryTesting.h"

using namespace toolkittest;

namespace {

class Gallery : public GalleryTest {
protected:
    // The three button makers go the same way: create the control on the view, edit its skin
    // layout, apply a skin, then set the text and the rectangle. The inner braces end the layout
    // edit before the skin is applied.
    CtlButton* TitleButton(const RECT& rc, const char16_t* pszText)
    {
        CtlButton* pButton = CtlButton::Create(m_pView);
        {
            CLayoutEdit edit = pButton->SkinLayoutHook();
            LayoutTitleButtonInner(edit.GetRoot());
        }
        ApplyTitleButtonSkin(pButton);
        pButton->SetAlignment(TEXT_LINE_CENTER);
        // The first number of a font is its size and the second its bold flag, as the "Regular 22"
        // and "Bold 22" labels show; the buttons leave the size at 0.
        pButton->SetFont({ 0, 1, 0, 0 });
        pButton->SetTextColor(GetTextColour());
        pButton->SetText(pszText);
        pButton->SetWindowRect(rc);
        return pButton;
    }
    CtlButton* Tab(const RECT& rc, bool bActive, int32_t nIcon, const char16_t* pszText)
    {
        CtlButton* pButton = CtlButton::Create(m_pView);
        {
            CLayoutEdit edit = pButton->SkinLayoutHook();
            LayoutModeTabButton(edit.GetRoot());
        }
        // The active flag chooses both the skin and, further down, the text colour; the two must
        // agree for the tab to look right.
        bActive ? ApplyActiveTabSkin(pButton) : ApplyInactiveTabSkin(pButton);
        pButton->SetIcon(nIcon, true);
        pButton->SetAlignment(TEXT_WRAP_CENTER);
        pButton->SetFont({ 0, 1, 0, 0 });
        pButton->SetTextColor(bActive ? GetActiveTabTextColour() : GetInactiveTabTextColour());
        pButton->SetText(pszText);
        pButton->SetWindowRect(rc);
        return pButton;
    }
    CtlButton* FlatButton(const RECT& rc, const char16_t* pszText)
    {
        CtlButton* pButton = CtlButton::Create(m_pView);
        {
            CLayoutEdit edit = pButton->SkinLayoutHook();
            LayoutUserLinkButton(edit.GetRoot());
        }
        // No text colour is set for this kind, unlike the title button and the tab.
        ApplyFlatButtonSkin(pButton);
        pButton->SetAlignment(TEXT_LINE_CENTER);
        pButton->SetFont({ 0, 1, 0, 0 });
        pButton->SetText(pszText);
        pButton->SetWindowRect(rc);
        return pButton;
    }
    // The parent is a parameter because labels also stand inside rows. The label is returned so
    // that a caller can change the font or colour set here.
    CtlLabel* Label(CControl* pParent, const RECT& rc, const char16_t* pszText, int32_t nAlignment, int32_t nSize)
    {
        CtlLabel* pLabel = CtlLabel::Create(pParent);
        pLabel->SetWindowRect(rc);
        pLabel->SetFont({ nSize, 0, 0, 0 });
        pLabel->SetAlignment(nAlignment);
        pLabel->SetText(pszText);
        return pLabel;
    }
};

TEST_P(Gallery, ButtonsAndLabels)
{
    TitleButton({ 10, 5, 94, 71 }, u"EN");
    TitleButton({ 110, 5, 194, 71 }, u"Language")->SetFocus();
    // Kept in a variable because the pen is held on it later: 250, 40 lies inside 210 to 294 by 5
    // to 71.
    CtlButton* pPressed = TitleButton({ 210, 5, 294, 71 }, u"EN");
    Tab({ 10, 90, 230, 200 }, true, 157, u"Sing");
    Tab({ 240, 90, 460, 200 }, false, 155, u"Grab");
    FlatButton({ 10, 215, 160, 275 }, u"Recordings (12)");
    FlatButton({ 165, 215, 315, 275 }, u"Playlist");
    FlatButton({ 320, 215, 470, 275 }, u"Profile");

    Label(m_pView, { 10, 290, 470, 350 },
        u"A word-wrapped text that runs over two lines of the box, left aligned, white on black.", TEXT_WRAP_LEFT, 22);
    CtlLabel* pMarquee = Label(m_pView, { 10, 355, 230, 385 }, u"A one-line text too wide for its box scrolls", TEXT_LINE_LEFT, 22);
    Label(m_pView, { 240, 355, 470, 385 }, u"Right aligned", TEXT_LINE_RIGHT, 22);
    Label(m_pView, { 140, 460, 300, 490 }, u"Regular 22", TEXT_LINE_LEFT, 22);
    Label(m_pView, { 300, 460, 470, 490 }, u"Bold 22", TEXT_LINE_LEFT, 22)->SetFont({ 22, 1, 0, 0 });
    CtlLabel* pPicture = CtlLabel::Create(m_pView);
    pPicture->SetWindowRect({ 10, 395, 125, 490 });
    pPicture->SetImageId(160, true);
    CtlLinkLabel* pLink = CtlLinkLabel::Create(m_pView);
    pLink->SetWindowRect({ 140, 420, 470, 450 });
    pLink->SetFont({ 20, 1, 0, 0 });
    pLink->SetText(u"http://www.example.com/terms");
    Pump();
    // Half-way through the marquee, the pen held on the last title button.
    Ticks(30);
    (void)pMarquee;
    pt::PenDown(250, 40);
    Pump();
    // Compares addresses, not contents: the set being drawn must be the pressed set itself. The
    // picture is saved after this check and before the pen is lifted, so that it shows the pressed
    // state.
    ASSERT_TRUE(pPressed->GetDrawnSet() == &pPressed->GetPressedSet());
    SaveScreen("gallery-buttons-" + NameOf(GetParam()));

    // The points are the middles of the three title buttons: (10 + 94) / 2 is 52, then 152 and
    // 252, at the height (5 + 71) / 2, which is 38.
    for (int x : { 52, 152, 252 })
        EXPECT_TRUE(Drawn(x, 38)) << x;
    EXPECT_TRUE(Drawn(120, 120)); // the sing tab's icon
    EXPECT_TRUE(Drawn(85, 245));
    EXPECT_TRUE(Drawn(60, 440));  // the record icon
    pt::PenUp(250, 40);
    Pump();
}

TEST_P(Gallery, ListsBarsAndKeys)
{
    // Six track rows in a scroll panel, scrolled so that the bar shows.
    CtlScrollPanel* pPanel = CtlScrollPanel::Create(m_pView);
    pPanel->SetScrollBarImages(37, 38, 39, -1, -1, -1);
    CLayoutNode* pContent = pPanel->GetContentLayout();
    // Makes six row elements under the id 119; the loop finds them again by that id and the row
    // number.
    LayoutRows(pContent, 119, 6, -2);
    std::vector<CtlAdvButton*> rows;
    for (int i = 0; i < 6; ++i) {
        CtlAdvButton* pRow = CtlAdvButton::Create(pPanel->GetContent());
        ApplyRowButtonSkin(pRow);
        {
            CLayoutEdit edit = pRow->SkinLayoutHook();
            LayoutTrackRowSkin(edit.GetRoot());
        }
        LayoutTrackRow(pRow->GetContentLayout());
        ResetLayoutConditions(pRow->GetContentLayout());
        SetLayoutCondition(pRow->GetContentLayout(), 16, 0);
        // The digit is one character counted up from '1', which gives 1 to 6 here and would work
        // for up to nine rows.
        std::u16string const title = u"Track title " + std::u16string(1, static_cast<char16_t>(u'1' + i));
        CtlLabel* pTitle = Label(pRow, { 0, 0, 1, 1 }, title.c_str(), TEXT_LINE_LEFT, 30);
        pTitle->SetFont({ 30, 1, 0, 0 });
        pRow->AddChild(pTitle, 18);
        CtlLabel* pArtist = Label(pRow, { 0, 0, 1, 1 }, u"Artist", TEXT_LINE_LEFT, 26);
        pArtist->SetTextColor(GetHintTextColour(), COLOR_MODE_SET);
        pRow->AddChild(pArtist, 19);
        // Binds the row to its own element of the panel's content, so the panel's layout decides
        // where it stands.
        pRow->BindLayout(FindLayoutElement(pContent, 119, i));
        rows.push_back(pRow);
    }
    ResetLayoutConditions(pPanel->GetInnerLayout());
    // Keeps 64 pixels for the soft keys and 200 for the controls between. On a screen 800 high the
    // list is 536 high, those controls run from 546 to 719 and the keys start at 736.
    int32_t const nListHeight = m_nHeight - 64 - 200;
    pPanel->SetWindowRect({ 0, 0, m_nWidth, nListHeight });
    rows[1]->SetFocus();
    Pump();
    pPanel->ScrollBy(40);

    // A list row with its own skin, a progress bar at half, the busy animation.
    CtlAdvButton* pListRow = CtlAdvButton::Create(m_pView);
    ApplyListRowSkin(pListRow);
    {
        CLayoutEdit edit = pListRow->SkinLayoutHook();
        LayoutDetailsRowSkin(edit.GetRoot());
    }
    LayoutLinkRow(pListRow->GetContentLayout());
    CtlLabel* pRowText = Label(pListRow, { 0, 0, 1, 1 }, u"List row", TEXT_LINE_LEFT, 30);
    pRowText->SetVerticalAlignment(TEXT_MIDDLE);
    pListRow->AddChild(pRowText, 11);
    int32_t const y = nListHeight + 10;
    pListRow->SetWindowRect({ 0, y, m_nWidth, y + 88 });
    CtlScrollBar* pProgress = CtlScrollBar::Create(m_pView, 0, 100, 0, 30, CtlScrollBar::HORIZONTAL, 1);
    // The progress bar is a scroll bar with its own pictures, one of which depends on the skin,
    // and it is read-only so that it takes no input.
    pProgress->SetImages(-1, 47, -1, -1, GetParam().nSkin == 0 ? 41 : 44, -1);
    pProgress->SetReadOnly(true);
    pProgress->SetWindowRect({ 22, y + 110, m_nWidth - 22, y + 116 });
    pProgress->SetContentOffset(100, 0, 100);
    // With a range of 0 to 100 and an offset of 0, a size of 50 fills the left half.
    pProgress->SetContentSize(100, 50);
    CtlAnimation* pBusy = CtlAnimation::Create(m_pView);
    pBusy->SetWindowRect({ m_nWidth - 70, y + 125, m_nWidth - 22, y + 173 });
    pBusy->SetInterval(1);
    // Adds ten frames, 139 to 148. Which of them is showing after the ticks does not matter, as
    // the check below asks just for something drawn.
    for (int32_t nFrame = 139; nFrame <= 148; ++nFrame)
        pBusy->AddFrame(nFrame);
    Ticks(2);

    // The two soft keys along the bottom, as the application window holds them.
    CtlSoftKeyButton* pLeft = CtlSoftKeyButton::Create(&Shell(), 0);
    CtlSoftKeyButton* pRight = CtlSoftKeyButton::Create(&Shell(), 1);
    pLeft->SetWindowRect({ 0, m_nHeight - 64, m_nWidth / 2, m_nHeight });
    // Starts at the same m_nWidth / 2 where the left key ends, so the two meet without a gap even
    // at an odd width.
    pRight->SetWindowRect({ m_nWidth / 2, m_nHeight - 64, m_nWidth, m_nHeight });
    for (CtlSoftKeyButton* pKey : { pLeft, pRight })
        pKey->SetMargins(21, 21);
    pRight->SetAlignment(TEXT_WRAP_RIGHT);
    pLeft->SetLabel(u"Exit");
    pRight->SetLabel(u"Menu");
    Pump();
    SaveScreen("gallery-lists-" + NameOf(GetParam()));

    EXPECT_TRUE(pPanel->GetScrollBar()->IsSelfVisible());
    EXPECT_TRUE(Drawn(m_nWidth - 8, 40));             // the bar's thumb
    // 102 is the top of the second row, 40 the distance scrolled and 50 about half a row, so the
    // point is at 112.
    EXPECT_TRUE(Drawn(m_nWidth / 2, 102 - 40 + 50));  // the focused row's centre
    // The bar starts at 22 and is half full, so 30 lies in the filled part; y + 112 is within its
    // six pixels of height.
    EXPECT_TRUE(Drawn(30, y + 112));                  // the progress
    EXPECT_TRUE(Drawn(m_nWidth - 46, y + 149));       // a frame of the busy animation
    EXPECT_TRUE(Drawn(5, m_nHeight - 60));            // the soft key's picture
}

// Runs both tests once for each scene. The scene's name is also part of the saved file's name, so
// one scene does not overwrite another.
INSTANTIATE_TEST_SUITE_P(Screens, Gallery, GalleryScenes(), GallerySceneName);

} // namespace
