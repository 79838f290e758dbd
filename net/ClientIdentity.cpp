/*
 * Gathers the handset's numbers, device id and name into the identity line, in a full form and in
 * one without the numbers and the id. BuildClientId reads the sources, formats both forms and
 * swaps them in under the lock; GetClientId then picks one by comparing the request's URL with the
 * service settings. The shared instance is counted: AcquireClientIdentity creates it, the last
 * ReleaseClientIdentity deletes it, and RebuildClientIdentity refreshes it in place, so pointers
 * already handed out stay valid.
 */
#include "net/ClientIdentity.h"

#include "catalogue/VirekoStrings.h"
#include "net/Connection.h"
#include "net/TelephonyRecord.h"
#include "net/UTF8.h"
#include "platform/core/text.h"
#include "platform/device/telephony.h"
#include "platform/net/urls.h"
#include "platform/storage/registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

constexpr const WCHAR* CLIENT_ID_FORMAT =
    u"AppNumber=10 AppVersion=%d.%d.%d.0 APIVersion=1.0.0.0 IMEI=%s 6IMSI=%s IMSI=%s IDDEV=%s DEV=%s LANG=%s";
constexpr const WCHAR* NONAME_DEVICE = u"NonameDevice";
constexpr size_t IMSI_PREFIX_LENGTH = 6;
constexpr const WCHAR* SERVICE_URL_SETTINGS[] = { u"url", u"singurl", u"graburl" };

std::atomic<CClientIdentity*> s_pIdentity { nullptr };
int32_t s_nIdentityUses = 0;

// Through UTF-8 and back, as the numbers travel.
std::u16string RoundTrip(const std::u16string& text)
{
    std::string narrow;
    ToUTF8(text.c_str(), narrow);
    std::u16string wide;
    FromUTF8(narrow.c_str(), wide);
    return wide;
}

// The serial and subscriber numbers of line device 0; false when the line cannot be asked.
bool ReadLineNumbers(std::u16string& serial, std::u16string& subscriber)
{
    HLINEAPP hLineApp = 0;
    DWORD nDevices = 0;
    DWORD dwVersion = TAPI_VERSION_2_0;
    LINEINITIALIZEEXPARAMS params {};
    params.dwTotalSize = sizeof(params);
    // This session is separate from the call watcher's and lives just for this function. It asks
    // for no callback, and the line is opened without call privileges, since nothing but its
    // general information is wanted.
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    if (lineInitializeEx(&hLineApp, nullptr, nullptr, u"Vireko", &nDevices, &dwVersion, &params) != 0)
        return false;
    bool bRead = false;
    DWORD dwNegotiated = 0;
    LINEEXTENSIONID extension {};
    HLINE hLine = 0;
    if (lineNegotiateAPIVersion(hLineApp, 0, TAPI_VERSION_1_4, TAPI_VERSION_2_0, &dwNegotiated, &extension) == 0 &&
        lineOpen(hLineApp, 0, &hLine, dwNegotiated, 0, 0, LINECALLPRIVILEGE_NONE, 0, nullptr) == 0) {
        std::vector<BYTE> record(sizeof(LINEGENERALINFO));
        auto* pInfo = reinterpret_cast<LINEGENERALINFO*>(record.data());
        pInfo->dwTotalSize = sizeof(LINEGENERALINFO);
        LONG nResult = lineGetGeneralInfo(hLine, pInfo);
        // A record that is too small still reports the size it needs, so that error leads on to
        // the second query just as success does. The maximum keeps the new buffer from being
        // smaller than the fixed structure.
        if (nResult == 0 || nResult == LINEERR_STRUCTURETOOSMALL) {
            DWORD dwNeeded = std::max<DWORD>(pInfo->dwNeededSize, sizeof(LINEGENERALINFO));
            record.assign(dwNeeded, 0);
            // The assign may have moved the buffer, so the pointer is taken again; its zeroing
            // also makes it necessary to set dwTotalSize once more.
            pInfo = reinterpret_cast<LINEGENERALINFO*>(record.data());
            pInfo->dwTotalSize = dwNeeded;
            if (lineGetGeneralInfo(hLine, pInfo) == 0) {
                serial = ReadRecordText(record, pInfo->dwUsedSize, pInfo->dwSerialNumberSize, pInfo->dwSerialNumberOffset);
                subscriber = ReadRecordText(record, pInfo->dwUsedSize, pInfo->dwSubscriberNumberSize,
                                        pInfo->dwSubscriberNumberOffset);
                bRead = true;
            }
        }
    }
    if (hLine)
        lineClose(hLine);
    lineShutdown(hLineApp);
    return bRead;
}

// Each byte of the device's id in lower-case hexadecimal without a leading zero.
std::u16string ReadDeviceIdText()
{
    BYTE applicationData[8] {};
    BYTE id[CClientIdentity::DEVICE_ID_BYTES] {};
    DWORD cbId = sizeof(id);
    std::u16string text;
    if (FAILED(GetDeviceUniqueID(applicationData, sizeof(applicationData), GETDEVICEUNIQUEID_V1, id, &cbId)))
        return text;
    for (DWORD i = 0; i < cbId && i < sizeof(id); ++i) {
        WCHAR digits[4];
        // The bytes 0x0A and 0x1F become "a" and "1f", so 20 bytes give between 20 and 40
        // characters, and the text cannot be split back into bytes. Padding the digits would
        // change the id that the service receives.
        FormatWide(digits, 4, u"%x", id[i]);
        text += digits;
    }
    return text;
}

struct UrlHost {
    INTERNET_SCHEME nScheme { INTERNET_SCHEME_UNKNOWN };
    std::u16string host;
    INTERNET_PORT nPort { 0 };
};

// Splits off the parts of a URL that decide where a request goes. Path and query are ignored, and
// a null, empty or unreadable URL gives false with out untouched.
bool CrackHost(const WCHAR* pszUrl, UrlHost& out)
{
    if (!pszUrl || !*pszUrl)
        return false;
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    // A null pointer with a non-zero length asks for a pointer into pszUrl itself. The host found
    // there has no terminator, so it is copied by its length.
    parts.dwHostNameLength = 1;
    if (!InternetCrackUrlW(pszUrl, 0, 0, &parts) || !parts.lpszHostName || parts.dwHostNameLength == 0)
        return false;
    out.nScheme = parts.nScheme;
    out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    for (WCHAR& c : out.host)
        c = WideToLower(c);
    out.nPort = parts.nPort;
    return true;
}

} // namespace

std::u16string ReadDeviceName()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Ident", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return NONAME_DEVICE;
    std::u16string name = NONAME_DEVICE;
    DWORD dwType = 0;
    DWORD cbData = 0;
    if (RegQueryValueExW(hKey, u"OrigName", nullptr, &dwType, nullptr, &cbData) == ERROR_SUCCESS && dwType == REG_SZ) {
        // The size is in bytes; the extra zeroed character ends the text even if the stored value
        // has no terminator.
        std::vector<BYTE> data(cbData + sizeof(WCHAR), 0);
        if (RegQueryValueExW(hKey, u"OrigName", nullptr, &dwType, data.data(), &cbData) == ERROR_SUCCESS &&
            dwType == REG_SZ) {
            name.assign(reinterpret_cast<const WCHAR*>(data.data()), cbData / sizeof(WCHAR));
            // The stored size usually counts the terminator: four letters take 10 bytes, or five
            // characters, and are cut back to four here.
            if (auto end = name.find(u'\0'); end != std::u16string::npos)
                name.resize(end);
        }
    }
    RegCloseKey(hKey);
    // The name ends up in a request header: a line break there would end the header.
    for (WCHAR& c : name)
        if (c < 0x20 || c == 0x7F)
            c = u' ';
    return name;
}

// Decides which form of the line a request gets. Without settings, or with a URL that cannot be
// split, the answer is false and the request gets the form without numbers. A setting that is
// empty or unreadable matches nothing.
bool IsSearchServiceUrl(const WCHAR* pszUrl)
{
    UrlHost target;
    CConnectionSettings* pSettings = GetConnectionSettings();
    if (!pSettings || !CrackHost(pszUrl, target))
        return false;
    for (const WCHAR* pszSetting : SERVICE_URL_SETTINGS) {
        std::u16string base;
        pSettings->GetSettingString(pszSetting, base);
        UrlHost service;
        if (CrackHost(base.c_str(), service) && service.nScheme == target.nScheme && service.host == target.host &&
            service.nPort == target.nPort)
            return true;
    }
    return false;
}

std::u16string CClientIdentity::FormatLine(const std::u16string& serial, const std::u16string& subscriber,
                                           const std::u16string& deviceId, const std::u16string& deviceName) const
{
    // Shorter numbers are taken whole, and an empty one gives an empty prefix.
    std::u16string imsiPrefix = subscriber.substr(0, IMSI_PREFIX_LENGTH);
    // A name of any length is cut at the block's end rather than written past it.
    std::vector<WCHAR> block(LINE_CAPACITY);
    FormatWide(block.data(), block.size(), CLIENT_ID_FORMAT, APP_VERSION_MAJOR, APP_VERSION_MINOR, APP_VERSION_BUILD,
               serial.c_str(), imsiPrefix.c_str(), subscriber.c_str(), deviceId.c_str(), deviceName.c_str(),
               GetLanguageCode());
    return block.data();
}

// The slow reads and the formatting run outside the lock, so requests on other threads wait just
// for the moves at the end and see either the old set or the new one. The present numbers are
// fetched first as the fallback for a failed telephony read; the device id has no such fallback
// and becomes empty when it cannot be read.
void CClientIdentity::BuildClientId()
{
    std::u16string serial = GetSerialNumber();
    std::u16string subscriber = GetSubscriberNumber();
    std::u16string newSerial, newSubscriber;
    if (ReadLineNumbers(newSerial, newSubscriber)) {
        serial = RoundTrip(newSerial);
        subscriber = RoundTrip(newSubscriber);
    }
    // The text is made anew at every build, so a rebuild never doubles it.
    std::u16string deviceId = RoundTrip(ReadDeviceIdText());
    std::u16string deviceName = ReadDeviceName();

    std::u16string line = FormatLine(serial, subscriber, deviceId, deviceName);
    std::u16string anonymous = FormatLine(u"", u"", u"", deviceName);
    CScopedLock lock(&m_lock);
    m_serialNumber = std::move(serial);
    m_subscriberNumber = std::move(subscriber);
    m_deviceId = std::move(deviceId);
    m_clientId = std::move(line);
    m_anonymousClientId = std::move(anonymous);
}

void CClientIdentity::Rebuild() { BuildClientId(); }

std::u16string CClientIdentity::GetClientId(const WCHAR* pszUrl) const
{
    // The settings are consulted before the lock is taken; the lock covers just the copying of the
    // chosen line.
    bool const bService = IsSearchServiceUrl(pszUrl);
    CScopedLock lock(&m_lock);
    return bService ? m_clientId : m_anonymousClientId;
}

std::u16string CClientIdentity::GetDeviceIdText() const
{
    CScopedLock lock(&m_lock);
    return m_deviceId;
}

std::u16string CClientIdentity::GetSerialNumber() const
{
    CScopedLock lock(&m_lock);
    return m_serialNumber;
}

std::u16string CClientIdentity::GetSubscriberNumber() const
{
    CScopedLock lock(&m_lock);
    return m_subscriberNumber;
}

CClientIdentity* AcquireClientIdentity()
{
    CClientIdentity* pIdentity = s_pIdentity.load();
    if (!pIdentity) {
        pIdentity = new CClientIdentity;
        pIdentity->BuildClientId();
        // Published after the build, so that a thread calling GetClientIdentity finds either null
        // or a finished line.
        s_pIdentity.store(pIdentity);
    }
    ++s_nIdentityUses;
    return pIdentity;
}

void ReleaseClientIdentity()
{
    if (s_nIdentityUses <= 0)
        return;
    // After two acquires the first release takes the count from 2 to 1 and the second finds 1 and
    // deletes. The pointer is exchanged for null before the deletion, so a later acquire builds a
    // new identity; surplus releases have already returned above.
    if (s_nIdentityUses-- == 1)
        delete s_pIdentity.exchange(nullptr);
}

void RebuildClientIdentity()
{
    if (CClientIdentity* pIdentity = s_pIdentity.load())
        pIdentity->Rebuild();
}

CClientIdentity* GetClientIdentity() { return s_pIdentity.load(); }
