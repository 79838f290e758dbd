/*
 * Drives a CHTTPFileSink first by hand, through Open, Begin, Append, OnComplete and Free, and then
 * as the sink of a core slot fed by a scripted server. The fixture points the sink at a folder on
 * the test device, and the tests read the result back through the host's path to that folder.
 * Progress figures reach the recorder only when the app UI is pumped, on the test's own thread.
 */
#include "tests/net/HTTPCoreFixture.h"
#include "tests/support/Peers.h"
#include "tests/support/ScriptedServer.h"

#include "net/HTTPFileSink.h"
#include "platform/storage/files.h"

#include <filesystem>

using testsupport::CScriptedServer;
using testsupport::CServerScript;

namespace {

struct ProgressRecorder : CEventListener {
    void OnEvent(void* pPayload) override { m_seen.push_back(*static_cast<SDownloadProgress*>(pPayload)); }
    std::vector<SDownloadProgress> m_seen;
};

class FileSink : public HTTPCoreTest {
protected:
    void SetUp() override
    {
        HTTPCoreTest::SetUp();
        CreateDirectoryW(u"\\virekostore", nullptr);
        SetFileSinkFolder(u"\\virekostore");
        GetDownloadProgressChannel()->Subscribe(&m_progress);
    }
    // Undoes SetUp in reverse: the recorder leaves the channel before it is destroyed with the
    // fixture, and the base class stops the core last.
    void TearDown() override
    {
        GetDownloadProgressChannel()->Unsubscribe(&m_progress);
        SetFileSinkFolder(u"");
        HTTPCoreTest::TearDown();
    }
    std::string HostPath(const std::string& name) { return m_device.DeviceRoot() + "/virekostore/" + name; }

    ProgressRecorder m_progress;
};

TEST_F(FileSink, WritesTheBodyAndReportsProgressOnce)
{
    CHTTPFileSink sink;
    sink.Open(u"update.cab");
    EXPECT_EQ(CHTTPFileSink::BuildPath(u"update.cab"), u"\\virekostore\\update.cab");
    EXPECT_EQ(sink.Begin(10, 200), 0);
    EXPECT_EQ(sink.Append(reinterpret_cast<const BYTE*>("01234"), 5), 0);
    EXPECT_EQ(sink.Append(reinterpret_cast<const BYTE*>("56789"), 5), 0);
    EXPECT_EQ(sink.GetLength(), 10);
    EXPECT_EQ(sink.GetExpectedLength(), 10);
    // The body goes to the file, so there is no memory to hand out; the 0 below tells the core not
    // to delete this sink.
    EXPECT_EQ(sink.GetData(), nullptr);
    EXPECT_EQ(sink.IsCoreOwned(), 0);
    EXPECT_EQ(sink.OnComplete({}), 0);
    // Three posts, but one message waits in the queue, carrying the figures as they are now.
    m_appUi.Pump();
    ASSERT_EQ(m_progress.m_seen.size(), 1u);
    EXPECT_EQ(m_progress.m_seen[0].m_nWritten, 10);
    EXPECT_EQ(m_progress.m_seen[0].m_nTotal, 10);
    sink.Free();
    EXPECT_EQ(testsupport::ReadFileText(HostPath("update.cab")), "0123456789");
    CHTTPFileSink::DeleteFile(u"update.cab");
    EXPECT_FALSE(std::filesystem::exists(HostPath("update.cab")));
}

TEST_F(FileSink, RefusesAnythingButAStatus200WithALength)
{
    CHTTPFileSink sink;
    sink.Open(u"update.cab");
    EXPECT_EQ(sink.Begin(10, 404), -1);
    EXPECT_EQ(sink.Begin(-1, 200), -1);
    // A length of 0 is valid, unlike -1, so an empty body is still accepted.
    EXPECT_EQ(sink.Begin(0, 200), 0);
    sink.Free();
    // Once freed, the sink refuses further data instead of reopening its file.
    EXPECT_EQ(sink.Append(reinterpret_cast<const BYTE*>("x"), 1), -1);
}

TEST_F(FileSink, OpenInAFolderThatIsNotThereThrows)
{
    SetFileSinkFolder(u"\\nowhere");
    CHTTPFileSink sink;
    EXPECT_THROW(sink.Open(u"update.cab"), Env::TSysErrorCode);
}

TEST_F(FileSink, ThroughTheCoreTheFileOutlivesTheSlot)
{
    std::string body(100000, 'u');
    CScriptedServer server;
    server.AddScript(CServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body));
    server.AddScript(CServerScript().ReadRequest().Send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"));
    CHTTPFileSink sink;
    sink.Open(u"update.cab");
    CRecordingListener listener;
    int32_t nId = OpenWith(listener, 0, server.Url("/update.cab"));
    ASSERT_EQ(Core().SetSink(nId, &sink), 0);
    ASSERT_EQ(Core().Start(nId), 0);
    ASSERT_TRUE(listener.WaitForEnd());
    EXPECT_EQ(listener.FirstFailure(), 0);
    // Closing without taking the sink back leaves it untouched, which is why its length can still
    // be read on the next line.
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    EXPECT_EQ(sink.GetLength(), 100000);
    sink.Free();
    // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of 100000 characters.
    EXPECT_TRUE(testsupport::ReadFileText(HostPath("update.cab")) == body);

    // A 404 with a length is refused by the file sink, where a memory sink stores it.
    CHTTPFileSink refusing;
    refusing.Open(u"other.cab");
    CRecordingListener second;
    nId = OpenWith(second, 0, server.Url("/missing"));
    ASSERT_EQ(Core().SetSink(nId, &refusing), 0);
    ASSERT_EQ(Core().Start(nId), 0);
    ASSERT_TRUE(second.WaitForEnd());
    // The sink's -1 from Begin reaches the listener as this failure code.
    EXPECT_EQ(second.FirstFailure(), EHttpSinkRefusedResponse);
    EXPECT_EQ(Core().Close(nId, nullptr), 0);
    m_appUi.Pump();
}

} // namespace
