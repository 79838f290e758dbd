/*
 * The constructor settles on one folder and derives the path of "buffer.dat" from it; the static
 * functions work on whatever folder they are given. StorePreview ties them together: it names the
 * cache file, measures the buffer, deletes the oldest previews until the total fits, then renames
 * the buffer. Since the total already includes the buffer, the rename does not change it.
 */
#include "service/StorageFolder.h"

#include "service/Settings.h"

#include "platform/storage/files.h"
#include "shell/basetypes.h"

#include <functional>

namespace {

constexpr const WCHAR* FOLDER_NAME = u"virekostore";
constexpr const WCHAR* BUFFER_NAME = u"buffer.dat";
constexpr const WCHAR* CACHE_SUFFIX = u".mp3_";
constexpr size_t MAX_ID_LENGTH = 128;

// The suffix may stand anywhere in the name, in all lower or all upper case: "a1.mp3_" and
// "A1.MP3_" count, "a1.Mp3_" does not.
bool IsCacheFile(const WIN32_FIND_DATAW& data)
{
    std::u16string_view name(data.cFileName);
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (name.find(u".mp3_") != std::u16string_view::npos || name.find(u".MP3_") != std::u16string_view::npos);
}

// Ids come from the server: only a plain name may become part of a path.
bool IsPlainId(const std::u16string& id)
{
    if (id.empty() || id.size() > MAX_ID_LENGTH)
        return false;
    for (WCHAR c : id) {
        // Without dots and backslashes an id such as "..\x" is refused, so the built path cannot
        // leave the folder.
        bool plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'-';
        if (!plain)
            return false;
    }
    return true;
}

// Directories are visited too, so the visitor has to filter. A folder that cannot be searched
// visits nothing.
void ForEachEntry(const std::u16string& folder, const std::function<void(const WIN32_FIND_DATAW&)>& visit)
{
    WIN32_FIND_DATAW data;
    std::u16string pattern = folder + u"\\*";
    HANDLE hFind = FindFirstFileW(pattern.c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
        visit(data);
    while (FindNextFileW(hFind, &data));
    FindClose(hFind);
}

// The file's size (low 32 bits) when it can be opened without sharing and measured.
bool MeasureFile(const std::u16string& path, DWORD& size)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    size = GetFileSize(hFile, nullptr);
    // INVALID_FILE_SIZE is also a possible low half of a real size, so the last error decides, and
    // it is read before CloseHandle can change it.
    bool measured = size != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    CloseHandle(hFile);
    return measured;
}

} // namespace

CStorageFolder::CStorageFolder()
{
    WIN32_FIND_DATAW card;
    HANDLE hCard = FindFirstFlashCard(&card);
    bool chosen = false;
    if (hCard != INVALID_HANDLE_VALUE && card.cFileName[0] != 0) {
        m_strFolder = u"\\" + std::u16string(card.cFileName) + u"\\" + FOLDER_NAME;
        // A folder left from an earlier run makes the creation fail with ERROR_ALREADY_EXISTS,
        // which is as good as success.
        if (CreateDirectoryW(m_strFolder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
            chosen = true;
        else
            DebugLog(u"[VIREKO] Can't create directory on flash card, will be used application drive\n");
    }
    if (!chosen) {
        std::u16string appCard;
        GetAppStorageCard(appCard);
        // With the program on "Storage Card" this gives "\Storage Card\virekostore"; with no card
        // name, "\virekostore".
        m_strFolder = appCard.empty() ? u"\\" + std::u16string(FOLDER_NAME) : u"\\" + appCard + u"\\" + FOLDER_NAME;
        CreateDirectoryW(m_strFolder.c_str(), nullptr);
    }
    if (hCard != INVALID_HANDLE_VALUE)
        FindClose(hCard);
    m_strBufferPath = m_strFolder + u"\\" + BUFFER_NAME;
    DebugLog(u"[VIREKO] Virekostore directory name: %s\n", m_strFolder.c_str());
    DebugLog(u"[VIREKO] buffer.dat full name: %s\n", m_strBufferPath.c_str());
}

int CStorageFolder::GetCacheFileName(const std::u16string& folder, const CItemRecord& item, std::u16string& out)
{
    const std::u16string* id = item.m_nPreviewKind == 1 ? &item.m_strRecordingId
                             : item.m_nPreviewKind == 2 ? &item.m_strTrackId
                                                        : nullptr;
    // On this return out keeps whatever the caller had in it.
    if (!id || !IsPlainId(*id))
        return 0;
    out = folder + u"\\" + *id + CACHE_SUFFIX;
    return 1;
}

int CStorageFolder::IsPreviewCached(const std::u16string& folder, const CItemRecord& item, std::u16string& out)
{
    if (!GetCacheFileName(folder, item, out))
        return 0;
    // Opening the file shows that it can be read, not merely that it exists. When this fails, out
    // still holds the cache name.
    HANDLE hFile = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(hFile);
    return 1;
}

DWORD CStorageFolder::GetCacheSize(const std::u16string& folder)
{
    DWORD total = 0;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        if (!IsCacheFile(data) && std::u16string_view(data.cFileName) != BUFFER_NAME)
            return;
        DWORD size = 0;
        if (MeasureFile(folder + u"\\" + data.cFileName, size))
            total += size;
    });
    return total;
}

// "buffer.dat" lacks the cache suffix and is therefore never chosen, though GetCacheSize counts
// it.
int CStorageFolder::DeleteOldestCacheFile(const std::u16string& folder)
{
    std::u16string oldest;
    FILETIME oldestTime {};
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        if (!IsCacheFile(data))
            return;
        const FILETIME& t = data.ftLastWriteTime;
        // The high halves are compared first and the low halves only on a tie, as one 64-bit time
        // would be.
        bool older = t.dwHighDateTime < oldestTime.dwHighDateTime ||
                     (t.dwHighDateTime == oldestTime.dwHighDateTime && t.dwLowDateTime < oldestTime.dwLowDateTime);
        // The first cache file is taken whatever its time, because no time is older than the zero
        // start value. Of equal times the first found stays.
        if (oldest.empty() || older) {
            oldest = data.cFileName;
            oldestTime = t;
        }
    });
    if (oldest.empty())
        return 0;
    std::u16string path = folder + u"\\" + oldest;
    // A failed delete returns 0 just as an empty cache does, which ends the loop in StorePreview
    // instead of repeating it on the same file.
    return DeleteFileW(path.c_str()) ? 1 : 0;
}

int CStorageFolder::StorePreview(const CItemRecord& item)
{
    // Only a preview that will be cached makes room, so nothing is deleted for nothing.
    std::u16string cacheName;
    if (!GetCacheFileName(m_strFolder, item, cacheName))
        return 0;
    if (GetFileAttributesW(cacheName.c_str()) != INVALID_FILE_ATTRIBUTES)
        return 0; // cached already: the move could not replace it
    DWORD bufferSize = 0;
    // The open asks for exclusive access, so a buffer that another handle still holds open is not
    // stored.
    if (!MeasureFile(m_strBufferPath, bufferSize))
        return 0;
    // The limit itself is allowed: 1,048,577 bytes pass, one more does not.
    if (bufferSize > MAX_CACHE_SIZE) {
        // It can never fit: the other previews stay.
        DeleteFileW(m_strBufferPath.c_str());
        return 0;
    }
    // With a buffer of 300,000 bytes and previews of 900,000 the total is 1,200,000, above
    // 1,048,577; deleting an oldest preview of 200,000 leaves 1,000,000 and the loop ends. Each
    // turn deletes one file or returns.
    while (GetCacheSize(m_strFolder) > MAX_CACHE_SIZE) {
        if (!DeleteOldestCacheFile(m_strFolder)) {
            DeleteFileW(m_strBufferPath.c_str());
            return 0;
        }
    }
    return MoveFileW(m_strBufferPath.c_str(), cacheName.c_str()) ? 1 : 0;
}
