// The values a fresh hive starts with: what the handset's own registry holds and the
// program reads, and the settings its installation writes. The one place for them.

#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/hive.h"
#include "platform/storage/registry.h"

#include <cctype>

namespace platform::hive {

namespace {

// The local search service of tools/, unless VIREKO_SERVICE_URL names another.
constexpr std::string_view DEFAULT_SERVICE_URL = "http://127.0.0.1:8731/";

struct SeedValue {
    Root root;
    std::u16string_view key;
    std::u16string_view name;
    DWORD type;
    DWORD number;                 // for REG_DWORD
    std::u16string_view text;     // for REG_SZ
    bool bDeviceState;            // reported afresh at every start
};

constexpr std::u16string_view SETTINGS_KEY = u"SOFTWARE\\Brenvik\\Vireko";

constexpr SeedValue DEVICE_VALUES[] = {
    // Wi-Fi connected (bit 0x10): a Linux machine reaches the network directly.
    { Root::LocalMachine, u"System\\State\\Hardware", u"Wifi", REG_DWORD, 0x10, {}, true },
    { Root::LocalMachine, u"System\\GDI\\ROTATION", u"Angle", REG_DWORD, 0, {}, true },
    { Root::CurrentUser, u"ControlPanel\\MotionSensor", u"SlideState", REG_DWORD, 0, {}, true },
    { Root::CurrentUser, u"ControlPanel\\VibeTonz", u"TouchEvent", REG_DWORD, 1, {}, false },
    { Root::CurrentUser, u"ControlPanel\\VibeTonz", u"TouchVibeOn", REG_DWORD, 1, {}, false },
    { Root::CurrentUser, u"ControlPanel\\VibeTonz", u"TouchSoundOn", REG_DWORD, 1, {}, false },
    { Root::LocalMachine, u"Ident", u"OrigName", REG_SZ, 0, u"VirekoLinux", false },
    { Root::LocalMachine, u"Ident", u"Name", REG_SZ, 0, u"VirekoLinux", false },
    // The grab limits until the first update check stores the server's.
    { Root::CurrentUser, SETTINGS_KEY, u"maximum_search_length", REG_DWORD, 20, {}, false },
    { Root::CurrentUser, SETTINGS_KEY, u"minimum_search_length", REG_DWORD, 5, {}, false },
};

// Keys that exist on the handset without values the program relies on.
constexpr std::pair<Root, std::u16string_view> DEVICE_KEYS[] = {
    { Root::CurrentUser, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings" },
};

void Store(Hive& hive, Root root, std::u16string_view key, std::u16string_view name, DWORD type, std::vector<BYTE> data)
{
    bool created = false;
    Key& k = hive.Create(root, key, false, created);
    Value value;
    value.name = std::u16string(name);
    value.type = type;
    value.data = std::move(data);
    k.values.insert_or_assign(Fold(name), std::move(value));
}

void StoreSeed(Hive& hive, const SeedValue& seed)
{
    Store(hive, seed.root, seed.key, seed.name, seed.type,
          seed.type == REG_DWORD ? DwordBytes(seed.number) : StringBytes(seed.text));
}

// The key that update packages must be signed with, when VIREKO_UPDATE_PUBLIC_KEY names
// one: the installation's say, so it is written at every start and a hive made for
// another publisher follows.
void StorePublisherKey(Hive& hive)
{
    std::optional<std::string> key = device::Setting("UPDATE_PUBLIC_KEY");
    if (!key || key->empty())
        return;
    bool bHex = key->size() == 64;
    for (char c : *key)
        bHex = bHex && std::isxdigit(static_cast<unsigned char>(c));
    if (!bHex) {
        OutputDebugStringW(u"[platform] VIREKO_UPDATE_PUBLIC_KEY is not 64 hexadecimal digits; ignored\n");
        return;
    }
    Store(hive, Root::CurrentUser, SETTINGS_KEY, u"update_public_key", REG_SZ, StringBytes(Utf8ToUtf16(*key)));
}

// The handset model that VIREKO_DEVICE_MODEL names, as the handset reports it: its name
// (what the skin follows) and its original name (what the client identity sends), both
// the model's as on a handset never renamed. Written at every start, so that setting the
// variable is enough to see another model's skin; unset or empty, the hive keeps its own.
void StoreDeviceModel(Hive& hive)
{
    std::optional<std::string> model = device::Setting("DEVICE_MODEL");
    if (!model || model->empty())
        return;
    std::vector<BYTE> name = StringBytes(Utf8ToUtf16(*model));
    Store(hive, Root::LocalMachine, u"Ident", u"Name", REG_SZ, name);
    Store(hive, Root::LocalMachine, u"Ident", u"OrigName", REG_SZ, std::move(name));
}

} // namespace

void Seed(Hive& hive)
{
    for (const auto& seed : DEVICE_VALUES)
        StoreSeed(hive, seed);
    for (const auto& [root, key] : DEVICE_KEYS) {
        bool created = false;
        hive.Create(root, key, false, created);
    }

    std::string base = device::SettingOr("SERVICE_URL", DEFAULT_SERVICE_URL);
    if (base.empty())
        base = DEFAULT_SERVICE_URL;
    if (base.back() != '/')
        base += '/';
    std::u16string url = Utf8ToUtf16(base);
    for (auto name : { u"url", u"singurl", u"graburl" })
        Store(hive, Root::CurrentUser, SETTINGS_KEY, name, REG_SZ, StringBytes(url));
    Store(hive, Root::CurrentUser, SETTINGS_KEY, u"terms_and_conditions_url", REG_SZ, StringBytes(url + u"terms"));
    StorePublisherKey(hive);
    StoreDeviceModel(hive);
}

void ResetDeviceState(Hive& hive)
{
    for (const auto& seed : DEVICE_VALUES)
        if (seed.bDeviceState)
            StoreSeed(hive, seed);
    StorePublisherKey(hive);
    StoreDeviceModel(hive);
}

} // namespace platform::hive
