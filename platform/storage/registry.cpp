/*
 * Answers the Windows CE registry calls from one hive held in memory and mirrored to a text file
 * in the configuration folder. A call takes the registry's single mutex, turns its handle into a
 * root and a folded path, which loads the hive on first use, and then works on the key found
 * there. A change is made in memory, written to the file unless the key is volatile, and then
 * announced to the watches that cover it. The helpers at the end go through the public calls and
 * take no lock themselves: the mutex is not recursive, so they must not be called with it held.
 */
#include "platform/storage/registry.h"

#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/storage/hive.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include <signal.h>
#include <unistd.h>

using namespace platform;
using platform::hive::Root;

namespace {

constexpr const char* HIVE_FILE = "registry.hive";

// A CeFindFirstRegChange handle: signalled by a change, consumed by the wait that sees it.
class RegChangeObject final : public KernelObject {
public:
    // These three let the wait functions treat the object as an auto-reset event: a satisfied wait
    // clears the flag, so changes that arrive before anyone waits merge into one wake-up.
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return m_bSignalled; }
    void OnWaitSatisfied() override { m_bSignalled = false; }
    void Signal()
    {
        // The flag is set and the waiters are woken under the wait mutex, so a waiter cannot test
        // the flag and miss the wake-up in between. Notify calls this with the registry mutex
        // held, so the lock order is registry first, wait mutex second.
        std::lock_guard lock(WaitMutex());
        m_bSignalled = true;
        NotifyWaiters();
    }

private:
    bool m_bSignalled { false };
};

// What an open handle stands for: a place in the hive, not a pointer to the key. The key may
// therefore be deleted while handles to it stay open, and Lookup checks on each use that it is
// still there. An empty path means the root itself.
struct OpenKey {
    Root root { Root::CurrentUser };
    std::u16string folded;
};

// One registered interest in a key, of one of two kinds. With hNotify set it lasts until it is
// closed and signals the object behind notify; with hEvent set it fires once and is then dropped.
// It keeps the path and not the HKEY, so closing the key's handle leaves the watch in place.
struct Watch {
    Root root;
    std::u16string folded;
    bool bSubtree;
    DWORD dwFilter;
    HANDLE hNotify { nullptr };                 // CeFindFirstRegChange
    // Weak, so that the watch does not keep the object alive once its handle is gone; Notify drops
    // entries whose object has expired.
    std::weak_ptr<RegChangeObject> notify;
    HANDLE hEvent { nullptr };                  // RegNotifyChangeKeyValue, one shot
};

void Log(const std::string& text) { OutputDebugStringW(Utf8ToUtf16("[platform] " + text + "\n").c_str()); }

// True for paths strictly below the ancestor; both must be folded. The test for the separator
// keeps siblings apart: with ancestor "a\b", the path "a\b\c" has '\' at index 3 and matches,
// while "a\bc" has 'c' there and does not. An empty ancestor is the root and matches any path,
// even the empty one.
bool IsUnder(const std::u16string& path, const std::u16string& ancestor)
{
    if (ancestor.empty())
        return true;
    return path.size() > ancestor.size() && path.starts_with(ancestor) && path[ancestor.size()] == u'\\';
}

// Appends the components of sub to base, so "a" with "\b\\c\" gives "a\b\c" and an empty sub gives
// base back. Only sub is folded: for a lookup path, base must be folded already; for a display
// path, pass bFold as false with a base in its stored spelling.
std::u16string Join(const std::u16string& base, std::u16string_view sub, bool bFold)
{
    std::u16string out = base;
    for (const auto& part : hive::SplitKeyPath(sub)) {
        if (!out.empty())
            out += u'\\';
        out += bFold ? Fold(part) : part;
    }
    return out;
}

// "a\b\c" gives "a\b"; "a" and the empty path both give the empty path, so walking upwards ends at
// the root.
std::u16string Parent(const std::u16string& folded)
{
    auto slash = folded.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : folded.substr(0, slash);
}

// Refuses control characters and UTF-16 surrogates, and with them any character outside the Basic
// Multilingual Plane. An empty name passes, as it means the base key itself.
bool IsValidKeyName(std::u16string_view sub)
{
    for (char16_t c : sub)
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    return true;
}

// HKEY_CLASSES_ROOT to HKEY_USERS: always open, never closed.
bool IsRootHandle(HKEY hKey)
{
    // The roots are the values 0x80000000 to 0x80000003, in the order of the Root enum, so Resolve
    // gets the root by subtracting the base.
    auto value = reinterpret_cast<uintptr_t>(hKey);
    return value >= 0x80000000u && value < 0x80000000u + hive::ROOT_COUNT;
}

// A null name and an empty name both mean the key's unnamed value.
std::u16string ValueName(LPCWSTR psz) { return psz ? std::u16string(psz) : std::u16string(); }

// The state behind the API calls: hive, open handles and watches. The methods do not lock; the
// caller holds m_mutex across the whole operation, including any use of a key reference taken from
// the hive.
class Registry {
public:
    std::mutex m_mutex;

    void EnsureLoaded()
    {
        if (!m_bLoaded)
            Load();
    }

    // Forgets everything, so that the next Lookup reads the file again. The handle counter is
    // deliberately left running: handles from before the reset then come back as invalid instead
    // of naming keys opened later.
    void Reset()
    {
        m_bLoaded = false;
        m_hive.Clear();
        m_handles.clear();
        m_watches.clear();
    }

    // The key a handle names, when it names one.
    std::optional<OpenKey> Resolve(HKEY hKey) const
    {
        auto value = reinterpret_cast<uintptr_t>(hKey);
        if (IsRootHandle(hKey))
            return OpenKey { static_cast<Root>(value - 0x80000000u), std::u16string() };
        auto it = m_handles.find(value);
        if (it == m_handles.end())
            return std::nullopt;
        return it->second;
    }

    // A root counts as existing even when the hive has no entry for it.
    bool Exists(const OpenKey& key) const { return key.folded.empty() || m_hive.Find(key.root, key.folded) != nullptr; }

    // The key a handle names, loading the hive first; the caller holds the lock.
    LONG Lookup(HKEY hKey, OpenKey& key)
    {
        EnsureLoaded();
        auto found = Resolve(hKey);
        if (!found)
            return ERROR_INVALID_HANDLE;
        if (!Exists(*found))
            return ERROR_KEY_DELETED;
        key = std::move(*found);
        return ERROR_SUCCESS;
    }

    // For writing to a key that Lookup has just accepted. Under the same lock only a root can
    // still lack an entry, and it gets one here before a value is stored in it.
    hive::Key& Materialise(const OpenKey& key)
    {
        if (auto* found = m_hive.Find(key.root, key.folded))
            return *found;
        bool created = false;
        return m_hive.Create(key.root, key.folded, false, created);
    }

    HKEY NewHandle(OpenKey key)
    {
        // Numbers go up by 4 from 0x10000 and are not reused after a close, so a stale handle
        // fails instead of reaching another key. They start well below the range of the root
        // handles.
        uintptr_t value = m_nextHandle;
        m_nextHandle += 4;
        m_handles.emplace(value, std::move(key));
        return reinterpret_cast<HKEY>(value);
    }

    bool CloseHandle(HKEY hKey) { return m_handles.erase(reinterpret_cast<uintptr_t>(hKey)) != 0; }

    // The path in the spelling it was created with, used to build the stored path of new subkeys.
    // The reference points into the hive and is good only while the key exists and the lock is
    // held.
    const std::u16string& DisplayPath(const OpenKey& key)
    {
        static const std::u16string empty;
        auto* found = m_hive.Find(key.root, key.folded);
        return found ? found->path : empty;
    }

    // Written through at every change; false when the file could not be written.
    bool Save()
    {
        // The whole hive is written each time. A change whose save failed stays in memory, so the
        // next save that succeeds carries it to the disk as well.
        if (hive::WriteFileAtomically(m_path, hive::Serialise(m_hive))) {
            m_bSaveFailing = false;
            return true;
        }
        // Logged once per run of failures: a full disk would otherwise add a line for each value
        // set. The next success arms the message again.
        if (!m_bSaveFailing)
            Log("registry: cannot write the hive " + m_path + ": " + std::strerror(errno));
        m_bSaveFailing = true;
        return false;
    }

    // Signals the watches that a change of kind dwKind on the key concerns. A deleted key
    // concerns every watch on it or below it, whatever its filter.
    void Notify(Root root, const std::u16string& folded, DWORD dwKind, bool bDeleted = false)
    {
        // Entries are erased while walking, so the iterator moves on either through erase or
        // through ++it, once per pass.
        for (auto it = m_watches.begin(); it != m_watches.end();) {
            auto notify = it->notify.lock();
            if (it->hNotify && !notify) {
                it = m_watches.erase(it);
                continue;
            }
            bool hit = false;
            if (it->root == root) {
                // On deletion the direction is reversed: the watch has to lie on or below the
                // deleted key. In the ordinary case below, the change has to lie on the watched
                // key or, with bSubtree, below it.
                if (bDeleted && (it->folded == folded || IsUnder(it->folded, folded)))
                    hit = true;
                else if ((it->dwFilter & dwKind) && (it->folded == folded || (it->bSubtree && IsUnder(folded, it->folded))))
                    hit = true;
            }
            if (!hit) {
                ++it;
                continue;
            }
            if (notify) {
                notify->Signal();
                ++it;
            } else {
                // One shot: the entry goes as soon as its event is set. RegDeleteKeyW calls Notify
                // twice, and this also keeps the second call from setting the same event again.
                SignalEvent(it->hEvent);
                it = m_watches.erase(it);
            }
        }
    }

    HANDLE AddChangeWatch(const OpenKey& key, bool bSubtree, DWORD dwFilter)
    {
        auto object = std::make_shared<RegChangeObject>();
        HANDLE handle = RegisterHandle(object);
        m_watches.push_back(Watch { key.root, key.folded, bSubtree, dwFilter, handle, object, nullptr });
        return handle;
    }

    void AddEventWatch(const OpenKey& key, bool bSubtree, DWORD dwFilter, HANDLE hEvent)
    {
        m_watches.push_back(Watch { key.root, key.folded, bSubtree, dwFilter, nullptr, {}, hEvent });
    }

    void RemoveChangeWatch(HANDLE hNotify)
    {
        std::erase_if(m_watches, [&](const Watch& w) { return w.hNotify == hNotify; });
    }

    hive::Hive m_hive;

private:
    void Load()
    {
        m_path = device::ConfigRoot() + "/" + HIVE_FILE;
        std::error_code ec;
        // The folder has to exist first, both for the scan for temporaries and for a save, which
        // puts its temporary file beside the hive.
        std::filesystem::create_directories(device::ConfigRoot(), ec);
        RemoveStaleTemporaries();
        m_bLoaded = true;
        m_bSaveFailing = false;

        std::ifstream in(m_path, std::ios::binary);
        if (!in) {
            // A file that does not exist is the ordinary first start and is not worth a message;
            // one that is there but cannot be opened is.
            if (errno != ENOENT && std::filesystem::exists(m_path, ec))
                Log("registry: cannot read the hive " + m_path + ": " + std::strerror(errno) +
                    "; starting from a fresh hive");
            StartFresh();
            return;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string text = buffer.str();
        std::string error;
        if (!hive::Parse(text, m_hive, error)) {
            // The damaged file must be moved before StartFresh, whose save would rename the new
            // hive over it.
            std::string aside = SetAside();
            Log("registry: the hive " + m_path + " is damaged (" + error + "); kept as " +
                (aside.empty() ? std::string("nothing, it could not be moved") : aside) + "; starting from a fresh hive");
            StartFresh();
            return;
        }
        hive::ResetDeviceState(m_hive);
        // Writes only when the text would differ, either because the device state was reset to
        // other values or because the file was not in the form that Serialise produces.
        if (hive::Serialise(m_hive) != text)
            Save();
    }

    void StartFresh()
    {
        // A failed parse may have left some keys behind, and the seed must start from nothing.
        m_hive.Clear();
        hive::Seed(m_hive);
        Save();
    }

    // Moves a damaged hive out of the way under a name that no earlier one took.
    std::string SetAside()
    {
        // With ".damaged-1" and ".damaged-2" taken, the file becomes ".damaged-3". Only the first
        // free number is tried: if that rename fails, or all 999 names are taken, the result is
        // empty and the file stays where it is.
        for (int n = 1; n < 1000; ++n) {
            std::string aside = m_path + ".damaged-" + std::to_string(n);
            if (access(aside.c_str(), F_OK) == 0)
                continue;
            if (std::rename(m_path.c_str(), aside.c_str()) == 0)
                return aside;
            return std::string();
        }
        return std::string();
    }

    // Temporary files of writers that died before their rename.
    void RemoveStaleTemporaries()
    {
        std::error_code ec;
        std::string prefix = std::string(HIVE_FILE) + ".tmp-";
        for (const auto& entry : std::filesystem::directory_iterator(device::ConfigRoot(), ec)) {
            std::string name = entry.path().filename().string();
            if (!name.starts_with(prefix))
                continue;
            // The digits after the prefix are read as the writer's process id:
            // "registry.hive.tmp-4242" gives 4242. A name without a number gives 0, and such a
            // file is removed.
            pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
            // Signal 0 only asks whether the process exists. Any answer but ESRCH, such as a
            // refusal for lack of permission, means it may still be writing, so its file is kept.
            // A file with our own id is removed: this class saves under the same lock as this
            // scan, so it must come from an earlier process that had the same number.
            if (pid > 0 && pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH))
                continue;
            std::filesystem::remove(entry.path(), ec);
        }
    }

    bool m_bLoaded { false };
    bool m_bSaveFailing { false };
    std::string m_path;
    std::map<uintptr_t, OpenKey> m_handles;
    uintptr_t m_nextHandle { 0x10000 };
    std::vector<Watch> m_watches;
};

Registry& TheRegistry()
{
    // Never destroyed: threads may still use it while the program's statics go away.
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR pszSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    OpenKey base;
    if (LONG error = r.Lookup(hKey, base))
        return error;
    // A null or empty subkey opens another handle to the same key, to be closed separately.
    OpenKey key { base.root, Join(base.folded, pszSubKey ? pszSubKey : u"", true) };
    if (!r.Exists(key))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = r.NewHandle(std::move(key));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR pszSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM, SECURITY_ATTRIBUTES*, PHKEY phkResult,
                     LPDWORD pdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    std::u16string sub = pszSubKey ? pszSubKey : u"";
    if (!IsValidKeyName(sub))
        return ERROR_INVALID_PARAMETER;
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    OpenKey base;
    if (LONG error = r.Lookup(hKey, base))
        return error;
    // The folded path serves lookup, handle and watches; the hive itself gets the spelling the
    // caller used, further down.
    OpenKey key { base.root, Join(base.folded, sub, true) };
    bool bExisted = r.Exists(key);
    LONG result = ERROR_SUCCESS;
    if (!bExisted) {
        // Missing parents are made too: the first new key is a subkey of the deepest one
        // that exists, and that key is the one whose names changed.
        std::u16string changed = Parent(key.folded);
        // Stops at the root at the latest, since that always exists. If only "a" exists and
        // "a\b\c" is created, the walk goes from "a\b" to "a", and watches on "a" hear of the new
        // name. It has to run before Create, after which all the parents exist.
        while (!r.Exists(OpenKey { key.root, changed }))
            changed = Parent(changed);
        bool created = false;
        bool bVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
        r.m_hive.Create(key.root, Join(r.DisplayPath(base), sub, false), bVolatile, created);
        // When the save fails the key still exists in memory, so the disposition and the handle
        // are filled in all the same. A caller that gets ERROR_CANTWRITE from here therefore owns
        // a handle to close.
        if (!bVolatile && !r.Save())
            result = ERROR_CANTWRITE;
        r.Notify(key.root, changed, REG_NOTIFY_CHANGE_NAME);
    }
    if (pdwDisposition)
        *pdwDisposition = bExisted ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *phkResult = r.NewHandle(std::move(key));
    return result;
}

LONG RegCloseKey(HKEY hKey)
{
    if (IsRootHandle(hKey))
        return ERROR_SUCCESS;
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    // The hive is not loaded for this: without a load there are no handles to close.
    return r.CloseHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR pszValueName, DWORD, DWORD dwType, const BYTE* pData, DWORD cbData)
{
    if (!pData && cbData > 0)
        return ERROR_INVALID_PARAMETER;
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    OpenKey key;
    if (LONG error = r.Lookup(hKey, key))
        return error;
    hive::Key& k = r.Materialise(key);
    hive::Value value;
    value.name = ValueName(pszValueName);
    value.type = dwType;
    // Null data gets this far only with a length of 0, which stores an empty value. The bytes are
    // kept as given; nothing checks that they suit the type.
    value.data.assign(pData, pData + cbData);
    std::u16string folded = Fold(value.name);
    // A value keeps the spelling of its name from when it was first stored; a later write under
    // another spelling that folds the same replaces only type and data.
    if (auto it = k.values.find(folded); it != k.values.end())
        value.name = it->second.name;
    k.values.insert_or_assign(folded, std::move(value));
    // A volatile key is not part of the file, so the short circuit skips the save. Watches are
    // told even if the save failed, because readers already see the new value.
    LONG result = (k.bVolatile || r.Save()) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    r.Notify(key.root, key.folded, REG_NOTIFY_CHANGE_LAST_SET);
    return result;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR pszValueName, LPDWORD, LPDWORD pType, LPBYTE pData, LPDWORD pcbData)
{
    if (pData && !pcbData)
        return ERROR_INVALID_PARAMETER;
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    OpenKey key;
    if (LONG error = r.Lookup(hKey, key))
        return error;
    // A root without an entry passes Lookup but has no values, hence the second check.
    const hive::Key* k = r.m_hive.Find(key.root, key.folded);
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    auto it = k->values.find(Fold(ValueName(pszValueName)));
    if (it == k->values.end())
        return ERROR_FILE_NOT_FOUND;
    const hive::Value& value = it->second;
    if (pType)
        *pType = value.type;
    if (!pcbData)
        return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(value.data.size());
    // With a 4-byte value and room for 2, nothing is copied, *pcbData becomes 4 and the caller can
    // retry. A null pData skips this and just reports the size with ERROR_SUCCESS. The type has
    // been delivered in either case.
    if (pData && *pcbData < size) {
        *pcbData = size;
        return ERROR_MORE_DATA;
    }
    if (pData && size)
        std::memcpy(pData, value.data.data(), size);
    *pcbData = size;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR pszValueName)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    OpenKey key;
    if (LONG error = r.Lookup(hKey, key))
        return error;
    hive::Key* k = r.m_hive.Find(key.root, key.folded);
    if (!k || k->values.erase(Fold(ValueName(pszValueName))) == 0)
        return ERROR_FILE_NOT_FOUND;
    LONG result = (k->bVolatile || r.Save()) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    r.Notify(key.root, key.folded, REG_NOTIFY_CHANGE_LAST_SET);
    return result;
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey)
{
    // Without a component the path would be that of the handle's own key, which this call must not
    // delete.
    if (!pszSubKey || hive::SplitKeyPath(pszSubKey).empty())
        return ERROR_INVALID_PARAMETER;
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    OpenKey base;
    if (LONG error = r.Lookup(hKey, base))
        return error;
    std::u16string folded = Join(base.folded, pszSubKey, true);
    if (!r.m_hive.Remove(base.root, folded))
        return ERROR_FILE_NOT_FOUND;
    LONG result = r.Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
    // Two announcements: first to watches on the deleted key and below it, whatever their filter,
    // then to those on the parent as a change of names. The kind is 0 in the first, so that no
    // filter matches and only the deletion rule applies.
    r.Notify(base.root, folded, 0, true);
    r.Notify(base.root, Parent(folded), REG_NOTIFY_CHANGE_NAME);
    return result;
}

HANDLE CeFindFirstRegChange(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    OpenKey key;
    if (LONG error = r.Lookup(hKey, key)) {
        SetLastError(static_cast<DWORD>(error));
        return INVALID_HANDLE_VALUE;
    }
    return r.AddChangeWatch(key, bWatchSubtree != 0, dwNotifyFilter);
}

BOOL CeFindNextRegChange(HANDLE hNotify)
{
    // The signal was consumed by the wait that saw it; the watch goes on by itself.
    if (!LookupHandleAs<RegChangeObject>(hNotify)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL CeFindCloseRegChange(HANDLE hNotify)
{
    if (!LookupHandleAs<RegChangeObject>(hNotify)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.m_mutex);
        // The watch goes before the handle is released, so the list holds no entry with a handle
        // value that is no longer in use.
        r.RemoveChangeWatch(hNotify);
    }
    ReleaseHandle(hNotify);
    return TRUE;
}

LONG RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE hEvent, BOOL fAsynchronous)
{
    HANDLE hWait = hEvent;
    // A synchronous call waits on a private event. It is manual-reset, so a change that comes
    // after the lock is released but before the wait begins is not lost.
    if (!fAsynchronous)
        hWait = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    else if (!LookupHandle(hEvent))
        return ERROR_INVALID_HANDLE;
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.m_mutex);
        OpenKey key;
        if (LONG error = r.Lookup(hKey, key)) {
            if (!fAsynchronous)
                CloseHandle(hWait);
            return error;
        }
        r.AddEventWatch(key, bWatchSubtree != 0, dwNotifyFilter, hWait);
    }
    if (!fAsynchronous) {
        // Outside the block above, and so without the registry lock: while it was held, no other
        // thread could make the change being waited for. Notify has dropped the watch by the time
        // the event is set, so the event can be closed.
        WaitForSingleObject(hWait, INFINITE);
        CloseHandle(hWait);
    }
    return ERROR_SUCCESS;
}

HRESULT RegistryGetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD* pdwData)
{
    if (!pdwData)
        return E_INVALIDARG;
    HKEY hOpened = nullptr;
    // Without a subkey the value is read from hKey itself; hOpened then stays null and nothing is
    // closed afterwards.
    if (pszSubKey && *pszSubKey) {
        LONG result = RegOpenKeyExW(hKey, pszSubKey, 0, KEY_READ, &hOpened);
        if (result != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
    }
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG result = RegQueryValueExW(hOpened ? hOpened : hKey, pszValueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (hOpened)
        RegCloseKey(hOpened);
    if (result != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
    // Catches other types and values shorter than 4 bytes. A longer value has already failed in
    // the query with ERROR_MORE_DATA.
    if (type != REG_DWORD || size != sizeof(value))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    *pdwData = value;
    return S_OK;
}

namespace platform::registry {

LONG SetValue(HKEY hRoot, std::u16string_view key, std::u16string_view name, DWORD dwType, std::span<const BYTE> data)
{
    HKEY hKey = nullptr;
    // The views need not end in a zero, which the API calls expect, so terminated copies are made.
    std::u16string keyText(key);
    LONG result = RegCreateKeyExW(hRoot, keyText.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr);
    // ERROR_CANTWRITE still comes with a usable handle. The value write that follows saves the
    // whole hive again, so its result says whether the key reached the disk.
    if (result != ERROR_SUCCESS && result != ERROR_CANTWRITE)
        return result;
    std::u16string nameText(name);
    result = RegSetValueExW(hKey, nameText.c_str(), 0, dwType, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(hKey);
    return result;
}

LONG SetDword(HKEY hRoot, std::u16string_view key, std::u16string_view name, DWORD dwValue)
{
    return SetValue(hRoot, key, name, REG_DWORD, hive::DwordBytes(dwValue));
}

LONG SetString(HKEY hRoot, std::u16string_view key, std::u16string_view name, std::u16string_view value)
{
    return SetValue(hRoot, key, name, REG_SZ, hive::StringBytes(value));
}

LONG DeleteValue(HKEY hRoot, std::u16string_view key, std::u16string_view name)
{
    HKEY hKey = nullptr;
    std::u16string keyText(key);
    // Opens rather than creates, so deleting from a key that does not exist reports an error and
    // leaves no empty key behind.
    LONG result = RegOpenKeyExW(hRoot, keyText.c_str(), 0, KEY_WRITE, &hKey);
    if (result != ERROR_SUCCESS)
        return result;
    std::u16string nameText(name);
    result = RegDeleteValueW(hKey, nameText.c_str());
    RegCloseKey(hKey);
    return result;
}

std::optional<DWORD> GetDword(HKEY hRoot, std::u16string_view key, std::u16string_view name)
{
    std::u16string keyText(key);
    std::u16string nameText(name);
    DWORD value = 0;
    // A missing key, a missing value and a value that is not a 4-byte REG_DWORD all come out as
    // nullopt.
    if (FAILED(RegistryGetDWORD(hRoot, keyText.c_str(), nameText.c_str(), &value)))
        return std::nullopt;
    return value;
}

} // namespace platform::registry

namespace platform::testing {

void ReloadRegistry()
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.m_mutex);
    r.Reset();
}

} // namespace platform::testing
