// Every control that the keys reach on every view, and a dialog's buttons, show their
// focus, upright and turned, in both skins, on the program's own pages filled from the
// local service; on the small screens the views' texts read. It draws on the UI thread:
// the hand-offs of the service's replies that it meets are those of the detail pages' own
// suite, which the thread sanitizer runs, so this gallery, all drawing, is left out of that
// run.

#include "controls/DeviceServices.h"
#include "screens/CaptionBinder.h"
#include "screens/ChoiceListView.h"
#include "screens/HelpView.h"
#include "screens/DetailsFooter.h"
#include "screens/DetailsLinks.h"
#include "screens/PopupDialog.h"
#include "screens/RecorderView.h"
#include "screens/ResultsView.h"
#include "screens/TermsView.h"
#include "screens/TrackListPanel.h"
#include "screens/TrackRowHolder.h"
#include "screens/UserListView.h"
#include "service/Settings.h"
#include "shell/Resources.h"
#include "tests/screens/DetailsOnApp.h"
#include "tests/screens/SearchReplies.h"
#include "tests/support/Contrast.h"
#include "tests/support/Ink.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <typeinfo>

using namespace vireko_testing;

namespace {

namespace pt = platform::testing;

// Every control of every view that the keys reach, and a dialog's buttons, focused and
// then not, upright and turned, in both skins: the focused look stands out. The pages are
// the program's own, filled from the local service. With VIREKO_SCREENSHOT_DIR set each
// focused control is saved (focus-<scene>-<view>-<n>.png).
struct FocusScene {
    int32_t nAngle;
    int32_t nSkin;
};

std::string NameOf(const FocusScene& scene)
{
    return std::string(scene.nAngle == 0 ? "Upright" : "Turned") + "Skin" + std::to_string(scene.nSkin);
}

class FocusGallery : public DetailsOnApp, public ::testing::WithParamInterface<FocusScene> {
protected:
    void SetUp() override
    {
        pt::SetDeviceSetting("UI_LANGUAGE", "0x0409");
        DetailsOnApp::SetUp();
        App().m_bPlayerDoubles = true;
        *GetThemeSetting() = GetParam().nSkin;
        if (GetParam().nAngle != 0)
            SetScreenAngle(GetParam().nAngle);
        UpdateImageOrientation();
        ClearImageCaches();
        Pump();
    }
    void TearDown() override
    {
        if (GetParam().nAngle != 0)
            SetScreenAngle(0);
        DetailsOnApp::TearDown();
    }
    void RegisterViews(CAppUi* pApp) override { RegisterViewFactories(pApp); }
    static std::vector<uint16_t> Pixels(const RECT& rc) { return pt::ScreenPixels(rc); }
    void Save(const std::string& name)
    {
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir && *pszDir) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/focus-" + NameOf(GetParam()) + "-" + name + ".png"));
        }
    }
    CControl* Focused() { return App().GetFocusedControl(); }
    void Key(UINT nKey)
    {
        pt::PressKey(nKey);
        Pump();
    }
    // The control the keys reach, its look focused against its look without the focus: the
    // pixels that change by 3:1 or more cover at least a two-pixel outline's area of it.
    void CheckLook(CControl* pControl, const std::string& name)
    {
        RECT const rc = IntersectRects(pControl->GetScreenRect(), GetAppWindowRect());
        int32_t const w = RectWidth(rc), h = RectHeight(rc);
        ASSERT_GT(w, 4) << name;
        ASSERT_GT(h, 4) << name;
        std::vector<uint16_t> const focused = Pixels(rc);
        Save(name);
        App().SetFocus();
        Pump();
        ASSERT_FALSE(RectDiffers(rc, IntersectRects(pControl->GetScreenRect(), GetAppWindowRect()))) << name;
        std::vector<uint16_t> const normal = Pixels(rc);
        int nStandOut = 0;
        for (size_t k = 0; k < focused.size(); ++k)
            nStandOut += testsupport::ContrastRatio(focused[k], normal[k]) >= 3.0;
        int const nOutline = w * h - (w - 4) * (h - 4);
        EXPECT_GE(nStandOut, nOutline) << name << " " << typeid(*pControl).name();
        pControl->SetFocus();
        Pump();
    }
    // A page, a popup or a page's scrolled text that takes the focus as a whole, since
    // nothing in it can: its look is the page, and the keys scroll it or do nothing.
    static bool IsPage(CControl* pControl)
    {
        return dynamic_cast<CAppView*>(pControl) || dynamic_cast<CPopupDialog*>(pControl)
            || dynamic_cast<CtlScrollPanel*>(pControl);
    }
    // Down from where the view puts the focus through every control the keys reach, then
    // Up past it, each looked at once.
    void CheckView(const std::string& name)
    {
        CAppView* pView = App().GetCurrentView();
        ASSERT_NE(pView, nullptr) << name;
        Save(name);
        std::set<CControl*> seen;
        auto Visit = [&] {
            CControl* c = Focused();
            if (!c || c == &App() || IsPage(c) || !seen.insert(c).second)
                return false;
            CheckLook(c, name + "-" + std::to_string(seen.size()));
            return true;
        };
        Visit();
        CControl* pStart = Focused();
        Walk(VK_DOWN, Visit);
        if (pStart && pStart != &App())
            pStart->SetFocus();
        Pump();
        Walk(VK_UP, Visit);
    }
    // Up to 80 presses of the key, each followed by a visit; done sooner once the focus has
    // left where the walk began and come round to it again, or has stayed on one control for
    // ten presses.
    template <class Visit>
    void Walk(UINT nKey, Visit& visit)
    {
        CControl* const pBegin = Focused();
        CControl* pLast = pBegin;
        bool bLeft = false;
        int nStill = 0;
        for (int i = 0; i < 80; ++i) {
            Key(nKey);
            visit();
            CControl* c = Focused();
            if (bLeft && c == pBegin)
                return;
            bLeft = bLeft || c != pBegin;
            nStill = c == pLast ? nStill + 1 : 0;
            pLast = c;
            if (nStill >= 10 && c && c != &App() && !IsPage(c))
                return;
        }
    }
};

TEST_P(FocusGallery, EveryControlThatTakesTheFocusShowsIt)
{
    for (int32_t nId : { EViewRecorder, EViewSettings, EViewTerms, EViewSearchLanguage, EViewHelp, EViewAbout,
             EViewAppLanguage, EViewNetwork, EViewServerMessage, EViewSearching }) {
        App().RebuildView(nId);
        Pump();
        // The lists open on their ticked row.
        if (auto* pList = dynamic_cast<CChoiceListView*>(App().GetCurrentView())) {
            int32_t const nTicked = pList->GetCheckedRow();
            ASSERT_GE(nTicked, 0) << nId;
            EXPECT_EQ(Focused(), pList->GetRow(nTicked)->GetButton()) << nId;
        }
        CheckView("view" + std::to_string(nId));
    }
    GetResultsList()->Reparse(searchtest::TrackListReply(searchtest::PlayableRows(4), 4).c_str());
    *GetLastSearchMode() = 0;
    App().RebuildView(EViewResults);
    Pump();
    CheckView("view4");

    *GetDetailsExpandedFlag() = 1;
    OpenPaperBoats(EPreviewMatchedPart);
    App().RebuildView(EViewRecordingDetails);
    auto* pPage = dynamic_cast<CRecordingDetailsView*>(App().GetCurrentView());
    ASSERT_NE(pPage, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        const CDetailsLinks& links = pPage->GetLinks();
        return links.HasLink(CDetailsLinks::EVideo) && links.HasLink(CDetailsLinks::EBuy)
            && links.HasLink(CDetailsLinks::ELyrics) && pPage->HasRecordings() && pPage->HasPlaylist()
            && ShowsPicture(pPage->GetUserPicture(), 93, 98);
    })) << s_pService->Output();
    CheckView("view13");

    App().RebuildView(EViewTrackDetails);
    auto* pTrack = dynamic_cast<CTrackDetailsView*>(App().GetCurrentView());
    ASSERT_NE(pTrack, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pTrack->GetLinks().HasLink(CDetailsLinks::EBuy); })) << s_pService->Output();
    CheckView("view14");

    for (int32_t nId : { EViewUserRecordings, EViewUserPlaylist, EViewUserInfo }) {
        App().RebuildView(nId);
        PumpUntil([] { return false; }, 300);
        CheckView("view" + std::to_string(nId));
    }

    App().RebuildView(EViewRecorder);
    Pump();
    App().ShowMessageDialogText(109, CDelegate(), 111, CDelegate(), u"A question", 121);
    Pump();
    CheckView("dialog");
}

// The help page, whose only content is a scrolled text: the focus rests on a control that
// shows it, never on the text's container, while Down scrolls the text to its end and Up
// back to its top.
TEST_P(FocusGallery, TheHelpPageScrollsItsTextUnderAFocusThatShows)
{
    App().RebuildView(EViewHelp);
    Pump();
    auto* pHelp = dynamic_cast<CHelpView*>(App().GetCurrentView());
    ASSERT_NE(pHelp, nullptr);
    CtlScrollPanel* pPanel = pHelp->GetPanel();
    std::set<CControl*> seen;
    auto ExpectShown = [&](const std::string& where) {
        CControl* c = Focused();
        ASSERT_TRUE(c && c != &App() && !IsPage(c)) << where << " " << (c ? typeid(*c).name() : "none");
        if (seen.insert(c).second)
            CheckLook(c, "help-" + std::to_string(seen.size()));
    };
    ExpectShown("opened");
    EXPECT_EQ(pPanel->GetScrollOffset(), 0);
    for (UINT nKey : { VK_DOWN, VK_UP }) {
        int32_t nLast = pPanel->GetScrollOffset();
        bool bMoved = false;
        for (int i = 0; i < 40; ++i) {
            Key(nKey);
            ExpectShown((nKey == VK_DOWN ? "down " : "up ") + std::to_string(i));
            int32_t const n = pPanel->GetScrollOffset();
            EXPECT_TRUE(nKey == VK_DOWN ? n >= nLast : n <= nLast) << n << " after " << nLast;
            bMoved = bMoved || n != nLast;
            nLast = n;
        }
        EXPECT_TRUE(bMoved) << (nKey == VK_DOWN ? "down" : "up");
        Save(nKey == VK_DOWN ? "help-scrolled-down" : "help-scrolled-up");
    }
    EXPECT_EQ(pPanel->GetScrollOffset(), 0);
    // The scene turns the screen back and shuts down with the page still shown.
}

INSTANTIATE_TEST_SUITE_P(Scenes, FocusGallery,
    ::testing::Values(FocusScene { 0, 0 }, FocusScene { 90, 0 }, FocusScene { 0, 1 }, FocusScene { 90, 1 }),
    [](const ::testing::TestParamInfo<FocusScene>& info) { return NameOf(info.param); });

// The small screens the program offers at their own density, and a VGA screen at the
// density of a larger one, where sizes written for the 480 x 800 screen shrink, beside that
// screen upright and turned: a view's title reads at least as large as the rows under it,
// the title's button as large as the title and at rest where its caption fits, a text
// under a line keeps clear of it, and the focused link's frame leaves its text whole.
// Measured on the pixels: a text's ink is what changes on the screen when it is drawn.
// With VIREKO_SCREENSHOT_DIR set the results, the home view and the focused link are saved
// (texts-<size>_<dpi>-results.png, ...-home.png, ...-terms-link.png).
struct SmallScreen {
    const char* pszSize;
    // 0: the density of a handset of that size.
    int nDpi;
};

std::string NameOf(const SmallScreen& screen)
{
    return std::string(screen.pszSize) + "_" + (screen.nDpi ? std::to_string(screen.nDpi) : "own");
}

void PrintTo(const SmallScreen& screen, std::ostream* pOut) { *pOut << NameOf(screen); }

class ScreenTexts : public DetailsOnApp, public ::testing::WithParamInterface<SmallScreen> {
protected:
    void ChooseScreen() override
    {
        pt::SetDeviceSetting("SCREEN_SIZE", std::string(GetParam().pszSize));
        if (GetParam().nDpi)
            pt::SetDeviceSetting("SCREEN_DPI", std::to_string(GetParam().nDpi));
        pt::ResetWindowManager();
    }
    void SetUp() override
    {
        pt::SetDeviceSetting("UI_LANGUAGE", "0x0409");
        DetailsOnApp::SetUp();
        App().m_bPlayerDoubles = true;
        *GetThemeSetting() = 0;
        UpdateImageOrientation();
        ClearImageCaches();
        Pump();
    }
    void RegisterViews(CAppUi* pApp) override { RegisterViewFactories(pApp); }
    void Save(const std::string& name)
    {
        const char* pszDir = std::getenv("VIREKO_SCREENSHOT_DIR");
        if (pszDir && *pszDir) {
            EXPECT_TRUE(pt::SaveScreenPng(std::string(pszDir) + "/texts-" + NameOf(GetParam()) + "-" + name + ".png"));
        }
    }
    // The part of the control's rectangle, grown by the margin, that the screen shows.
    static RECT OnScreen(CControl* pControl, int32_t nMargin = 0)
    {
        RECT rc = pControl->GetScreenRect();
        rc = { rc.left - nMargin, rc.top - nMargin, rc.right + nMargin, rc.bottom + nMargin };
        return IntersectRects(rc, GetAppWindowRect());
    }
    // The label's text drawn against the label without it: its ink, the pixels that stand
    // out by 1.5:1 or more, within the label's rectangle or the one given.
    testsupport::InkMask TextInk(CtlLabel* pLabel, std::optional<RECT> area = std::nullopt)
    {
        RECT const rc = area ? *area : OnScreen(pLabel);
        std::vector<uint16_t> const with = pt::ScreenPixels(rc);
        std::u16string const text = pLabel->GetText();
        pLabel->SetText(u"");
        Pump();
        std::vector<uint16_t> const without = pt::ScreenPixels(rc);
        pLabel->SetText(text);
        Pump();
        return testsupport::InkMask(with, without, RectWidth(rc), 1.5);
    }
    // What a step changes on the screen in the rectangle, by the contrast ratio or more.
    testsupport::InkMask InkOf(const RECT& rc, const std::function<void(bool)>& hide, double dMinRatio)
    {
        std::vector<uint16_t> const with = pt::ScreenPixels(rc);
        hide(true);
        Pump();
        std::vector<uint16_t> const without = pt::ScreenPixels(rc);
        hide(false);
        Pump();
        return testsupport::InkMask(with, without, RectWidth(rc), dMinRatio);
    }
    // The results of a singing search, four rows, the first focused.
    CResultsView* ShowResults()
    {
        GetResultsList()->Reparse(searchtest::TrackListReply(searchtest::PlayableRows(4), 4).c_str());
        *GetLastSearchMode() = 0;
        App().RebuildView(EViewResults);
        Pump();
        return dynamic_cast<CResultsView*>(App().GetCurrentView());
    }
    void Ticks(int nCount)
    {
        for (int i = 0; i < nCount; ++i) {
            CTickMessage::PostNew();
            Pump();
        }
    }
    // The clear rows between a line's ink and the ink of the text under it, measured in the
    // text's columns, against half the height of the text's first letter (a capital).
    static void ExpectClearOfLine(const testsupport::InkBounds& line, const testsupport::InkBounds& text,
        const testsupport::InkBounds& capital, const std::string& what)
    {
        ASSERT_FALSE(line.Empty()) << what << ": no line";
        ASSERT_FALSE(capital.Empty()) << what << ": no text";
        int const nGap = text.top - line.bottom;
        EXPECT_GE(2 * nGap, capital.Height()) << what << ": " << nGap << " px under the line " << line
                                              << ", the text " << text << " with a capital " << capital.Height()
                                              << " px high";
    }
};

// "Results" and the rows' "Track 1" have no descenders: the title's ink is at least as
// high as a row's.
TEST_P(ScreenTexts, AViewsTitleIsNoSmallerThanTheRowsUnderIt)
{
    GetResultsList()->Reparse(searchtest::TrackListReply(searchtest::PlayableRows(4), 4).c_str());
    *GetLastSearchMode() = 0;
    App().RebuildView(EViewResults);
    Pump();
    auto* pView = dynamic_cast<CResultsView*>(App().GetCurrentView());
    ASSERT_NE(pView, nullptr);
    Save("results");
    CtlLabel* pTitle = pView->GetCaption()->GetTitle();
    CtlLabel* pRow = pView->GetList()->GetRow(1)->GetTitle();
    ASSERT_EQ(pTitle->GetText(), u"Results");
    ASSERT_EQ(pRow->GetText(), u"Track 1");
    testsupport::InkBounds const title = TextInk(pTitle).Bounds();
    testsupport::InkBounds const row = TextInk(pRow).Bounds();
    ASSERT_FALSE(row.Empty());
    EXPECT_GE(title.Height(), row.Height()) << "title ink " << title << ", row ink " << row;
}

// The title's button after a singing search: "Language" in its ink at least as high as
// "Results" beside it (their capitals, L and R), and at rest, its pixels the same tick after
// tick, since it fits; a caption too long for the bar (the home view's hint) still scrolls.
TEST_P(ScreenTexts, TheTitlesButtonReadsAsTheTitleAndRestsWhereItFits)
{
    CResultsView* pView = ShowResults();
    ASSERT_NE(pView, nullptr);
    CCaptionBinder* pCaption = pView->GetCaption();
    CtlButton* pButton = pCaption->GetRightButton();
    CtlLabel* pText = pButton->GetFirstText();
    ASSERT_TRUE(pButton->IsVisible());
    ASSERT_EQ(pText->GetText(), u"Language");
    testsupport::InkBounds const title = TextInk(pCaption->GetTitle()).LeadingGlyph();
    testsupport::InkBounds const button = TextInk(pText).LeadingGlyph();
    ASSERT_FALSE(title.Empty());
    EXPECT_GE(button.Height(), title.Height()) << "button ink " << button << ", title ink " << title;

    auto MovesOverTicks = [&] {
        RECT const rc = OnScreen(pButton);
        std::vector<uint16_t> const first = pt::ScreenPixels(rc);
        bool bMoved = false;
        // The rest before a marquee moves is ten ticks.
        for (int i = 0; i < 30 && !bMoved; ++i) {
            Ticks(1);
            bMoved = pt::ScreenPixels(rc) != first;
        }
        return bMoved;
    };
    EXPECT_FALSE(MovesOverTicks()) << "\"Language\" in " << RectWidth(pButton->GetRect()) << " px";
    SetTitleButtonTextId(pCaption, 39);
    Pump();
    EXPECT_TRUE(MovesOverTicks()) << "the hint in " << RectWidth(pButton->GetRect()) << " px";
}

// Two texts under a line: the results' first title under the focused row's top line, and
// the home view's heading under the tabs' line. Each keeps as many clear rows under its
// line as half its capitals' height, so that it does not read as touching it. The focused
// row's line is what its focus adds by 3:1 or more, the tabs' what the tabs and their rule
// add.
TEST_P(ScreenTexts, TextsUnderALineKeepClearOfIt)
{
    CResultsView* pView = ShowResults();
    ASSERT_NE(pView, nullptr);
    CTrackRowHolder* pRow = pView->GetList()->GetRow(0);
    ASSERT_NE(pRow, nullptr);
    ASSERT_TRUE(pRow->GetButton()->HasFocus());
    CtlLabel* pTitle = pRow->GetTitle();
    RECT const row = OnScreen(pRow->GetButton());
    testsupport::InkMask const title = TextInk(pTitle, row);
    testsupport::InkMask const focus = InkOf(row, [&](bool bHide) {
        if (bHide)
            pView->GetCaption()->GetBackButton()->SetFocus();
        else
            pRow->GetButton()->SetFocus();
    }, 3.0);
    testsupport::InkBounds const titleInk = title.Bounds();
    // The line above the title: the focus's ink over the title's columns, above its letters.
    testsupport::InkBounds const line
        = focus.Within({ titleInk.left, 0, titleInk.right, std::max(0, titleInk.top) }).Bounds();
    ExpectClearOfLine(line, titleInk, title.LeadingGlyph(), "the first result's title");

    App().RebuildView(EViewRecorder);
    Pump();
    auto* pHome = dynamic_cast<CRecorderView*>(App().GetCurrentView());
    ASSERT_NE(pHome, nullptr);
    Save("home");
    CtlLabel* pHeading = pHome->GetModeLabel();
    RECT const heading = OnScreen(pHeading);
    // From the top of the view to the heading's bottom, across the view.
    RECT const area = IntersectRects({ 0, pHome->GetSingTab()->GetScreenRect().top, 10000, heading.bottom },
        pHome->GetContent()->GetScreenRect());
    testsupport::InkMask const text = TextInk(pHeading, area);
    std::vector<CControl*> const lines { pHome->GetSingTab(), pHome->GetGrabTab(), pHome->GetRulePicture() };
    testsupport::InkMask const tabs = InkOf(area, [&](bool bHide) {
        for (CControl* pControl : lines)
            pControl->Show(!bHide);
    }, 1.0);
    testsupport::InkBounds const textInk = text.Bounds();
    ExpectClearOfLine(tabs.Within({ textInk.left, 0, textInk.right, std::max(0, textInk.top) }).Bounds(), textInk,
        text.LeadingGlyph(), "the home view's heading");
}

// A result's page taken to its end with the Down key: what the steps left on the screen is
// what a full repaint draws (no stale text in the space no control covers); the credits'
// last line keeps clear of the soft-key bar (as many clear rows as half the height of a
// line of them); and on the small screens, where the small print of the 480 x 800 screen
// would not read, a line of them is at least as high as a row's: "Music recognition by"
// from its capital to its descenders against the buy row's "Buy".
TEST_P(ScreenTexts, TheResultPagesCreditsKeepClearOfTheBarAndReadAsItsRows)
{
    OpenPaperBoats(EPreviewMatchedPart);
    App().RebuildView(EViewRecordingDetails);
    Pump();
    auto* pView = dynamic_cast<CRecordingDetailsView*>(App().GetCurrentView());
    ASSERT_NE(pView, nullptr);
    const CDetailsFooter& footer = pView->GetFooter();
    ASSERT_TRUE(footer.HasLicence());
    ASSERT_TRUE(PumpUntil([&] {
        return pView->GetLinks().HasLink(CDetailsLinks::ELyrics) && pView->GetLinks().HasLink(CDetailsLinks::EBuy)
            && RectHeight(footer.GetFooterText()->GetRect()) > 0;
    })) << s_pService->Output();
    CtlScrollPanel* pPanel = pView->GetScrollPanel();
    for (int i = 0; i < 40 && pPanel->GetScrollOffset() + RectHeight(pPanel->GetWindowOnContent())
             < RectHeight(pPanel->GetContentExtent()); ++i) {
        pt::PressKey(VK_DOWN);
        Pump();
    }
    ASSERT_EQ(pPanel->GetScrollOffset() + RectHeight(pPanel->GetWindowOnContent()), RectHeight(pPanel->GetContentExtent()))
        << "the Down key did not reach the page's end";
    Save("credits");
    RECT const page = OnScreen(pPanel);
    std::vector<uint16_t> const stepped = pt::ScreenPixels(page);
    App().Invalidate();
    Pump();
    testsupport::InkBounds const stale = testsupport::InkMask(stepped, pt::ScreenPixels(page), RectWidth(page)).Bounds();
    EXPECT_TRUE(stale.Empty()) << "pixels a full repaint changes, within the page: " << stale;
    CtlLabel* pLicence = footer.GetLicenceText();
    ASSERT_EQ(pLicence->GetText(), u"Music recognition by");
    int nLowest = 0;
    for (CtlLabel* pText : { pLicence, footer.GetFooterText() }) {
        testsupport::InkBounds const ink = TextInk(pText).Bounds();
        ASSERT_FALSE(ink.Empty()) << platform::Utf16ToUtf8(pText->GetText()) << " not on the screen";
        nLowest = std::max(nLowest, OnScreen(pText).top + ink.bottom);
    }
    // The licence's first line: its ink down to the first row without any.
    testsupport::InkMask const licence = TextInk(pLicence);
    testsupport::InkBounds const all = licence.Bounds();
    int nLineEnd = all.top;
    for (bool bInked = true; bInked && nLineEnd < all.bottom; ++nLineEnd) {
        bInked = false;
        for (int x = all.left; x < all.right && !bInked; ++x)
            bInked = licence.At(x, nLineEnd);
    }
    testsupport::InkBounds const line = licence.Within({ all.left, all.top, all.right, nLineEnd }).Bounds();
    int const nGap = GetAppWindowRect().bottom - nLowest;
    EXPECT_GE(2 * nGap, line.Height()) << nGap << " px between the credits and the bar, a line of them "
                                       << line.Height() << " px high";
    if (GetScreenShortSide() < 480) {
        CtlLabel* pRow = pView->GetLinks().GetRow(CDetailsLinks::EBuy)->GetText();
        ASSERT_EQ(pRow->GetText(), u"Buy");
        testsupport::InkBounds const row = TextInk(pRow).Bounds();
        ASSERT_FALSE(row.Empty());
        EXPECT_GE(line.Height(), row.Height()) << "a line of the credits " << line << ", the row's " << row;
    }
}

// The terms link, focused: the pixels its focus adds to the page without its text (the
// frame) and the pixels of its text, focused or not, have none in common; and focused, its
// text and underline take as much room as unfocused, none of them hidden.
TEST_P(ScreenTexts, TheFocusedLinksFrameLeavesItsTextWhole)
{
    App().RebuildView(EViewTerms);
    Pump();
    auto* pTerms = dynamic_cast<CTermsView*>(App().GetCurrentView());
    ASSERT_NE(pTerms, nullptr);
    CtlLinkLabel* pLink = pTerms->GetLink();
    pLink->SetFocus();
    Pump();
    ASSERT_TRUE(pLink->HasFocus());
    Save("terms-link");
    // The frame may lie around the link's box: a margin as wide as any frame.
    RECT const rc = OnScreen(pLink, 8);
    RECT const panel = pTerms->GetPanel()->GetScreenRect();
    ASSERT_EQ(IntersectRects(pLink->GetScreenRect(), panel).bottom, pLink->GetScreenRect().bottom) << "link below the page";
    int32_t const w = RectWidth(rc);
    std::u16string const text = pLink->GetText();
    std::vector<uint16_t> const focusedText = pt::ScreenPixels(rc);
    pLink->SetText(u"");
    Pump();
    std::vector<uint16_t> const focusedEmpty = pt::ScreenPixels(rc);
    App().SetFocus();
    Pump();
    std::vector<uint16_t> const normalEmpty = pt::ScreenPixels(rc);
    pLink->SetText(text);
    Pump();
    std::vector<uint16_t> const normalText = pt::ScreenPixels(rc);

    testsupport::InkMask const frame(focusedEmpty, normalEmpty, w);
    testsupport::InkMask const focusedInk(focusedText, focusedEmpty, w);
    testsupport::InkMask const normalInk(normalText, normalEmpty, w);
    ASSERT_GT(frame.Count(), 0) << "no focus frame";
    ASSERT_GT(normalInk.Count(), 0) << "no text";
    int nCovered = 0;
    std::optional<std::pair<int, int>> first;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < w; ++x)
            if (frame.At(x, y) && (focusedInk.At(x, y) || normalInk.At(x, y))) {
                ++nCovered;
                if (!first)
                    first = { x + rc.left, y + rc.top };
            }
    EXPECT_EQ(nCovered, 0) << "text pixels under the frame, the first at (" << (first ? first->first : 0) << ", "
                           << (first ? first->second : 0) << "); text ink " << normalInk.Bounds() << ", frame "
                           << frame.Bounds() << " within " << rc.left << ", " << rc.top;
    EXPECT_EQ(focusedInk.Bounds(), normalInk.Bounds()) << "the focused text's ink against the unfocused";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTexts,
    ::testing::Values(SmallScreen { "176x220", 0 }, SmallScreen { "220x176", 0 }, SmallScreen { "240x320", 0 },
        SmallScreen { "320x240", 0 }, SmallScreen { "640x480", 72 }, SmallScreen { "480x800", 0 },
        SmallScreen { "800x480", 0 }),
    [](const ::testing::TestParamInfo<SmallScreen>& info) { return "S" + NameOf(info.param); });

} // namespace
