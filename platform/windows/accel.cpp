// Accelerator tables: made from entries, or loaded through the resource layer, and the
// translation of key messages into commands.

#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "platform/windows/window_internal.h"

namespace platform {

namespace {

// Keeps accelerator tables under handles of its own and turns a key message that fits an entry
// into a WM_COMMAND. A table comes from the caller's array or from a source, by default the
// module's resources; a loaded one is remembered by instance and id, so loading it again gives the
// same handle. The window manager's lock guards this state, but is let go while the source reads
// and while the command is sent.
std::map<HACCEL, std::vector<ACCEL>> g_tables;
std::map<std::pair<HINSTANCE, UINT>, HACCEL> g_loaded;
// Handles are plain numbers, 0x20000, 0x20004 and so on, and never addresses. A reset does not
// rewind the counter, so a handle kept from before it finds no table instead of a newer one.
uintptr_t g_nextTable = 0x20000;
AcceleratorSource g_source;

// Lock held.
HACCEL AddTable(std::vector<ACCEL> entries)
{
    HACCEL hAccel = reinterpret_cast<HACCEL>(g_nextTable);
    g_nextTable += 4;
    g_tables.emplace(hAccel, std::move(entries));
    return hAccel;
}

bool Down(UINT vk) { return GetKeyState(static_cast<int>(vk)) < 0; }

// A virtual-key entry needs Alt, Ctrl and Shift exactly as flagged: one for Ctrl+S does not fire
// on Ctrl+Shift+S. A character entry compares only Alt, since Shift and Ctrl have already shaped
// the character in WM_CHAR.
bool Matches(const ACCEL& entry, const MSG& msg)
{
    bool const virt = (entry.fVirt & FVIRTKEY) != 0;
    if (virt ? msg.message != WM_KEYDOWN : msg.message != WM_CHAR)
        return false;
    if (entry.key != msg.wParam)
        return false;
    if (((entry.fVirt & FALT) != 0) != Down(VK_MENU))
        return false;
    if (virt && (((entry.fVirt & FCONTROL) != 0) != Down(VK_CONTROL) || ((entry.fVirt & FSHIFT) != 0) != Down(VK_SHIFT)))
        return false;
    return true;
}

// Without a source of its own the table comes from the module's resources.
bool ReadResourceTable(HINSTANCE hInstance, UINT nTableId, std::vector<ACCEL>& entries)
{
    std::vector<resources::Accelerator> read;
    // The range is checked before the cast, which would otherwise cut 0x10004 down to table 4.
    if (nTableId > 0xFFFF || !resources::ReadAcceleratorTable(static_cast<HMODULE>(hInstance), static_cast<WORD>(nTableId), read))
        return false;
    for (const auto& entry : read)
        entries.push_back(ACCEL { entry.m_nFlags, entry.m_nKey, entry.m_nCommand });
    return true;
}

} // namespace

void SetAcceleratorSource(AcceleratorSource source)
{
    wm::WmGuard lock(wm::WmLock());
    g_source = std::move(source);
}

void ResetAccelerators()
{
    wm::WmGuard lock(wm::WmLock());
    g_tables.clear();
    g_loaded.clear();
    g_source = nullptr;
}

} // namespace platform

using namespace platform;

HACCEL CreateAcceleratorTableW(const ACCEL* pAccel, int cEntries)
{
    if (!pAccel || cEntries <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    wm::WmGuard lock(wm::WmLock());
    return AddTable(std::vector<ACCEL>(pAccel, pAccel + cEntries));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    wm::WmGuard lock(wm::WmLock());
    for (auto& [key, loaded] : g_loaded)
        if (loaded == hAccel)
            return FALSE; // loaded tables live as long as their module
    return g_tables.erase(hAccel) ? TRUE : FALSE;
}

HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR pszTableName)
{
    auto const id = reinterpret_cast<uintptr_t>(pszTableName);
    if (id == 0 || id > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    AcceleratorSource source;
    {
        wm::WmGuard lock(wm::WmLock());
        auto key = std::make_pair(hInstance, static_cast<UINT>(id));
        if (auto it = g_loaded.find(key); it != g_loaded.end())
            return it->second;
        source = g_source ? g_source : AcceleratorSource(ReadResourceTable);
    }
    std::vector<ACCEL> entries;
    // A failed or empty load is not remembered, so a later call asks the source again.
    if (!source || !source(hInstance, static_cast<UINT>(id), entries) || entries.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    wm::WmGuard lock(wm::WmLock());
    HACCEL hAccel = AddTable(std::move(entries));
    g_loaded[std::make_pair(hInstance, static_cast<UINT>(id))] = hAccel;
    return hAccel;
}

int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG pMsg)
{
    if (!hWnd || !pMsg)
        return 0;
    WORD command = 0;
    {
        wm::WmGuard lock(wm::WmLock());
        auto it = g_tables.find(hAccTable);
        if (it == g_tables.end())
            return 0;
        bool found = false;
        for (const ACCEL& entry : it->second)
            if (Matches(entry, *pMsg)) {
                command = entry.cmd;
                found = true;
                break;
            }
        if (!found)
            return 0;
    }
    // Sent with the lock released, as the handler may run on another thread that needs it. The 1
    // in the high word marks an accelerator's command.
    SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}
