// Local memory, the live-object registry behind the read-pointer check, and the core
// library's memory figures.

#include "platform/kernel/kernel.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// One allocation. m_nBytes keeps the size asked for, which is 0 for an empty request even though
// m_pData then holds one byte.
struct LocalBlock {
    UINT m_uFlags { 0 };
    size_t m_nBytes { 0 };
    std::unique_ptr<uint8_t[]> m_pData;
};

// Keyed by handle: the data pointer for fixed memory, the block itself for moveable.
struct LocalHeap {
    std::mutex m_mutex;
    // Owns every block: erasing an entry frees the record and its data together.
    std::map<const void*, std::unique_ptr<LocalBlock>> m_blocks;
};

LocalHeap& Heap()
{
    // Never destroyed: statics of other units may free their memory at exit.
    static LocalHeap& heap = *new LocalHeap;
    return heap;
}

// The caller holds heap.m_mutex; the result stays valid until that block is freed.
LocalBlock* FindBlock(LocalHeap& heap, HLOCAL hMem)
{
    auto it = heap.m_blocks.find(hMem);
    return it == heap.m_blocks.end() ? nullptr : it->second.get();
}

struct LiveObjects {
    std::mutex m_mutex;
    std::map<uintptr_t, size_t> m_objects; // start address -> size
};

LiveObjects& Live()
{
    // Leaked like the heap, so that an object going away during exit can still unregister.
    static LiveObjects& live = *new LiveObjects;
    return live;
}

// A "Name:   1234 kB" line of /proc/self/status, in bytes; 0 when absent.
uint64_t StatusBytes(const char* pszName)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    size_t const nName = std::strlen(pszName);
    uint64_t bytes = 0;
    while (std::fgets(line, sizeof line, file)) {
        // The colon check keeps a name from matching a longer one that starts with it. Equal
        // prefixes also prove that line[nName] lies inside the text read. For "RssFile:  1234 kB"
        // the result is 1234 * 1024 = 1263616.
        if (std::strncmp(line, pszName, nName) == 0 && line[nName] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + nName + 1, "%llu", &kb) == 1)
                bytes = kb * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

// Saturates instead of wrapping: 5 GiB is reported as 0xFFFFFFFF, where a plain cast would give 1
// GiB.
DWORD ClampToDword(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(value); }

} // namespace

HLOCAL LocalAlloc(UINT uFlags, UINT_PTR uBytes)
{
    auto block = std::make_unique<LocalBlock>();
    block->m_uFlags = uFlags;
    block->m_nBytes = uBytes;
    // One byte at least, so that every block has its own address.
    block->m_pData.reset(new (std::nothrow) uint8_t[uBytes ? uBytes : 1]);
    if (!block->m_pData) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (uFlags & LMEM_ZEROINIT)
        std::memset(block->m_pData.get(), 0, uBytes);
    LocalHeap& heap = Heap();
    std::lock_guard lock(heap.m_mutex);
    // The key must be taken before the move below empties block. It stays valid afterwards,
    // because moving the unique_ptr moves neither the record nor its data.
    const void* key = (uFlags & LMEM_MOVEABLE) ? static_cast<const void*>(block.get()) : block->m_pData.get();
    heap.m_blocks[key] = std::move(block);
    return const_cast<void*>(key);
}

HLOCAL LocalFree(HLOCAL hMem)
{
    if (!hMem)
        return nullptr;
    LocalHeap& heap = Heap();
    std::lock_guard lock(heap.m_mutex);
    // Only the handle itself is a key. For moveable memory the pointer from LocalLock is not found
    // here and comes back as an error. No lock count is consulted, so pointers obtained from
    // LocalLock die with the block.
    if (heap.m_blocks.erase(hMem) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}

LPVOID LocalLock(HLOCAL hMem)
{
    LocalHeap& heap = Heap();
    std::lock_guard lock(heap.m_mutex);
    LocalBlock* block = FindBlock(heap, hMem);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // For fixed memory this equals the handle. The pointer outlives the mutex and holds until
    // LocalFree.
    return block->m_pData.get();
}

// The result is FALSE in both cases; an unknown handle shows only in the last error, which success
// leaves untouched.
BOOL LocalUnlock(HLOCAL hMem)
{
    LocalHeap& heap = Heap();
    std::lock_guard lock(heap.m_mutex);
    if (!FindBlock(heap, hMem))
        SetLastError(ERROR_INVALID_HANDLE);
    // Nothing stays locked: the memory never moves.
    return FALSE;
}

UINT_PTR LocalSize(HLOCAL hMem)
{
    LocalHeap& heap = Heap();
    std::lock_guard lock(heap.m_mutex);
    LocalBlock* block = FindBlock(heap, hMem);
    // An unknown handle and an empty block both give 0, and the last error is not set.
    return block ? block->m_nBytes : 0;
}

BOOL IsBadReadPtr(const void* p, UINT_PTR cb)
{
    if (cb == 0)
        return FALSE;
    if (!p)
        return TRUE;
    uintptr_t const start = reinterpret_cast<uintptr_t>(p);
    // A range that wraps past the top of the address space would otherwise pass the end comparison
    // below.
    if (start + cb < start)
        return TRUE;
    LiveObjects& live = Live();
    std::lock_guard lock(live.m_mutex);
    // Finds the first object that starts after the range, so the one before it has the nearest
    // start at or below. With an object at 0x1000 of size 0x20, start 0x1010 and cb 0x10 end at
    // 0x1020 and pass; cb 0x11 fails. A range across two adjacent objects fails as well.
    auto it = live.m_objects.upper_bound(start);
    if (it == live.m_objects.begin())
        return TRUE;
    --it;
    return start + cb <= it->first + it->second ? FALSE : TRUE;
}

namespace platform {

void RegisterLiveObject(const void* p, size_t cb)
{
    if (!p)
        return;
    LiveObjects& live = Live();
    std::lock_guard lock(live.m_mutex);
    live.m_objects[reinterpret_cast<uintptr_t>(p)] = cb;
}

void UnregisterLiveObject(const void* p)
{
    LiveObjects& live = Live();
    std::lock_guard lock(live.m_mutex);
    // An address that was not registered, null included, is ignored.
    live.m_objects.erase(reinterpret_cast<uintptr_t>(p));
}

} // namespace platform

DWORD GetProcessIndexFromID(HANDLE hProcess)
{
    // One process slot: the handset numbers processes from 0, this one is the first.
    return hProcess == CURRENT_PROCESS_PSEUDO_HANDLE ? 1 : 0;
}

BOOL KernelLibIoControl(HANDLE hModule, DWORD dwIoControlCode, LPVOID, DWORD nInBufSize, LPVOID pOutBuf,
                        DWORD nOutBufSize, LPDWORD pBytesReturned)
{
    constexpr DWORD IOCTL_PROCESS_MEMORY = 8;
    // The input buffer is ignored: its size argument carries the process index, which must be 1.
    // The output needs room for two DWORDs, 8 bytes.
    if (hModule != reinterpret_cast<HANDLE>(static_cast<uintptr_t>(1)) || dwIoControlCode != IOCTL_PROCESS_MEMORY
        || nInBufSize != GetProcessIndexFromID(CURRENT_PROCESS_PSEUDO_HANDLE) || !pOutBuf
        || nOutBufSize < 2 * sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // File-backed memory comes first. Each figure is a separate reading of the status file, and
    // one that cannot be read is 0 without failing the call.
    DWORD words[2] = { ClampToDword(StatusBytes("RssFile")), ClampToDword(StatusBytes("RssAnon")) };
    std::memcpy(pOutBuf, words, sizeof words);
    if (pBytesReturned)
        *pBytesReturned = sizeof words;
    return TRUE;
}
