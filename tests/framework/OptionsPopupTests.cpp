// The options popup on a screen of its own, with a stand-in for the application that
// keeps the shown flag, an RGB565 back buffer and a journal of its child windows: showing
// freezes the window and builds the menu once, entries become rows with ids from 1 and
// their enabled state, the menu's sizes follow the shorter screen side, a choice runs its
// entry's callback (even one that clears the entries) and hides the popup, and hiding
// while the menu still shows takes it down.

#include "framework/CBasicMenuItem.h"
#include "framework/COptionsPopup.h"
#include "framework/COptionsPopupHost.h"
#include "framework/CKyPicture.h"
#include "shell/basetypes.h"
#include "tests/framework/MenuFixture.h"

namespace {

using namespace fwtest;

// Only the two setters write to the journal; reading the flag leaves no trace. The host owns the
// back buffer, which is freed here or when MakeScreen replaces it.
class CTestHost : public COptionsPopupHost {
public:
    ~CTestHost() override
    {
        if (m_hBack)
            DeleteObject(m_hBack);
    }
    HWND GetMainWindow() override { return m_hWnd; }
    RECT GetMainWindowRect() override
    {
        RECT r {};
        GetWindowRect(m_hWnd, &r);
        return r;
    }
    HBITMAP GetBackBuffer(HDC) override
    {
        // Raised before a bitmap is made or returned, so a failed call leaves m_hBack as it was.
        if (m_bFail)
            RaiseError(Env::ESysFailure);
        // Created at the first request and then reused, so a test that fetches the buffer
        // beforehand holds the same bitmap that the popup will be given.
        if (!m_hBack) {
            RECT client {};
            GetClientRect(m_hWnd, &client);
            void* pBits = nullptr;
            m_hBack = CreateRgb565Section(nullptr, client.right, client.bottom, &pBits);
        }
        return m_hBack;
    }
    bool IsPopupShown() override { return m_bShown; }
    void SetPopupShown(bool bShown) override
    {
        m_bShown = bShown;
        m_journal.push_back(bShown ? "flag on" : "flag off");
    }
    void ShowChildWindows(bool bShow) override { m_journal.push_back(bShow ? "children shown" : "children hidden"); }

    HWND m_hWnd { nullptr };
    HBITMAP m_hBack { nullptr };
    bool m_bShown { false };
    bool m_bFail { false };
    std::vector<std::string> m_journal;
};

class OptionsPopup : public MenuTest {
protected:
    // A buffer kept from an earlier call has the client size of that time. Dropping it makes the
    // next GetBackBuffer create one that fits the current window.
    std::unique_ptr<CBaseGUI> MakeScreen() override
    {
        auto pPopup = std::make_unique<COptionsPopup>();
        m_host.m_hWnd = m_hWnd;
        if (m_host.m_hBack) {
            DeleteObject(m_host.m_hBack);
            m_host.m_hBack = nullptr;
        }
        pPopup->SetHost(&m_host);
        // Taken before the return hands ownership to the caller; m_pPopup never owns the popup and
        // is valid only while that screen lives.
        m_pPopup = pPopup.get();
        return pPopup;
    }
    // Each delegate carries i + 1, the same number as the id of its row, so m_calls can be read as
    // a list of row ids: three entries give "Entry A" to "Entry C" with 1, 2 and 3.
    void AddEntries(int n)
    {
        for (int i = 0; i < n; ++i) {
            std::u16string text = u"Entry " + std::u16string(1, static_cast<char16_t>(u'A' + i));
            m_pPopup->AddItem(text.c_str(), true, CDelegate(this, i + 1, &Record));
        }
    }
    // Static because the delegate takes a plain function; the fixture comes back through pTarget.
    // Sampling the host's flag during the call lets a test tell whether the callback ran before or
    // after the popup was hidden.
    static void Record(CDelegate* pDelegate, void* pTarget)
    {
        auto* self = static_cast<OptionsPopup*>(pTarget);
        self->m_calls.push_back(pDelegate->GetArg());
        self->m_shownDuringCall.push_back(self->m_host.IsPopupShown());
    }

    CTestHost m_host;
    COptionsPopup* m_pPopup { nullptr };
    std::vector<int> m_calls;
    std::vector<bool> m_shownDuringCall;
};

TEST_F(OptionsPopup, ShowingTwiceBuildsOnceAndHidingWhileHiddenDoesNothing)
{
    AddEntries(3);
    m_pPopup->Show(false);
    EXPECT_TRUE(m_host.m_journal.empty());
    m_pPopup->Show(true);
    CBasicMenuEx* pMenu = m_pPopup->GetMenu();
    ASSERT_NE(pMenu, nullptr);
    m_pPopup->Show(true);
    EXPECT_EQ(m_pPopup->GetMenu(), pMenu);
    // Two lines for two calls of Show(true): the second one touches neither the flag nor the child
    // windows. The flag is set before the children are hidden.
    EXPECT_EQ(m_host.m_journal, (std::vector<std::string> { "flag on", "children hidden" }));
    EXPECT_EQ(pMenu->GetParent(), m_pPopup->GetPanel());
    EXPECT_EQ(m_pPopup->GetPanel()->GetBackgroundControl(), static_cast<CKyControl*>(m_pPopup->GetBackgroundPicture()));
}

TEST_F(OptionsPopup, EntriesBecomeRowsWithIdsFromOneAndADisabledEntryADisabledRow)
{
    m_pPopup->AddItem(u"One", true, CDelegate());
    m_pPopup->AddItem(u"Two", false, CDelegate());
    m_pPopup->AddItem(u"Three", true, CDelegate());
    m_pPopup->Show(true);
    CBasicMenuEx* pMenu = m_pPopup->GetMenu();
    ASSERT_EQ(pMenu->GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* pRow = dynamic_cast<CKyMenuItem*>(pMenu->GetChildControl(i));
        ASSERT_TRUE(pRow);
        EXPECT_EQ(pRow->GetID(), i + 1);
        // The state runs opposite to the enabled flag: 1 is a disabled row, 0 an enabled one. Only
        // index 1, the row with id 2, was added disabled.
        EXPECT_EQ(pRow->GetItemState(), i == 1 ? 1 : 0);
        EXPECT_EQ(pRow->IsEnabled(), i != 1);
        EXPECT_FALSE(pRow->HasMark());
        EXPECT_EQ(pRow->GetSubMenu(), nullptr);
    }
    EXPECT_FALSE(pMenu->HasTitleBar());
}

TEST_F(OptionsPopup, TheMenuSizesFollowTheShorterScreenSide)
{
    COptionsPopup::MenuSize size = COptionsPopup::GetMenuSize();
    EXPECT_EQ(size.nWidth, 352);
    EXPECT_EQ(size.nMaxWidth, 450);
    EXPECT_EQ(size.nItemHeight, 39);
    AddEntries(2);
    m_pPopup->Show(true);
    EXPECT_EQ(m_pPopup->GetMenu()->GetWidth(), 352);
    EXPECT_EQ(m_pPopup->GetMenu()->GetMaxWidth(), 450);
    // The 39 from GetMenuSize is not what the built menu reports. The tap position in the test of
    // a chosen row counts on 66.
    EXPECT_EQ(m_pPopup->GetMenu()->GetItemHeight(), 66) << "the layout's own row height";
    m_pPopup->Show(false);

    Turn(true);
    // Turning swaps the sides but leaves the shorter one as it was, so the sizes stay the same.
    size = COptionsPopup::GetMenuSize();
    EXPECT_EQ(size.nWidth, 352);
    EXPECT_EQ(size.nItemHeight, 39);

    UseQvga();
    // Half the shorter side halves the sizes: 352 gives 176, 450 gives 225, and 39 gives 19.5, cut
    // to 19.
    size = COptionsPopup::GetMenuSize();
    EXPECT_EQ(size.nWidth, 176);
    EXPECT_EQ(size.nMaxWidth, 225);
    EXPECT_EQ(size.nItemHeight, 19);
}

TEST_F(OptionsPopup, TheMenuRisesOverAFrozenPictureOfTheWindow)
{
    // What the window shows before: red.
    HDC hdc = GetDC(m_hWnd);
    RECT client {};
    GetClientRect(m_hWnd, &client);
    HBRUSH hRed = CreateSolidBrush(RGB(255, 0, 0));
    // The window has to be red before Show, which takes the picture; RGB565 keeps five bits of
    // red, so 255 reads back as 248.
    FillRect(hdc, &client, hRed);
    DeleteObject(hRed);
    ReleaseDC(m_hWnd, hdc);
    AddEntries(4);
    m_pPopup->Show(true);
    Frames(2);
    EXPECT_EQ(pt::ScreenPixel(10, 10), Pack565(248, 0, 0));
    // Fourteen frames in all bring the dimming to its end value: 248 x 115 / 255 = 111.8, cut to
    // 111.
    Frames(12);
    // Red 248 scaled by 115 / 255.
    EXPECT_EQ(pt::ScreenPixel(10, 10), Pack565(111, 0, 0));
}

TEST_F(OptionsPopup, AFailedSnapshotPassesItsErrorOnAndChangesNothing)
{
    AddEntries(2);
    m_host.m_bFail = true;
    // The snapshot has to come before the flag, the menu and the child windows are touched;
    // otherwise the exception would leave the popup half shown.
    EXPECT_THROW(m_pPopup->Show(true), Env::TSysErrorCode);
    EXPECT_FALSE(m_host.IsPopupShown());
    EXPECT_EQ(m_pPopup->GetMenu(), nullptr);
    EXPECT_TRUE(m_host.m_journal.empty());
}

TEST_F(OptionsPopup, ABackBufferThatCannotBeSelectedPassesErrorSevenOn)
{
    AddEntries(2);
    // Held by another memory DC, the buffer cannot go into the snapshot's.
    HBITMAP hBack = m_host.GetBackBuffer(nullptr);
    // GDI lets a bitmap be selected into only one DC at a time, so this holder makes the popup's
    // own selection fail.
    HDC hHolder = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hHolder, hBack);
    ASSERT_NE(hOld, nullptr);
    int nCode = 0;
    // Caught by hand because the code itself is compared; nCode stays 0 if nothing is thrown, and
    // the check below then fails.
    try {
        m_pPopup->Show(true);
    } catch (Env::TSysErrorCode error) {
        nCode = error;
    }
    EXPECT_EQ(nCode, Env::ESysFailure);
    EXPECT_FALSE(m_host.IsPopupShown());
    EXPECT_EQ(m_pPopup->GetMenu(), nullptr);
    EXPECT_TRUE(m_host.m_journal.empty());
    // Selecting the old bitmap back is what releases the buffer, so it comes before the DC is
    // deleted.
    SelectObject(hHolder, hOld);
    DeleteDC(hHolder);
    // Free again, the next showing takes it.
    m_pPopup->Show(true);
    EXPECT_TRUE(m_host.IsPopupShown());
    EXPECT_NE(m_pPopup->GetMenu(), nullptr);
}

TEST_F(OptionsPopup, AChosenRowRunsItsEntryWhileTheFlagIsStillSetThenHides)
{
    AddEntries(3);
    m_pPopup->Show(true);
    // Lets the menu finish rising, since the tap relies on its final place: 590 + 66 + 33 = 689 is
    // the middle of row 2, which spans 656 to 722.
    Frames(14);
    // Row 2 of three: body from 784 - 198 = 586; rows from 590, 66 each.
    Tap(240, 590 + 66 + 33);
    FramesUntilGone(*m_pPopup->GetMenu());
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (std::pair<UINT, LPARAM> { WM_CHOSEN, 2 }));
    EXPECT_EQ(posted[1], (std::pair<UINT, LPARAM> { WM_CLOSED, 0 }));
    // The tap only posts messages; the test plays the application's part and passes the posted row
    // id to RunItem, which runs the entry and hides the popup.
    m_pPopup->RunItem(static_cast<int>(posted[0].second));
    EXPECT_EQ(m_calls, (std::vector<int> { 2 }));
    EXPECT_EQ(m_shownDuringCall, (std::vector<bool> { true }));
    EXPECT_FALSE(m_host.IsPopupShown());
    EXPECT_EQ(m_host.m_journal.back(), "children shown");
    // The close message then finds it hidden already.
    m_pPopup->Show(false);
    // Flag on, children hidden, flag off, children shown: the extra hide added nothing.
    EXPECT_EQ(m_host.m_journal.size(), 4u);

    // No row (0) and a row beyond the entries only hide.
    for (int id : { 0, 4 }) {
        m_pPopup->Show(true);
        m_pPopup->RunItem(id);
        EXPECT_FALSE(m_host.IsPopupShown());
    }
    EXPECT_EQ(m_calls.size(), 1u);
}

TEST_F(OptionsPopup, ACallbackThatClearsTheEntriesRunsFromItsOwnCopy)
{
    // Static so that the lambda can use it without a capture, which it needs to convert to a plain
    // function; cleared because it outlives a single run of the test.
    static std::vector<int> s_seen;
    s_seen.clear();
    auto clearing = [](CDelegate* pDelegate, void* pTarget) {
        static_cast<COptionsPopup*>(pTarget)->ClearItems();
        static_cast<COptionsPopup*>(pTarget)->AddItem(u"Rebuilt", true, CDelegate());
        // Still the callback's own record after the entries went.
        s_seen.push_back(pDelegate->GetArg());
    };
    // The argument 7 differs from the row id 1, so seeing 7 proves that the value comes from the
    // entry's delegate and not from the id.
    m_pPopup->AddItem(u"Clear", true, CDelegate(m_pPopup, 7, clearing));
    m_pPopup->Show(true);
    m_pPopup->RunItem(1);
    EXPECT_EQ(s_seen, (std::vector<int> { 7 }));
    // The entry added inside the callback is still there after RunItem, so hiding does not clear
    // the list.
    ASSERT_EQ(m_pPopup->GetEntries().size(), 1u);
    EXPECT_EQ(m_pPopup->GetEntries()[0].text, u"Rebuilt");
    EXPECT_FALSE(m_host.IsPopupShown());
}

TEST_F(OptionsPopup, HidingWhileTheMenuStillShowsTakesItDownSoTheNextShowingStartsClean)
{
    AddEntries(3);
    // Hides before any frame has run, early and midway in the rise, and after it.
    for (int framesFirst : { 0, 1, 5, 14 }) {
        SCOPED_TRACE(framesFirst);
        m_pPopup->Show(true);
        Frames(framesFirst);
        // Hiding only detaches the menu, so this pointer may still be read after Show(false), but
        // not after the next Show(true).
        CBasicMenuEx* pMenu = m_pPopup->GetMenu();
        m_pPopup->Show(false);
        EXPECT_EQ(pMenu->GetParent(), nullptr);
        EXPECT_EQ(m_pPopup->GetPanel()->GetPopup(), nullptr);
        EXPECT_EQ(m_pPopup->GetPanel()->GetChildCount(), 0);
        // The next showing deletes that menu; nothing may still hold it.
        m_pPopup->Show(true);
        Frames(16);
        EXPECT_EQ(m_pPopup->GetMenu()->GetOffset().y, 0);
        EXPECT_EQ(m_pPopup->GetPanel()->GetPopup(), m_pPopup->GetMenu());
        m_pPopup->Show(false);
    }
    EXPECT_TRUE(Posted().empty()) << "taken down from outside: no close message";
}

TEST_F(OptionsPopup, ADismissSlidesTheMenuOutWithFeedbackAndThenPostsTheCloseMessage)
{
    AddEntries(3);
    m_pPopup->Show(true);
    Frames(14);
    // Drops the feedback from showing, so that the list below holds only what Dismiss caused.
    pt::ResetFeedback();
    m_pPopup->Dismiss();
    EXPECT_EQ(Feedback(), (std::vector<std::string> { "vibrate windows\\press.ivt", "sound 12_List Popup.wav" }));
    EXPECT_TRUE(m_host.IsPopupShown()) << "shown until the close message is handled";
    FramesUntilGone(*m_pPopup->GetMenu());
    // No chosen message comes with it, so a dismissed menu runs no entry.
    EXPECT_EQ(Posted(), (std::vector<std::pair<UINT, LPARAM>> { { WM_CLOSED, 0 } }));
    // Gone already: nothing more.
    m_pPopup->Dismiss();
    Frames(3);
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(OptionsPopup, TheOneInstanceTakesTheFreeFunctions)
{
    COptionsPopup& popup = GetOptionsPopup();
    EXPECT_EQ(&popup, &GetOptionsPopup());
    // This instance is separate from the fixture's popup and outlives the test, so its entries are
    // cleared before and after use.
    ClearOptionsPopupItems();
    AddOptionsPopupItem(u"First", true, CDelegate());
    AddOptionsPopupItem(u"Second", false, CDelegate());
    ASSERT_EQ(popup.GetEntries().size(), 2u);
    EXPECT_EQ(popup.GetEntries()[1].text, u"Second");
    EXPECT_EQ(popup.GetEntries()[1].bEnabled, 0);
    ClearOptionsPopupItems();
    EXPECT_TRUE(popup.GetEntries().empty());
    // Without an application to show it in, showing only traces.
    pt::DebugCapture traces;
    ShowOptionsPopup(true);
    EXPECT_TRUE(traces.Contains("m_pHost"));
}

} // namespace
