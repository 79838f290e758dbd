#pragma once
// The application object as the service sees it, for tests: it owns a model, keeps a
// current view id that the view switches change, and records every call it gets as a
// line ("push 4", "rebuild 16", "message 44/152"...). Installed for its lifetime.

#include "service/AppModel.h"
#include "service/ServiceHost.h"

#include <string>
#include <vector>

class CServiceHostDouble : public CServiceHost {
public:
    CServiceHostDouble() { SetServiceHost(this); }
    ~CServiceHostDouble() override { SetServiceHost(nullptr); }

    CAppModel* GetAppModel() override { return m_bHasModel ? &m_model : nullptr; }
    int32_t GetCurrentViewId() override { return m_nCurrentView; }
    void ShowView(int32_t nViewId) override
    {
        Record("show " + std::to_string(nViewId));
        m_nCurrentView = nViewId;
    }
    void RebuildView(int32_t nViewId) override
    {
        Record("rebuild " + std::to_string(nViewId));
        m_nCurrentView = nViewId;
    }
    void PushHistory(int32_t nViewId) override
    {
        Record("push " + std::to_string(nViewId));
        m_history.push_back(nViewId);
    }
    void PopHistory() override
    {
        Record("pop");
        if (!m_history.empty())
            m_history.pop_back();
    }
    void GoBack() override
    {
        Record("back");
        int32_t nView = EViewRecorder;
        if (!m_history.empty()) {
            nView = m_history.back();
            m_history.pop_back();
        }
        m_nCurrentView = nView;
    }
    void ShowMessage(int32_t nTextId, int32_t nIconId) override
    {
        Record("message " + std::to_string(nTextId) + "/" + std::to_string(nIconId));
    }
    void ShowPreviewMenuItem(int32_t bShow) override { Record(bShow ? "menu preview shown" : "menu preview hidden"); }
    void StopPreview() override { Record("stop preview"); }
    void StartUpdateCheck(int32_t bInteractive) override { Record("update check " + std::to_string(bInteractive)); }
    bool IsAppForeground() override { return m_bForeground; }
    CHTTPCore* GetHttpCore() override { return m_pCore; }
    CHTTPWrapper* GetHttpWrapper() override { return m_pWrapper; }
    CAudioBuffer* GetAudioBuffer() override { return m_pAudioBuffer; }

    // The calls since the last Take, and forgets them.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(m_calls);
        return calls;
    }

    CAppModel m_model;
    bool m_bHasModel { true };
    int32_t m_nCurrentView { EViewRecorder };
    std::vector<int32_t> m_history;
    bool m_bForeground { true };
    CHTTPCore* m_pCore { nullptr };
    CHTTPWrapper* m_pWrapper { nullptr };
    CAudioBuffer* m_pAudioBuffer { nullptr };

private:
    void Record(std::string call) { m_calls.push_back(std::move(call)); }

    std::vector<std::string> m_calls;
};
