#pragma once
// The progress dialog: a message dialog with a progress bar between its text (left
// aligned) and its buttons, made at value 0 of maximum 1. It keeps the busy animation
// hidden for as long as it exists and takes no focus. Its buttons, soft keys, message
// and deletion are the message dialog's. UI thread only.

#include "controls/CtlScrollBar.h"
#include "screens/MessageDialog.h"
#include "shell/BusyGuard.h"

class CProgressDialog : public CMessageDialog {
public:
    static constexpr int32_t PROGRESS_ELEMENT = 47;

    CProgressDialog() = default;
    ~CProgressDialog() override;

    CtlScrollBar* GetProgressBar() const { return m_pProgressBar; }
    int32_t GetMaximum() const { return m_nMaximum; }
    int32_t GetValue() const { return m_nValue; }
    // A maximum of 0 or less counts as 1; the value is kept within 0..maximum; the bar
    // shows value / maximum.
    void SetProgress(int32_t nValue, int32_t nMaximum);

protected:
    void BuildLayout(CLayoutNode* pRoot) override;
    int32_t GetTextAlignment() const override { return TEXT_WRAP_LEFT; }
    void BuildMiddle() override;
    void FocusAfterOpening() override { }

private:
    CtlScrollBar* m_pProgressBar { nullptr };
    int32_t m_nMaximum { 1 };
    int32_t m_nValue { 0 };
    CBusyGuard m_busy;
};

// A progress dialog with the text of the string nTextId, opened at once.
CProgressDialog* ShowProgressDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                    const CDelegate& second, int32_t nTextId, int32_t nIconId);
void SetProgress(CProgressDialog* pDialog, int32_t nValue, int32_t nMaximum);
