#pragma once
// Telephony of the handset: the line devices with their capabilities and general
// information, lines opened to watch for calls, the new-call notice, and the device's
// unique id.
//
// A simulation. VIREKO_TELEPHONY lists the line devices in order (default: one "Cellular
// Line"): "cellular", "voip" or any other text as the line's name, each optionally with
// "@1.4" for the highest API version it speaks (2.0 otherwise); an empty value gives no
// line at all, "none" a handset whose telephony does not start. The cellular lines report
// VIREKO_SERIAL_NUMBER and VIREKO_SUBSCRIBER_NUMBER as their general information.
// GetDeviceUniqueID derives its id from VIREKO_DEVICE_ID, else from the machine's id. An
// incoming call rings through the test API below or the real window's shortcut.
//
// Notices go to the application's callback on the thread that initialised, through a
// hidden window there (LINEINITIALIZEEXOPTION_USEHIDDENWINDOW). An application that asked
// for event notification gets the event handle; nothing reads its notices here, so they
// are dropped.

#include "platform/core/types.h"

#include <string>
#include <vector>

using HLINEAPP = DWORD;
using HLINE = DWORD;
using HCALL = DWORD;

using LINECALLBACK = void (*)(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwCallbackInstance, DWORD_PTR dwParam1,
                              DWORD_PTR dwParam2, DWORD_PTR dwParam3);

// Result codes: 0 or one of these.
inline constexpr LONG LINEERR_ALLOCATED = static_cast<LONG>(0x80000001u);
inline constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002u);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = static_cast<LONG>(0x8000000Cu);
inline constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000014u);
inline constexpr LONG LINEERR_INVALLINEHANDLE = static_cast<LONG>(0x8000002Bu);
inline constexpr LONG LINEERR_INVALMEDIAMODE = static_cast<LONG>(0x8000002Fu);
inline constexpr LONG LINEERR_INVALPARAM = static_cast<LONG>(0x80000032u);
inline constexpr LONG LINEERR_INVALPOINTER = static_cast<LONG>(0x80000035u);
inline constexpr LONG LINEERR_INVALPRIVSELECT = static_cast<LONG>(0x80000036u);
inline constexpr LONG LINEERR_NODRIVER = static_cast<LONG>(0x80000043u);
inline constexpr LONG LINEERR_OPERATIONUNAVAIL = static_cast<LONG>(0x80000049u);
inline constexpr LONG LINEERR_RESOURCEUNAVAIL = static_cast<LONG>(0x8000004Bu);
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004Du);

// Notices.
inline constexpr DWORD LINE_APPNEWCALL = 23;

// How notices reach the application.
inline constexpr DWORD LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 0x00000001;
inline constexpr DWORD LINEINITIALIZEEXOPTION_USEEVENT = 0x00000002;

inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x00000001;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x00000002;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x00000004;

inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x00000010;

inline constexpr DWORD STRINGFORMAT_UNICODE = 3;

// The versions this telephony speaks: 1.4 to 2.0.
inline constexpr DWORD TAPI_VERSION_1_4 = 0x00010004;
inline constexpr DWORD TAPI_VERSION_2_0 = 0x00020000;

struct LINEINITIALIZEEXPARAMS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwOptions;
    union {
        HANDLE hEvent;
        HANDLE hCompletionPort;
    } Handles;
    DWORD dwCompletionKey;
};

struct LINEEXTENSIONID {
    DWORD dwExtensionID0;
    DWORD dwExtensionID1;
    DWORD dwExtensionID2;
    DWORD dwExtensionID3;
};

struct LINEDIALPARAMS {
    DWORD dwDialPause;
    DWORD dwDialSpeed;
    DWORD dwDigitDuration;
    DWORD dwWaitForDialtone;
};

// Variable parts (the line name) follow the record; every size counts bytes and every
// offset counts from the record's start.
struct LINEDEVCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwProviderInfoSize;
    DWORD dwProviderInfoOffset;
    DWORD dwSwitchInfoSize;
    DWORD dwSwitchInfoOffset;
    DWORD dwPermanentLineID;
    DWORD dwLineNameSize;
    DWORD dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes;
    DWORD dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMaxRate;
    DWORD dwMediaModes;
    DWORD dwGenerateToneModes;
    DWORD dwGenerateToneMaxNumFreq;
    DWORD dwGenerateDigitModes;
    DWORD dwMonitorToneMaxNumFreq;
    DWORD dwMonitorToneMaxNumEntries;
    DWORD dwMonitorDigitModes;
    DWORD dwGatherDigitsMinTimeout;
    DWORD dwGatherDigitsMaxTimeout;
    DWORD dwMedCtlDigitMaxListSize;
    DWORD dwMedCtlMediaMaxListSize;
    DWORD dwMedCtlToneMaxListSize;
    DWORD dwMedCtlCallStateMaxListSize;
    DWORD dwDevCapFlags;
    DWORD dwMaxNumActiveCalls;
    DWORD dwAnswerMode;
    DWORD dwRingModes;
    DWORD dwLineStates;
    DWORD dwUUIAcceptSize;
    DWORD dwUUIAnswerSize;
    DWORD dwUUIMakeCallSize;
    DWORD dwUUIDropSize;
    DWORD dwUUISendUserUserInfoSize;
    DWORD dwUUICallInfoSize;
    LINEDIALPARAMS MinDialParams;
    LINEDIALPARAMS MaxDialParams;
    LINEDIALPARAMS DefaultDialParams;
    DWORD dwNumTerminals;
    DWORD dwTerminalCapsSize;
    DWORD dwTerminalCapsOffset;
    DWORD dwTerminalTextEntrySize;
    DWORD dwTerminalTextSize;
    DWORD dwTerminalTextOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    DWORD dwLineFeatures;
    DWORD dwSettableDevStatus;
    DWORD dwDeviceClassesSize;
    DWORD dwDeviceClassesOffset;
    GUID PermanentLineGuid;
    DWORD dwAddressTypes;
    GUID ProtocolGuid;
    DWORD dwAvailableTracking;
};
static_assert(sizeof(LINEDEVCAPS) == 292, "the handset's capability record");

// The radio's identity; the texts follow the record (Unicode, with their terminators).
struct LINEGENERALINFO {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwManufacturerSize;
    DWORD dwManufacturerOffset;
    DWORD dwModelSize;
    DWORD dwModelOffset;
    DWORD dwRevisionSize;
    DWORD dwRevisionOffset;
    DWORD dwSerialNumberSize;
    DWORD dwSerialNumberOffset;
    DWORD dwSubscriberNumberSize;
    DWORD dwSubscriberNumberOffset;
};
static_assert(sizeof(LINEGENERALINFO) == 52, "the handset's general information record");

// Initialises a telephony session. *pdwAPIVersion gives the highest version the caller
// speaks and receives the highest both speak; *pdwNumDevs receives the line device count.
// Without a record the notices come through the hidden window.
LONG lineInitializeEx(HLINEAPP* phLineApp, HINSTANCE hInstance, LINECALLBACK pfnCallback, LPCWSTR pszFriendlyAppName,
                      DWORD* pdwNumDevs, DWORD* pdwAPIVersion, LINEINITIALIZEEXPARAMS* pParams);
// Closes every line of the session and ends it.
LONG lineShutdown(HLINEAPP hLineApp);
// The highest version within [low, high] that the device speaks.
LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion, DWORD dwAPIHighVersion,
                             DWORD* pdwAPIVersion, LINEEXTENSIONID* pExtensionID);
// A record smaller than the variable parts need is filled in its fixed part, with
// dwNeededSize set and the variable sizes 0; one smaller than the fixed part fails with
// LINEERR_STRUCTURETOOSMALL.
LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion, LINEDEVCAPS* pCaps);
// Only a line with a radio (cellular) has general information; others answer
// LINEERR_OPERATIONUNAVAIL. Sizes behave as in lineGetDevCaps.
LONG lineGetGeneralInfo(HLINE hLine, LINEGENERALINFO* pInfo);
// dwAPIVersion must be one the device speaks. A line opened with the monitor or owner
// privilege gets LINE_APPNEWCALL for every new call: device = the line, instance =
// dwCallbackInstance, param1 = the address id (0), param2 = the call, param3 = the privilege.
LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* phLine, DWORD dwAPIVersion, DWORD dwExtVersion,
              DWORD_PTR dwCallbackInstance, DWORD dwPrivileges, DWORD dwMediaModes, const void* pCallParams);
LONG lineClose(HLINE hLine);

// The device's unique id for one application: a hash of the device's own id and the
// application data (at least 8 bytes), 20 bytes long in version 1. The output buffer's
// size goes in *pcbDeviceIDOutput and the id's length comes back there;
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) when the buffer is too small.
inline constexpr DWORD GETDEVICEUNIQUEID_V1 = 1;
inline constexpr DWORD GETDEVICEUNIQUEID_V1_OUTPUT = 20;
inline constexpr DWORD GETDEVICEUNIQUEID_V1_MIN_APPDATA = 8;
HRESULT GetDeviceUniqueID(const BYTE* pbApplicationData, DWORD cbApplicationData, DWORD dwDeviceIDVersion,
                          BYTE* pbDeviceIDOutput, DWORD* pcbDeviceIDOutput);

namespace platform::testing {

// Rings a call on a line device: every application that has the line open with the
// monitor or owner privilege gets LINE_APPNEWCALL. -1 rings the first cellular line.
// Returns the number of notices sent.
int RingIncomingCall(int nDevice = -1);

struct TelephonyTestOptions {
    uint32_t nRefuseOpenMask { 0 }; // bit n set: opening device n fails with LINEERR_RESOURCEUNAVAIL
};
void SetTelephonyTestOptions(const TelephonyTestOptions& options);
// Default options and an empty journal; sessions still open stay open.
void ResetTelephony();
// Every call in order: "initialize window 2.0 devices 1", "negotiate 0 1.4-2.0 2.0",
// "caps 0 292", "open 0 monitor instance 1", "info 0 52", "close 0", "shutdown", with
// "failed" and the result after a failing call.
std::vector<std::string> TelephonyJournal();
int OpenLineCount();
int TelephonySessionCount();

} // namespace platform::testing
