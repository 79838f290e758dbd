#pragma once
// The reply fixtures of a folder: each NAME.xml with the NAME.expected text that says what
// reading it must give, the message left pending included.

#include "platform/core/text.h"
#include "service/ServerReply.h"
#include "tests/support/Peers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

// The pending message as the .expected files write it; taking it consumes it.
inline std::string DescribePendingMessage()
{
    CServerReply message;
    if (!TakeServerMessage(message))
        return "pending none\n";
    std::ostringstream out;
    out << "pending command=" << platform::Utf16ToUtf8(message.m_strCommand)
        << " text=" << platform::Utf16ToUtf8(message.m_strText) << " url=" << platform::Utf16ToUtf8(message.m_strUrl)
        << " forced=" << int(message.m_bForced) << "\n";
    return out.str();
}

// A message of an earlier reply, still pending.
inline void LeaveStaleMessage() { GetPendingServerReply() = CServerReply { 1, u"exit", u"stale", u"", 1 }; }

// Compares read(name, reply text) with each fixture's expected text; the number of fixtures.
inline int CheckReplyFixtures(const std::string& folder,
                              const std::function<std::string(const std::string&, const std::string&)>& read)
{
    int nCases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml")
            continue;
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name, testsupport::ReadFileText(entry.path().string())),
                  testsupport::ReadFileText(folder + name + ".expected"));
        ++nCases;
    }
    return nCases;
}
