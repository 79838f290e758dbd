/*
 * Turns vibration and sound calls into records of one journal, which tests read back as a copy. A
 * call fills its record locally and hands it to Keep at the end, so the mutex is not held while a
 * file is looked up or a sound is started. The same mutex guards the switch that makes PlaySoundW
 * fail, and ResetFeedback clears journal and switch together. Calls that NLedSetDevice rejects
 * leave no record.
 */
#include "platform/device/feedback.h"

#include "platform/core/journal.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/device/sound_backend.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"
#include "platform/windows/display_internal.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace {

std::mutex g_feedbackMutex;
platform::Journal<platform::testing::FeedbackRecord> g_journal;
bool g_bSoundsFail = false;

void Keep(platform::testing::FeedbackRecord record)
{
    std::lock_guard lock(g_feedbackMutex);
    g_journal.Add(std::move(record));
}

// The effect path as the driver reads it: up to the terminator, never past its buffer.
std::u16string ReadEffectPath(LONG_PTR nAddress)
{
    const auto* pPath = reinterpret_cast<const WCHAR*>(nAddress);
    std::u16string path;
    if (!pPath)
        return path;
    // The index is tested before the unit is read, so a path without a terminator ends after 512
    // units and unit 512 is not touched.
    for (size_t i = 0; i < NLED_EFFECT_PATH_CHARS && pPath[i] != 0; ++i)
        path.push_back(pPath[i]);
    return path;
}

// The host file a sound name stands for, when it exists.
std::string FindSoundFile(std::u16string_view name)
{
    // "a.wav" becomes "\a.wav", while a name that starts with a backslash stays as it is. The
    // empty() test comes first because front() needs at least one character.
    std::u16string devicePath = !name.empty() && name.front() == u'\\' ? std::u16string(name) : u"\\" + std::u16string(name);
    auto host = platform::files::DeviceToHost(devicePath);
    // With an error code the status query does not throw; a failed query counts as a file that is
    // not there.
    std::error_code error;
    if (!host || !std::filesystem::is_regular_file(*host, error))
        return {};
    return *host;
}

} // namespace

BOOL NLedSetDevice(UINT nDeviceId, void* pInput)
{
    if (nDeviceId != NLED_SETTINGS_INFO_ID || !pInput) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* pInfo = static_cast<const NLED_SETTINGS_INFO*>(pInput);
    platform::testing::FeedbackRecord record;
    record.kind = platform::testing::FeedbackRecord::Kind::Vibration;
    record.name = ReadEffectPath(pInfo->MetaCycleOn);
    record.nLed = pInfo->LedNum;
    record.nOffOnBlink = pInfo->OffOnBlink;
    record.nTotalCycleTime = pInfo->TotalCycleTime;
    record.nOnTime = pInfo->OnTime;
    record.nOffTime = pInfo->OffTime;
    record.nMetaCycleOff = pInfo->MetaCycleOff;
    // Logged before Keep, because the move leaves the record's name unspecified.
    OutputDebugStringW(FormatWideString(u"[platform] Vibration on LED %u: %s\n", record.nLed, record.name.c_str()).c_str());
    Keep(std::move(record));
    return TRUE;
}

BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound)
{
    platform::testing::FeedbackRecord record;
    record.kind = platform::testing::FeedbackRecord::Kind::Sound;
    record.name = pszSound ? pszSound : u"";
    record.hModule = hModule;
    record.nFlags = fdwSound;
    bool bFail = false;
    {
        // The switch is copied and the lock released before Keep runs: Keep takes the same mutex,
        // which is not recursive.
        std::lock_guard lock(g_feedbackMutex);
        bFail = g_bSoundsFail;
    }
    if (bFail) {
        Keep(std::move(record));
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    bool const bReal = platform::display::ShowsDialogs();
    // Tests the pointer and not record.name, since null and u"" both leave the name empty but just
    // null means stop.
    if (!pszSound) {
        if (bReal)
            platform::sound::StopSound();
        OutputDebugStringW(u"[platform] Sound stopped\n");
        Keep(std::move(record));
        return TRUE;
    }
    // Looked up in headless runs too, so the record shows which file the name led to even when
    // nothing is played.
    record.hostFile = FindSoundFile(record.name);
    if (bReal && !record.hostFile.empty())
        record.bPlayed = platform::sound::PlayWavFile(record.hostFile);
    OutputDebugStringW(FormatWideString(u"[platform] Sound: %s%s\n", record.name.c_str(),
                                        record.bPlayed ? u" (played)" : u"").c_str());
    Keep(std::move(record));
    return TRUE;
}

namespace platform::testing {

std::vector<FeedbackRecord> FeedbackJournal()
{
    std::lock_guard lock(g_feedbackMutex);
    return g_journal.Entries();
}

void ResetFeedback()
{
    std::lock_guard lock(g_feedbackMutex);
    g_journal.Clear();
    g_bSoundsFail = false;
}

void SetPlaySoundFails(bool bFail)
{
    std::lock_guard lock(g_feedbackMutex);
    g_bSoundsFail = bFail;
}

} // namespace platform::testing
