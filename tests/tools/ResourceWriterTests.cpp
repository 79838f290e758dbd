/*
 * Checks the resource writer by round trip: sources written to a temporary folder are read into a
 * writer, saved as a module, loaded through the platform's loader and compared with what the
 * source said. The failing cases compare whole error messages, with file name and line number, for
 * string files and manifests. The last two tests go beyond the library: one runs the command-line
 * tool as a process, the other inspects the built program's resources. Tests that load resources
 * point PROGRAM_DIR at the right folder first and clear the device settings at their end.
 */
#include "platform/core/settings.h"
#include "platform/storage/resources.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Peers.h"
#include "tests/support/Process.h"
#include "tools/ResourceWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::CTempDir;
using testsupport::Quote;
using testsupport::ResourceBytes;
using testsupport::WriteFileText;

namespace {

// With no buffer and size 0, LoadStringW returns the address of the text itself, and the unit just
// before the text holds its length. Using that length keeps zeros inside a text. A missing string
// and an empty one both come back as empty text.
std::u16string StringOf(HMODULE hModule, UINT nId)
{
    auto pText = reinterpret_cast<const WCHAR*>(LoadStringW(hModule, nId, nullptr, 0));
    return pText ? std::u16string(pText, pText[-1]) : std::u16string();
}

TEST(StringsFile, TextsKeepTheirEscapesAndLoseTrailingBlanks)
{
    CTempDir dir;
    // The input mixes a byte order mark, a comment, a blank line, a CRLF ending, an indented line
    // and one without blanks around its equals sign, and all must be accepted. Blanks at the ends
    // of a text are dropped unless written as \s, as in 107.
    WriteFileText(dir.File("en.txt"), "\xEF\xBB\xBF# comment\n"
                                      "\n"
                                      "105 = Exit   \r\n"
                                      "  106=Two\\nlines\n"
                                      "107 = \\sleading and trailing\\s\n"
                                      "108 = tab\\there, back\\\\slash, zero\\0inside, \\u00e9t\\u00C9\n"
                                      "109 = \xD8\xAE\xD8\xB1\xD9\x88\xD8\xAC \xE2\x80\xA6\n"
                                      "110 =\n"
                                      "65535 = last = one\n");
    tools::CResourceWriter writer;
    std::string error;
    ASSERT_TRUE(tools::ReadStringsFile(dir.File("en.txt"), writer, error)) << error;
    ASSERT_TRUE(writer.WriteFile(dir.File("en.mui"), error)) << error;

    // The module is loaded by its bare name, so the loader has to be told which folder to look in.
    platform::testing::SetDeviceSetting("PROGRAM_DIR", dir.Path());
    HMODULE hModule = LoadLibraryW(u"en.mui");
    ASSERT_NE(hModule, nullptr);
    EXPECT_EQ(StringOf(hModule, 105), u"Exit");
    EXPECT_EQ(StringOf(hModule, 106), u"Two\nlines");
    EXPECT_EQ(StringOf(hModule, 107), u" leading and trailing ");
    EXPECT_EQ(StringOf(hModule, 108), std::u16string(u"tab\there, back\\slash, zero\0inside, \u00e9t\u00c9", 38));
    EXPECT_EQ(StringOf(hModule, 109), u"خروج …");
    EXPECT_EQ(StringOf(hModule, 110), u"");
    // Only the first equals sign separates id from text. 65535 is the highest id accepted; the
    // next test has 65536 refused.
    EXPECT_EQ(StringOf(hModule, 65535), u"last = one");
    EXPECT_EQ(StringOf(hModule, 111), u"");
    FreeLibrary(hModule);
    platform::testing::ClearDeviceSettings();
}

TEST(StringsFile, MistakesNameTheirLine)
{
    struct Case {
        const char* m_pszText;
        const char* m_pszError;
    };
    // Lines count from 1 and blank ones count too, so the bad escape after an empty line is
    // reported at 2. A repeated id is reported where it comes the second time. The last two cases
    // are a lead byte without its continuation and an encoded surrogate, U+D800.
    const Case cases[] = {
        { "105 = a\n105 = b\n", ":2: string 105 given twice" },
        { "105 Exit\n", ":1: expected \"<string id> = <text>\"" },
        { "x5 = Exit\n", ":1: expected \"<string id> = <text>\"" },
        { "65536 = Exit\n", ":1: expected \"<string id> = <text>\"" },
        { "\n105 = bad \\q escape\n", ":2: unknown escape" },
        { "105 = ends in \\\n", ":1: text ends in a lone backslash" },
        { "105 = \\u12G4\n", ":1: \\u needs four hexadecimal digits" },
        { "105 = \xC3\x28\n", ":1: text is not valid UTF-8" },
        { "105 = \xED\xA0\x80\n", ":1: text is not valid UTF-8" },
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszText);
        WriteFileText(dir.File("bad.txt"), c.m_pszText);
        // A new writer for each case, or string 105 of one case could be taken for a duplicate in
        // the next.
        tools::CResourceWriter writer;
        std::string error;
        EXPECT_FALSE(tools::ReadStringsFile(dir.File("bad.txt"), writer, error));
        EXPECT_EQ(error, dir.File("bad.txt") + c.m_pszError);
    }
    tools::CResourceWriter writer;
    std::string error;
    // With no file to read there is no line to name, so the message has the path alone.
    EXPECT_FALSE(tools::ReadStringsFile(dir.File("absent.txt"), writer, error));
    EXPECT_EQ(error, dir.File("absent.txt") + ": cannot be opened");
}

TEST(Manifest, TypedEntriesReachTheReader)
{
    CTempDir dir;
    std::filesystem::create_directory(dir.File("images"));
    WriteFileText(dir.File("images/a.png"), "PNGDATA");
    WriteFileText(dir.File("images/b.png"), "IIMG");
    // File paths are relative to the manifest's folder. Id 545 is used twice, which is allowed
    // because the types differ. Label 104 has no string here, and the manifest is still accepted.
    WriteFileText(dir.File("program.txt"), "# the program\n"
                                           "string 1 = Vireko\n"
                                           "string 103 = OK\n"
                                           "rcdata 545 = images/a.png\n"
                                           "iimage 545 = images/b.png\n"
                                           "menubar 102 = 40000:103 40001:104\n"
                                           "accelerators 2 = Ctrl+A:40002 Ctrl+Q:40000 Shift+Alt+F4:7 Esc:8\n");
    tools::CResourceWriter writer;
    std::string error;
    ASSERT_TRUE(tools::ReadManifest(dir.File("program.txt"), writer, error)) << error;
    ASSERT_TRUE(writer.WriteFile(dir.File("Program.res"), error)) << error;

    platform::testing::SetDeviceSetting("PROGRAM_DIR", dir.Path());
    HMODULE hModule = LoadLibraryW(u"Program.res");
    ASSERT_NE(hModule, nullptr);
    EXPECT_EQ(StringOf(hModule, 1), u"Vireko");
    EXPECT_EQ(StringOf(hModule, 103), u"OK");
    const std::vector<uint8_t> png = { 'P', 'N', 'G', 'D', 'A', 'T', 'A' };
    const std::vector<uint8_t> iimage = { 'I', 'I', 'M', 'G' };
    // The file contents arrive byte for byte; they are not real images, so nothing on the way may
    // decode them.
    EXPECT_EQ(ResourceBytes(hModule, 545, RT_RCDATA), png);
    EXPECT_EQ(ResourceBytes(hModule, 545, u"IIMAGE"), iimage);

    std::vector<platform::resources::MenuBarButton> buttons;
    ASSERT_TRUE(platform::resources::ReadMenuBar(hModule, 102, buttons));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1].m_nCommand, 40001);
    EXPECT_EQ(buttons[1].m_nLabelStringId, 104);

    // Virtual key 0x01, Shift 0x04, Ctrl 0x08, Alt 0x10; F4 is 0x73, Escape 0x1B.
    std::vector<platform::resources::Accelerator> keys;
    ASSERT_TRUE(platform::resources::ReadAcceleratorTable(hModule, 2, keys));
    ASSERT_EQ(keys.size(), 4u);
    // Virtual key and Ctrl: 0x01 + 0x08 = 0x09.
    EXPECT_EQ(keys[0].m_nFlags, 0x09);
    EXPECT_EQ(keys[0].m_nKey, 'A');
    EXPECT_EQ(keys[0].m_nCommand, 40002);
    EXPECT_EQ(keys[1].m_nKey, 'Q');
    EXPECT_EQ(keys[1].m_nCommand, 40000);
    // Virtual key, Shift and Alt: 0x01 + 0x04 + 0x10 = 0x15.
    EXPECT_EQ(keys[2].m_nFlags, 0x15);
    EXPECT_EQ(keys[2].m_nKey, 0x73);
    EXPECT_EQ(keys[3].m_nFlags, 0x01);
    EXPECT_EQ(keys[3].m_nKey, 0x1B);
    FreeLibrary(hModule);
    platform::testing::ClearDeviceSettings();
}

TEST(Manifest, MistakesNameTheirLineAndNothingIsWritten)
{
    struct Case {
        const char* m_pszLine;
        const char* m_pszError;
    };
    // An id that is absent or above 65535 gives the same message as a line of the wrong shape. An
    // empty menu bar is a mistake, although an empty string is not. Escapes in manifest strings
    // follow the same rules as in a strings file.
    const Case cases[] = {
        { "bitmap 5 = a.png", ":1: unknown kind \"bitmap\"" },
        { "rcdata = a.png", ":1: expected \"<kind> <id> = <value>\"" },
        { "rcdata 70000 = a.png", ":1: expected \"<kind> <id> = <value>\"" },
        { "rcdata 5", ":1: expected \"<kind> <id> = <value>\"" },
        { "menubar 102 = 40000", ":1: expected buttons as <command>:<label string id>" },
        { "menubar 102 =", ":1: expected buttons as <command>:<label string id>" },
        { "accelerators 2 = Ctrl+@:1", ":1: expected accelerators as <keys>:<command>, such as Ctrl+Q:40000" },
        { "accelerators 2 = Meta+A:1", ":1: expected accelerators as <keys>:<command>, such as Ctrl+Q:40000" },
        { "accelerators 2 = Ctrl+A", ":1: expected accelerators as <keys>:<command>, such as Ctrl+Q:40000" },
        { "string 1 = \\x", ":1: unknown escape" },
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_pszLine);
        WriteFileText(dir.File("m.txt"), std::string(c.m_pszLine) + "\n");
        tools::CResourceWriter writer;
        std::string error;
        EXPECT_FALSE(tools::ReadManifest(dir.File("m.txt"), writer, error));
        EXPECT_EQ(error, dir.File("m.txt") + c.m_pszError);
    }

    WriteFileText(dir.File("m.txt"), "rcdata 5 = missing.png\n");
    tools::CResourceWriter writer;
    std::string error;
    EXPECT_FALSE(tools::ReadManifest(dir.File("m.txt"), writer, error));
    // The message names the manifest's line first and then the file it could not read, with its
    // full path.
    EXPECT_EQ(error, dir.File("m.txt") + ":1: " + dir.File("missing.png") + ": cannot be read");

    WriteFileText(dir.File("a.png"), "x");
    WriteFileText(dir.File("m.txt"), "rcdata 5 = a.png\nrcdata 5 = a.png\n");
    EXPECT_FALSE(tools::ReadManifest(dir.File("m.txt"), writer, error));
    EXPECT_EQ(error, dir.File("m.txt") + ":2: resource 5 of that type given twice");

    // WriteFile fails when the folder is absent and does not create it.
    EXPECT_FALSE(writer.WriteFile(dir.File("no/such/folder/out.res"), error));
    EXPECT_FALSE(std::filesystem::exists(dir.File("no/such/folder")));
}

TEST(Manifest, TheToolFailsWithTheMessage)
{
    CTempDir dir;
    WriteFileText(dir.File("bad.txt"), "105 = \\q\n");
    // The error stream is folded into the output so that the message can be compared; the tool
    // puts its own name before the library's text.
    testsupport::CommandResult result = testsupport::RunCommand(Quote(std::string(VIREKO_BINARY_DIR) + "/tools/vireko-rc")
        + " --strings " + Quote(dir.File("bad.txt")) + " --out " + Quote(dir.File("out.mui")) + " 2>&1");
    EXPECT_NE(result.nStatus, 0);
    EXPECT_EQ(result.out, "vireko-rc: " + dir.File("bad.txt") + ":1: unknown escape\n");
    // A failed run must not leave an output file that a later step could take for a good one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.mui")));
}

TEST(ProgramResources, TheBuiltFileHoldsTheShellsResources)
{
    platform::testing::SetDeviceSetting("PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR);
    // The null name stands for the program itself, whose resources are looked up in the folder set
    // above.
    HMODULE hProgram = GetModuleHandleW(nullptr);
    WCHAR text[100];
    // The result is the number of characters copied. This check is an ASSERT, so a failed load
    // ends the test before the uninitialised buffer is read.
    ASSERT_EQ(LoadStringW(hProgram, 1, text, 100), 6);
    EXPECT_EQ(std::u16string(text), u"Vireko");
    EXPECT_EQ(LoadStringW(hProgram, 2, text, 100), 6);
    EXPECT_EQ(std::u16string(text), u"VIREKO");
    EXPECT_EQ(LoadStringW(hProgram, 103, text, 100), 2);
    EXPECT_EQ(std::u16string(text), u"OK");
    EXPECT_EQ(LoadStringW(hProgram, 104, text, 100), 4);
    EXPECT_EQ(std::u16string(text), u"HELP");

    std::vector<platform::resources::MenuBarButton> buttons;
    ASSERT_TRUE(platform::resources::ReadMenuBar(hProgram, 102, buttons));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].m_nCommand, 40000);
    // The labels are the strings checked above: command 40000 shows OK and 40001 shows HELP.
    EXPECT_EQ(buttons[0].m_nLabelStringId, 103);
    EXPECT_EQ(buttons[1].m_nCommand, 40001);
    EXPECT_EQ(buttons[1].m_nLabelStringId, 104);

    std::vector<platform::resources::Accelerator> keys;
    ASSERT_TRUE(platform::resources::ReadAcceleratorTable(hProgram, 2, keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].m_nFlags, 0x09);
    EXPECT_EQ(keys[0].m_nKey, 'A');
    EXPECT_EQ(keys[0].m_nCommand, 40002);
    EXPECT_EQ(keys[1].m_nFlags, 0x09);
    EXPECT_EQ(keys[1].m_nKey, 'Q');
    // Ctrl+Q sends 40000, the same command as the first menu bar button.
    EXPECT_EQ(keys[1].m_nCommand, 40000);
    platform::testing::ClearDeviceSettings();
}

} // namespace
