#pragma once
// The program's folder "virekostore", preferably on a storage card: the preview being
// downloaded ("buffer.dat"), the cache of complete previews (id + ".mp3_") and the update
// package. The cache, "buffer.dat" included, is kept at most 0x100001 bytes.

#include "service/ItemRecord.h"

#include "platform/core/types.h"

#include <string>

class CStorageFolder {
public:
    static constexpr DWORD MAX_CACHE_SIZE = 0x100001;

    // Chooses the folder (the first card, else the program's card, else the device's
    // root) and creates it.
    CStorageFolder();
    CStorageFolder(const CStorageFolder&) = delete;
    CStorageFolder& operator=(const CStorageFolder&) = delete;

    void GetFolder(std::u16string& out) const { out = m_strFolder; }
    void GetBufferPath(std::u16string& out) const { out = m_strBufferPath; }

    // folder + "\" + id + ".mp3_" for preview kinds 1 (the recording id) and 2 (the track
    // id); 0 for other kinds and for ids that are not a plain name.
    static int GetCacheFileName(const std::u16string& folder, const CItemRecord& item, std::u16string& out);
    // 1 when the item has a cache name (in out) and that file can be read.
    static int IsPreviewCached(const std::u16string& folder, const CItemRecord& item, std::u16string& out);
    // Bytes of the cache files and "buffer.dat" (32-bit, files that cannot be opened skipped).
    static DWORD GetCacheSize(const std::u16string& folder);
    // Deletes the cache file written longest ago; 1 when one was deleted.
    static int DeleteOldestCacheFile(const std::u16string& folder);

    // Makes room and moves "buffer.dat" under the item's cache name; 1 when it did. A
    // preview that cannot be cached deletes nothing else.
    int StorePreview(const CItemRecord& item);

private:
    std::u16string m_strFolder;     // without a trailing "\"
    std::u16string m_strBufferPath; // folder + "\buffer.dat"
};
