/*
 * Surrounds each test with a started CHTTPCore and turns its asynchronous notifications into
 * values a test can wait for and compare. A request goes through OpenWith, Start, a wait on the
 * listener and Finish, and Get runs that whole path in one call. The listener is called from
 * outside the test's thread, so its mutex guards the recorded codes. Settings and resolver are in
 * place before the core starts and go only after it has stopped.
 */
#pragma once
// A running HTTP core for tests: a device of its own, the resolver thread, a connected
// network by default, and a listener that records every notification.

#include "net/Connection.h"
#include "net/HTTPCore.h"
#include "net/HostResolver.h"
#include "platform/net/connmgr.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CRecordingListener : public CHTTPListener {
public:
    void OnHTTPEvent(int32_t nId, int32_t nCode) override
    {
        std::lock_guard lock(m_mutex);
        m_nLastId = nId;
        m_codes.push_back(nCode);
        m_changed.notify_all();
    }
    // Returns a copy taken under the lock, so callers can walk it while more codes arrive.
    std::vector<int32_t> Codes() const
    {
        std::lock_guard lock(m_mutex);
        return m_codes;
    }
    // Goes through Codes(), which takes the mutex. The mutex is not recursive, so neither method
    // may be called from a WaitFor predicate, which already runs with it held.
    int Count(int32_t nCode) const
    {
        auto codes = Codes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), nCode));
    }
    // Waits (real time) until the codes satisfy pred.
    bool WaitFor(const std::function<bool(const std::vector<int32_t>&)>& pred, int nTimeoutMs = 10000) const
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before the first wait, so codes that came earlier count too;
        // false means the time ran out.
        return m_changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return pred(m_codes); });
    }
    // nTimes is a total since the listener was made, not a number of new arrivals: after one
    // report, a wait for 2 needs just one more.
    bool WaitForCode(int32_t nCode, int nTimes = 1) const
    {
        return WaitFor([&](const std::vector<int32_t>& codes) {
            return std::count(codes.begin(), codes.end(), nCode) >= nTimes;
        });
    }
    // The response completed (6), the server closed after it (7), or a failure came.
    bool WaitForEnd(bool bAlsoClose = false) const
    {
        // With bAlsoClose set, EHttpComplete alone does not end the wait, but a failure still
        // does.
        return WaitFor([&](const std::vector<int32_t>& codes) {
            for (int32_t code : codes)
                if (code >= HTTP_FIRST_FAILURE || (code == EHttpComplete && !bAlsoClose) ||
                    code == EHttpClosedAfterCompletion)
                    return true;
            return false;
        });
    }
    int32_t FirstFailure() const
    {
        for (int32_t code : Codes())
            if (code >= HTTP_FIRST_FAILURE)
                return code;
        return 0;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<int32_t> m_codes;
    int32_t m_nLastId { 0 };
};

// The settings key as the network set-up reads it.
class CTestConnectionSettings : public CConnectionSettings {
public:
    bool HasSetting(const WCHAR* pszName) override { return m_strings.count(pszName) || m_numbers.count(pszName); }
    // Looks before it indexes: operator[] on a missing name would insert it, and HasSetting would
    // then report a setting nobody made.
    DWORD GetSettingDword(const WCHAR* pszName) override { return m_numbers.count(pszName) ? m_numbers[pszName] : 0; }
    void GetSettingString(const WCHAR* pszName, std::u16string& out) override
    {
        out = m_strings.count(pszName) ? m_strings[pszName] : u"";
    }
    std::map<std::u16string, std::u16string> m_strings;
    std::map<std::u16string, DWORD> m_numbers;
};

class HTTPCoreTest : public ::testing::Test {
protected:
    struct Response {
        std::vector<int32_t> m_codes;
        std::string m_body;
        int32_t m_nStatus { 0 };
        int32_t m_nFailure { 0 };
    };

    // Clears what an earlier test left in the process-wide connection state, then installs
    // settings and resolver before the worker starts.
    void SetUp() override
    {
        platform::testing::ResetConnectionManager();
        ReleaseConnection();
        m_settings.m_strings[u"url"] = u"http://127.0.0.1/";
        SetConnectionSettings(&m_settings);
        platform::testing::SetOfflineResolver(true);
        m_resolver.Start();
        m_pCore = std::make_unique<CHTTPCore>();
        m_pCore->StartThread();
    }
    void TearDown() override
    {
        platform::testing::DisableFakeClock();
        // A test may have stopped or even reset the core itself, so the pointer can be null here
        // and StopThread can run a second time.
        if (m_pCore)
            m_pCore->StopThread();
        m_pCore.reset();
        m_resolver.Stop();
        ReleaseConnection();
        // m_settings dies with the fixture, so the pointer to it is withdrawn.
        SetConnectionSettings(nullptr);
        platform::testing::ClearHostNames();
        platform::testing::ResetConnectionManager();
    }

    CHTTPCore& Core() { return *m_pCore; }

    static std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

    // Opens a request with the recording listener; the id, or the failing result.
    int32_t OpenWith(CRecordingListener& listener, int32_t nMethod, const std::string& url)
    {
        std::u16string wide = Wide(url);
        int32_t nId = Core().Open(nMethod, wide.c_str());
        // Ids are positive and failures negative; a refused open has no slot to give a listener
        // to.
        if (nId > 0) {
            EXPECT_EQ(Core().SetListener(nId, &listener), 0);
        }
        return nId;
    }

    // Closes the slot and reads the body the sink held.
    Response Finish(int32_t nId, const CRecordingListener& listener)
    {
        Response response;
        // Read before the close, since a closed slot answers -1.
        response.m_nStatus = Core().GetStatus(nId);
        CHTTPBodySink* pSink = nullptr;
        EXPECT_EQ(Core().Close(nId, &pSink), 0);
        if (pSink) {
            if (BYTE* pData = pSink->GetData())
                response.m_body.assign(reinterpret_cast<char*>(pData), static_cast<size_t>(pSink->GetLength()));
            // Close passed the sink to this function, so it is deleted here after its body has
            // been copied. Use Finish only for slots whose sink may be deleted.
            delete pSink;
        }
        // Taken after the close, so codes delivered while closing are included.
        response.m_codes = listener.Codes();
        response.m_nFailure = listener.FirstFailure();
        return response;
    }

    // A whole GET: open, optionally ask for gzip, start, wait for the end, close.
    Response Get(const std::string& url, bool bGzip = false, bool bWaitForClose = false)
    {
        // The listener is local; Finish closes the slot before it goes out of scope.
        CRecordingListener listener;
        int32_t nId = OpenWith(listener, 0, url);
        EXPECT_GT(nId, 0);
        if (bGzip) {
            EXPECT_EQ(Core().AcceptGzip(nId), 0);
        }
        EXPECT_EQ(Core().Start(nId), 0);
        EXPECT_TRUE(listener.WaitForEnd(bWaitForClose));
        return Finish(nId, listener);
    }

    // Members are destroyed in reverse order, so the core goes before the resolver, settings and
    // device declared above it.
    CTempDevice m_device;
    CTestAppUi m_appUi;
    CTestConnectionSettings m_settings;
    CHostResolver m_resolver;
    std::unique_ptr<CHTTPCore> m_pCore;
};
