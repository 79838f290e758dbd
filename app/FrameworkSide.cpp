/*
 * Links the shell to the handset framework in both directions. Window messages that reach the
 * bridge go on to the framework's current screen, and the popup's questions about its application
 * are answered from the application object. Neither object is kept here: each is looked up at the
 * call, and where it is missing the call is dropped or gets an empty answer. Loading the skin has
 * to come before the popup is used, because that step gives the popup its host, loads its screen
 * and opens it.
 */
#include "app/FrameworkSide.h"

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "framework/BasicMenu.h"
#include "framework/CBaseGUI.h"
#include "framework/CImageBorder.h"
#include "framework/COptionsPopup.h"
#include "framework/KyServices.h"
#include "service/AppModel.h"

namespace {

CBaseGUI* Current() { return CBaseGUI::GetCurrentGUI(); }

} // namespace

// A lookup with no side effects. The screen size is decided first, so a QVGA screen gets the same
// ids for every variant. On the larger screen the variants 0 and 1 have menu tables, and any other
// value gets the border alone.
OptionsPopupSkin GetOptionsPopupSkin(bool bQvga, int32_t nSkinVariant)
{
    OptionsPopupSkin skin;
    if (bQvga) {
        skin.border = { 649, 650, 645, 652, 653, 654 };
        skin.bMenuTables = true;
        skin.metrics = { 553, 589, 590, 591, 592, 593, 606, 607, 606, 607 };
        // The position of an id decides what it is used for, not its number: 596 stands before 595
        // here, as 561 stands before 560 in the tables below. Sorting the list would exchange two
        // images.
        skin.skinImages = { 580, 581, 582, 583, 584, 585, 586, 587, 594, 596, 595, 608, 609, 610, 611, 612, 613, 597,
            598, 599, 600, 601, 602, 603, 604, 605 };
        return skin;
    }
    skin.border = { 643, 644, 645, 646, 647, 648 };
    // Variant 2, for example, returns here with the border set, bMenuTables false and both id
    // arrays still zero. The caller has to test the flag before it uses the arrays.
    if (nSkinVariant != 0 && nSkinVariant != 1)
        return skin;
    skin.bMenuTables = true;
    if (nSkinVariant == 0) {
        skin.metrics = { 553, 554, 555, 556, 557, 558, 571, 572, 571, 572 };
        skin.skinImages = { 545, 546, 547, 548, 549, 550, 551, 552, 559, 561, 560, 573, 574, 575, 576, 577, 578, 562, 563,
            564, 565, 566, 567, 568, 569, 570 };
    } else {
        // Differs from variant 0 in the first four metrics and the first eight images; the ids
        // after those are shared, so a change to a shared one belongs in both tables.
        skin.metrics = { 692, 693, 694, 695, 557, 558, 571, 572, 571, 572 };
        skin.skinImages = { 684, 685, 686, 687, 688, 689, 690, 691, 559, 561, 560, 573, 574, 575, 576, 577, 578, 562, 563,
            564, 565, 566, 567, 568, 569, 570 };
    }
    return skin;
}

// The leading :: reaches the free function; without it the method would call itself without end.
// The same holds for ReleaseAllCapturedDC and GetBackBuffer below.
void CFrameworkSide::SetImageInstance(HINSTANCE hInstance) { ::SetImageInstance(hInstance); }

void CFrameworkSide::LoadOptionsPopupSkin(HWND hMainWindow)
{
    CAppUi* pApp = GetAppUi();
    // With no application object the variant is taken as 0, which has the full menu tables.
    OptionsPopupSkin const skin = GetOptionsPopupSkin(IsQvgaScreen(), pApp ? pApp->GetSkinVariant() : 0);
    GetHighlightBorder().Load(skin.border[0], skin.border[1], skin.border[2], skin.border[3], skin.border[4], skin.border[5]);
    if (skin.bMenuTables) {
        const auto& m = skin.metrics;
        SetMenuMetrics(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]);
        int ids[MENU_SKIN_IMAGE_COUNT];
        // Copies 26 ids, the size of skinImages, so MENU_SKIN_IMAGE_COUNT has to be the same
        // number: a smaller one would make the loop write past ids, a larger one would leave its
        // last places unset.
        for (size_t i = 0; i < skin.skinImages.size(); ++i)
            ids[i] = skin.skinImages[i];
        SetMenuSkinImages(ids);
    }
    // The views' sizes follow the screen's longer side, in proportion to the 800 pixels of the
    // 480 x 800 handset; the menu's, written for that handset at 192 dots per inch, follow the
    // density. At a density low for the screen's size the menu would read smaller than the
    // rows behind it, so it scales at least as the views do.
    SetMenuLeastDensity(ScaleToScreen(192));
    COptionsPopup& popup = GetOptionsPopup();
    // The host is set before Load and Open, so that the popup can already ask for the main window
    // and the back buffer while those run.
    popup.SetHost(this);
    popup.Load(hMainWindow);
    popup.Open(0);
}

bool CFrameworkSide::HasCurrentScreen() { return Current() != nullptr; }
bool CFrameworkSide::IsPopupLoaded() { return GetOptionsPopup().IsLoaded(); }

void CFrameworkSide::Paint(HWND hWnd, HDC hdc)
{
    if (CBaseGUI* pGui = Current())
        pGui->Paint(hWnd, hdc);
}

// Goes to the popup itself and not to the current screen, so a size arrives even when no screen is
// current.
void CFrameworkSide::OnSize(WPARAM wParam, LPARAM lParam) { GetOptionsPopup().OnSize(wParam, lParam); }

void CFrameworkSide::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (CBaseGUI* pGui = Current())
        pGui->OnKeyDown(static_cast<int>(wParam), lParam);
}

void CFrameworkSide::OnKeyUp(WPARAM wParam, LPARAM lParam)
{
    if (CBaseGUI* pGui = Current())
        pGui->OnKeyUp(static_cast<int>(wParam), lParam);
}

void CFrameworkSide::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (CBaseGUI* pGui = Current())
        pGui->OnLButtonDown(wParam, lParam);
}

void CFrameworkSide::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (CBaseGUI* pGui = Current())
        pGui->OnMouseMove(wParam, lParam);
}

void CFrameworkSide::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (CBaseGUI* pGui = Current())
        pGui->OnLButtonUp(wParam, lParam);
}

void CFrameworkSide::OnTimer(WPARAM wParam, LPARAM)
{
    if (CBaseGUI* pGui = Current())
        pGui->OnTimer(wParam);
}

void CFrameworkSide::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CBaseGUI* pGui = Current())
        pGui->OnCommand(wParam, lParam);
}

void CFrameworkSide::ResumeRender() { CBaseGUI::ResumeRender(); }

void CFrameworkSide::RestartTimers()
{
    if (CBaseGUI* pGui = Current())
        pGui->StartTimers(true);
}

void CFrameworkSide::ClearOptionsPopupItems() { GetOptionsPopup().ClearItems(); }

void CFrameworkSide::AddOptionsPopupItem(const std::u16string& text, uint8_t bEnabled, const CDelegate& callback)
{
    GetOptionsPopup().AddItem(text.c_str(), bEnabled != 0, callback);
}

void CFrameworkSide::RunPopupItem(int32_t nCommandId) { GetOptionsPopup().RunItem(nCommandId); }
void CFrameworkSide::ShowOptionsPopup(bool bShow) { GetOptionsPopup().Show(bShow); }

void CFrameworkSide::DismissOptionsPopup()
{
    // With no application object IsPopupShown answers false, so nothing is dismissed then either.
    if (IsPopupShown())
        GetOptionsPopup().Dismiss();
}

void CFrameworkSide::ReleaseAllCapturedDC() { ::ReleaseAllCapturedDC(); }
void CFrameworkSide::UnloadPopup() { GetOptionsPopup().UnLoad(); }

HWND CFrameworkSide::GetMainWindow()
{
    CAppUi* pApp = GetAppUi();
    return pApp ? pApp->GetWindow() : nullptr;
}

RECT CFrameworkSide::GetMainWindowRect()
{
    CAppUi* pApp = GetAppUi();
    // An empty rectangle, all four sides 0, stands for no application object.
    return pApp ? pApp->GetRect() : RECT {};
}

HBITMAP CFrameworkSide::GetBackBuffer(HDC hdc) { return ::GetBackBuffer(hdc); }

bool CFrameworkSide::IsPopupShown()
{
    // The flag lives in the application object, where SetPopupShown writes it, so the popup and
    // the application read one and the same value.
    CAppUi* pApp = GetAppUi();
    return pApp && pApp->IsOptionsPopupShown();
}

void CFrameworkSide::SetPopupShown(bool bShown)
{
    if (CAppUi* pApp = GetAppUi())
        pApp->SetOptionsPopupShown(bShown);
}

void CFrameworkSide::ShowChildWindows(bool bShow)
{
    CAppUi* pApp = GetAppUi();
    if (!pApp)
        return;
    // Visits the direct children only and skips those without a window. Hiding hides each of these
    // windows; showing brings back just the ones whose own flag says visible, so a control that
    // was hidden before the popup opened stays hidden. SW_SHOWNA shows a window without activating
    // it.
    for (CControl* pChild = pApp->GetFirstChild(); pChild; pChild = pChild->GetNextSibling()) {
        if (!pChild->GetWindow())
            continue;
        ShowWindow(pChild->GetWindow(), bShow && pChild->IsSelfVisible() ? SW_SHOWNA : SW_HIDE);
    }
}

CFrameworkSide& GetFrameworkSide()
{
    // Made on first use and kept until the process ends, so the pointer given to the bridge
    // outlives any one application object, and installing again sets the same pointer.
    static CFrameworkSide side;
    return side;
}

void InstallFrameworkSide() { SetFrameworkBridge(&GetFrameworkSide()); }
