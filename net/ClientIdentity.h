#pragma once
// The client identity: the line that every request sends as its "User-Agent", with the
// program's version, the handset's serial and subscriber numbers, its device id, its name
// and the interface language. One per process, read once at start and rebuilt when the
// interface language changes.

#include "platform/core/types.h"
#include "shell/wrappers.h"

#include <string>

class CClientIdentity {
public:
    static constexpr int32_t APP_VERSION_MAJOR = 1;
    static constexpr int32_t APP_VERSION_MINOR = 6;
    static constexpr int32_t APP_VERSION_BUILD = 57;
    static constexpr size_t LINE_CAPACITY = 8192 / sizeof(WCHAR);
    static constexpr int32_t DEVICE_ID_BYTES = 20;

    // The line for a request to pszUrl. Only the search service's hosts (those of the
    // settings "url", "singurl" and "graburl") learn the handset's serial and subscriber
    // numbers and its device id; any other host gets the same line with them empty.
    std::u16string GetClientId(const WCHAR* pszUrl) const;

    // Reads the handset's identity and formats the line. The serial and subscriber numbers
    // stay as they were when the telephony cannot be asked.
    void BuildClientId();
    // Builds again, the device id text anew (the interface language changed).
    void Rebuild();

    std::u16string GetDeviceIdText() const;
    std::u16string GetSerialNumber() const;
    std::u16string GetSubscriberNumber() const;

private:
    std::u16string FormatLine(const std::u16string& serial, const std::u16string& subscriber,
                              const std::u16string& deviceId, const std::u16string& deviceName) const;

    std::u16string m_deviceId;
    std::u16string m_serialNumber;
    std::u16string m_subscriberNumber;
    std::u16string m_clientId;
    // The line for other hosts.
    std::u16string m_anonymousClientId;
    // Requests start on other threads too (the preview player).
    mutable CLock m_lock;
};

// The first acquire creates and builds the identity; each acquire adds a use.
CClientIdentity* AcquireClientIdentity();
// The release of the last use destroys it.
void ReleaseClientIdentity();
// Nothing while no identity exists.
void RebuildClientIdentity();
CClientIdentity* GetClientIdentity();

// Whether the URL goes to one of the search service's hosts: the same scheme, host (in
// any case) and port as one of the settings "url", "singurl" and "graburl".
bool IsSearchServiceUrl(const WCHAR* pszUrl);

// The handset's name as the identity sends it: "Ident" "OrigName" of HKEY_LOCAL_MACHINE,
// "NonameDevice" when it is missing or not a text.
std::u16string ReadDeviceName();
