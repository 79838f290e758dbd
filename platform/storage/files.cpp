#include "platform/storage/files.h"

#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel_objects.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view PROGRAM_FILE = u"Vireko.exe";
constexpr std::u16string_view PROGRAM_FOLDER[] = { u"Program Files", u"Vireko" };

struct Card {
    std::u16string name;
    std::string folder;
};

bool SameName(std::u16string_view a, std::u16string_view b) { return Fold(a) == Fold(b); }

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
    }
}

void SetErrorFromErrno() { SetLastError(ErrorFromErrno(errno)); }

// TRUE for a call that succeeded; otherwise its errno becomes the last error.
BOOL ResultOf(bool bSucceeded)
{
    if (!bSucceeded)
        SetErrorFromErrno();
    return bSucceeded ? TRUE : FALSE;
}

std::vector<std::u16string> SplitDevicePath(std::u16string_view path, bool& bValid)
{
    std::vector<std::u16string> parts;
    bValid = true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start) {
            std::u16string part(path.substr(start, end - start));
            if (part == u"." || part == u"..")
                bValid = false;
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

void EnsureFolder(const std::string& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
}

std::vector<Card> Cards()
{
    std::vector<Card> cards;
    auto setting = device::Setting("STORAGE_CARDS");
    if (!setting)
        return cards;
    std::string list = *setting;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty() && end == list.size() && !cards.empty())
            break; // a trailing ';'
        Card card;
        auto eq = item.find('=');
        card.name = Utf8ToUtf16(item.substr(0, eq));
        if (card.name.empty())
            card.folder = device::DeviceRoot();
        else if (eq != std::string::npos && eq + 1 < item.size())
            card.folder = item.substr(eq + 1);
        else
            card.folder = device::DeviceRoot() + "/" + Utf16ToUtf8(card.name);
        EnsureFolder(card.folder);
        cards.push_back(std::move(card));
    }
    return cards;
}

bool IsInside(const fs::path& path, const fs::path& base, fs::path& rest)
{
    fs::path rel = path.lexically_relative(base);
    if (rel.empty())
        return false;
    auto first = rel.begin();
    if (first != rel.end() && *first == "..")
        return false;
    rest = rel == "." ? fs::path() : rel;
    return true;
}

fs::path Canonical(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return p.lexically_normal();
}

// The program's folder has a device path of its own only when it lies outside the
// device root and the cards.
bool ProgramFolderMounted(const std::vector<Card>& cards)
{
    fs::path program = Canonical(device::ProgramDir());
    fs::path rest;
    if (IsInside(program, Canonical(device::DeviceRoot()), rest))
        return false;
    for (const auto& card : cards)
        if (!card.name.empty() && IsInside(program, Canonical(card.folder), rest))
            return false;
    return true;
}

// The entry of folder whose name equals name without regard to case: the exact one first.
std::optional<std::string> FindEntry(const std::string& folder, std::u16string_view name)
{
    std::string exact = folder + "/" + Utf16ToUtf8(name);
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0)
        return exact;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::u16string folded = Fold(name);
    std::string best;
    while (dirent* entry = readdir(dir)) {
        std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        if (Fold(Utf8ToUtf16(entryName)) == folded && (best.empty() || entryName < best))
            best = entryName;
    }
    closedir(dir);
    if (best.empty())
        return std::nullopt;
    return folder + "/" + best;
}

std::string ParentOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The missing-file error of the handset: a missing folder on the way is another error.
void SetMissingError(const std::string& path)
{
    SetLastError(IsFolder(ParentOf(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

bool IsCardFolder(const std::string& host, const std::vector<Card>& cards)
{
    fs::path p = Canonical(host);
    for (const auto& card : cards)
        if (!card.name.empty() && Canonical(card.folder) == p)
            return true;
    return false;
}

// The times of a file at path (relative to dirFd); a file system without birth times gives
// the write time as the creation time. False with errno set when the file cannot be asked.
bool TimesOf(int dirFd, const char* path, int flags, FILETIME& creation, FILETIME& access, FILETIME& write)
{
    struct statx sx;
    if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    write = files::FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    access = files::FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    creation = (sx.stx_mask & STATX_BTIME) ? files::FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : write;
    return true;
}

DWORD AttributesOf(const std::string& path, const struct stat& st, const std::vector<Card>& cards)
{
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY | (IsCardFolder(path, cards) ? FILE_ATTRIBUTE_TEMPORARY : 0);
    return ::access(path.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

bool FillFindData(const std::string& host, std::u16string_view name, const std::vector<Card>& cards, WIN32_FIND_DATAW& data)
{
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || name.size() >= MAX_PATH)
        return false;
    std::memset(&data, 0, sizeof(data));
    data.dwFileAttributes = AttributesOf(host, st, cards);
    // Times that cannot be read stay zero.
    TimesOf(AT_FDCWD, host.c_str(), 0, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    data.dwOID = static_cast<DWORD>(st.st_ino);
    CopyWide(data.cFileName, MAX_PATH, name);
    return true;
}

bool WildcardMatch(std::u16string_view pattern, std::u16string_view name)
{
    size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || WideToLower(pattern[p]) == WideToLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// ---- open files ----

class FileObject;

std::mutex g_openMutex;
std::multimap<std::pair<dev_t, ino_t>, FileObject*> g_openFiles;

class FileObject final : public KernelObject {
public:
    FileObject(int fd, DWORD access, DWORD share, dev_t dev, ino_t ino)
        : m_fd(fd)
        , m_access(access)
        , m_share(share)
        , m_id(dev, ino)
    {
        g_openFiles.emplace(m_id, this); // the caller holds g_openMutex
    }
    ~FileObject() override
    {
        {
            std::lock_guard lock(g_openMutex);
            auto range = g_openFiles.equal_range(m_id);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second == this) {
                    g_openFiles.erase(it);
                    break;
                }
            }
        }
        ::close(m_fd);
    }

    int m_fd;
    DWORD m_access;
    DWORD m_share;
    std::pair<dev_t, ino_t> m_id;
    std::mutex m_mutex;
};

bool SharesAllow(const FileObject& existing, DWORD access, DWORD share)
{
    // Opens without data access ask for attributes only and never conflict.
    if ((access & (GENERIC_READ | GENERIC_WRITE)) == 0 || (existing.m_access & (GENERIC_READ | GENERIC_WRITE)) == 0)
        return true;
    if ((access & GENERIC_READ) && !(existing.m_share & FILE_SHARE_READ))
        return false;
    if ((access & GENERIC_WRITE) && !(existing.m_share & FILE_SHARE_WRITE))
        return false;
    if ((existing.m_access & GENERIC_READ) && !(share & FILE_SHARE_READ))
        return false;
    if ((existing.m_access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE))
        return false;
    return true;
}

// True when a handle of this process has the file open (the caller holds g_openMutex).
bool IsOpen(const std::string& host)
{
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return false;
    return g_openFiles.count({ st.st_dev, st.st_ino }) != 0;
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE hFile)
{
    auto file = LookupHandleAs<FileObject>(hFile);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

class FindObject final : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> m_entries;
    size_t m_next { 0 };
    std::mutex m_mutex;
};

HANDLE StartFind(std::vector<WIN32_FIND_DATAW> entries, LPWIN32_FIND_DATAW pFindData, DWORD dwEmptyError)
{
    if (entries.empty()) {
        SetLastError(dwEmptyError);
        return INVALID_HANDLE_VALUE;
    }
    *pFindData = entries.front();
    auto find = std::make_shared<FindObject>();
    find->m_entries = std::move(entries);
    find->m_next = 1;
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(find);
}

bool CopyFileContents(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    fstat(in, &st);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    int saved = errno;
    ok = ok && ::fsync(out) == 0;
    struct timespec times[2] = { st.st_atim, st.st_mtim };
    futimens(out, times);
    ::close(out);
    ::close(in);
    if (!ok) {
        ::unlink(to.c_str());
        errno = saved;
    }
    return ok;
}

// The host path of a device path with the cards given (see files::DeviceToHost).
std::optional<std::string> ResolveDevicePath(std::u16string_view devicePath, const std::vector<Card>& cards)
{
    bool valid = true;
    auto parts = SplitDevicePath(devicePath, valid);
    if (!valid)
        return std::nullopt;
    std::string base = device::DeviceRoot();
    EnsureFolder(base);
    size_t first = 0;
    bool matched = false;
    if (!parts.empty()) {
        for (const auto& card : cards) {
            if (!card.name.empty() && SameName(card.name, parts[0])) {
                base = card.folder;
                first = 1;
                matched = true;
                break;
            }
        }
    }
    if (!matched && parts.size() >= 2 && SameName(parts[0], PROGRAM_FOLDER[0]) && SameName(parts[1], PROGRAM_FOLDER[1]) &&
        ProgramFolderMounted(cards)) {
        base = device::ProgramDir();
        first = 2;
    }
    std::string path = base;
    bool searching = true;
    for (size_t i = first; i < parts.size(); ++i) {
        std::optional<std::string> entry = searching ? FindEntry(path, parts[i]) : std::nullopt;
        if (entry) {
            path = *entry;
        } else {
            path += "/" + Utf16ToUtf8(parts[i]);
            searching = false; // nothing below a missing entry exists
        }
    }
    return path;
}

} // namespace

namespace platform::files {

std::optional<std::string> DeviceToHost(std::u16string_view devicePath) { return ResolveDevicePath(devicePath, Cards()); }

std::optional<std::u16string> HostToDevice(const std::string& hostPath)
{
    fs::path path = Canonical(hostPath);
    auto cards = Cards();
    auto join = [](std::u16string prefix, const fs::path& rest) {
        for (const auto& part : rest) {
            prefix += u"\\";
            prefix += Utf8ToUtf16(part.string());
        }
        return prefix.empty() ? std::u16string(u"\\") : prefix;
    };
    // The deepest folder that holds the path names it.
    const Card* bestCard = nullptr;
    fs::path bestRest;
    size_t bestDepth = 0;
    for (const auto& card : cards) {
        fs::path rest;
        fs::path folder = Canonical(card.folder);
        if (!card.name.empty() && IsInside(path, folder, rest)) {
            size_t depth = static_cast<size_t>(std::distance(folder.begin(), folder.end()));
            if (!bestCard || depth > bestDepth) {
                bestCard = &card;
                bestRest = rest;
                bestDepth = depth;
            }
        }
    }
    if (bestCard)
        return join(u"\\" + bestCard->name, bestRest);
    fs::path rest;
    if (IsInside(path, Canonical(device::DeviceRoot()), rest))
        return join(u"", rest);
    if (IsInside(path, Canonical(device::ProgramDir()), rest))
        return join(u"\\" + std::u16string(PROGRAM_FOLDER[0]) + u"\\" + std::u16string(PROGRAM_FOLDER[1]), rest);
    return std::nullopt;
}

FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    int64_t ticks = (seconds + 11644473600LL) * 10000000LL + nanoseconds / 100;
    if (ticks < 0)
        ticks = 0;
    return FILETIME { static_cast<DWORD>(static_cast<uint64_t>(ticks)), static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32) };
}

int64_t FileTimeToInt64(const FILETIME& time)
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace platform::files

HANDLE CreateFileW(LPCWSTR pszFileName, DWORD dwDesiredAccess, DWORD dwShareMode, SECURITY_ATTRIBUTES*, DWORD dwCreationDisposition,
                   DWORD, HANDLE)
{
    if (!pszFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto host = files::DeviceToHost(pszFileName);
    if (!host) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (!IsFolder(ParentOf(*host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (IsFolder(*host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    bool const existed = Exists(*host);
    bool const wantsWrite = (dwDesiredAccess & GENERIC_WRITE) != 0;
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        if (existed) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        if (!existed) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (dwCreationDisposition == TRUNCATE_EXISTING && !wantsWrite) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        break;
    default: break;
    }
    int flags = O_CLOEXEC;
    if (wantsWrite && (dwDesiredAccess & GENERIC_READ))
        flags |= O_RDWR;
    else if (wantsWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (dwCreationDisposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
        flags |= O_CREAT;

    std::lock_guard lock(g_openMutex);
    int fd = ::open(host->c_str(), flags, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    fstat(fd, &st);
    auto range = g_openFiles.equal_range({ st.st_dev, st.st_ino });
    for (auto it = range.first; it != range.second; ++it) {
        if (!SharesAllow(*it->second, dwDesiredAccess, dwShareMode)) {
            ::close(fd);
            if (!existed)
                ::unlink(host->c_str());
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) &&
        ::ftruncate(fd, 0) != 0) {
        SetErrorFromErrno();
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = RegisterHandle(std::make_shared<FileObject>(fd, dwDesiredAccess, dwShareMode, st.st_dev, st.st_ino));
    bool const reportsExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

namespace {

// Reads or writes the whole count at the file position; a read stops early at the end.
BOOL Transfer(HANDLE hFile, bool bWrite, char* pBytes, DWORD nCount, LPDWORD pDone, OVERLAPPED* pOverlapped)
{
    if (pDone)
        *pDone = 0;
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (pOverlapped || (!pBytes && nCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(file->m_access & (bWrite ? GENERIC_WRITE : GENERIC_READ))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard lock(file->m_mutex);
    DWORD done = 0;
    BOOL ok = TRUE;
    while (done < nCount) {
        ssize_t n = bWrite ? ::write(file->m_fd, pBytes + done, nCount - done) : ::read(file->m_fd, pBytes + done, nCount - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 && !bWrite)
            break;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            SetErrorFromErrno();
            ok = FALSE;
            break;
        }
        done += static_cast<DWORD>(n);
    }
    if (pDone)
        *pDone = done;
    return ok;
}

} // namespace

BOOL ReadFile(HANDLE hFile, LPVOID pBuffer, DWORD nNumberOfBytesToRead, LPDWORD pNumberOfBytesRead, OVERLAPPED* pOverlapped)
{
    return Transfer(hFile, false, static_cast<char*>(pBuffer), nNumberOfBytesToRead, pNumberOfBytesRead, pOverlapped);
}

BOOL WriteFile(HANDLE hFile, LPCVOID pBuffer, DWORD nNumberOfBytesToWrite, LPDWORD pNumberOfBytesWritten, OVERLAPPED* pOverlapped)
{
    // Transfer only reads from the buffer when it writes.
    return Transfer(hFile, true, static_cast<char*>(const_cast<void*>(pBuffer)), nNumberOfBytesToWrite, pNumberOfBytesWritten,
                    pOverlapped);
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* pDistanceToMoveHigh, DWORD dwMoveMethod)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR : dwMoveMethod == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t distance = pDistanceToMoveHigh
                           ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*pDistanceToMoveHigh)) << 32) |
                                                  static_cast<uint32_t>(lDistanceToMove))
                           : static_cast<int64_t>(lDistanceToMove);
    std::lock_guard lock(file->m_mutex);
    off_t current = ::lseek(file->m_fd, 0, SEEK_CUR);
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : ::lseek(file->m_fd, 0, SEEK_END);
    ::lseek(file->m_fd, current, SEEK_SET);
    int64_t target = static_cast<int64_t>(base) + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (!pDistanceToMoveHigh && target > 0xFFFFFFFELL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(file->m_fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (pDistanceToMoveHigh)
        *pDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(target));
}

DWORD GetFileSize(HANDLE hFile, LPDWORD pFileSizeHigh)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->m_fd, &st) != 0) {
        SetErrorFromErrno();
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<uint64_t>(st.st_size);
    if (pFileSizeHigh)
        *pFileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (!(file->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard lock(file->m_mutex);
    off_t position = ::lseek(file->m_fd, 0, SEEK_CUR);
    return ResultOf(position >= 0 && ::ftruncate(file->m_fd, position) == 0);
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    return ResultOf(::fsync(file->m_fd) == 0);
}

BOOL GetFileTime(HANDLE hFile, FILETIME* pCreationTime, FILETIME* pLastAccessTime, FILETIME* pLastWriteTime)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    FILETIME creation, access, write;
    if (!TimesOf(file->m_fd, "", AT_EMPTY_PATH, creation, access, write)) {
        SetErrorFromErrno();
        return FALSE;
    }
    if (pCreationTime)
        *pCreationTime = creation;
    if (pLastAccessTime)
        *pLastAccessTime = access;
    if (pLastWriteTime)
        *pLastWriteTime = write;
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* pLastAccessTime, const FILETIME* pLastWriteTime)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (!(file->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto toSpec = [](const FILETIME* time) {
        timespec spec { 0, UTIME_OMIT };
        if (time) {
            int64_t ticks = files::FileTimeToInt64(*time) - 11644473600LL * 10000000LL;
            spec.tv_sec = static_cast<time_t>(ticks / 10000000LL);
            spec.tv_nsec = static_cast<long>((ticks % 10000000LL) * 100);
            if (spec.tv_nsec < 0) {
                spec.tv_nsec += 1000000000L;
                spec.tv_sec -= 1;
            }
        }
        return spec;
    };
    timespec times[2] = { toSpec(pLastAccessTime), toSpec(pLastWriteTime) };
    return ResultOf(futimens(file->m_fd, times) == 0);
}

namespace {

// The host path of a device path; nullopt with ERROR_INVALID_NAME for a name the handset
// could not hold.
std::optional<std::string> HostOf(LPCWSTR pszPath, const std::vector<Card>& cards = Cards())
{
    auto host = pszPath ? ResolveDevicePath(pszPath, cards) : std::nullopt;
    if (!host)
        SetLastError(ERROR_INVALID_NAME);
    return host;
}

// The same for an entry that must exist, with the handset's missing-entry error.
std::optional<std::string> ExistingHostOf(LPCWSTR pszPath)
{
    auto host = HostOf(pszPath);
    if (host && !Exists(*host)) {
        SetMissingError(*host);
        return std::nullopt;
    }
    return host;
}

} // namespace

BOOL DeleteFileW(LPCWSTR pszFileName)
{
    auto host = ExistingHostOf(pszFileName);
    if (!host)
        return FALSE;
    if (IsFolder(*host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard lock(g_openMutex);
    if (IsOpen(*host)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return ResultOf(::unlink(host->c_str()) == 0);
}

BOOL MoveFileW(LPCWSTR pszExistingFileName, LPCWSTR pszNewFileName)
{
    auto const cards = Cards();
    auto from = HostOf(pszExistingFileName, cards);
    auto to = HostOf(pszNewFileName, cards);
    if (!from || !to)
        return FALSE;
    struct stat fromStat;
    if (lstat(from->c_str(), &fromStat) != 0) {
        SetMissingError(*from);
        return FALSE;
    }
    if (!IsFolder(ParentOf(*to))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard lock(g_openMutex);
    if (IsOpen(*from)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    struct stat toStat;
    if (lstat(to->c_str(), &toStat) == 0) {
        // Only a new spelling of the same name may replace it.
        bool sameFile = toStat.st_dev == fromStat.st_dev && toStat.st_ino == fromStat.st_ino;
        if (!sameFile) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        bool valid = true;
        std::string wanted = ParentOf(*to) + "/" + Utf16ToUtf8(SplitDevicePath(pszNewFileName, valid).back());
        if (::rename(from->c_str(), wanted.c_str()) != 0) {
            SetErrorFromErrno();
            return FALSE;
        }
        return TRUE;
    }
    if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    bool const isFolder = S_ISDIR(fromStat.st_mode);
    if (errno == EINVAL && !isFolder) {
        // A file system without no-replace renames: a hard link refuses an existing name too.
        if (::link(from->c_str(), to->c_str()) == 0) {
            ::unlink(from->c_str());
            return TRUE;
        }
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    if (errno == EXDEV && !isFolder) {
        // Another card or the device memory: the handset copies files across volumes.
        if (CopyFileContents(*from, *to)) {
            ::unlink(from->c_str());
            return TRUE;
        }
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
        return FALSE;
    }
    SetErrorFromErrno();
    return FALSE;
}

BOOL CreateDirectoryW(LPCWSTR pszPathName, SECURITY_ATTRIBUTES*)
{
    auto host = HostOf(pszPathName);
    if (!host)
        return FALSE;
    if (Exists(*host)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!IsFolder(ParentOf(*host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return ResultOf(::mkdir(host->c_str(), 0755) == 0);
}

BOOL RemoveDirectoryW(LPCWSTR pszPathName)
{
    auto host = ExistingHostOf(pszPathName);
    if (!host)
        return FALSE;
    if (!IsFolder(*host)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    return ResultOf(::rmdir(host->c_str()) == 0);
}

DWORD GetFileAttributesW(LPCWSTR pszFileName)
{
    auto const cards = Cards();
    auto host = HostOf(pszFileName, cards);
    if (!host)
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host->c_str(), &st) != 0) {
        SetMissingError(*host);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(*host, st, cards);
}

HANDLE FindFirstFileW(LPCWSTR pszFileName, LPWIN32_FIND_DATAW pFindData)
{
    if (!pszFileName || !pFindData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string spec(pszFileName);
    auto cut = spec.find_last_of(u"\\/");
    std::u16string folderPart = cut == std::u16string::npos ? std::u16string() : spec.substr(0, cut);
    std::u16string pattern = cut == std::u16string::npos ? spec : spec.substr(cut + 1);
    if (pattern.empty() || pattern == u"." || pattern == u"..") {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern == u"*.*")
        pattern = u"*";
    auto const cards = Cards();
    auto folder = ResolveDevicePath(folderPart, cards);
    if (!folder) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (!IsFolder(*folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool valid = true;
    bool const atRoot = SplitDevicePath(folderPart, valid).empty();
    std::vector<std::pair<std::u16string, std::string>> names; // device name, host path
    if (DIR* dir = opendir(folder->c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::u16string wide = Utf8ToUtf16(name);
            if (Utf16ToUtf8(wide) != name)
                continue; // not a name the handset could hold
            if (WildcardMatch(pattern, wide))
                names.emplace_back(wide, *folder + "/" + name);
        }
        closedir(dir);
    }
    if (atRoot) {
        for (const auto& card : cards) {
            if (card.name.empty() || !WildcardMatch(pattern, card.name))
                continue;
            // The card stands in place of a folder of its name under the root.
            std::erase_if(names, [&](const auto& n) { return SameName(n.first, card.name); });
            names.emplace_back(card.name, card.folder);
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<WIN32_FIND_DATAW> entries;
    for (const auto& [name, host] : names) {
        WIN32_FIND_DATAW data;
        if (FillFindData(host, name, cards, data))
            entries.push_back(data);
    }
    return StartFind(std::move(entries), pFindData, ERROR_FILE_NOT_FOUND);
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW pFindData)
{
    auto find = LookupHandleAs<FindObject>(hFindFile);
    if (!find || !pFindData) {
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(find->m_mutex);
    if (find->m_next >= find->m_entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *pFindData = find->m_entries[find->m_next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!LookupHandleAs<FindObject>(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ReleaseHandle(hFindFile);
    return TRUE;
}

HANDLE FindFirstFlashCard(LPWIN32_FIND_DATAW pFindData)
{
    if (!pFindData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto cards = Cards();
    std::vector<WIN32_FIND_DATAW> entries;
    for (const auto& card : cards) {
        WIN32_FIND_DATAW data;
        if (FillFindData(card.folder, card.name, cards, data)) {
            data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | (card.name.empty() ? 0 : FILE_ATTRIBUTE_TEMPORARY);
            entries.push_back(data);
        }
    }
    return StartFind(std::move(entries), pFindData, ERROR_NO_MORE_FILES);
}

BOOL FindNextFlashCard(HANDLE hFlashCard, LPWIN32_FIND_DATAW pFindData) { return FindNextFileW(hFlashCard, pFindData); }

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR pszFileName, DWORD nSize)
{
    if (hModule) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!pszFileName || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    auto folder = files::HostToDevice(device::ProgramDir());
    std::u16string path = folder ? *folder : u"\\Program Files\\Vireko";
    if (path.back() != u'\\')
        path += u'\\';
    path += PROGRAM_FILE;
    if (path.size() >= nSize) {
        CopyWide(pszFileName, nSize, path);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    CopyWide(pszFileName, nSize, path);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
