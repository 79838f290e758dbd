#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using platform::files::DeviceToHost;
using platform::files::HostToDevice;

HANDLE Open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE h, std::string_view bytes)
{
    DWORD written = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

std::string ReadAll(HANDLE h)
{
    std::string out;
    char buffer[100];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof(buffer), &n, nullptr) && n > 0)
        out.append(buffer, n);
    return out;
}

std::vector<std::u16string> List(const WCHAR* pattern)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(data.cFileName);
    while (FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    return names;
}

TEST(DevicePaths, MapOntoTheDeviceRootWithoutRegardToCase)
{
    CTempDevice device;
    std::string root = device.DeviceRoot();
    EXPECT_EQ(DeviceToHost(u"\\virekostore\\buffer.dat"), root + "/virekostore/buffer.dat");
    EXPECT_EQ(DeviceToHost(u"windows\\press.ivt"), root + "/windows/press.ivt");
    EXPECT_EQ(DeviceToHost(u"/Windows/press.ivt"), root + "/Windows/press.ivt");
    EXPECT_EQ(DeviceToHost(u"\\"), root);
    EXPECT_FALSE(DeviceToHost(u"\\virekostore\\..\\..\\etc\\passwd"));
    EXPECT_FALSE(DeviceToHost(u".\\x"));

    CTempDevice::WriteHostFile(root + "/Windows/Press.IVT", "effect");
    EXPECT_EQ(DeviceToHost(u"\\windows\\press.ivt"), root + "/Windows/Press.IVT");
    HANDLE h = Open(u"\\WINDOWS\\press.ivt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(h), "effect");
    CloseHandle(h);
    EXPECT_EQ(HostToDevice(root + "/Windows/Press.IVT"), u"\\Windows\\Press.IVT");
    EXPECT_EQ(HostToDevice(root), u"\\");
    EXPECT_FALSE(HostToDevice("/nowhere/else"));
}

TEST(Files, CreationDispositionsAndTheirErrors)
{
    CTempDevice device;
    ASSERT_TRUE(CreateDirectoryW(u"\\store", nullptr));
    struct Case {
        const WCHAR* path;
        DWORD disposition;
        bool exists;
        DWORD error; // 0: the open succeeds
    } cases[] = {
        { u"\\store\\a.bin", CREATE_NEW, false, 0 },
        { u"\\store\\a.bin", CREATE_NEW, true, ERROR_FILE_EXISTS },
        { u"\\store\\a.bin", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND },
        { u"\\store\\a.bin", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND },
        { u"\\missing\\a.bin", OPEN_ALWAYS, false, ERROR_PATH_NOT_FOUND },
        { u"\\missing\\a.bin", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND },
        { u"\\store", OPEN_EXISTING, false, ERROR_ACCESS_DENIED },
        { u"\\store\\..\\a.bin", CREATE_ALWAYS, false, ERROR_INVALID_NAME },
    };
    for (const auto& c : cases) {
        std::string host = *DeviceToHost(u"\\store\\a.bin");
        std::filesystem::remove(host);
        if (c.exists)
            CTempDevice::WriteHostFile(host, "old");
        HANDLE h = Open(c.path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        if (c.error == 0) {
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << platform::Utf16ToUtf8(c.path);
            CloseHandle(h);
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << platform::Utf16ToUtf8(c.path);
            EXPECT_EQ(GetLastError(), c.error) << platform::Utf16ToUtf8(c.path) << " " << c.disposition;
        }
    }

    // CREATE_ALWAYS truncates an existing file and says it existed; OPEN_ALWAYS keeps it.
    CTempDevice::WriteHostFile(*DeviceToHost(u"\\store\\b.bin"), "previous");
    HANDLE h = Open(u"\\store\\b.bin", GENERIC_READ, 0, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadAll(h), "previous");
    CloseHandle(h);
    h = Open(u"\\store\\b.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
}

TEST(Files, ReadWriteSeekAndSize)
{
    CTempDevice device;
    HANDLE h = Open(u"\\buffer.dat", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(h, "0123456789"));
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[3] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, buffer, 3, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "456");
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 7u);
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 7u);
    SetFilePointer(h, 0, nullptr, FILE_END);
    ASSERT_TRUE(ReadFile(h, buffer, 3, &n, nullptr)); // at the end: success with nothing
    EXPECT_EQ(n, 0u);
    ASSERT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_FALSE(ReadFile(h, buffer, 3, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    h = Open(u"\\buffer.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteAll(h, "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

TEST(Files, ShareModesHoldBetweenHandles)
{
    CTempDevice device;
    HANDLE writer = Open(u"\\buffer.dat", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(u"\\buffer.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Open(u"\\BUFFER.DAT", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFileW(u"\\buffer.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileW(u"\\buffer.dat", u"\\1.mp3_"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(writer);

    HANDLE reader = Open(u"\\buffer.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    HANDLE second = Open(u"\\buffer.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(u"\\buffer.dat", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    CloseHandle(second);
    CloseHandle(reader);
    EXPECT_TRUE(DeleteFileW(u"\\buffer.dat"));
    EXPECT_FALSE(DeleteFileW(u"\\buffer.dat"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW(u"\\gone\\buffer.dat"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Files, MoveNeverOverwrites)
{
    CTempDevice device;
    std::string root = device.DeviceRoot();
    CTempDevice::WriteHostFile(root + "/virekostore/buffer.dat", "new preview");
    CTempDevice::WriteHostFile(root + "/virekostore/T1.MP3_", "cached");

    EXPECT_FALSE(MoveFileW(u"\\virekostore\\buffer.dat", u"\\virekostore\\T1.MP3_"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileW(u"\\virekostore\\buffer.dat", u"\\virekostore\\t1.mp3_")); // the same name to the handset
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CTempDevice::ReadHostFile(root + "/virekostore/T1.MP3_"), "cached");
    EXPECT_EQ(CTempDevice::ReadHostFile(root + "/virekostore/buffer.dat"), "new preview");

    EXPECT_TRUE(MoveFileW(u"\\virekostore\\buffer.dat", u"\\virekostore\\T2.mp3_"));
    EXPECT_EQ(CTempDevice::ReadHostFile(root + "/virekostore/T2.mp3_"), "new preview");
    EXPECT_FALSE(std::filesystem::exists(root + "/virekostore/buffer.dat"));
    EXPECT_FALSE(MoveFileW(u"\\virekostore\\buffer.dat", u"\\virekostore\\T3.mp3_"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileW(u"\\virekostore\\T2.mp3_", u"\\nowhere\\T2.mp3_"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Files, FoldersAttributesAndTimes)
{
    CTempDevice device;
    EXPECT_TRUE(CreateDirectoryW(u"\\virekostore", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"\\VIREKOSTORE", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"\\virekostore"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\virekostore\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    HANDLE h = Open(u"\\virekostore\\x.mp3_", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    EXPECT_EQ(GetFileAttributesW(u"\\virekostore\\x.mp3_"), FILE_ATTRIBUTE_NORMAL);
    // 2009-02-13 23:31:30 UTC = Unix 1234567890 = 128790414900000000 in file time.
    FILETIME t = platform::files::FileTimeFromUnix(1234567890, 0);
    EXPECT_EQ(platform::files::FileTimeToInt64(t), 128790414900000000LL);
    EXPECT_EQ(platform::files::FileTimeToInt64(platform::files::FileTimeFromUnix(0, 0)), 116444736000000000LL);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    FILETIME back {};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    EXPECT_EQ(platform::files::FileTimeToInt64(back), 128790414900000000LL);
    CloseHandle(h);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\virekostore\\x.mp3_", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::files::FileTimeToInt64(data.ftLastWriteTime), 128790414900000000LL);
    FindClose(find);

    EXPECT_FALSE(RemoveDirectoryW(u"\\virekostore"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(DeleteFileW(u"\\virekostore\\x.mp3_"));
    EXPECT_TRUE(RemoveDirectoryW(u"\\virekostore"));
}

TEST(Files, FindMatchesPatternsSorted)
{
    CTempDevice device;
    std::string store = device.DeviceRoot() + "/virekostore";
    CTempDevice::WriteHostFile(store + "/b.mp3_", "22");
    CTempDevice::WriteHostFile(store + "/A.MP3_", "1");
    CTempDevice::WriteHostFile(store + "/buffer.dat", "333");
    CTempDevice::WriteHostFile(store + "/notes.txt", "");
    std::filesystem::create_directories(store + "/sub");

    EXPECT_EQ(List(u"\\virekostore\\*"), (std::vector<std::u16string> { u"A.MP3_", u"b.mp3_", u"buffer.dat", u"notes.txt", u"sub" }));
    EXPECT_EQ(List(u"\\virekostore\\*.*"), List(u"\\virekostore\\*"));
    EXPECT_EQ(List(u"\\virekostore\\*.mp3_"), (std::vector<std::u16string> { u"A.MP3_", u"b.mp3_" }));
    EXPECT_EQ(List(u"\\virekostore\\?.mp3_"), (std::vector<std::u16string> { u"A.MP3_", u"b.mp3_" }));
    EXPECT_EQ(List(u"\\virekostore\\BUFFER.DAT"), (std::vector<std::u16string> { u"buffer.dat" }));

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"\\virekostore\\b*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(FindNextFileW(h, &data));
    EXPECT_EQ(data.nFileSizeLow, 3u);
    FindClose(h);
    h = FindFirstFileW(u"\\virekostore\\s*", &data);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    EXPECT_EQ(FindFirstFileW(u"\\virekostore\\*.wav", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"\\elsewhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(StorageCards, ConfiguredFoldersAppearAsCards)
{
    CTempDevice device;
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);

    std::string second = device.Folder() + "/sd2";
    device.SetStorageCards(";Storage Card;Storage Card2=" + second);
    std::vector<std::u16string> names;
    HANDLE h = FindFirstFlashCard(&data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        names.emplace_back(data.cFileName);
        EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    } while (FindNextFlashCard(h, &data));
    FindClose(h);
    EXPECT_EQ(names, (std::vector<std::u16string> { u"", u"Storage Card", u"Storage Card2" }));

    EXPECT_EQ(DeviceToHost(u"\\Storage Card2\\virekostore"), second + "/virekostore");
    EXPECT_EQ(DeviceToHost(u"\\storage card\\x"), device.DeviceRoot() + "/Storage Card/x");
    EXPECT_TRUE(CreateDirectoryW(u"\\Storage Card2\\virekostore", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(second + "/virekostore"));
    EXPECT_EQ(HostToDevice(second + "/virekostore"), u"\\Storage Card2\\virekostore");
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card2"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
    auto root = List(u"\\*");
    EXPECT_NE(std::find(root.begin(), root.end(), u"Storage Card2"), root.end());
}

TEST(ModuleFileName, IsADevicePathOfTheProgramFolder)
{
    CTempDevice device;
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path, n), u"\\Program Files\\Vireko\\Vireko.exe");
    // That path leads back to the program's folder.
    EXPECT_EQ(DeviceToHost(u"\\Program Files\\Vireko\\Vireko.exe.0409.mui"),
              platform::device::ProgramDir() + "/Vireko.exe.0409.mui");

    WCHAR small[8];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), u"\\Progra");

    // A program installed on a card is found there.
    std::string card = device.Folder() + "/card2";
    device.SetStorageCards("Storage Card=" + device.Folder() + "/card1;Storage Card2=" + card);
    device.SetProgramDir(card + "/Apps/Vireko");
    n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path, n), u"\\Storage Card2\\Apps\\Vireko\\Vireko.exe");
    device.SetProgramDir(device.DeviceRoot() + "/Windows");
    n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path, n), u"\\Windows\\Vireko.exe");
}

} // namespace
