// Local memory, the live-object registry behind the read-pointer check, the core library's
// memory figures, the system's texts of result codes, the kernel's formatted debug print,
// a sleep that moves the test clock on, and the screen density.

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A fixed block is its own handle, so locking it gives back the same address. A moveable block has
// a separate handle, and its bytes can be reached only through the pointer that LocalLock returns.
TEST(LocalMemory, FixedMemoryIsItsOwnHandleAndMoveableMemoryIsReachedByLocking)
{
    HLOCAL hFixed = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, 16);
    ASSERT_NE(hFixed, nullptr);
    EXPECT_EQ(LocalLock(hFixed), hFixed);
    // Index 15 is the last of the 16 bytes, so a zero here shows that the clearing reached the end
    // of the block.
    EXPECT_EQ(static_cast<const uint8_t*>(hFixed)[15], 0);
    EXPECT_EQ(LocalSize(hFixed), 16u);
    EXPECT_EQ(LocalFree(hFixed), nullptr);

    HLOCAL hMoveable = LocalAlloc(LMEM_MOVEABLE, 3);
    auto* p = static_cast<char*>(LocalLock(hMoveable));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), hMoveable);
    std::memcpy(p, "abc", 3);
    LocalUnlock(hMoveable);
    // The three bytes have no terminator, so the string is built with an explicit length. The lock
    // taken here is still held when the block is freed, and the free is expected to succeed all
    // the same.
    EXPECT_EQ(std::string(static_cast<char*>(LocalLock(hMoveable)), 3), "abc");
    EXPECT_EQ(LocalFree(hMoveable), nullptr);

    // Freed, or never ours: the handle comes back and nothing is touched.
    EXPECT_EQ(LocalFree(hMoveable), hMoveable);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    int notOurs = 0;
    EXPECT_EQ(LocalFree(&notOurs), static_cast<HLOCAL>(&notOurs));
    EXPECT_EQ(LocalLock(&notOurs), nullptr);
    EXPECT_EQ(LocalSize(&notOurs), 0u);
}

// IsBadReadPtr answers true for memory that may not be read, so EXPECT_TRUE stands for a refusal
// throughout this test.
TEST(LiveObjects, MemoryIsReadableOnlyWhollyInsideAnObjectStillRegistered)
{
    auto object = std::make_unique<char[]>(64);
    const char* p = object.get();
    // The array is allocated and could be read, yet it counts as bad because nobody has registered
    // it.
    EXPECT_TRUE(IsBadReadPtr(p, 64));
    platform::RegisterLiveObject(p, 64);
    EXPECT_FALSE(IsBadReadPtr(p, 64));
    // The range may end exactly at the object's end: 10 + 54 = 64 fits, while 10 + 55 = 65 is one
    // byte too many.
    EXPECT_FALSE(IsBadReadPtr(p + 10, 54));
    EXPECT_TRUE(IsBadReadPtr(p + 10, 55));
    EXPECT_TRUE(IsBadReadPtr(p - 1, 2));
    // A read of no bytes touches nothing, so even a null pointer passes with length 0.
    EXPECT_FALSE(IsBadReadPtr(nullptr, 0));
    EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
    // Adding the largest length to p wraps round to p - 1, which lies below the object's end. A
    // check that only compared that sum with the end would accept it.
    EXPECT_TRUE(IsBadReadPtr(p, ~UINT_PTR(0)));
    platform::UnregisterLiveObject(p);
    // Gone: the check answers from the registry, never from the memory.
    EXPECT_TRUE(IsBadReadPtr(p, 1));
}

TEST(CoreLibrary, TheMemoryCallGivesTheProcesssWritableMemory)
{
    // The index goes into the control call in the place of the input length, with a null input
    // buffer.
    DWORD const index = GetProcessIndexFromID(CURRENT_PROCESS_PSEUDO_HANDLE);
    EXPECT_EQ(GetProcessIndexFromID(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x43))), 0u);
    DWORD words[2] {};
    DWORD nReturned = 0;
    HANDLE const hModule = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(1));
    ASSERT_TRUE(KernelLibIoControl(hModule, 8, nullptr, index, words, sizeof words, &nReturned));
    EXPECT_EQ(nReturned, 8u);
    // Touching a few megabytes of fresh memory shows in the second word. The writes are
    // volatile: nothing reads the block, and clang would otherwise leave it out.
    std::vector<char> block(8 << 20);
    volatile char* pBlock = block.data();
    // One write every 4096 bytes reaches each page of that size or larger; 8 MiB takes 2048
    // writes.
    for (size_t i = 0; i < block.size(); i += 4096)
        pBlock[i] = 1;
    DWORD after[2] {};
    ASSERT_TRUE(KernelLibIoControl(hModule, 8, nullptr, index, after, sizeof after, nullptr));
    // Growth of 6 MiB is enough although 8 MiB were touched, which leaves room for memory given
    // back between the two readings.
    EXPECT_GE(after[1], words[1] + (6u << 20));
    EXPECT_GT(after[1], 0u);
    // Each refusal changes one argument of the call that worked: the control code, the output size
    // (4 bytes cannot hold two words), or the process index.
    EXPECT_FALSE(KernelLibIoControl(hModule, 9, nullptr, index, words, sizeof words, nullptr));
    EXPECT_FALSE(KernelLibIoControl(hModule, 8, nullptr, index, words, 4, nullptr));
    EXPECT_FALSE(KernelLibIoControl(hModule, 8, nullptr, index + 1, words, sizeof words, nullptr));
}

TEST(ErrorTexts, ResultCodesHaveTheirTextsInLocalMemory)
{
    // With the allocating flag the function stores a new block's address through its buffer
    // argument, so a pointer to the pointer is passed under a cast. The caller owns that block and
    // releases it with LocalFree.
    DWORD const flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // An HRESULT of the form 0x8007xxxx carries a system error code in its low 16 bits, so
    // 0x80070002 and plain 2 share one text.
    struct Case {
        DWORD code;
        const char16_t* text;
    } const cases[] = {
        { 0x80004005u, u"Unspecified error.\r\n" },
        { 0x8007000Eu, u"There is not enough storage for this operation.\r\n" },
        { 0x80070002u, u"The file was not found.\r\n" },
        { 2, u"The file was not found.\r\n" },
        { 0x8007000Du, u"The data is not valid.\r\n" },
    };
    for (const Case& c : cases) {
        // Set to null for each case, so that a call which stores nothing is caught instead of
        // passing with the previous, freed pointer.
        WCHAR* pText = nullptr;
        DWORD n = FormatMessageW(flags, nullptr, c.code, 0, reinterpret_cast<WCHAR*>(&pText), 0, nullptr);
        ASSERT_NE(pText, nullptr) << c.code;
        EXPECT_EQ(std::u16string(pText), c.text);
        // The count leaves out the terminator: "Unspecified error." and its line end make 20.
        EXPECT_EQ(n, std::u16string(c.text).size());
        EXPECT_EQ(LocalFree(pText), nullptr);
    }
    WCHAR* pText = nullptr;
    EXPECT_EQ(FormatMessageW(flags, nullptr, 0x8123ABCDu, 0, reinterpret_cast<WCHAR*>(&pText), 0, nullptr), 0u);
    EXPECT_EQ(pText, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // Four characters cannot hold those 20. The call then fails with 0; a shortened text is not
    // reported as success.
    WCHAR small[4];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80004005u, 0, small, 4, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(KernelDebugPrint, FormatsWideAndCutsAtItsBuffer)
{
    platform::testing::DebugCapture capture;
    NKDbgPrintfW(u"[%s]%s..%d\n", u"Vireko.exe", u"A::B", 7);
    // Of the 2000 characters 511 remain, which together with a terminator make 512. The cut text
    // has no line end but is still captured as an entry of its own.
    std::u16string longText(2000, u'x');
    NKDbgPrintfW(u"%s", longText.c_str());
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"[Vireko.exe]A::B..7\n");
    EXPECT_EQ(lines[1], std::u16string(511, u'x'));
}

TEST(TestClock, ASleepCanMoveTheClockOnInsteadOfWaiting)
{
    platform::testing::EnableFakeClock(1000);
    platform::testing::SetSleepAdvancesClock(true);
    Sleep(30);
    EXPECT_EQ(GetTickCount(), 1030u);
    // A worker waiting for the clock is woken by the time the sleep added.
    HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(hEvent, 20); });
    // The waiter must be registered before the clock moves. It starts at 1030 and is due at 1050,
    // and the sleep below takes the clock to 1055. Had the sleep come first, the wait would be due
    // at 1075 with nothing left to move the clock, and the join would hang.
    while (platform::testing::TimedWaiterCount() == 0)
        std::this_thread::yield();
    Sleep(25);
    // The join also makes the worker's write to result visible before it is read here.
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    CloseHandle(hEvent);
    // The clock is shared by the whole process, so both switches are put back for the tests that
    // follow.
    platform::testing::SetSleepAdvancesClock(false);
    platform::testing::DisableFakeClock();
}

TEST(ScreenDensity, ComesFromTheSettingUnlessATestSetsItAndTheScreenContextCanBeMissing)
{
    auto density = [] {
        HDC hdc = GetDC(nullptr);
        int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
        ReleaseDC(nullptr, hdc);
        return dpi;
    };
    // Zero removes the density set by a test. What then counts is a numeric SCREEN_DPI, and
    // failing that the default of 192; "lots" is no number and falls back to it.
    platform::testing::SetDisplayDpi(0);
    EXPECT_EQ(density(), 192);
    platform::testing::SetDeviceSetting("SCREEN_DPI", "131");
    EXPECT_EQ(density(), 131);
    platform::testing::SetDeviceSetting("SCREEN_DPI", "lots");
    EXPECT_EQ(density(), 192);
    platform::testing::SetDisplayDpi(96);
    EXPECT_EQ(density(), 96);
    // The override has to go as well as the settings, since it would win over the cases of the
    // next test.
    platform::testing::SetDisplayDpi(0);
    platform::testing::ClearDeviceSettings();
    platform::testing::SetScreenContextUnavailable(true);
    EXPECT_EQ(GetDC(nullptr), nullptr);
    platform::testing::SetScreenContextUnavailable(false);
    HDC hdc = GetDC(nullptr);
    EXPECT_NE(hdc, nullptr);
    ReleaseDC(nullptr, hdc);
}

// Without a density of its own the screen has that of a handset of its size: the QVGA
// handsets have 96 dots per inch, the 480 x 800 ones 192.
TEST(ScreenDensity, WithoutTheSettingFollowsTheScreensShorterSide)
{
    struct Case {
        const char* pszSize;
        const char* pszDpi;
        int nExpected;
    };
    // The expected values are two fifths of the shorter side, whichever way round the screen is:
    // 240 gives 96, 480 gives 192, 600 gives 240. An unreadable size counts as unset. A numeric
    // density beats the size, and an unreadable one leaves the size to decide.
    for (const Case& c : { Case { nullptr, nullptr, 192 }, Case { "480x800", nullptr, 192 }, Case { "800x480", nullptr, 192 },
             Case { "240x320", nullptr, 96 }, Case { "320x240", nullptr, 96 }, Case { "600x600", nullptr, 240 },
             Case { "big", nullptr, 192 }, Case { "240x320", "192", 192 }, Case { "240x320", "none", 96 } }) {
        SCOPED_TRACE(std::string(c.pszSize ? c.pszSize : "unset") + " " + (c.pszDpi ? c.pszDpi : "unset"));
        // Cleared on every pass, because a null entry means unset and must not inherit the
        // previous case's value.
        platform::testing::ClearDeviceSettings();
        if (c.pszSize)
            platform::testing::SetDeviceSetting("SCREEN_SIZE", std::string(c.pszSize));
        if (c.pszDpi)
            platform::testing::SetDeviceSetting("SCREEN_DPI", std::string(c.pszDpi));
        HDC hdc = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), c.nExpected);
        ReleaseDC(nullptr, hdc);
    }
    platform::testing::ClearDeviceSettings();
}

} // namespace
