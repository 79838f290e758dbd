#pragma once
// The network connection of the process and its HTTP proxy: the choice of the destination
// network, the connection manager's connection, and the proxy host and port that every
// request reads when it starts and connects.

#include "platform/kernel/kernel.h"

#include <string>

// The handset's Wi-Fi state, HKEY_LOCAL_MACHINE: connected while the bit is set.
inline constexpr const WCHAR* WIFI_STATE_KEY = u"System\\State\\Hardware";
inline constexpr const WCHAR* WIFI_STATE_VALUE = u"Wifi";
inline constexpr DWORD WIFI_CONNECTED = 0x10;

// The settings the network reads: the set-up ("url", "virekoGUIDType", "proxy") and the
// client identity (the service's hosts: "url", "singurl", "graburl"). The settings key
// installs its reader when it opens (SetConnectionSettings); without one every setting
// reads as absent.
class CConnectionSettings {
public:
    virtual ~CConnectionSettings() = default;
    virtual bool HasSetting(const WCHAR* pszName) = 0;
    virtual DWORD GetSettingDword(const WCHAR* pszName) = 0;
    virtual void GetSettingString(const WCHAR* pszName, std::u16string& out) = 0;
};
void SetConnectionSettings(CConnectionSettings* pSettings);
// The reader in force, or none.
CConnectionSettings* GetConnectionSettings();

// Internet, Work, WAP and Secure WAP, in the order of "virekoGUIDType" 1 to 4.
extern const GUID s_guidDestNets[4];

// What else the thread that waits for the connection answers meanwhile: the HTTP worker
// keeps serving its mailbox, so that no caller is held for a slow dial.
class CConnectionWaitHook {
public:
    virtual ~CConnectionWaitHook() = default;
    virtual HANDLE GetEvent() = 0;
    // Called when the event is signalled; false ends the wait as a cancel would.
    virtual bool OnSignal() = 0;
};

bool ChooseDestinationNetwork(GUID* pNetwork);
// On the HTTP worker: releases what there was, chooses, connects and finds the proxy,
// waiting up to 60000 ms at a time while the connection manager says it is waiting.
// The cancel event ends the wait at once with *pbCancelled set. The hook's signals are
// answered without giving up the connection being waited for. True when connected.
bool EstablishConnection(HANDLE hCancelEvent, bool* pbCancelled, CConnectionWaitHook* pHook = nullptr);
bool IsConnectionUp(bool bTakeLock);
void ReleaseConnection();
// True when no connection is up or a proxy is set: the upload then sends a counted body.
// Answers from the state as it stands; an establishment under way counts as no connection.
bool NeedsBufferedUpload();
// "host" or "host:port"; the port is 80 unless one is given after the first character.
void ParseProxy(const WCHAR* pszText);

// The proxy in force: an empty host means a direct connection.
std::u16string GetProxyHost();
DWORD GetProxyPort();
