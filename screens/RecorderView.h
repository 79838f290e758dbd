#pragma once
// View 2, the home view and the only place where a search starts: two mode tabs (singing,
// grabbing), the mode's heading and hint, and the record button. A tap on the record
// button starts the recording and its upload; while it records, the view shows the
// elapsed and the maximum time and a progress bar, and a second tap stops it and hands
// over to the searching view (12). A cancel (the cancel soft key, an abort the
// application posts, a recorder error, or the application losing the foreground) brings
// back the idle look. The recorder's progress is read under its lock; its states arrive
// on the recorder-status channel. UI thread only.

#include "controls/CtlButton.h"
#include "controls/CtlLabel.h"
#include "controls/CtlScrollBar.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "screens/RecordButtonHolder.h"
#include "screens/ScaledPicture.h"
#include "shell/Events.h"

#include <string>

class CRecorderView : public CAppView {
public:
    // The longest singing search, in seconds; a grab search lasts the setting
    // "maximum_search_length".
    static constexpr int32_t SING_SECONDS = 30;

    CRecorderView();
    ~CRecorderView() override;

    // The view built under the parent: it stops any preview and destroys a recorder left
    // from an earlier search.
    static CRecorderView* Create(CControl* pParent);

    void BindLayout(CLayoutNode* pElement) override;
    // Condition 0 of the view's tree: 1 when the application window is wider than high.
    void OnShown(CLayoutNode* pElement) override;
    // The recorder is left running: a stopped recording goes on uploading.
    void OnHidden() override;
    // Left and right switch the mode while no recorder exists.
    bool OnInput(const InputEvent* pEvent) override;

    // The mode's look (0 singing, 1 grabbing), stored in the model; one log line.
    void ApplyMode(int32_t nMode);
    // A tab's click (0 sing, 1 grab): the mode again, even when it is current.
    void OnTabTapped(int32_t nMode);
    // The record button's two clicks.
    void OnRecordTapped();
    void OnStopTapped();
    void OnTick();
    void OnRecorderStatus(int32_t nStatus);
    void CancelRecording();
    void OnScreenSize(const SScreenSize& size);

    bool IsRecordingLook() const { return m_bRecordingLook != 0; }
    bool IsLandscape() const { return m_bLandscape != 0; }
    int32_t GetTickCounter() const { return m_nTicks; }
    CtlPanel* GetContent() const { return m_pContent; }
    CCaptionBinder* GetCaption() const { return m_caption.Get(); }
    CRecordButtonHolder* GetRecordButton() const { return m_recordButton.Get(); }
    CtlButton* GetSingTab() const { return m_pSingTab; }
    CtlButton* GetGrabTab() const { return m_pGrabTab; }
    CtlLabel* GetModeLabel() const { return m_pModeLabel; }
    CtlLabel* GetHintLabel() const { return m_pHintLabel; }
    CtlLabel* GetElapsedLabel() const { return m_pElapsedLabel; }
    CtlLabel* GetMaximumLabel() const { return m_pMaximumLabel; }
    CtlLabel* GetRulePicture() const { return m_pRulePicture; }
    CtlLabel* GetSidePicture() const { return m_pSidePicture; }
    CtlScrollBar* GetProgressBar() const { return m_pProgressBar; }
    bool IsListening(int32_t nChannel) const;

    // Whole seconds of a progress in hundredths: a remainder above 50 rounds up, 50 down.
    static int32_t SecondsOf(uint32_t nHundredths);
    // "mm:ss".
    static std::u16string FormatTime(int32_t nSeconds);
    // The longest recording of the model's mode: 30 singing, the grab limit (5 to 30)
    // grabbing.
    static int32_t MaximumSeconds();

    // The listeners, in IsListening's numbering.
    enum TListener : int32_t {
        EListenRecorderStatus = 0,
        EListenTick,
        EListenSearchMode,
        EListenActivation,
        EListenAbort,
        EListenScreenSize,
    };

private:
    void Build();
    CtlButton* BuildTab(int32_t nMode);
    CtlLabel* BuildTextLabel(int32_t nFontSize, uint32_t nColour);
    void ShowRecordingLook();
    void ShowIdleLook();
    // A tab's icon (0 sing, 1 grab) by the selected mode; pressed shows the unselected
    // tab's pressed one.
    void UpdateTabIcon(int32_t nTab, bool bPressed);

    static void TabTappedThunk(CDelegate* pDelegate, void* pTarget);
    static void SingTabIconThunk(CDelegate* pDelegate, void* pTarget);
    static void GrabTabIconThunk(CDelegate* pDelegate, void* pTarget);
    template <void (*Thunk)(CDelegate*, void*)>
    static void TabStateThunk(CDelegate* pDelegate, void* pTarget, const SkinSet*)
    {
        Thunk(pDelegate, pTarget);
    }
    static void RecordTappedThunk(CDelegate* pDelegate, void* pTarget);
    static void StopTappedThunk(CDelegate* pDelegate, void* pTarget);
    static void ModeLabelFontSize(CDelegate* pDelegate, void* pTarget);

    void OnRecorderStatusEvent(void* pPayload);
    void OnTickEvent(void* pPayload);
    void OnSearchModeEvent(void* pPayload);
    void OnActivationEvent(void* pPayload);
    void OnAbortEvent(void* pPayload);
    void OnScreenSizeEvent(void* pPayload);

    TChannelListener<CRecorderView> m_recorderStatusListener { this, GetRecorderStatusChannel,
                                                               &CRecorderView::OnRecorderStatusEvent };
    TChannelListener<CRecorderView> m_tickListener { this, GetTickChannel, &CRecorderView::OnTickEvent };
    TChannelListener<CRecorderView> m_searchModeListener { this, GetSearchModeChannel, &CRecorderView::OnSearchModeEvent };
    TChannelListener<CRecorderView> m_activationListener { this, GetAppActivationChannel,
                                                           &CRecorderView::OnActivationEvent };
    TChannelListener<CRecorderView> m_abortListener { this, GetRecordingAbortChannel, &CRecorderView::OnAbortEvent };
    TChannelListener<CRecorderView> m_screenSizeListener { this, GetScreenSizeChannel, &CRecorderView::OnScreenSizeEvent };
    CtlPanel* m_pContent { nullptr };
    CRefPtr<CRecordButtonHolder> m_recordButton;
    CRefPtr<CCaptionBinder> m_caption;
    CtlLabel* m_pModeLabel { nullptr };
    CtlLabel* m_pHintLabel { nullptr };
    CtlLabel* m_pElapsedLabel { nullptr };
    CtlLabel* m_pMaximumLabel { nullptr };
    CtlLabel* m_pRulePicture { nullptr };
    CtlLabel* m_pSidePicture { nullptr };
    CtlButton* m_pSingTab { nullptr };
    CtlButton* m_pGrabTab { nullptr };
    CtlScrollBar* m_pProgressBar { nullptr };
    CScaledPicture m_background;
    int32_t m_nTicks { 0 };
    uint8_t m_bLandscape { 0 };
    uint8_t m_bRecordingLook { 0 };
};
