#pragma once
// The application shell, one per process and reached through GetAppUi: the main window
// (itself a control, the root of the control tree, whose direct children are the view,
// the dialogs and the bars), the deferred-message queue and the event channels, the focus
// layers that put dialogs above the view, and the state that the device services keep
// (back buffer, backlight). The application object derives from it and fills in the
// abstract operations. The queue may be posted to from any thread; everything else is
// the UI thread's.
//
// Focus layers: views and bars are in layer 0, each dialog one above the top layer. The
// top layer is the highest layer of the shell's direct children, the modal layer the
// highest of its visible direct children. Input reaches a control only while its layer
// is at least the modal layer (or it takes any-layer input); the focus of a layer below
// the modal layer is remembered and given back once that layer is modal again.

#include "controls/Control.h"
#include "controls/History.h"
#include "controls/View.h"
#include "platform/windows/shell.h"
#include "shell/Events.h"
#include "shell/ShellHost.h"
#include "shell/wrappers.h"

#include <map>

class CAppUi;

// The program's version, as the entry logs it.
inline constexpr uint32_t VIREKO_VERSION_MAJOR = 1;
inline constexpr uint32_t VIREKO_VERSION_MINOR = 6;
inline constexpr uint32_t VIREKO_VERSION_BUILD = 57;

// The menu bar's soft-key commands, the accelerator table's and the loop's timer.
inline constexpr UINT COMMAND_LEFT_SOFT_KEY = 40000;
inline constexpr UINT COMMAND_RIGHT_SOFT_KEY = 40001;
inline constexpr UINT COMMAND_ACCELERATOR_A = 40002;
inline constexpr UINT_PTR TICK_TIMER_ID = 1;
inline constexpr UINT TICK_PERIOD_MS = 100;
// Window messages of the main window beyond WM_APP (the queue's wake-up).
inline constexpr UINT WM_APP_SLIDE = WM_APP + 2;
inline constexpr UINT WM_APP_POPUP_ITEM = WM_APP + 3;
inline constexpr UINT WM_APP_POPUP_CLOSED = WM_APP + 4;
// Resources of the program.
inline constexpr UINT STRING_WINDOW_TITLE = 1;
inline constexpr UINT STRING_WINDOW_CLASS = 2;
inline constexpr UINT MENU_BAR_RESOURCE = 102;
inline constexpr WORD ACCELERATOR_TABLE = 2;
// The home view, shown first and when the history runs out.
inline constexpr int32_t HOME_VIEW_ID = 2;

// The relayout message of the shell: a member message that gives the focus back to the
// modal layer's remembered control and solves the root layout, as its flags ask.
class CRelayoutMessage : public CEventMessage {
public:
    explicit CRelayoutMessage(CAppUi* pShell)
        : CEventMessage(true)
        , m_pShell(pShell)
    {
    }
    void Execute() override;

    uint8_t m_bRestoreFocus { 0 };
    uint8_t m_bRelayout { 0 };

private:
    CAppUi* m_pShell;
};

class CAppUi : public CControl, public CShellHost {
public:
    CAppUi();
    ~CAppUi() override;

    // --- The application's operations, run by the shell (the application object fills
    // them in). AppInit runs once the main window is placed, before the first view;
    // AppShutdown is a step of the shell's shutdown; BindLayout runs on every new root
    // layout; RefreshSoftKeys whenever the top or modal layer changes; HideMenu after
    // every view switch.
    virtual void AppInit() = 0;
    virtual void AppShutdown() = 0;
    virtual void BindLayout(CLayoutNode* pRoot) = 0;
    virtual void RefreshSoftKeys(int32_t nTopLayer, int32_t nModalLayer) = 0;
    virtual void HideMenu() = 0;
    // The handset's skin variant (the application model's); 0 without one.
    virtual int32_t GetSkinVariant() { return 0; }

    // --- Start, run and stop.
    // Makes this the process-wide application (a second one: AppUi 499), creates the
    // resource registry, makes sure no other instance runs (one found is brought to the
    // front and the start ends with error 3), registers the window classes (error 7),
    // creates and shows the main window and its menu bar (both soft keys empty and
    // disabled, Back taken over as Escape), and sets initialised and running.
    void Init(HINSTANCE hInstance, int nShowCmd);
    // Places the window, runs the application's AppInit, shows the first view, starts the
    // 100 ms tick and runs the message loop until the quit message; then shuts down.
    // Returns the exit code: the quit message's, or 1 when anything escaped.
    int Run();
    // The eight steps of the shutdown, each run even when an earlier one failed; returns
    // the combined code (first, or 6 for several).
    int Shutdown();
    // Reads the main window's rectangle (the first time shrinking it by the menu bar's
    // height), keeps it as the shell's window rectangle and invalidates the shell.
    void PlaceMainWindow();
    HINSTANCE GetInstance() const { return m_hInstance; }

    // --- The control part: the main window's message table (see AppUi.cpp); the input that
    // no control below handled moves the focus with the arrow keys (every event is
    // reported handled; key releases are the application's, in its override).
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool OnInput(const InputEvent* pEvent) override;

    // --- Views.
    // The shell owns the factory from then on. A taken id: error 3; a failed insertion:
    // error 2; the factory is deleted in both cases.
    void RegisterViewFactory(CViewFactory* pFactory);
    void SetFirstViewId(int32_t nViewId) { m_nFirstViewId = nViewId; }
    int32_t GetFirstViewId() const { return m_nFirstViewId; }
    // A TPanic (AppUi 1459) without a factory of the id; nothing when it is current.
    void ShowView(int32_t nViewId);
    // The same (AppUi 1474) but always switches: the view is made anew.
    void RebuildView(int32_t nViewId);
    // Hides the old factory's view and schedules its deletion, then creates the new
    // factory's view in a new root layout (either may be none). An error while the new
    // view is made reaches the caller with no view current, so that a later ShowView
    // builds it.
    void SwitchView(CViewFactory* pOld, CViewFactory* pNew);
    // -1 between views.
    int32_t GetCurrentViewId() const { return m_nCurrentViewId; }
    int32_t GetPreviousViewId() const { return m_nPreviousViewId; }
    CViewFactory* GetCurrentFactory() const { return m_pCurrentFactory; }
    CViewFactory* FindViewFactory(int32_t nViewId) const;
    CAppView* GetCurrentView() const { return m_pCurrentFactory ? m_pCurrentFactory->GetView() : nullptr; }
    CNavigationHistory& GetHistory() { return m_history; }

    // --- The soft-key bar of the menu bar (nothing without one). A label's button is
    // enabled when the label is not empty and its side is enabled.
    void SetLeftSoftKeyLabel(const std::u16string& label);
    void SetRightSoftKeyLabel(const std::u16string& label);
    void SetSoftKeysEnabled(bool bLeft, bool bRight);

    // --- The deferred queue (CShellHost). PostMessage may be called from any thread.
    void PostMessage(CEventMessage* pMessage) override;
    void RepostMessage(CEventMessage* pMessage) override;
    // Posts at the head, before everything queued (a view's deletion after a switch).
    void PostAhead(CEventMessage* pMessage);
    bool RemoveMessage(CEventMessage* pMessage) override;
    CEventMessage* TakeHeadMessage();
    // While running, runs messages until one ran without an error code, then asks for
    // another wake-up; while shutting down, runs until the queue is empty.
    int RunQueue();

    // --- The channel map (CShellHost; the busy counts are its defaults, which the
    // application object overrides).
    int RegisterEventChannel(CEventChannel* pChannel) override;
    CEventChannel* FindEventChannel(int nId) const override;
    uint32_t GetGeneration() const override { return m_nGeneration; }

    bool IsInitialised() const { return m_bInitialised != 0; }
    bool IsRunning() const { return m_bRunning != 0; }
    bool IsWakeUpPending() const;
    bool IsActive() const { return m_bActive != 0; }

    // --- Focus layers.
    // The control that has the focus (the shell itself when no other has), or none.
    CControl* GetFocusedControl() const { return m_pFocused; }
    int32_t GetTopLayer() const { return m_nTopLayer; }
    int32_t GetModalLayer() const { return m_nModalLayer; }
    // The control remembered for the layer, or none.
    CControl* GetRememberedFocus(int32_t nLayer) const;
    // For a direct child of the shell (any other control: AppUi 1652): the layer goes to
    // the control and all its descendants; the layers are recomputed; its window rises
    // above its siblings; a focused control now below the modal layer is remembered and
    // the shell takes the focus. Error 2 when the layer map cannot grow.
    void SetFocusLayer(CControl* pControl, int32_t nLayer);
    // Every remembered focus that names the control is replaced by the shell.
    void ForgetRememberedFocus(CControl* pControl);
    // Recomputes the top and modal layers; when either changed, asks the relayout message
    // to give the focus back (while running) and runs RefreshSoftKeys.
    void RecomputeLayers();
    // The windows of the visible direct children of layers 1 to the top layer, raised in
    // that order, so that dialogs stay above the view.
    void RaiseDialogLayers();
    // A new or brought-forward control's window goes to the top of its siblings; dialogs
    // stay above the view.
    void RestackChild(CControl* pControl);
    // Moves the focus within the modal layer as the arrow keys do (VK_LEFT, VK_RIGHT,
    // VK_UP, VK_DOWN); up and down wrap round.
    void MoveFocus(UINT nKey);

    // --- Relayout.
    CLayoutNode* GetRootLayout() const { return m_pRootLayout; }
    // Sets layout condition 0 of the root from the rotation (0, 3, 2, 1 for 0, 90, 180,
    // 270 degrees) and posts the screen size.
    void PostScreenSize();
    // Pins element 6 of the root layout to the main window's rectangle and solves the
    // root against the screen.
    void Relayout();
    // While running: the relayout flag set and the relayout message posted unless queued.
    void RequestRelayout();
    CRelayoutMessage* GetRelayoutMessage() const { return m_pRelayoutMessage; }

    // --- State read by the toolkit and the device services.
    // The framework's options popup is open: input, paint and size also go to it.
    bool IsOptionsPopupShown() const { return m_bOptionsPopupShown != 0; }
    void SetOptionsPopupShown(bool bShown) { m_bOptionsPopupShown = bShown ? 1 : 0; }
    HWND GetMenuBar() const { return m_hMenuBar; }
    bool HasMenuBar() const { return m_hMenuBar != nullptr; }
    // Excludes from the device context's clip the visible windows above the main window.
    void ExcludeOverlappingWindows(HDC hdc) const;

    // The screen is as wide as it is high (read at Init).
    static bool IsSquareScreen();
    // Init found another instance and brought its window forward before it raised error 3.
    bool BroughtOtherInstanceForward() const { return m_bOtherBroughtForward != 0; }

protected:
    // The root layout of the main window, made at every view switch and display change
    // (the application's is LayoutRootWindow); none by default.
    virtual CLayoutNode* BuildRootLayout() { return nullptr; }
    // Makes this object the process-wide application (a second one is a panic).
    void AttachProcessWide();
    void SetInitialised(bool bValue) { m_bInitialised = bValue ? 1 : 0; }
    void SetRunning(bool bValue) { m_bRunning = bValue ? 1 : 0; }
    void SetActive(bool bValue) { m_bActive = bValue ? 1 : 0; }
    void SetMenuBar(HWND hMenuBar) { m_hMenuBar = hMenuBar; }
    // The shell keeps the root layout and deletes the one it replaces.
    void SetRootLayout(CLayoutNode* pRoot);
    // Posts WM_APP to the main window; true when the post succeeded.
    virtual bool PostWakeUp();

private:
    friend class CControl;
    friend HBITMAP GetBackBuffer(HDC hdc);
    friend void DeleteBackBuffer();
    friend void SetBacklight(bool bOn);
    friend bool IsBacklightHeld();

    void InsertTail(CEventMessage* pMessage);
    void InsertHead(CEventMessage* pMessage);
    void Enqueue(CEventMessage* pMessage, bool bAhead);
    void Unlink(CEventMessage* pMessage);
    static void SetLayerInTree(CControl* pControl, int32_t nLayer);
    void RunLoop(int& nExitCode);
    void OnActivate(WPARAM wParam, LPARAM lParam);
    void OnDisplayChanged();
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnTimer(WPARAM wParam, LPARAM lParam);
    void SetSoftKeyButton(int nIndex, const std::u16string* pLabel);
    void WaitForOtherInstance(const WCHAR* pszClass, const WCHAR* pszTitle);
    void BringForward(HWND hOther);

    CEventMessage* m_pQueueHead { nullptr };
    CEventMessage* m_pQueueTail { nullptr };
    mutable CLock m_queueLock;
    uint8_t m_bInitialised { 0 };
    uint8_t m_bRunning { 0 };
    uint8_t m_bWakeUpPending { 0 };
    uint8_t m_bActive { 1 };
    uint8_t m_bBacklightHeld { 0 };
    HANDLE m_hBacklight { nullptr };
    uint8_t m_bOptionsPopupShown { 0 };
    std::map<int, CEventChannel*> m_channels;
    CLayoutNode* m_pRootLayout { nullptr };
    CControl* m_pFocused { nullptr };
    std::map<int32_t, CControl*> m_rememberedFocus;
    int32_t m_nTopLayer { 0 };
    int32_t m_nModalLayer { 0 };
    CRelayoutMessage* m_pRelayoutMessage { nullptr };
    HBITMAP m_hBackBuffer { nullptr };
    HWND m_hMenuBar { nullptr };
    uint32_t m_nGeneration;

    ATOM m_nClassAtom { 0 };
    HINSTANCE m_hInstance { nullptr };
    UINT_PTR m_nTickTimer { 0 };
    uint8_t m_bRegistryCreated { 0 };
    uint8_t m_bControlClassRegistered { 0 };
    uint8_t m_bOtherBroughtForward { 0 };
    uint8_t m_bPlaced { 0 };
    int32_t m_nFirstViewId { -1 };
    int32_t m_nCurrentViewId { -1 };
    int32_t m_nPreviousViewId { -1 };
    std::map<int32_t, CRefPtr<CViewFactory>> m_factories;
    CViewFactory* m_pCurrentFactory { nullptr };
    CNavigationHistory m_history;
    CTickMessage m_tickMessage;
    CAppStartMessage m_startMessage;
    CScreenSizeMessage m_screenSizeMessage;
    SHACTIVATEINFO m_activateInfo {};
    WCHAR m_szTitle[100] {};
    WCHAR m_szClassName[100] {};
    uint8_t m_bLeftHasLabel { 0 };
    uint8_t m_bRightHasLabel { 0 };
    uint8_t m_bLeftEnabled { 1 };
    uint8_t m_bRightEnabled { 1 };
};

// Posts the quit message with exit code 0.
void QuitApplication();
// The shell's current root layout and view id (none and -1 without a shell).
CLayoutNode* GetRootLayout();
int32_t GetCurrentViewId();

// The process-wide application object, none before it is made and after it is destroyed.
CAppUi* GetAppUi();
