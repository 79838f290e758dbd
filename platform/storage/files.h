#pragma once
// The handset's files, folders and storage cards over real files.
//
// Device paths ("\virekostore\buffer.dat", "\Windows\press.ivt") begin at the device's
// root, which is the folder DeviceRoot(); a path without its leading "\" means the same,
// as the handset has no current folder, and "/" separates like "\". Names are found
// without regard to case, as on the handset. "." and ".." are not names here.
//
// Storage cards are configured folders: VIREKO_STORAGE_CARDS lists them, separated by ';',
// each "Name" (a folder of that name under the device root) or "Name=/host/folder". The
// card "Name" appears as the folder "\Name". An empty name stands for the device's own
// memory, which some handsets list first. Without the setting there is no card.
//
// The program's file is "Vireko.exe" in ProgramDir(); its device path is the one of that
// folder when it lies under the device root or a card, else "\Program Files\Vireko".
//
// Files are HANDLEs closed by CloseHandle. Share modes hold between the handles of this
// process: an open that the existing opens do not allow fails with ERROR_SHARING_VIOLATION,
// and an open file cannot be deleted or moved.

#include "platform/kernel/kernel.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// The handset marks the folders of storage cards so.
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

struct OVERLAPPED;

// The handset's find record (it has an object id where the desktop has short names).
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// Overlapped arguments must be null: the program's files are used synchronously.
HANDLE CreateFileW(LPCWSTR pszFileName, DWORD dwDesiredAccess, DWORD dwShareMode, SECURITY_ATTRIBUTES* pSecurity,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID pBuffer, DWORD nNumberOfBytesToRead, LPDWORD pNumberOfBytesRead, OVERLAPPED* pOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID pBuffer, DWORD nNumberOfBytesToWrite, LPDWORD pNumberOfBytesWritten,
               OVERLAPPED* pOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* pDistanceToMoveHigh, DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD pFileSizeHigh);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL GetFileTime(HANDLE hFile, FILETIME* pCreationTime, FILETIME* pLastAccessTime, FILETIME* pLastWriteTime);
BOOL SetFileTime(HANDLE hFile, const FILETIME* pCreationTime, const FILETIME* pLastAccessTime, const FILETIME* pLastWriteTime);

BOOL DeleteFileW(LPCWSTR pszFileName);
// Fails with ERROR_ALREADY_EXISTS when the new name exists: never overwrites.
BOOL MoveFileW(LPCWSTR pszExistingFileName, LPCWSTR pszNewFileName);
// Fails with ERROR_ALREADY_EXISTS when the folder exists.
BOOL CreateDirectoryW(LPCWSTR pszPathName, SECURITY_ATTRIBUTES* pSecurity);
BOOL RemoveDirectoryW(LPCWSTR pszPathName);
DWORD GetFileAttributesW(LPCWSTR pszFileName);

// The pattern's last part may hold '*' and '?' ("*.*" matches every name); entries come
// sorted by name, without "." and "..". No match: INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND.
HANDLE FindFirstFileW(LPCWSTR pszFileName, LPWIN32_FIND_DATAW pFindData);
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW pFindData);
BOOL FindClose(HANDLE hFindFile);

// The storage cards in their configured order; cFileName is the card's name. No card:
// INVALID_HANDLE_VALUE with ERROR_NO_MORE_FILES. Ended with FindClose.
HANDLE FindFirstFlashCard(LPWIN32_FIND_DATAW pFindData);
BOOL FindNextFlashCard(HANDLE hFlashCard, LPWIN32_FIND_DATAW pFindData);

// hModule null: the program's device path, such as "\Program Files\Vireko\Vireko.exe".
// Copies at most nSize - 1 characters and a terminator and returns the characters copied;
// when the path is cut it returns nSize and sets ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR pszFileName, DWORD nSize);

namespace platform::files {

// The host path that a device path names (the final name kept as given when no entry
// matches it); nullopt for a name the handset could not hold ("." or "..").
std::optional<std::string> DeviceToHost(std::u16string_view devicePath);
// The device path of a host path under the device root, a card or the program's folder.
std::optional<std::u16string> HostToDevice(const std::string& hostPath);

// 100-nanosecond intervals since 1601, as the handset counts file times.
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
int64_t FileTimeToInt64(const FILETIME& time);

} // namespace platform::files
