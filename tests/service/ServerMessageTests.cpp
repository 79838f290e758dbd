/*
 * Checks how a command from the server turns into the message page, or into nothing. A reply goes
 * to HandleServerCommand, which finds the host double through the global service host, and the
 * outcome is read from the recorded calls and the message getters. The command, its link and
 * whether an update check is running together decide the title, the link and the forced flag. The
 * last tests cover which views the page can return to and what happens without a model.
 */
#include "service/ServerReply.h"

#include "catalogue/VirekoStrings.h"
#include "platform/core/text.h"
#include "shell/Resources.h"
#include "tests/service/ServiceHostDouble.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class ServerMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateResourceRegistry();
        // Each text contains its own id, so the title on the page tells which string was chosen.
        for (int32_t nId : { 82, 83, 84 })
            RegisterStringSource(nId, new CFixedString(FormatWideString(u"title %d", nId).c_str()));
    }
    void TearDown() override { ReleaseResourceRegistry(); }

    CTempDevice m_device;
    CServiceHostDouble m_host;
};

TEST_F(ServerMessages, CommandsChooseTitleLinkAndForce)
{
    // Title 82 is the plain one; a serverMessage with a link gets 84, or 83 during an update
    // check. Outside a check, checkForUpdate and exit drop the link and force the message even
    // when it came unforced. During a check these two and unknown commands show nothing.
    struct Case {
        const char16_t* m_pszCommand;
        int32_t m_bInUpdateCheck;
        const char16_t* m_pszUrl;
        uint8_t m_bForced;
        // What the page shows; no title means nothing is shown.
        const char16_t* m_pszTitle;
        const char16_t* m_pszShownUrl;
        uint8_t m_bShownForced;
        bool m_bUpdateCheck;
    } const cases[] = {
        { u"serverMessage", 0, u"", 1, u"title 82", u"", 1, false },
        { u"ServerMessage", 1, u"", 0, u"title 82", u"", 0, false },
        { u"serverMessage", 0, u"http://l/", 1, u"title 84", u"http://l/", 1, false },
        { u"serverMessage", 1, u"http://l/", 0, u"title 83", u"http://l/", 0, false },
        { u"checkForUpdate", 0, u"http://l/", 0, u"title 82", u"", 1, true },
        { u"CheckForUpdate", 0, u"", 0, u"title 82", u"", 1, true },
        { u"checkForUpdate", 1, u"", 0, nullptr, nullptr, 0, false },
        { u"exit", 0, u"http://l/", 0, u"title 82", u"", 1, false },
        { u"Exit", 0, u"", 0, u"title 82", u"", 1, false },
        { u"exit", 1, u"", 1, nullptr, nullptr, 0, false },
        // Neither spelling of a command: a plain message as received.
        { u"EXIT", 0, u"http://l/", 0, u"title 82", u"http://l/", 0, false },
        { u"checkforupdate", 0, u"", 1, u"title 82", u"", 1, false },
        { u"", 0, u"", 0, u"title 82", u"", 0, false },
        { u"whatever", 1, u"http://l/", 1, nullptr, nullptr, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.m_pszCommand) + " in update check " + std::to_string(c.m_bInUpdateCheck));
        // Cleared in each pass, so a value left by the previous row cannot hide that an ignored
        // command set it.
        m_host.m_model.m_nHasMessage = 0;
        // The page leaves the double on view 16. Starting from the searching view keeps "push" out
        // of the expected calls.
        m_host.m_nCurrentView = EViewSearching;
        HandleServerCommand(CServerReply { 0, c.m_pszCommand, u"the text", c.m_pszUrl, c.m_bForced }, c.m_bInUpdateCheck);
        Calls calls = m_host.TakeCalls();
        // Leaves before the comparisons below, which would otherwise use the row's null strings.
        if (!c.m_pszTitle) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(m_host.m_model.m_nHasMessage, 0);
            continue;
        }
        // The update check is started before the page is built, and its 0 marks it as not
        // interactive.
        Calls expected = c.m_bUpdateCheck ? Calls { "update check 0", "rebuild 16" } : Calls { "rebuild 16" };
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(*GetMessageTitle(), c.m_pszTitle);
        EXPECT_EQ(*GetMessageText(), u"the text");
        EXPECT_EQ(*GetMessageUrl(), c.m_pszShownUrl);
        EXPECT_EQ(*GetMessageForcedFlag(), c.m_bShownForced);
        EXPECT_EQ(*GetMessageSetFlag(), 1);
    }
}

TEST_F(ServerMessages, MessagePageReturnsToTheViewsThatAskForIt)
{
    // Views 13 to 15 have their preview stopped and are not returned to. Views 12, 16, 22 and -1
    // are not returned to either; for 16 this keeps the message page from leading back to itself.
    // The others are pushed first, so view 4 gives "push 4" and then "rebuild 16".
    for (int32_t nView : { 2, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 18, 19, 21, 22, -1 }) {
        SCOPED_TRACE(nView);
        // Needed in each pass, because rebuilding the page has moved the double to view 16.
        m_host.m_nCurrentView = nView;
        ShowServerMessage(u"T", u"X", 0, u"");
        Calls expected;
        switch (nView) {
        case 13:
        case 14:
        case 15:
            expected = { "stop preview", "rebuild 16" };
            break;
        case 12:
        case 16:
        case 22:
        case -1:
            expected = { "rebuild 16" };
            break;
        default:
            expected = { "push " + std::to_string(nView), "rebuild 16" };
        }
        EXPECT_EQ(m_host.TakeCalls(), expected);
    }
}

TEST_F(ServerMessages, NothingIsShownBeforeTheModelExists)
{
    // The double now returns a null model, and the command has to end without any call to the
    // host.
    m_host.m_bHasModel = false;
    HandleServerCommand(CServerReply { 0, u"serverMessage", u"x", u"", 0 }, 0);
    EXPECT_TRUE(m_host.TakeCalls().empty());
}

} // namespace
