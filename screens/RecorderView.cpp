/*
 * Switches one screen between an idle and a recording state. Build makes the controls and
 * subscribes to mode, activation and screen size events; OnRecordTapped adds the tick and status
 * listeners, starts the upload and, once a recorder exists, listens for an abort. Ticks carry the
 * recorder's progress to the bar and the elapsed label. A recording leaves by OnStopTapped, which
 * keeps the recorder for the searching view, or by CancelRecording, which has it stopped and
 * restores the idle look. The mode is kept in a shared setting, not in the view, so tabs, keys and
 * events meet in ApplyMode.
 */
#include "screens/RecorderView.h"

#include "audio/Recorder.h"
#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "controls/History.h"
#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/ModeTabs.h"
#include "screens/SoftKeyDefinitions.h"
#include "service/AppModel.h"
#include "service/ServiceHost.h"
#include "service/Settings.h"
#include "shell/AppServices.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t BACKGROUND_IMAGE = 149;
constexpr int32_t RULE_IMAGE = 274;
constexpr int32_t SIDE_IMAGE = 282;
constexpr int32_t SING_ICON = 245;
constexpr int32_t GRAB_ICON = 246;
constexpr int32_t SEARCH_FAILED_TEXT = 44;
constexpr int32_t ERROR_ICON = 152;

// Bounds in seconds that MaximumSeconds clamps the grab setting to.
constexpr int32_t GRAB_SECONDS_MIN = 5;
constexpr int32_t GRAB_SECONDS_MAX = 30;

bool IsKnownTheme(uint32_t nTheme) { return nTheme == 0 || nTheme == 1; }

// A theme index other than 0 or 1 gives 0xff000000 whatever colour was asked for.
uint32_t ForThemes(uint32_t nColour) { return IsKnownTheme(GetThemeIndex()) ? nColour : 0xff000000; }

// Without the shared setting the mode reads as 0, singing, so callers need no null check.
int32_t CurrentMode()
{
    int32_t* pMode = GetSearchModeSetting();
    return pMode ? *pMode : 0;
}

// Without the setting the mode is dropped silently, and CurrentMode goes on returning 0.
void StoreMode(int32_t nMode)
{
    if (int32_t* pMode = GetSearchModeSetting())
        *pMode = nMode;
}

// Null without services or without a recorder. The view uses this as its test for a recorder in
// being, so each caller has to allow for null.
CRecorder* CurrentRecorder()
{
    CAppServices* pServices = GetAppServices();
    return pServices ? pServices->GetRecorder() : nullptr;
}

} // namespace

CRecorderView::CRecorderView() { InitEnabled(); }

CRecorderView::~CRecorderView()
{
    BeginDestroy();
    // The holders delete the bar and the record button before the view's children go.
    m_recordButton = nullptr;
    m_caption = nullptr;
}

CRecorderView* CRecorderView::Create(CControl* pParent)
{
    return BuildOrDelete(new CRecorderView, [&](CRecorderView& view) {
        // Qualified because the static Create of this class hides the base's. The view is attached
        // to its parent before Build hangs children under it.
        view.CControl::Create(pParent, nullptr, nullptr);
        view.Build();
    });
}

// Integer rounding on the remainder: 1250 gives 12, as 50 is not above 50, and 1251 gives 13.
int32_t CRecorderView::SecondsOf(uint32_t nHundredths)
{
    return static_cast<int32_t>(nHundredths / 100 + (nHundredths % 100 > 50 ? 1 : 0));
}

// 75 gives "01:15". Minutes are not carried into hours, so 3600 gives "60:00". The text is plain
// ASCII, which is why widening it character by character is enough.
std::u16string CRecorderView::FormatTime(int32_t nSeconds)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", nSeconds / 60, nSeconds % 60);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int32_t CRecorderView::MaximumSeconds()
{
    if (CurrentMode() == 0)
        return SING_SECONDS;
    // The setting reads within 5 to 30 seconds; a bar of content 0 would divide by it.
    auto const nSetting = static_cast<int64_t>(GetSettingDword(u"maximum_search_length"));
    // A setting of 0 gives 5, and 45 gives 30. Clamping in 64 bits keeps an unsigned value beyond
    // the int32 range positive, so it ends at 30 and not at 5.
    return static_cast<int32_t>(std::clamp<int64_t>(nSetting, GRAB_SECONDS_MIN, GRAB_SECONDS_MAX));
}

void CRecorderView::Build()
{
    // A recorder left over would make OnInput refuse the arrow keys, as it tests for one.
    if (CAppServices* pServices = GetAppServices()) {
        pServices->StopPreview();
        pServices->StopRecorder();
    }

    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, 0);

    // Parent of the tabs, labels, record button and bar; BuildTab and BuildTextLabel read the
    // member, so it has to be set before they run.
    m_pContent = CtlPanel::Create(this);
    m_background.SetImageId(BACKGROUND_IMAGE);
    m_pContent->SetBackgroundPainter(&m_background);

    m_pSingTab = BuildTab(0);
    m_pGrabTab = BuildTab(1);

    m_pRulePicture = CtlLabel::Create(m_pContent);
    m_pRulePicture->SetKeepAspect(false);
    m_pRulePicture->SetImageId(RULE_IMAGE, true);
    m_pRulePicture->SetTransparent(1);

    uint32_t const nWhite = ForThemes(0xffffffff);
    m_pModeLabel = BuildTextLabel(24, nWhite);
    m_pModeLabel->SetFontSizeHandler(CDelegate(this, 0, &ModeLabelFontSize));
    m_pHintLabel = BuildTextLabel(24, GetHintTextColour());
    m_pHintLabel->SetFontSizeHandler(CDelegate(this, 0, &ModeLabelFontSize));

    // Hidden until ShowRecordingLook. OnScreenSize takes this label's visibility as the sign that
    // a recording is on, so it must not be shown for another purpose.
    m_pElapsedLabel = BuildTextLabel(10, GetHintTextColour());
    m_pElapsedLabel->SetAutoFontSize(true);
    m_pElapsedLabel->Show(false);
    m_pMaximumLabel = BuildTextLabel(10, GetHintTextColour());
    m_pMaximumLabel->SetAutoFontSize(true);
    m_pMaximumLabel->SetAlignment(TEXT_WRAP_RIGHT);
    // Replaced by the mode's real limit when a recording starts.
    m_pMaximumLabel->SetText(u"00:00");
    m_pMaximumLabel->Show(false);

    m_recordButton = new CRecordButtonHolder;
    m_recordButton->Create(m_pContent);
    CtlAdvButton* pRecord = m_recordButton->GetButton();
    // The same button starts and stops: ShowRecordingLook puts StopTappedThunk here and
    // ShowIdleLook puts this handler back.
    pRecord->SetClickHandler(CDelegate(this, 0, &RecordTappedThunk));
    pRecord->SetFocus();
    // Has to follow the tabs, the mode and hint labels and the record button, as ApplyMode writes
    // to them all and checks only the button.
    ApplyMode(CurrentMode());
    m_recordButton->GetSecondText()->SetTextId(41);
    m_recordButton->GetThirdText()->SetTextId(42);
    pRecord->SetFeedbackKinds(9, pRecord->GetReleaseFeedback());

    // The content size of 100 is provisional; a recording sets it to the limit in seconds, so that
    // the position can be given in seconds too.
    m_pProgressBar = CtlScrollBar::Create(m_pContent, 0, 100, 0, 30, CtlScrollBar::HORIZONTAL, 1);
    if (GetThemeIndex() == 1)
        m_pProgressBar->SetImages(46, 47, 48, 43, 44, 45);
    else
        m_pProgressBar->SetImages(46, 47, 48, 40, 41, 42);
    m_pProgressBar->SetReadOnly(true);
    m_pProgressBar->SetPosition(0);
    m_pProgressBar->Show(false);

    m_pSidePicture = CtlLabel::Create(m_pContent);
    // Stretched: its box is 3/5 of the panel's height wide and 1/12 of the short side high,
    // so its shape changes with the orientation, and a fitted picture would stand between
    // white bars in one of them. The waveform is drawn to be stretched.
    m_pSidePicture->SetKeepAspect(false);
    m_pSidePicture->SetImageId(SIDE_IMAGE, true);
    m_pSidePicture->SetTransparent(1);

    // Gives only the second key a real id; ApplyMode above gave only the first one.
    SetSoftKeys(-1, ESoftKeyMenu);
    ClearBackground();
    // Subscribed once the controls exist, because the handlers use them unchecked. The tick,
    // status and abort listeners wait for OnRecordTapped.
    m_searchModeListener.Subscribe();
    m_activationListener.Subscribe();
    m_screenSizeListener.Subscribe();
    // OnHidden makes the matching call with 0.
    if (CAppServices* pServices = GetAppServices())
        pServices->ShowNetworkMenuItem(1);
}

CtlButton* CRecorderView::BuildTab(int32_t nMode)
{
    CtlButton* pTab = BuildModeTab(m_pContent, nMode);
    pTab->SetClickableWhenDisabled(true);
    // The mode travels as the delegate's argument, and TabTappedThunk reads it back.
    pTab->SetClickHandler(CDelegate(this, nMode, &TabTappedThunk));
    // The icon's look follows the bound argument: pressed on the press, not on any other look.
    CDelegate::Thunk const pfnIcon = nMode == 0 ? &SingTabIconThunk : &GrabTabIconThunk;
    // A state handler receives a skin set as third parameter. TabStateThunk drops it, so the same
    // icon thunk serves the press and the state change.
    CtlButton::StateThunk const pfnState
        = nMode == 0 ? &TabStateThunk<&SingTabIconThunk> : &TabStateThunk<&GrabTabIconThunk>;
    // Argument 1 means pressed and the 0 on the next line means not pressed; the icon thunks turn
    // it into UpdateTabIcon's flag.
    pTab->SetPressHandler(CDelegate(this, 1, pfnIcon));
    pTab->SetStateHandler(this, 0, pfnState);
    pTab->SetFeedbackKinds(6, 7);
    return pTab;
}

CtlLabel* CRecorderView::BuildTextLabel(int32_t nFontSize, uint32_t nColour)
{
    CtlLabel* pLabel = CtlLabel::Create(m_pContent);
    pLabel->SetFont({ nFontSize, 0, 0, 0 });
    pLabel->SetTextColor(nColour, COLOR_MODE_SET);
    pLabel->SetTransparent(1);
    return pLabel;
}

void CRecorderView::BindLayout(CLayoutNode* pElement)
{
    // Both layout calls come before the binds, which look up their elements by id in the same
    // tree.
    LayoutRecorderScreen(pElement);
    SpaceRecorderHeading(pElement);
    auto bind = [pElement](CControl* pControl, int32_t nId) { pControl->BindLayout(FindLayoutElement(pElement, nId, -1)); };
    bind(m_pContent, 73);
    bind(m_recordButton->GetButton(), 75);
    bind(m_pModeLabel, 77);
    bind(m_pHintLabel, 78);
    // Chosen at each bind rather than in Build, so it follows the screen's shape when the view is
    // bound again.
    m_pModeLabel->SetAlignment(CAppUi::IsSquareScreen() ? TEXT_WRAP_CENTER : TEXT_WRAP_LEFT);
    bind(m_pSingTab, 83);
    bind(m_pGrabTab, 84);
    bind(m_pRulePicture, 85);
    bind(m_caption->GetBar(), 114);
    bind(m_pProgressBar, 86);
    bind(m_pElapsedLabel, 87);
    bind(m_pMaximumLabel, 88);
    bind(m_pSidePicture, 74);
}

void CRecorderView::OnShown(CLayoutNode* pElement)
{
    RECT const rcWindow = GetAppWindowRect();
    // A square window counts as not landscape. The value is kept because ShowRecordingLook and
    // ShowIdleLook decide by it whether to touch the side picture.
    m_bLandscape = RectHeight(rcWindow) < RectWidth(rcWindow) ? 1 : 0;
    SetLayoutCondition(pElement, 0, m_bLandscape);
}

void CRecorderView::OnHidden()
{
    if (CAppServices* pServices = GetAppServices())
        pServices->ShowNetworkMenuItem(0);
    // All six listeners go, whichever state the view is in. OnStopTapped drops just the tick and
    // status listeners, so after a stop the abort listener is still there to be removed here.
    m_screenSizeListener.Unsubscribe();
    m_abortListener.Unsubscribe();
    m_activationListener.Unsubscribe();
    m_tickListener.Unsubscribe();
    m_recorderStatusListener.Unsubscribe();
    m_searchModeListener.Unsubscribe();
    // The stop path leaves the backlight request standing; it is withdrawn here.
    SetBacklight(false);
}

bool CRecorderView::OnInput(const InputEvent* pEvent)
{
    if (!pEvent->m_bDown || (pEvent->m_nCode != VK_LEFT && pEvent->m_nCode != VK_RIGHT))
        return false;
    // No mode change under a running recording: its limit is read from the mode on every tick.
    if (CurrentRecorder())
        return false;
    int32_t const nMode = CurrentMode();
    if (pEvent->m_nCode == VK_LEFT && nMode == 1)
        ApplyMode(0);
    else if (pEvent->m_nCode == VK_RIGHT && nMode == 0)
        ApplyMode(1);
    // Left in mode 0 or right in mode 1 changes nothing, yet still returns true.
    return true;
}

bool CRecorderView::IsListening(int32_t nChannel) const
{
    switch (nChannel) {
    case EListenRecorderStatus:
        return m_recorderStatusListener.IsSubscribed();
    case EListenTick:
        return m_tickListener.IsSubscribed();
    case EListenSearchMode:
        return m_searchModeListener.IsSubscribed();
    case EListenActivation:
        return m_activationListener.IsSubscribed();
    case EListenAbort:
        return m_abortListener.IsSubscribed();
    case EListenScreenSize:
        return m_screenSizeListener.IsSubscribed();
    default:
        return false;
    }
}

// Every change of mode ends here, and repeating the current mode is harmless: it merely sets the
// same look again. Any value but 1 gets the singing look, though it is stored as given.
void CRecorderView::ApplyMode(int32_t nMode)
{
    // The holder is null before Build has made it and once the destructor has released it.
    if (!m_recordButton)
        return;
    // Stored before the tabs are updated, since UpdateTabIcon compares a tab with CurrentMode.
    StoreMode(nMode);
    bool const bGrab = nMode == 1;
    DebugLog(bGrab ? u"[VIREKO] User select Grab mode\n" : u"[VIREKO] User select Sing mode\n");

    m_recordButton->GetIcon()->SetImageId(bGrab ? GRAB_ICON : SING_ICON, true);
    CtlLabel* pCaption = m_recordButton->GetCaption();
    pCaption->SetTextId(bGrab ? 34 : 32);
    pCaption->SetTextColor(bGrab ? GetGrabModeTextColour() : GetSingModeTextColour(), COLOR_MODE_SET);
    ShowModeTabs(m_pSingTab, m_pGrabTab, nMode);

    m_pModeLabel->SetTextId(bGrab ? 24 : 23);
    m_pHintLabel->SetTextId(bGrab ? 40 : 39);
    // The key offers the other mode: sing while grabbing, grab while singing.
    SetSoftKeys(bGrab ? ESoftKeySing : ESoftKeyGrab, -1);
}

void CRecorderView::UpdateTabIcon(int32_t nTab, bool bPressed)
{
    ShowModeTabIcon(nTab == 1 ? m_pGrabTab : m_pSingTab, nTab, CurrentMode(), bPressed);
}

void CRecorderView::OnTabTapped(int32_t nMode)
{
    if (nMode != 0 && nMode != 1)
        return;
    m_pContent->Invalidate();
    // ApplyMode stores it too, but not when it returns early for want of a record button.
    StoreMode(nMode);
    ApplyMode(nMode);
}

void CRecorderView::OnRecordTapped()
{
    DebugLog(u"[VIREKO] User started recorder\n");
    CAppServices* pServices = GetAppServices();
    if (pServices)
        pServices->CancelUpdateCheck();
    // OnStopTapped measures from here how many ticks the recording has seen.
    m_nTicks = 0;
    ShowRecordingLook();
    m_recordButton->SetRecording(true);
    // Both listeners are in place before the upload starts, so a status raised during the start is
    // not missed.
    m_tickListener.Subscribe();
    m_recorderStatusListener.Subscribe();
    if (pServices)
        pServices->StartSearchUpload();
    // No capture device or no free slot leaves no recorder and no status to come: the
    // user hears of it now, as a failed upload would tell.
    if (!CurrentRecorder()) {
        // Undoes the look and the two listeners set above; the abort listener and the backlight
        // have not been reached yet.
        CancelRecording();
        if (pServices)
            pServices->ShowMessage(SEARCH_FAILED_TEXT, ERROR_ICON);
        return;
    }
    m_abortListener.Subscribe();
    SetBacklight(true);
}

void CRecorderView::ShowRecordingLook()
{
    m_bRecordingLook = 1;
    // Only a wide window gives up the side picture while recording; otherwise it stays.
    if (m_bLandscape)
        m_pSidePicture->Show(false);
    m_pElapsedLabel->Show(true);
    m_pMaximumLabel->Show(true);
    m_pProgressBar->Show(true);
    int32_t const nMaximum = MaximumSeconds();
    // The bar then counts in seconds: full at 30 when singing, or at the grab limit.
    m_pProgressBar->SetContentSize(nMaximum, 0);
    // Stops the tabs from taking clicks while disabled; ShowIdleLook allows it again.
    m_pSingTab->SetClickableWhenDisabled(false);
    m_pGrabTab->SetClickableWhenDisabled(false);
    m_recordButton->GetButton()->SetClickHandler(CDelegate(this, 0, &StopTappedThunk));
    m_pElapsedLabel->SetText(FormatTime(0));
    m_pMaximumLabel->SetText(FormatTime(nMaximum));
    SetSoftKeys(ESoftKeyNone, ESoftKeyCancelRecording);
}

void CRecorderView::ShowIdleLook()
{
    m_bRecordingLook = 0;
    if (m_bLandscape)
        m_pSidePicture->Show(true);
    m_pElapsedLabel->Show(false);
    m_pMaximumLabel->Show(false);
    m_pProgressBar->Show(false);
    m_pSingTab->SetClickableWhenDisabled(true);
    m_pGrabTab->SetClickableWhenDisabled(true);
    m_recordButton->GetButton()->SetClickHandler(CDelegate(this, 0, &RecordTappedThunk));
    SetSoftKeys(-1, ESoftKeyMenu);
    // Comes last because it also restores the first soft key, which the recording look had set to
    // none.
    ApplyMode(CurrentMode());
}

void CRecorderView::OnTick()
{
    CRecorder* pRecorder = CurrentRecorder();
    if (!pRecorder)
        return;
    // Counts only ticks that found a recorder, so OnStopTapped's minimum is not met by waiting
    // without one.
    ++m_nTicks;
    // A progress of 1260 hundredths becomes 13, shown as "00:13".
    int32_t const nSeconds = SecondsOf(pRecorder->GetProgress());
    m_pProgressBar->SetContentSize(MaximumSeconds(), nSeconds);
    m_pElapsedLabel->SetText(FormatTime(nSeconds));
}

// Ends the capture and hands over to the searching view, keeping the recorder. A tap that comes
// too early is ignored and the recording goes on.
void CRecorderView::OnStopTapped()
{
    if (m_nTicks < 2)
        return;
    CRecorder* pRecorder = CurrentRecorder();
    if (!pRecorder)
        return;
    // Progress is in hundredths, so more than one second must have been recorded: 100 is refused,
    // 101 passes.
    if (pRecorder->GetProgress() <= 100)
        return;
    // Dropped before StopRecording, so that a status raised by the stop cannot come back through
    // OnRecorderStatus and run this again.
    m_tickListener.Unsubscribe();
    m_recorderStatusListener.Unsubscribe();
    DebugLog(u"[VIREKO] User stoped recorder\n");
    pRecorder->StopRecording();
    PushHistory(EViewRecorder);
    if (CAppUi* pApp = GetAppUi())
        pApp->ShowView(EViewSearching);
}

void CRecorderView::OnRecorderStatus(int32_t nStatus)
{
    switch (nStatus) {
    case ERecorderCaptureFinished:
        DebugLog(u"[VIREKO] User recorder completed wait for results\n");
        // Lifts the count over OnStopTapped's minimum of 2, so a capture that ends by itself is
        // not taken for an early tap. The recorder and progress tests there still apply.
        m_nTicks = 3;
        OnStopTapped();
        break;
    case ERecorderCancelled:
    case ERecorderFailed:
        DebugLog(u"[VIREKO] User recorder error or cancel event\n");
        CancelRecording();
        break;
    default:
        break;
    }
}

// Also runs with no recording under way, for instance when the application is deactivated on the
// idle view; it then just sets the idle look again.
void CRecorderView::CancelRecording()
{
    DebugLog(u"[VIREKO] User cancel recorder\n");
    // Before StopRecorder, as a cancelled status from it would otherwise lead back into this
    // method.
    m_tickListener.Unsubscribe();
    m_recorderStatusListener.Unsubscribe();
    if (CAppServices* pServices = GetAppServices())
        pServices->StopRecorder();
    SetBacklight(false);
    ShowIdleLook();
    m_recordButton->SetRecording(false);
}

void CRecorderView::OnScreenSize(const SScreenSize& size)
{
    // With 800 by 480 the picture is hidden while recording; with 480 by 800 it is shown in both
    // states.
    m_pSidePicture->Show(!(size.m_nHeight < size.m_nWidth && m_pElapsedLabel->IsSelfVisible()));
}

void CRecorderView::TabTappedThunk(CDelegate* pDelegate, void* pTarget)
{
    static_cast<CRecorderView*>(pTarget)->OnTabTapped(pDelegate->GetArg());
}

void CRecorderView::SingTabIconThunk(CDelegate* pDelegate, void* pTarget)
{
    static_cast<CRecorderView*>(pTarget)->UpdateTabIcon(0, pDelegate->GetArg() != 0);
}

void CRecorderView::GrabTabIconThunk(CDelegate* pDelegate, void* pTarget)
{
    static_cast<CRecorderView*>(pTarget)->UpdateTabIcon(1, pDelegate->GetArg() != 0);
}

void CRecorderView::RecordTappedThunk(CDelegate*, void* pTarget) { static_cast<CRecorderView*>(pTarget)->OnRecordTapped(); }

void CRecorderView::StopTappedThunk(CDelegate*, void* pTarget) { static_cast<CRecorderView*>(pTarget)->OnStopTapped(); }

// The mode and hint labels both follow the mode label's height.
void CRecorderView::ModeLabelFontSize(CDelegate* pDelegate, void* pTarget)
{
    auto* pView = static_cast<CRecorderView*>(pTarget);
    // The size goes back to the caller in the delegate's argument; it is 0 as long as there is no
    // mode label.
    pDelegate->SetArg(pView->m_pModeLabel ? RectHeight(pView->m_pModeLabel->GetClientRect()) : 0);
}

void CRecorderView::OnRecorderStatusEvent(void* pPayload) { OnRecorderStatus(*static_cast<int32_t*>(pPayload)); }

void CRecorderView::OnTickEvent(void*) { OnTick(); }

void CRecorderView::OnSearchModeEvent(void*) { ApplyMode(CurrentMode()); }

// The payload is one byte. Zero cancels; any other value is ignored, so regaining the foreground
// does not resume a recording.
void CRecorderView::OnActivationEvent(void* pPayload)
{
    if (*static_cast<uint8_t*>(pPayload) == 0)
        CancelRecording();
}

void CRecorderView::OnAbortEvent(void*)
{
    // Serves one abort per recording; the next OnRecordTapped subscribes again.
    m_abortListener.Unsubscribe();
    CancelRecording();
}

void CRecorderView::OnScreenSizeEvent(void* pPayload) { OnScreenSize(*static_cast<SScreenSize*>(pPayload)); }
