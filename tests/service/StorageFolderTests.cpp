/*
 * Checks the folder that holds downloaded previews: where it is placed, how files in it are named
 * and how it is kept within a size limit. A preview first lies in buffer.dat, and StorePreview
 * renames it to a cache file after deleting the oldest ones until it fits. Tests write files of
 * chosen size and age straight into the store on a temporary device, call the folder, and compare
 * the names that are left. Size, age and name are all the cache goes by, so most files are just
 * filler bytes.
 */
#include "service/Settings.h"
#include "service/StorageFolder.h"

#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Kind 2 is cached under the track id and kind 1 under the recording id; other kinds have no cache
// name. The default recording id suits tests that use only the track id.
CItemRecord Item(int kind, std::u16string trackId, std::u16string recordingId = u"R1")
{
    CItemRecord item;
    item.m_nPreviewKind = kind;
    item.m_strTrackId = std::move(trackId);
    item.m_strRecordingId = std::move(recordingId);
    return item;
}

class StorageFolder : public ::testing::Test {
protected:
    std::string Store() const { return m_device.DeviceRoot() + "/virekostore"; }
    // A file of the store of the given size, written age seconds before a fixed moment.
    void Put(const std::string& name, size_t size, int age = 0)
    {
        std::string path = Store() + "/" + name;
        CTempDevice::WriteHostFile(path, std::string(size, 'x'));
        // Access and modification time are both set from one fixed moment, so a larger age means
        // an older file and the order does not depend on how fast the test runs.
        timespec times[2] = { { 1700000000 - age, 0 }, { 1700000000 - age, 0 } };
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // Lists every entry by name, including ones that are not cache files, so an unexpected
    // leftover fails the comparison.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Store()))
            names.insert(entry.path().filename().string());
        return names;
    }
    CTempDevice m_device;
};

TEST_F(StorageFolder, ChoosesTheFirstCardThenTheProgramsCardThenTheRoot)
{
    std::string first = m_device.Folder() + "/card1";
    std::string second = m_device.Folder() + "/card2";
    // A plain file takes the place of a card's root, so no folder can be created beneath it.
    CTempDevice::WriteHostFile(m_device.Folder() + "/not-a-folder", "");
    struct Case {
        const char* what;
        std::string cards;
        std::string programDir;
        std::u16string folder;
        bool cardRefused;
    } cases[] = {
        { "no card, program in main memory", "", "", u"\\virekostore", false },
        { "a card", "Storage Card=" + first, "", u"\\Storage Card\\virekostore", false },
        { "the first of two cards", "Storage Card=" + first + ";Storage Card2=" + second, second + "/Vireko",
          u"\\Storage Card\\virekostore", false },
        { "device memory first, program on a card", ";Storage Card2=" + second, second + "/Vireko",
          u"\\Storage Card2\\virekostore", false },
        { "device memory first, program in memory", ";Storage Card2=" + second, "", u"\\virekostore", false },
        { "a card that refuses the folder, program on the other", "Storage Card=" + m_device.Folder() + "/not-a-folder;Storage Card2=" + second,
          second + "/Vireko", u"\\Storage Card2\\virekostore", true },
        { "a card that refuses the folder, program in memory", "Storage Card=" + m_device.Folder() + "/not-a-folder", "",
          u"\\virekostore", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_device.SetStorageCards(c.cards);
        m_device.SetProgramDir(c.programDir);
        // Starts before the folder object exists, so it also catches what the constructor writes.
        platform::testing::DebugCapture capture;
        CStorageFolder folder;
        std::u16string path;
        folder.GetFolder(path);
        EXPECT_EQ(path, c.folder);
        // Shows that the folder has really been created, not just named.
        EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_DIRECTORY);
        folder.GetBufferPath(path);
        EXPECT_EQ(path, c.folder + u"\\buffer.dat");
        std::string folderUtf8 = platform::Utf16ToUtf8(c.folder);
        EXPECT_TRUE(capture.Contains("[VIREKO] Virekostore directory name: " + folderUtf8 + "\n"));
        EXPECT_TRUE(capture.Contains("[VIREKO] buffer.dat full name: " + folderUtf8 + "\\buffer.dat\n"));
        // Compared in both directions: the line must appear when a card refuses and must be
        // missing otherwise.
        EXPECT_EQ(capture.Contains("[VIREKO] Can't create directory on flash card, will be used application drive\n"),
                  c.cardRefused);
    }
}

TEST_F(StorageFolder, CacheNamesComeFromPlainIdsOnly)
{
    const std::u16string folder = u"\\virekostore";
    std::u16string out;
    // For kind 2 the recording id R1 is ignored, and the file is named after T42.
    EXPECT_EQ(CStorageFolder::GetCacheFileName(folder, Item(2, u"T42"), out), 1);
    EXPECT_EQ(out, u"\\virekostore\\T42.mp3_");
    EXPECT_EQ(CStorageFolder::GetCacheFileName(folder, Item(1, u"T42", u"rec_9-b"), out), 1);
    EXPECT_EQ(out, u"\\virekostore\\rec_9-b.mp3_");
    EXPECT_EQ(CStorageFolder::GetCacheFileName(folder, Item(0, u"T42"), out), 0);
    EXPECT_EQ(CStorageFolder::GetCacheFileName(folder, Item(3, u"T42"), out), 0);

    // Names may hold letters, digits, _ and -, as rec_9-b above does. Separators, dots, spaces,
    // accented letters and the empty id are refused, and 129 plain letters are refused for their
    // length alone.
    const std::u16string hostile[] = {
        u"..\\..\\Windows\\press", u"../../etc/passwd", u"a\\b", u"a/b", u"..", u".", u"", u"a b",
        u"a.b", u"\u00e9t\u00e9", u"x:y", u"a\nb", std::u16string(129, u'a'),
    };
    for (const auto& id : hostile) {
        out = u"untouched";
        EXPECT_EQ(CStorageFolder::GetCacheFileName(folder, Item(2, id), out), 0) << platform::Utf16ToUtf8(id);
        // Here the id is passed as the recording id of kind 1, so both sources of a file name go
        // through the same check.
        EXPECT_EQ(CStorageFolder::IsPreviewCached(folder, Item(1, u"T", id), out), 0) << platform::Utf16ToUtf8(id);
    }
}

TEST_F(StorageFolder, AHostileIdNeverMovesTheBufferOutOfTheFolder)
{
    CStorageFolder folder;
    Put("buffer.dat", 1000);
    // This file really exists one level above the store, so the 0 below comes from the refused id
    // and not from a missing file.
    CTempDevice::WriteHostFile(m_device.DeviceRoot() + "/target.mp3_", "readable elsewhere");
    EXPECT_EQ(folder.StorePreview(Item(2, u"..\\escaped")), 0);
    EXPECT_EQ(folder.StorePreview(Item(2, u"../escaped")), 0);
    std::u16string out;
    EXPECT_EQ(CStorageFolder::IsPreviewCached(u"\\virekostore", Item(2, u"..\\target"), out), 0);
    // A refused store leaves the buffer in place under its own name.
    EXPECT_EQ(Files(), (std::set<std::string> { "buffer.dat" }));
    EXPECT_FALSE(fs::exists(m_device.DeviceRoot() + "/escaped.mp3_"));
}

TEST_F(StorageFolder, SizeCountsCacheFilesAndTheBufferOnly)
{
    CStorageFolder folder;
    Put("a.mp3_", 100);
    Put("B.MP3_", 20);
    Put("c.Mp3_", 4000);      // neither spelling: not a cache file
    Put("buffer.dat", 3);
    Put("notes.txt", 50000);
    Put("old.mp3_.bak", 7);   // contains the suffix: a cache file
    fs::create_directories(Store() + "/dir.mp3_");
    // 100 + 20 + 3 + 7 = 130. The mixed-case suffix, the text file and the directory add nothing.
    EXPECT_EQ(CStorageFolder::GetCacheSize(u"\\virekostore"), 130u);

    // A file held open without sharing cannot be measured and is skipped.
    HANDLE h = CreateFileW(u"\\virekostore\\a.mp3_", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The 100 bytes of a.mp3_ drop out and leave 30.
    EXPECT_EQ(CStorageFolder::GetCacheSize(u"\\virekostore"), 30u);
    CloseHandle(h);

    std::u16string out;
    EXPECT_EQ(CStorageFolder::IsPreviewCached(u"\\virekostore", Item(2, u"a"), out), 1);
    EXPECT_EQ(out, u"\\virekostore\\a.mp3_");
    EXPECT_EQ(CStorageFolder::IsPreviewCached(u"\\virekostore", Item(2, u"missing"), out), 0);
}

TEST_F(StorageFolder, OldestGoesFirstAndTiesKeepTheFirstListed)
{
    CStorageFolder folder;
    // Both files have the same age and b is written first, yet a is the one deleted, so the order
    // of writing does not decide a tie.
    Put("b.mp3_", 1, 50);
    Put("a.mp3_", 1, 50);
    Put("c.MP3_", 1, 10);
    // Older than all the previews, but neither this nor z.txt is a candidate for deletion.
    Put("buffer.dat", 1, 999);
    Put("z.txt", 1, 999);
    EXPECT_EQ(CStorageFolder::DeleteOldestCacheFile(u"\\virekostore"), 1);
    EXPECT_EQ(Files(), (std::set<std::string> { "b.mp3_", "c.MP3_", "buffer.dat", "z.txt" }));
    EXPECT_EQ(CStorageFolder::DeleteOldestCacheFile(u"\\virekostore"), 1);
    EXPECT_EQ(CStorageFolder::DeleteOldestCacheFile(u"\\virekostore"), 1);
    // Nothing is left to delete, and the 0 is what lets a trimming loop stop.
    EXPECT_EQ(CStorageFolder::DeleteOldestCacheFile(u"\\virekostore"), 0);
    EXPECT_EQ(Files(), (std::set<std::string> { "buffer.dat", "z.txt" }));
}

TEST_F(StorageFolder, StoringTrimsTheOldestUntilTheCacheFits)
{
    struct File {
        std::string name;
        size_t size;
        int age;
    };
    // The limit covers the cache and the new preview together. In the first row 700,000 + 400,000
    // is too much, and dropping old.mp3_ leaves 800,000. In the second, 1,500,000 falls to
    // 1,100,000 and then to 700,000, so two files go. The rows with 1,000,000 cached mark the
    // edge: a total of 1,048,577 fits and 1,048,578 does not. The kind and an existing file are
    // checked before any trimming, so those refusals keep the cache and the buffer, while an
    // oversized preview loses only its buffer.
    struct Case {
        const char* what;
        std::vector<File> cache;
        size_t buffer;
        CItemRecord item;
        int result;
        std::set<std::string> after;
    } cases[] = {
        { "700,000 cached and 400,000 new: the oldest go until it fits",
          { { "old.mp3_", 300000, 30 }, { "mid.mp3_", 200000, 20 }, { "new.mp3_", 200000, 10 } }, 400000, Item(2, u"T9"), 1,
          { "mid.mp3_", "new.mp3_", "T9.mp3_" } },
        { "two must go", { { "a.mp3_", 400000, 30 }, { "b.MP3_", 400000, 20 }, { "c.mp3_", 200000, 10 } }, 500000,
          Item(1, u"T", u"R7"), 1, { "c.mp3_", "R7.mp3_" } },
        { "exactly the limit: nothing goes", { { "a.mp3_", 1000000, 30 } }, 48577, Item(2, u"T9"), 1, { "a.mp3_", "T9.mp3_" } },
        { "one byte over: the oldest goes", { { "a.mp3_", 1000000, 30 } }, 48578, Item(2, u"T9"), 1, { "T9.mp3_" } },
        { "a preview larger than the cache: only it goes", { { "a.mp3_", 300000, 30 }, { "b.mp3_", 200000, 20 } }, 1100000,
          Item(2, u"T9"), 0, { "a.mp3_", "b.mp3_" } },
        { "a matched part is never stored and deletes nothing",
          { { "a.mp3_", 900000, 30 }, { "b.mp3_", 200000, 20 } }, 400000, Item(0, u"T9"), 0, { "a.mp3_", "b.mp3_", "buffer.dat" } },
        { "a preview cached already is not replaced and deletes nothing", { { "a.mp3_", 900000, 30 }, { "T9.mp3_", 5, 20 } }, 400000,
          Item(2, u"T9"), 0, { "a.mp3_", "T9.mp3_", "buffer.dat" } },
        { "other files are neither counted nor deleted", { { "a.mp3_", 100000, 30 }, { "big.bin", 5000000, 99 } }, 400000,
          Item(2, u"T9"), 1, { "a.mp3_", "big.bin", "T9.mp3_" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty store, and the folder object is created after the removal
        // so that it does not refer to a deleted folder.
        fs::remove_all(Store());
        CStorageFolder folder;
        for (const auto& f : c.cache)
            Put(f.name, f.size, f.age);
        Put("buffer.dat", c.buffer, 0);
        EXPECT_EQ(folder.StorePreview(c.item), c.result);
        // Also shows whether buffer.dat is still there, which the return value does not tell: of
        // the rows that return 0, two keep it and one does not.
        EXPECT_EQ(Files(), c.after);
        if (c.result == 1) {
            // The buffer has been renamed by now, so the total holds cache files only, the new one
            // included.
            EXPECT_LE(CStorageFolder::GetCacheSize(u"\\virekostore"), CStorageFolder::MAX_CACHE_SIZE);
        }
    }
    // The moved preview is the buffer's content.
    fs::remove_all(Store());
    CStorageFolder folder;
    // Recognisable text instead of filler, to show that the bytes arrive unchanged under the new
    // name.
    CTempDevice::WriteHostFile(Store() + "/buffer.dat", "ID3 preview bytes");
    ASSERT_EQ(folder.StorePreview(Item(2, u"T1")), 1);
    EXPECT_EQ(CTempDevice::ReadHostFile(Store() + "/T1.mp3_"), "ID3 preview bytes");
    EXPECT_EQ(folder.StorePreview(Item(2, u"T2")), 0); // no buffer left
}

} // namespace
