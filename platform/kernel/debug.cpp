/*
 * Passes debug text to one process-wide sink, which writes UTF-8 to stderr until another is set. A
 * capture is such a sink: it swaps itself in when constructed, collects each string, and puts the
 * former sink back when destroyed, so nested captures must end in reverse order. One lock covers
 * both the swap and the call, so a sink must not itself log or set a sink.
 */
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

namespace {

std::mutex& SinkMutex()
{
    // Never destroyed: worker threads may log while the process exits.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

bool LogToStderr()
{
    // VIREKO_LOG=off silences the default sink (tests capture through their own sink).
    static bool const enabled = [] {
        const char* value = std::getenv("VIREKO_LOG");
        return !(value && (std::strcmp(value, "off") == 0 || std::strcmp(value, "0") == 0));
    }();
    return enabled;
}

void WriteToStderr(std::u16string_view text)
{
    if (!LogToStderr())
        return;
    std::string utf8 = platform::Utf16ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

platform::testing::DebugSink& CurrentSink()
{
    static platform::testing::DebugSink& sink = *new platform::testing::DebugSink(WriteToStderr);
    return sink;
}

} // namespace

void OutputDebugStringW(LPCWSTR pszText)
{
    if (!pszText)
        return;
    std::lock_guard lock(SinkMutex());
    if (CurrentSink())
        CurrentSink()(std::u16string_view(pszText));
}

void NKDbgPrintfW(LPCWSTR pszFormat, ...)
{
    if (!pszFormat)
        return;
    WCHAR text[512];
    va_list args;
    va_start(args, pszFormat);
    FormatWideV(text, std::size(text), pszFormat, args);
    va_end(args);
    OutputDebugStringW(text);
}

namespace platform::testing {

DebugSink SetDebugSink(DebugSink sink)
{
    std::lock_guard lock(SinkMutex());
    DebugSink previous = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : DebugSink(WriteToStderr);
    return previous;
}

struct DebugCapture::State {
    // Needed besides SinkMutex: the sink runs under that one, but the readers below take only
    // this.
    mutable std::mutex mutex;
    std::vector<std::u16string> lines;
};

DebugCapture::DebugCapture()
    : m_pState(new State)
{
    State* state = m_pState;
    m_previous = SetDebugSink([state](std::u16string_view text) {
        std::lock_guard lock(state->mutex);
        state->lines.emplace_back(text);
    });
}

DebugCapture::~DebugCapture()
{
    // Must come before the delete: SetDebugSink waits for a sink call in progress, so afterwards
    // no thread can reach the state.
    SetDebugSink(std::move(m_previous));
    delete m_pState;
}

std::vector<std::u16string> DebugCapture::Lines() const
{
    std::lock_guard lock(m_pState->mutex);
    return m_pState->lines;
}

std::string DebugCapture::Text() const
{
    std::lock_guard lock(m_pState->mutex);
    // Joined with no separator, so Contains can match across two calls: "ab" then "cd" contains
    // "bc".
    std::string all;
    for (auto const& line : m_pState->lines)
        all += Utf16ToUtf8(line);
    return all;
}

bool DebugCapture::Contains(std::string_view utf8) const { return Text().find(utf8) != std::string::npos; }

void DebugCapture::Clear()
{
    std::lock_guard lock(m_pState->mutex);
    m_pState->lines.clear();
}

} // namespace platform::testing
