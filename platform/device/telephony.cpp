// The telephony simulation: line devices from VIREKO_TELEPHONY, sessions with their open
// lines, new-call notices through a hidden window on the initialising thread, and the
// device's unique id.

#include "platform/device/telephony.h"

#include "platform/core/journal.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace {

constexpr const char* DEFAULT_DEVICES = "cellular";
constexpr const char* DEFAULT_SERIAL_NUMBER = "490154203237518";
constexpr const char* DEFAULT_SUBSCRIBER_NUMBER = "001010123456789";
constexpr const WCHAR* CELLULAR_LINE_NAME = u"Cellular Line";
constexpr const WCHAR* VOIP_LINE_NAME = u"VoIP Line";
constexpr const WCHAR* PROVIDER_INFO = u"Vireko telephony";
constexpr const WCHAR* NOTICE_WINDOW_CLASS = u"VirekoTelephonyNotices";
// RingIncomingCall posts this with the session's handle in wParam. It carries no notice itself:
// the notices wait in the session's queue.
constexpr UINT WM_TELEPHONY_NOTICE = WM_USER + 0x100;
// The oldest records the capability query accepts (those of version 1.4).
constexpr DWORD DEVCAPS_FIXED_MIN = offsetof(LINEDEVCAPS, dwSettableDevStatus);

// A device has no id of its own: its position in the session's vector is the device id that
// callers pass.
struct LineDevice {
    std::u16string m_name;
    bool m_bCellular { false };
    DWORD m_dwMaxVersion { TAPI_VERSION_2_0 };
};

// The arguments of one callback call, held by value so that the call can be made later on the
// window's thread, without the lock.
struct Notice {
    HLINE m_hLine;
    DWORD m_dwMessage;
    DWORD_PTR m_dwInstance;
    DWORD_PTR m_dwParam1;
    DWORD_PTR m_dwParam2;
    DWORD_PTR m_dwParam3;
};

// One successful lineInitializeEx. A session in window mode has m_hWnd, one in event mode has
// m_hEvent, and the other stays null. The devices are read from the settings once, when the
// session is made, so device ids keep their meaning until lineShutdown even if the setting
// changes.
struct Session {
    LINECALLBACK m_pfnCallback { nullptr };
    bool m_bWindow { false };
    HWND m_hWnd { nullptr };
    HANDLE m_hEvent { nullptr };
    std::vector<LineDevice> m_devices;
    std::deque<Notice> m_pending;
};

// Names its session by handle, not by pointer. lineOpen checks the device id before a Line is
// stored and lineShutdown erases a session's lines with it, so both m_hApp and m_dwDevice can be
// looked up without another check.
struct Line {
    HLINEAPP m_hApp;
    DWORD m_dwDevice;
    DWORD_PTR m_dwInstance;
    DWORD m_dwPrivileges;
};

// Everything the API calls share, guarded by m_mutex. Handles for sessions, lines and calls are
// counted up from 1 and are not reused after a close, so an old handle fails its lookup instead of
// reaching a newer object.
struct State {
    std::mutex m_mutex;
    std::map<HLINEAPP, Session> m_sessions;
    std::map<HLINE, Line> m_lines;
    HLINEAPP m_nextApp { 1 };
    HLINE m_nextLine { 1 };
    HCALL m_nextCall { 1 };
    platform::testing::TelephonyTestOptions m_options;
    platform::Journal<std::string> m_journal;
};

State& S()
{
    // Never destroyed: a session may outlive the program's statics.
    static State* state = new State;
    return *state;
}

std::string VersionText(DWORD dwVersion)
{
    return std::to_string(HIWORD(dwVersion)) + "." + std::to_string(LOWORD(dwVersion));
}

// The cast to unsigned gives eight hex digits for negative results too: -1 becomes "ffffffff".
// With the terminator that is 9 of the 16 bytes.
std::string ResultText(LONG nResult)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(nResult));
    return text;
}

// Journal entry; the lock is held.
void Note(State& s, std::string entry) { s.m_journal.Add(std::move(entry)); }

// Puts the journal entry and the return value in one expression, so that a failing check is a
// single return. The caller must hold the lock, as for Note.
LONG Fail(State& s, std::string entry, LONG nResult)
{
    Note(s, entry + " failed " + ResultText(nResult));
    return nResult;
}

std::string Trim(std::string text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Changes ASCII letters only and does not depend on the locale. The bytes of a multi-byte UTF-8
// character lie above 'Z' and 'z', so they pass through unharmed.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "2.0" or "1.4" as a version number; nullopt when it is not one.
std::optional<DWORD> ParseVersion(const std::string& text)
{
    auto dot = text.find('.');
    // Both sides of the dot need at least one character: "2", ".4" and "2." all stop here.
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        return std::nullopt;
    // std::stoul throws when it finds no digits or the number is too large, and it stops quietly
    // at the first character it can't use. The catch handles the former, and comparing the used
    // length with the part's length handles the latter, as in "2x.0".
    try {
        size_t used = 0;
        unsigned long major = std::stoul(text.substr(0, dot), &used);
        if (used != dot)
            return std::nullopt;
        unsigned long minor = std::stoul(text.substr(dot + 1), &used);
        if (used != text.size() - dot - 1 || major > 0xFFFF || minor > 0xFFFF)
            return std::nullopt;
        // Major goes in the high word and minor in the low one, so "1.4" gives 0x00010004.
        // Versions packed like this compare in the right order as plain numbers.
        return static_cast<DWORD>((major << 16) | minor);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The configured line devices; nullopt when telephony is not there at all.
std::optional<std::vector<LineDevice>> ConfiguredDevices()
{
    std::string text = platform::device::SettingOr("TELEPHONY", DEFAULT_DEVICES);
    // "none" is not the same as a list without devices. It gives nullopt, which lineInitializeEx
    // reports as LINEERR_NODRIVER, while a list of blank entries gives an empty vector and a
    // session with zero devices.
    if (Lower(Trim(text)) == "none")
        return std::nullopt;
    std::vector<LineDevice> devices;
    for (const std::string& listed : platform::SplitList(text)) {
        std::string entry = Trim(listed);
        if (entry.empty())
            continue;
        LineDevice device;
        if (auto at = entry.rfind('@'); at != std::string::npos) {
            if (auto version = ParseVersion(Trim(entry.substr(at + 1)))) {
                device.m_dwMaxVersion = *version;
                entry = Trim(entry.substr(0, at));
            }
        }
        // The lowered copy is for recognising the two known kinds. Another name is taken from
        // entry itself and keeps its case.
        std::string kind = Lower(entry);
        if (kind == "cellular")
            device.m_name = CELLULAR_LINE_NAME;
        else if (kind == "voip")
            device.m_name = VOIP_LINE_NAME;
        else
            device.m_name = platform::Utf8ToUtf16(entry);
        // Decided by the final name, so an entry written out as "Cellular Line" counts as cellular
        // just as "cellular" does.
        device.m_bCellular = device.m_name == CELLULAR_LINE_NAME;
        devices.push_back(std::move(device));
    }
    return devices;
}

// A device of a session, or the failing result; the lock is held.
LONG FindDevice(State& s, HLINEAPP hLineApp, DWORD dwDeviceID, const LineDevice** ppDevice)
{
    // Unknown sessions are reported before bad device ids. The pointer handed back leads into the
    // session's own vector, so it must not be used once the lock is released.
    auto it = s.m_sessions.find(hLineApp);
    if (it == s.m_sessions.end())
        return LINEERR_INVALAPPHANDLE;
    if (dwDeviceID >= it->second.m_devices.size())
        return LINEERR_BADDEVICEID;
    *ppDevice = &it->second.m_devices[dwDeviceID];
    return 0;
}

bool SpeaksVersion(const LineDevice& device, DWORD dwVersion)
{
    // Both ends are included: a device whose highest version is 1.4 accepts 1.4 and nothing else.
    return dwVersion >= TAPI_VERSION_1_4 && dwVersion <= device.m_dwMaxVersion;
}

// Bytes of a text with its terminator; 0 for an empty text.
DWORD TextBytes(const std::u16string& text)
{
    // "Cellular Line" has 13 characters, so it takes (13 + 1) * 2 = 28 bytes. These byte counts go
    // into the records' size fields as they are.
    return text.empty() ? 0 : static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
}

// Copies the terminator as well, the same bytes that TextBytes counted. It checks no bounds: the
// caller must already know that the record has room. An empty text writes nothing, not even a
// terminator.
void PutText(BYTE* pRecord, DWORD dwOffset, const std::u16string& text)
{
    if (!text.empty())
        std::memcpy(pRecord + dwOffset, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}

LRESULT NoticeWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // lineShutdown posts this when it runs on another thread, because a window can be destroyed
    // only by the thread that created it.
    if (uMsg == WM_CLOSE) {
        DestroyWindow(hWnd);
        return 0;
    }
    if (uMsg != WM_TELEPHONY_NOTICE)
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    std::deque<Notice> notices;
    LINECALLBACK pfnCallback = nullptr;
    {
        State& s = S();
        std::lock_guard lock(s.m_mutex);
        // The session may have been shut down after the message was posted. Then the lookup fails,
        // or the window doesn't match, and the message is dropped.
        auto it = s.m_sessions.find(static_cast<HLINEAPP>(wParam));
        if (it == s.m_sessions.end() || it->second.m_hWnd != hWnd)
            return 0;
        // Takes the whole queue at once. If two rings posted two messages before the first was
        // handled, the first delivers the notices of both and the second finds an empty queue.
        notices.swap(it->second.m_pending);
        pfnCallback = it->second.m_pfnCallback;
    }
    // The callbacks run after the lock is released, because a callback may well call
    // lineGetDevCaps or lineClose, which take the same mutex and would deadlock. Only local copies
    // are used here, so a callback may also shut its own session down.
    for (const Notice& n : notices)
        pfnCallback(n.m_hLine, n.m_dwMessage, n.m_dwInstance, n.m_dwParam1, n.m_dwParam2, n.m_dwParam3);
    return 0;
}

HWND CreateNoticeWindow()
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = NoticeWindowProc;
    wc.lpszClassName = NOTICE_WINDOW_CLASS;
    // A class left from before is the same class.
    RegisterClassW(&wc);
    // The window is never shown and serves only to receive messages. It belongs to the calling
    // thread, so callbacks run there, and only while that thread handles its messages.
    return CreateWindowExW(0, NOTICE_WINDOW_CLASS, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// SHA-1 (FIPS 180-4), for the device id.
class Sha1 {
public:
    // Collects bytes in m_block and compresses whenever 64 are there, so the input may arrive in
    // pieces of any length with the same digest.
    void Update(const BYTE* pData, size_t nCount)
    {
        for (size_t i = 0; i < nCount; ++i) {
            m_block[m_nBlockUsed++] = pData[i];
            if (m_nBlockUsed == 64) {
                Compress();
                m_nBlockUsed = 0;
            }
        }
        m_nTotal += nCount;
    }
    void Update(std::string_view text) { Update(reinterpret_cast<const BYTE*>(text.data()), text.size()); }
    // Pads and finishes in the object's own state, so one object yields one digest and must not be
    // updated afterwards.
    std::array<BYTE, 20> Final()
    {
        // Taken before the padding, which goes through Update too and raises m_nTotal.
        uint64_t bits = m_nTotal * 8;
        BYTE pad = 0x80;
        Update(&pad, 1);
        BYTE zero = 0;
        // Leaves exactly 8 bytes of the block for the length. After a 3-byte message and its 0x80
        // the block holds 4 bytes, so 52 zeros follow. With 60 bytes of input the block holds 61,
        // so 3 zeros complete it, it is compressed, and 56 more start the next.
        while (m_nBlockUsed != 56)
            Update(&zero, 1);
        BYTE length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<BYTE>(bits >> (56 - 8 * i));
        // These 8 bytes fill the block to 64, which makes Update run the last Compress. Without
        // that the digest would miss the final block.
        Update(length, 8);
        std::array<BYTE, 20> digest {};
        // Writes each word with its highest byte first, whatever the machine's byte order: byte 5
        // is m_h[1] shifted right by 16.
        for (int i = 0; i < 20; ++i)
            digest[i] = static_cast<BYTE>(m_h[i / 4] >> (24 - 8 * (i % 4)));
        return digest;
    }

private:
    // n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined. The callers
    // use 1, 5 and 30.
    static uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
    void Compress()
    {
        uint32_t w[80];
        // Builds the words byte by byte with the highest first, so the digest is the same on
        // machines of either byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(m_block[4 * i]) << 24) | (uint32_t(m_block[4 * i + 1]) << 16) |
                   (uint32_t(m_block[4 * i + 2]) << 8) | uint32_t(m_block[4 * i + 3]);
        for (int i = 16; i < 80; ++i)
            w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            uint32_t t = Rotate(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rotate(b, 30);
            b = a;
            a = t;
        }
        // Adds the block's result to the state instead of replacing it, which chains each block to
        // those before it.
        m_h[0] += a;
        m_h[1] += b;
        m_h[2] += c;
        m_h[3] += d;
        m_h[4] += e;
    }

    uint32_t m_h[5] { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0 };
    BYTE m_block[64] {};
    size_t m_nBlockUsed { 0 };
    uint64_t m_nTotal { 0 };
};

// The machine's own id: systemd's machine id, else the host name.
std::string MachineSeed()
{
    // A file that is missing, or whose first line is blank, passes the search on to the next
    // source. The fixed text at the end means that the caller gets a seed in every case.
    for (const char* path : { "/etc/machine-id", "/var/lib/dbus/machine-id" }) {
        std::ifstream file(path);
        std::string line;
        if (file && std::getline(file, line) && !Trim(line).empty())
            return Trim(line);
    }
    // The buffer starts as zeros and gethostname is told one byte less, so the name is terminated
    // even if it was cut off.
    char host[256] {};
    if (gethostname(host, sizeof(host) - 1) == 0 && host[0])
        return host;
    return "vireko";
}

std::optional<std::array<BYTE, 20>> HexDeviceId(const std::string& text)
{
    // 40 hex digits make the 20 bytes of an id. Text of another length or with another character
    // is no id, and GetDeviceUniqueID then hashes it as a seed.
    if (text.size() != 40)
        return std::nullopt;
    std::array<BYTE, 20> id {};
    for (size_t i = 0; i < 40; ++i) {
        char c = text[i];
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0)
            return std::nullopt;
        // Each digit pushes the one before it into the high half of the byte: "a7" makes 0x0A
        // first and then 0xA7.
        id[i / 2] = static_cast<BYTE>(id[i / 2] << 4 | v);
    }
    return id;
}

} // namespace

LONG lineInitializeEx(HLINEAPP* phLineApp, HINSTANCE, LINECALLBACK pfnCallback, LPCWSTR, DWORD* pdwNumDevs,
                      DWORD* pdwAPIVersion, LINEINITIALIZEEXPARAMS* pParams)
{
    State& s = S();
    // Without parameters the session uses the hidden window. So when bWindow is false, pParams is
    // known not to be null, and the event branch below relies on that.
    bool const bWindow = !pParams || pParams->dwOptions == LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    std::string entry = std::string("initialize ") + (bWindow ? "window" : "event");
    {
        // Held for the checks because Fail writes to the journal. It is released before the
        // settings are read and the window is made, so neither happens under the mutex.
        std::lock_guard lock(s.m_mutex);
        // A callback is required only in window mode, since an event session has no window to call
        // it from.
        if (!phLineApp || !pdwNumDevs || !pdwAPIVersion || (bWindow && !pfnCallback))
            return Fail(s, entry, LINEERR_INVALPOINTER);
        if (pParams && pParams->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS))
            return Fail(s, entry, LINEERR_STRUCTURETOOSMALL);
        if (pParams && !bWindow && pParams->dwOptions != LINEINITIALIZEEXOPTION_USEEVENT)
            return Fail(s, entry, LINEERR_INVALPARAM);
        // On entry this is the version the caller asks for, and on success it is overwritten with
        // 2.0. A session needs at least 2.0, even though its devices may be negotiated down to
        // 1.4.
        if (*pdwAPIVersion < TAPI_VERSION_2_0)
            return Fail(s, entry, LINEERR_INCOMPATIBLEAPIVERSION);
    }
    auto devices = ConfiguredDevices();
    if (!devices) {
        std::lock_guard lock(s.m_mutex);
        return Fail(s, entry, LINEERR_NODRIVER);
    }

    Session session;
    session.m_pfnCallback = pfnCallback;
    session.m_bWindow = bWindow;
    session.m_devices = std::move(*devices);
    if (bWindow) {
        session.m_hWnd = CreateNoticeWindow();
        if (!session.m_hWnd) {
            std::lock_guard lock(s.m_mutex);
            return Fail(s, entry, LINEERR_RESOURCEUNAVAIL);
        }
    } else {
        // A manual-reset event that starts unset. The session keeps the handle and lineShutdown
        // closes it, so the caller only borrows it.
        session.m_hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        pParams->Handles.hEvent = session.m_hEvent;
    }
    if (pParams) {
        pParams->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
        pParams->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
    }
    *pdwAPIVersion = TAPI_VERSION_2_0;
    *pdwNumDevs = static_cast<DWORD>(session.m_devices.size());

    // The session is complete before it enters the map, so no other thread can find one that is
    // half set up. The caller's handle is written only after that, and a failed call leaves it
    // untouched.
    std::lock_guard lock(s.m_mutex);
    HLINEAPP hApp = s.m_nextApp++;
    Note(s, entry + " " + VersionText(TAPI_VERSION_2_0) + " devices " + std::to_string(*pdwNumDevs));
    s.m_sessions.emplace(hApp, std::move(session));
    *phLineApp = hApp;
    return 0;
}

LONG lineShutdown(HLINEAPP hLineApp)
{
    State& s = S();
    HWND hWnd = nullptr;
    HANDLE hEvent = nullptr;
    {
        std::lock_guard lock(s.m_mutex);
        auto it = s.m_sessions.find(hLineApp);
        if (it == s.m_sessions.end())
            return Fail(s, "shutdown", LINEERR_INVALAPPHANDLE);
        // The session's lines go with it, which keeps every remaining Line pointing at a live
        // session. erase returns the next element, so the loop never steps from an erased
        // iterator.
        for (auto line = s.m_lines.begin(); line != s.m_lines.end();)
            line = line->second.m_hApp == hLineApp ? s.m_lines.erase(line) : std::next(line);
        // Copied out because erasing the session loses them. The window and the event are released
        // after the lock is gone, and notices still queued are dropped with the session.
        hWnd = it->second.m_hWnd;
        hEvent = it->second.m_hEvent;
        s.m_sessions.erase(it);
        Note(s, "shutdown");
    }
    // The window belongs to the thread that initialised; from elsewhere it is asked to go.
    if (hWnd && !DestroyWindow(hWnd))
        PostMessageW(hWnd, WM_CLOSE, 0, 0);
    if (hEvent)
        CloseHandle(hEvent);
    return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion, DWORD dwAPIHighVersion,
                             DWORD* pdwAPIVersion, LINEEXTENSIONID* pExtensionID)
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    std::string entry = "negotiate " + std::to_string(dwDeviceID) + " " + VersionText(dwAPILowVersion) + "-" +
                        VersionText(dwAPIHighVersion);
    const LineDevice* pDevice = nullptr;
    if (LONG nResult = FindDevice(s, hLineApp, dwDeviceID, &pDevice))
        return Fail(s, entry, nResult);
    if (!pdwAPIVersion || !pExtensionID)
        return Fail(s, entry, LINEERR_INVALPOINTER);
    const LineDevice& device = *pDevice;
    // Picks the highest version that both sides speak. A request for 1.4-2.0 to a device limited
    // to 1.4 gives 1.4. A request for 2.0-2.0 to that device also arrives at 1.4 here, which is
    // below the low end, so it fails.
    DWORD dwVersion = std::min(dwAPIHighVersion, device.m_dwMaxVersion);
    if (dwAPILowVersion > dwAPIHighVersion || dwVersion < dwAPILowVersion || !SpeaksVersion(device, dwVersion))
        return Fail(s, entry, LINEERR_INCOMPATIBLEAPIVERSION);
    *pdwAPIVersion = dwVersion;
    *pExtensionID = LINEEXTENSIONID {};
    Note(s, entry + " " + VersionText(dwVersion));
    return 0;
}

LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD, LINEDEVCAPS* pCaps)
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    std::string entry = "caps " + std::to_string(dwDeviceID);
    const LineDevice* pDevice = nullptr;
    if (LONG nResult = FindDevice(s, hLineApp, dwDeviceID, &pDevice))
        return Fail(s, entry, nResult);
    if (!pCaps)
        return Fail(s, entry, LINEERR_INVALPOINTER);
    // The caller's size can be read only after the null check, so earlier failures are journalled
    // without it.
    entry += " " + std::to_string(pCaps->dwTotalSize);
    const LineDevice& device = *pDevice;
    if (!SpeaksVersion(device, dwAPIVersion))
        return Fail(s, entry, LINEERR_INCOMPATIBLEAPIVERSION);
    DWORD const dwTotal = pCaps->dwTotalSize;
    if (dwTotal < DEVCAPS_FIXED_MIN)
        return Fail(s, entry, LINEERR_STRUCTURETOOSMALL);

    std::u16string provider = PROVIDER_INFO;
    LINEDEVCAPS caps {};
    caps.dwTotalSize = dwTotal;
    // The size for everything, reported even when the record is too small, so that the caller can
    // allocate that much and call again. For the cellular line it is the fixed part plus 34 and 28
    // bytes of text.
    caps.dwNeededSize = sizeof(LINEDEVCAPS) + TextBytes(provider) + TextBytes(device.m_name);
    caps.dwPermanentLineID = dwDeviceID + 1;
    caps.dwStringFormat = STRINGFORMAT_UNICODE;
    caps.dwAddressModes = 1;
    caps.dwNumAddresses = 1;
    caps.dwBearerModes = 1;
    caps.dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
    caps.dwMaxNumActiveCalls = 1;
    // A record with room for only the older, shorter fixed part gets just that many bytes, so
    // nothing is written past the caller's size.
    DWORD const dwFixed = std::min<DWORD>(dwTotal, sizeof(LINEDEVCAPS));
    // The texts go in together or not at all. When they don't fit, their sizes and offsets stay
    // zero and the call still succeeds; the caller learns of it by comparing dwNeededSize with
    // dwTotalSize.
    bool const bFits = dwTotal >= caps.dwNeededSize;
    if (bFits) {
        caps.dwProviderInfoSize = TextBytes(provider);
        caps.dwProviderInfoOffset = sizeof(LINEDEVCAPS);
        caps.dwLineNameSize = TextBytes(device.m_name);
        // Offsets count bytes from the start of the record. The name follows the provider text and
        // its terminator directly, 34 bytes after the fixed part.
        caps.dwLineNameOffset = caps.dwProviderInfoOffset + caps.dwProviderInfoSize;
        caps.dwUsedSize = caps.dwNeededSize;
    } else {
        caps.dwUsedSize = dwFixed;
    }
    BYTE* pRecord = reinterpret_cast<BYTE*>(pCaps);
    std::memcpy(pRecord, &caps, dwFixed);
    if (bFits) {
        PutText(pRecord, caps.dwProviderInfoOffset, provider);
        PutText(pRecord, caps.dwLineNameOffset, device.m_name);
    }
    Note(s, entry);
    return 0;
}

LONG lineGetGeneralInfo(HLINE hLine, LINEGENERALINFO* pInfo)
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    auto line = s.m_lines.find(hLine);
    if (line == s.m_lines.end())
        return Fail(s, "info", LINEERR_INVALLINEHANDLE);
    std::string entry = "info " + std::to_string(line->second.m_dwDevice);
    if (!pInfo)
        return Fail(s, entry, LINEERR_INVALPOINTER);
    entry += " " + std::to_string(pInfo->dwTotalSize);
    // at() finds the session because lines never outlive theirs, and the index is in range because
    // lineOpen checked it against this same vector.
    const Session& session = s.m_sessions.at(line->second.m_hApp);
    if (!session.m_devices[line->second.m_dwDevice].m_bCellular)
        return Fail(s, entry, LINEERR_OPERATIONUNAVAIL);

    // The order must match the rows of the field table below, which pairs each text with its size
    // and offset by index. The two numbers are read from the settings at each call, so a change
    // shows at the next one.
    const std::u16string texts[5] = {
        u"Vireko",
        u"Linux handset",
        u"1.0",
        platform::Utf8ToUtf16(platform::device::SettingOr("SERIAL_NUMBER", DEFAULT_SERIAL_NUMBER)),
        platform::Utf8ToUtf16(platform::device::SettingOr("SUBSCRIBER_NUMBER", DEFAULT_SUBSCRIBER_NUMBER)),
    };
    DWORD dwNeeded = sizeof(LINEGENERALINFO);
    for (const auto& text : texts)
        dwNeeded += TextBytes(text);
    DWORD const dwTotal = pInfo->dwTotalSize;
    if (dwTotal < sizeof(LINEGENERALINFO)) {
        // A record that is too small still learns the size it needs, provided it reaches past its
        // first two DWORDs, 8 bytes. A shorter one is left untouched.
        if (dwTotal >= 2 * sizeof(DWORD))
            pInfo->dwNeededSize = dwNeeded;
        return Fail(s, entry, LINEERR_STRUCTURETOOSMALL);
    }
    LINEGENERALINFO info {};
    info.dwTotalSize = dwTotal;
    info.dwNeededSize = dwNeeded;
    info.dwUsedSize = sizeof(LINEGENERALINFO);
    BYTE* pRecord = reinterpret_cast<BYTE*>(pInfo);
    // Without room for all the texts only the fixed part is filled, with zero text sizes and
    // offsets, and the call succeeds.
    if (dwTotal >= dwNeeded) {
        DWORD* fields[5][2] = {
            { &info.dwManufacturerSize, &info.dwManufacturerOffset },
            { &info.dwModelSize, &info.dwModelOffset },
            { &info.dwRevisionSize, &info.dwRevisionOffset },
            { &info.dwSerialNumberSize, &info.dwSerialNumberOffset },
            { &info.dwSubscriberNumberSize, &info.dwSubscriberNumberOffset },
        };
        // Each text starts where the one before it ended. "Vireko" takes 14 bytes, so the model
        // text begins 14 bytes after the fixed part. An empty text gets offset 0 and takes no
        // room.
        DWORD dwOffset = sizeof(LINEGENERALINFO);
        for (int i = 0; i < 5; ++i) {
            *fields[i][0] = TextBytes(texts[i]);
            *fields[i][1] = texts[i].empty() ? 0 : dwOffset;
            PutText(pRecord, dwOffset, texts[i]);
            dwOffset += TextBytes(texts[i]);
        }
        info.dwUsedSize = dwNeeded;
    }
    // Copied after the loop, since the field table points into the local info and its sizes and
    // offsets are final only now.
    std::memcpy(pRecord, &info, sizeof(info));
    Note(s, entry);
    return 0;
}

LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* phLine, DWORD dwAPIVersion, DWORD, DWORD_PTR dwCallbackInstance,
              DWORD dwPrivileges, DWORD dwMediaModes, const void*)
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    // For the journal only, so it is worked out before anything is checked. A value that is none
    // of the three single privileges reads "monitor+owner" here, even one that is refused below.
    std::string privilege = dwPrivileges == LINECALLPRIVILEGE_NONE      ? "none"
                            : dwPrivileges == LINECALLPRIVILEGE_MONITOR ? "monitor"
                            : dwPrivileges == LINECALLPRIVILEGE_OWNER   ? "owner"
                                                                        : "monitor+owner";
    std::string entry = "open " + std::to_string(dwDeviceID) + " " + privilege + " instance " +
                        std::to_string(dwCallbackInstance);
    const LineDevice* pDevice = nullptr;
    if (LONG nResult = FindDevice(s, hLineApp, dwDeviceID, &pDevice))
        return Fail(s, entry, nResult);
    if (!phLine)
        return Fail(s, entry, LINEERR_INVALPOINTER);
    if (!SpeaksVersion(*pDevice, dwAPIVersion))
        return Fail(s, entry, LINEERR_INCOMPATIBLEAPIVERSION);
    // True for monitor, owner or both, with no other bit set. Zero and values with further bits
    // are refused below unless they equal LINECALLPRIVILEGE_NONE.
    bool const bWatches = dwPrivileges != 0 && (dwPrivileges & ~(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)) == 0;
    if (dwPrivileges != LINECALLPRIVILEGE_NONE && !bWatches)
        return Fail(s, entry, LINEERR_INVALPRIVSELECT);
    // An owner must say which media modes it takes calls for. Monitors may pass zero.
    if ((dwPrivileges & LINECALLPRIVILEGE_OWNER) && dwMediaModes == 0)
        return Fail(s, entry, LINEERR_INVALMEDIAMODE);
    // A test can make chosen devices refuse to open: mask 5 refuses devices 0 and 2. The check
    // against 32 comes first because shifting a 32-bit value that far is undefined.
    if (dwDeviceID < 32 && (s.m_options.nRefuseOpenMask & (1u << dwDeviceID)))
        return Fail(s, entry, LINEERR_RESOURCEUNAVAIL);
    HLINE hLine = s.m_nextLine++;
    s.m_lines.emplace(hLine, Line { hLineApp, dwDeviceID, dwCallbackInstance, dwPrivileges });
    *phLine = hLine;
    Note(s, entry);
    return 0;
}

LONG lineClose(HLINE hLine)
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    auto it = s.m_lines.find(hLine);
    if (it == s.m_lines.end())
        return Fail(s, "close", LINEERR_INVALLINEHANDLE);
    // Written before the erase, which ends the iterator that the device id is read through.
    Note(s, "close " + std::to_string(it->second.m_dwDevice));
    s.m_lines.erase(it);
    return 0;
}

HRESULT GetDeviceUniqueID(const BYTE* pbApplicationData, DWORD cbApplicationData, DWORD dwDeviceIDVersion,
                          BYTE* pbDeviceIDOutput, DWORD* pcbDeviceIDOutput)
{
    if (!pbApplicationData || cbApplicationData < GETDEVICEUNIQUEID_V1_MIN_APPDATA ||
        dwDeviceIDVersion != GETDEVICEUNIQUEID_V1)
        return E_INVALIDARG;
    if (!pcbDeviceIDOutput)
        return E_POINTER;
    // A null buffer or one that is too short is a question for the size, which is written back
    // with the error. The caller then allocates that much and calls again.
    if (!pbDeviceIDOutput || *pcbDeviceIDOutput < GETDEVICEUNIQUEID_V1_OUTPUT) {
        *pcbDeviceIDOutput = GETDEVICEUNIQUEID_V1_OUTPUT;
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    std::string seed = platform::device::SettingOr("DEVICE_ID", "");
    if (Lower(Trim(seed)) == "none")
        return E_FAIL;
    std::array<BYTE, 20> id {};
    if (auto fixed = HexDeviceId(Trim(seed))) {
        // An id given in full is what the device reports to every application.
        id = *fixed;
    } else {
        // The seed ties the id to the machine and the application's data ties it to the
        // application. The same pair always gives the same id, and another application on the same
        // machine gets a different one. Changing the texts around them would change every derived
        // id.
        Sha1 hash;
        hash.Update("vireko device id:");
        hash.Update(seed.empty() ? MachineSeed() : seed);
        hash.Update(":");
        hash.Update(pbApplicationData, cbApplicationData);
        id = hash.Final();
    }
    std::memcpy(pbDeviceIDOutput, id.data(), id.size());
    *pcbDeviceIDOutput = GETDEVICEUNIQUEID_V1_OUTPUT;
    return S_OK;
}

namespace platform::testing {

// Queues notices under the lock, then wakes the windows without it. A negative nDevice means the
// first cellular device of each session, so its index may differ between sessions. The result
// counts the notices queued, not the callbacks that have run, and it is 0 when no line was
// watching.
int RingIncomingCall(int nDevice)
{
    State& s = S();
    std::vector<std::pair<HWND, HLINEAPP>> wakeUps;
    int nNotices = 0;
    {
        std::lock_guard lock(s.m_mutex);
        Note(s, "ring " + (nDevice < 0 ? std::string("cellular") : std::to_string(nDevice)));
        for (auto& [hApp, session] : s.m_sessions) {
            int nTarget = nDevice;
            if (nTarget < 0) {
                auto first = std::find_if(session.m_devices.begin(), session.m_devices.end(),
                                          [](const LineDevice& device) { return device.m_bCellular; });
                if (first == session.m_devices.end())
                    continue;
                nTarget = static_cast<int>(first - session.m_devices.begin());
            }
            bool bQueued = false;
            for (const auto& [hLine, line] : s.m_lines) {
                // Only this session's lines on the ringing device are told, and only if opened as
                // monitor or owner. A line opened without privileges can still be used for queries
                // but hears of no call.
                if (line.m_hApp != hApp || line.m_dwDevice != static_cast<DWORD>(nTarget) ||
                    !(line.m_dwPrivileges & (LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)))
                    continue;
                if (!session.m_bWindow)
                    continue;
                // A line opened with both privileges is told that it owns the call.
                DWORD dwPrivilege = (line.m_dwPrivileges & LINECALLPRIVILEGE_OWNER) ? LINECALLPRIVILEGE_OWNER
                                                                                     : LINECALLPRIVILEGE_MONITOR;
                // Each line gets a call handle of its own, so two lines watching the same device
                // see two different handles for one ring.
                session.m_pending.push_back(Notice { hLine, LINE_APPNEWCALL, line.m_dwInstance, 0, s.m_nextCall++, dwPrivilege });
                bQueued = true;
                ++nNotices;
            }
            // One wake-up per session is enough, however many of its lines were told, because the
            // window procedure empties the whole queue.
            if (bQueued)
                wakeUps.emplace_back(session.m_hWnd, hApp);
        }
    }
    // Posting doesn't wait for the callbacks, so this can be called from any thread. A session
    // shut down in the meantime is harmless: its message finds no session or no window.
    for (auto [hWnd, hApp] : wakeUps)
        PostMessageW(hWnd, WM_TELEPHONY_NOTICE, hApp, 0);
    return nNotices;
}

void SetTelephonyTestOptions(const TelephonyTestOptions& options)
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    s.m_options = options;
}

// Clears the options and the journal only. Open sessions, their lines and the handle counters
// stay, so a test must close what it opened.
void ResetTelephony()
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    s.m_options = {};
    s.m_journal.Clear();
}

std::vector<std::string> TelephonyJournal()
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    return s.m_journal.Entries();
}

// Counts the lines of all sessions together. lineShutdown lowers it too, by the lines it closes
// along with the session.
int OpenLineCount()
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    return static_cast<int>(s.m_lines.size());
}

int TelephonySessionCount()
{
    State& s = S();
    std::lock_guard lock(s.m_mutex);
    return static_cast<int>(s.m_sessions.size());
}

} // namespace platform::testing
