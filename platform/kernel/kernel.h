#pragma once
// Kernel services of the handset: threads, events, waits, critical sections, ticks,
// the per-thread last error and the debug output.

#include "platform/core/types.h"

// Wait results.
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Last-error values the program and the layer use.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_CANTWRITE = 1013;
inline constexpr DWORD ERROR_KEY_DELETED = 1018;
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr DWORD ERROR_TIMEOUT = 1460;

// Thread priorities; the layer records them and asks Linux for the nearest it allows.
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

inline constexpr DWORD CREATE_SUSPENDED = 0x4;
inline constexpr DWORD STILL_ACTIVE = 259;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

struct SECURITY_ATTRIBUTES;

HANDLE CreateEventW(SECURITY_ATTRIBUTES* pAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR pszName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Wait-any returns WAIT_OBJECT_0 + the lowest signalled index and consumes only that
// object when it is an auto-reset event. Wait-all waits until every object is signalled
// at once and then consumes every auto-reset event among them.
DWORD WaitForSingleObject(HANDLE hObject, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// Closes any handle the layer hands out: events, threads, files, find handles.
BOOL CloseHandle(HANDLE hObject);

HANDLE CreateThread(SECURITY_ATTRIBUTES* pAttributes, DWORD dwStackSize, LPTHREAD_START_ROUTINE pfnStart, LPVOID pParameter,
                    DWORD dwCreationFlags, DWORD* pThreadId);
DWORD ResumeThread(HANDLE hThread);
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
BOOL GetExitCodeThread(HANDLE hThread, DWORD* pExitCode);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();

void Sleep(DWORD dwMilliseconds);
// Milliseconds since the machine started, wrapping as a DWORD does; the test clock replaces it
// when enabled.
DWORD GetTickCount();

DWORD GetLastError();
void SetLastError(DWORD dwError);

LONG InterlockedIncrement(LONG volatile* pValue);
LONG InterlockedDecrement(LONG volatile* pValue);
LONG InterlockedExchange(LONG volatile* pTarget, LONG nValue);
LONG InterlockedCompareExchange(LONG volatile* pTarget, LONG nExchange, LONG nComparand);

// Re-entrant critical section. The storage is opaque; Initialize makes it, Delete frees it.
struct CRITICAL_SECTION {
    void* m_pImpl { nullptr };
};
void InitializeCriticalSection(CRITICAL_SECTION* pSection);
void DeleteCriticalSection(CRITICAL_SECTION* pSection);
void EnterCriticalSection(CRITICAL_SECTION* pSection);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* pSection);
void LeaveCriticalSection(CRITICAL_SECTION* pSection);

// The platform's debug output. The text goes to the current sink (stderr by default).
void OutputDebugStringW(LPCWSTR pszText);
// The kernel's formatted debug print: formats with the layer's wide formatter (%s takes a
// wide string) into at most 511 characters and writes them like OutputDebugStringW.
void NKDbgPrintfW(LPCWSTR pszFormat, ...);

// Local memory. LMEM_FIXED memory is its own handle; LMEM_MOVEABLE memory is reached
// through LocalLock. LocalFree returns null once the memory is freed, and the handle
// itself (with ERROR_INVALID_HANDLE) when it is no local memory of this process.
using HLOCAL = void*;
inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
HLOCAL LocalAlloc(UINT uFlags, UINT_PTR uBytes);
HLOCAL LocalFree(HLOCAL hMem);
LPVOID LocalLock(HLOCAL hMem);
BOOL LocalUnlock(HLOCAL hMem);
UINT_PTR LocalSize(HLOCAL hMem);

// The system's text of an error code or result code. FORMAT_MESSAGE_FROM_SYSTEM is the
// only source; with FORMAT_MESSAGE_ALLOCATE_BUFFER, pBuffer is taken as an LPWSTR* that
// receives LocalAlloc'd memory for LocalFree. The texts end in "\r\n". Returns the
// number of characters without the terminator, 0 (ERROR_MR_MID_NOT_FOUND) for a code
// without a text.
inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
DWORD FormatMessageW(DWORD dwFlags, LPCVOID pSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR pBuffer,
                     DWORD nSize, void* pArguments);

// The read-pointer check. The handset probes the memory; here memory counts as readable
// while it lies wholly inside an object that its owner registered as live, so that an
// object that is gone is never touched to find out. cb 0 is always readable.
BOOL IsBadReadPtr(const void* p, UINT_PTR cb);

namespace platform {

// Objects that may be asked after once they are gone register themselves while they
// live; registering an address again replaces the size kept for it.
void RegisterLiveObject(const void* p, size_t cb);
void UnregisterLiveObject(const void* p);

} // namespace platform

// Two exports of the handset's core library, linked here rather than looked up: the
// index of a process (the current process's pseudo-handle is 0x42; any other handle gives
// 0), and the kernel's control call, of which code 8 on module 1 with the process index as
// the input size fills two 32-bit words: the process's resident file-backed memory and its
// writable (anonymous) memory in bytes, read from /proc/self/status.
inline HANDLE const CURRENT_PROCESS_PSEUDO_HANDLE = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x42));
DWORD GetProcessIndexFromID(HANDLE hProcess);
BOOL KernelLibIoControl(HANDLE hModule, DWORD dwIoControlCode, LPVOID pInBuf, DWORD nInBufSize, LPVOID pOutBuf,
                        DWORD nOutBufSize, LPDWORD pBytesReturned);
