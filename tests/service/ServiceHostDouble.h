#pragma once
// The application object as the service sees it, for tests: it owns a model, keeps a
// current view id that the view switches change, and records every call it gets as a
// line ("push 4", "rebuild 16", "message 44/152"...). Installed for its lifetime. Its
// dialogs are records that a test answers as the user would; deleting one that is gone
// fails the test.

#include "service/AppModel.h"
#include "service/ServiceHost.h"
#include "shell/Events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CServiceHostDouble : public CServiceHost {
public:
    CServiceHostDouble() { SetServiceHost(this); }
    ~CServiceHostDouble() override
    {
        SetServiceHost(nullptr);
        for (const auto& p : m_dialogs)
            if (p->m_pAnswer && AppUiExists())
                p->m_pAnswer->Cancel();
    }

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
    CModalDialog* ShowMessageDialogText(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                        const CDelegate& second, const std::u16string& text, int32_t nIconId) override
    {
        Record("question " + std::to_string(nIconId) + " " + std::to_string(nFirstTextId) + "/"
               + std::to_string(nSecondTextId));
        return NewDialog(first, second, text, 0, nIconId);
    }
    CModalDialog* ShowProgressDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                     const CDelegate& second, int32_t nTextId, int32_t nIconId) override
    {
        Record("progress " + std::to_string(nTextId) + "/" + std::to_string(nIconId) + " " + std::to_string(nFirstTextId)
               + "/" + std::to_string(nSecondTextId));
        return NewDialog(first, second, std::u16string(), nTextId, nIconId);
    }
    void SetProgress(CModalDialog* pDialog, int32_t nValue, int32_t nMaximum) override
    {
        SDialog* p = Find(pDialog);
        if (!p || !p->m_bOpen) {
            ADD_FAILURE() << "progress set on a dialog that is gone";
            return;
        }
        p->m_nValue = nValue;
        p->m_nMaximum = nMaximum;
        ++p->m_nProgressCalls;
    }
    void DeleteDialog(CModalDialog* pDialog) override
    {
        SDialog* p = Find(pDialog);
        if (!p || !p->m_bOpen) {
            ADD_FAILURE() << "a dialog deleted that is gone";
            return;
        }
        Record("delete dialog");
        p->m_bOpen = false;
        if (p->m_pAnswer) {
            p->m_pAnswer->Cancel();
            p->m_pAnswer = nullptr;
        }
    }
    void QuitApplication() override { Record("quit"); }

    // The dialogs as they were shown, in order. Open until answered or deleted.
    struct SDialog {
        CDelegate m_first;
        CDelegate m_second;
        std::u16string m_strText;
        int32_t m_nTextId { 0 };
        int32_t m_nIconId { 0 };
        int32_t m_nValue { -1 };
        int32_t m_nMaximum { -1 };
        int m_nProgressCalls { 0 };
        bool m_bOpen { true };
        // The choice waiting in the queue, as the dialog's own message.
        CEventMessage* m_pAnswer { nullptr };
    };
    SDialog* LastDialog() { return m_dialogs.empty() ? nullptr : m_dialogs.back().get(); }
    // The user chooses: the first button (or the left soft key) or the second. As a dialog
    // does, the choice runs from the queue, once however often it is made, and the dialog
    // is gone after its callback.
    void Answer(SDialog* pDialog, bool bFirst)
    {
        ASSERT_TRUE(pDialog && pDialog->m_bOpen) << "an answer to a dialog that is gone";
        if (pDialog->m_pAnswer)
            return;
        pDialog->m_pAnswer = new CAnswer(pDialog, bFirst);
        pDialog->m_pAnswer->Post();
    }
    int OpenDialogCount() const
    {
        int n = 0;
        for (const auto& p : m_dialogs)
            n += p->m_bOpen ? 1 : 0;
        return n;
    }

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

    std::vector<std::unique_ptr<SDialog>> m_dialogs;

private:
    class CAnswer final : public CEventMessage {
    public:
        CAnswer(SDialog* pDialog, bool bFirst)
            : CEventMessage(false)
            , m_pDialog(pDialog)
            , m_bFirst(bFirst)
        {
        }
        void Execute() override
        {
            m_pDialog->m_pAnswer = nullptr;
            (m_bFirst ? m_pDialog->m_first : m_pDialog->m_second).Invoke();
            m_pDialog->m_bOpen = false;
        }

    private:
        SDialog* m_pDialog;
        bool m_bFirst;
    };

    void Record(std::string call) { m_calls.push_back(std::move(call)); }
    CModalDialog* NewDialog(const CDelegate& first, const CDelegate& second, const std::u16string& text, int32_t nTextId,
                            int32_t nIconId)
    {
        auto p = std::make_unique<SDialog>();
        p->m_first = first;
        p->m_second = second;
        p->m_strText = text;
        p->m_nTextId = nTextId;
        p->m_nIconId = nIconId;
        m_dialogs.push_back(std::move(p));
        // Only ever handed back, never used as a dialog.
        return reinterpret_cast<CModalDialog*>(m_dialogs.back().get());
    }
    SDialog* Find(CModalDialog* pDialog)
    {
        for (const auto& p : m_dialogs)
            if (reinterpret_cast<CModalDialog*>(p.get()) == pDialog)
                return p.get();
        return nullptr;
    }

    std::vector<std::string> m_calls;
};
