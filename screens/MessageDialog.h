#pragma once
// The message dialog: a framed dialog in the modal slot of the band with a title (chosen
// by the icon), the icon, a text and one or two buttons. It never blocks: the show
// functions return it at once. A button (or the soft-key action on its side) chooses it
// and posts the dialog's own message, once however often it is pressed before the queue
// runs it; the message calls the first callback (first button, left soft key) or the
// second, and the queue then deletes the dialog. The caller may keep the returned pointer
// only to delete the dialog early (neither callback runs then) and must forget it in
// both callbacks.
//
// The text fits itself: on each resize the dialog measures it (text size 3) and, when it
// needs another height, gives the band that height (centred on the screen, never beyond
// the view area) and lays the root out again; the band keeps it until the next root.
// The dialog blocks the soft keys while it is open. UI thread only.

#include "controls/CtlLabel.h"
#include "screens/DialogButtonHolder.h"
#include "screens/ModalDialog.h"
#include "shell/Events.h"

class CAppUi;

class CMessageDialog : public CEventMessage, public CModalDialog {
public:
    static constexpr int32_t FIRST_BUTTON_ELEMENT = 50;
    static constexpr int32_t SECOND_BUTTON_ELEMENT = 51;
    static constexpr int32_t BUTTON_FEEDBACK = 11;

    CMessageDialog();
    ~CMessageDialog() override;

    // Builds and opens it; with a first button that one has the focus, else the second.
    void Init(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId, const CDelegate& second,
              const std::u16string& text, int32_t nIconId);

    // The choice: the first (or the second) is chosen, the message posted unless queued.
    void ChooseFirst();
    void ChooseSecond();
    // The chosen callback.
    void Execute() override;

    CtlLabel* GetTitle() const { return m_pTitle; }
    CtlLabel* GetIcon() const { return m_pIcon; }
    CtlLabel* GetText() const { return m_pText; }
    CDialogButtonHolder* GetFirstButton() const { return m_pFirstButton.Get(); }
    CDialogButtonHolder* GetSecondButton() const { return m_pSecondButton.Get(); }
    CLayoutNode* GetLayoutRoot() const { return m_pLayoutRoot.Get(); }
    bool IsFirstChosen() const { return m_bFirstChosen != 0; }

    void OnLeftSoftKey() override { ChooseFirst(); }
    void OnRightSoftKey() override { ChooseSecond(); }
    void GetLeftSoftKeyLabel(std::u16string& label) override { label = m_strFirstLabel; }
    void GetRightSoftKeyLabel(std::u16string& label) override { label = m_strSecondLabel; }

    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    // With one button, Escape (the Back key) presses and releases it as Return does.
    bool OnInput(const InputEvent* pEvent) override;

protected:
    // What the progress dialog builds differently.
    virtual void BuildLayout(CLayoutNode* pRoot);
    virtual int32_t GetTextAlignment() const { return TEXT_WRAP_CENTER; }
    // Between the text and the buttons.
    virtual void BuildMiddle() { }
    // After opening: the focus to the first button, else the second.
    virtual void FocusAfterOpening();

private:
    void BuildButton(CRefPtr<CDialogButtonHolder>& holder, int32_t nElement, int32_t nTextId, bool bFirst);
    // Gives the band the height the text needs, or the most it may have.
    void FitText();
    // The root laid out again; the resizes it brings only place the dialog's content.
    void RelayoutForFit(CAppUi* pApp);
    void PostChoice();

    CRefPtr<CLayoutNode> m_pLayoutRoot;
    CtlLabel* m_pTitle { nullptr };
    CtlLabel* m_pIcon { nullptr };
    CtlLabel* m_pText { nullptr };
    CRefPtr<CDialogButtonHolder> m_pFirstButton;
    CRefPtr<CDialogButtonHolder> m_pSecondButton;
    uint8_t m_bFirstChosen { 0 };
    CDelegate m_first;
    CDelegate m_second;
    std::u16string m_strFirstLabel;
    std::u16string m_strSecondLabel;
    // The band is being fitted: its relayout resizes the dialog again from inside here.
    uint8_t m_bFitting { 0 };
};

// A message dialog with the text of the string nTextId (ShowMessageDialog) or the text given,
// the icon's picture and title, a first button of nFirstTextId (0: none) and a second of
// nSecondTextId; opened at once. An empty callback does nothing.
CMessageDialog* ShowMessageDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                  const CDelegate& second, int32_t nTextId, int32_t nIconId);
CMessageDialog* ShowMessageDialogText(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                      const CDelegate& second, const std::u16string& text, int32_t nIconId);
