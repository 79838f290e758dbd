#include "shell/FrameworkBridge.h"

void CRecordingFrameworkBridge::AddOptionsPopupItem(const std::u16string& text, uint8_t bEnabled,
                                                    const CDelegate& callback)
{
    m_items.push_back(PopupItemRecord { text, bEnabled, callback });
}

// With three entries, id 3 runs index 2, while 0 and 4 run nothing; the close request follows in
// each case.
void CRecordingFrameworkBridge::RunPopupItem(int32_t nCommandId)
{
    if (nCommandId > 0 && static_cast<size_t>(nCommandId) <= m_items.size()) {
        // The callback may clear or rebuild the entries it comes from.
        CDelegate callback = m_items[static_cast<size_t>(nCommandId) - 1].m_callback;
        callback.Invoke();
    }
    ShowOptionsPopup(false);
}

namespace {

CRecordingFrameworkBridge s_standIn;
CFrameworkBridge* s_pBridge = nullptr;

} // namespace

CFrameworkBridge* GetFrameworkBridge() { return s_pBridge ? s_pBridge : &s_standIn; }

void SetFrameworkBridge(CFrameworkBridge* pBridge) { s_pBridge = pBridge; }
