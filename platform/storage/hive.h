#pragma once
// Inside the platform layer: the registry's contents, their text form and the hive file.
// Not for the program.
//
// The text form, line by line (UTF-8):
//   vireko-hive 1                         first line that is not a comment
//   [HKEY_CURRENT_USER\SOFTWARE\Brenvik]  a key; its values follow
//   "name"=sz:"text"                      a REG_SZ of exactly one terminated string
//   "name"=dword:0000001e                 a REG_DWORD of 4 bytes
//   "name"=hex:68,e9,22,70                a REG_BINARY
//   "name"=hex(1):41,00,42                any other type or size, the bytes as stored
//   end                                   the last line: a hive without it is damaged
// Lines beginning with ';' are comments. In quoted texts \\ \" \n \r \t and \uXXXX
// (one UTF-16 unit) are escapes.

#include "platform/core/types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hive {

// The four roots, in the order of their handle values.
enum class Root { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2, Users = 3 };
inline constexpr int ROOT_COUNT = 4;
std::u16string_view RootName(Root root);

struct Value {
    std::u16string name; // as first stored
    DWORD type { 0 };
    std::vector<BYTE> data;
};

struct Key {
    Root root { Root::CurrentUser };
    std::u16string path; // as created: components joined by '\', "" for the root itself
    bool bVolatile { false };
    std::map<std::u16string, Value> values; // by folded name
};

// The bytes of a REG_SZ with its terminator, and of a REG_DWORD, as the handset stores them.
std::vector<BYTE> StringBytes(std::u16string_view text);
std::vector<BYTE> DwordBytes(DWORD value);

// Splits a key path into its components; leading, trailing and doubled '\' are dropped.
std::vector<std::u16string> SplitKeyPath(std::u16string_view path);

// Keys by root and folded path. A key's parents exist whenever it does.
class Hive {
public:
    using KeyId = std::pair<int, std::u16string>;

    Key* Find(Root root, std::u16string_view foldedPath);
    const Key* Find(Root root, std::u16string_view foldedPath) const;
    // Creates the key and its missing parents; bCreated tells whether the key itself is new.
    Key& Create(Root root, std::u16string_view path, bool bVolatile, bool& bCreated);
    // Removes the key and everything below it; false when it did not exist.
    bool Remove(Root root, std::u16string_view foldedPath);
    void Clear() { m_keys.clear(); }
    const std::map<KeyId, Key>& Keys() const { return m_keys; }

private:
    std::map<KeyId, Key> m_keys;
};

// The text form of the hive (volatile keys are left out).
std::string Serialise(const Hive& hive);
// Reads the text form; on failure the error names the first bad line.
bool Parse(std::string_view text, Hive& hive, std::string& error);

// Writes the bytes to a temporary file beside path, forces them to the disk, renames the
// temporary file over path and forces the folder entry: either the old file or the new
// one is there at every moment. False with errno kept when any step fails.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Fills a fresh hive with the handset's values and the service's settings.
void Seed(Hive& hive);
// Puts back the hardware state values (Wi-Fi, slide keyboard, rotation) that the handset
// reports afresh at every start, whatever the last run left in the hive, the update
// publisher's key when VIREKO_UPDATE_PUBLIC_KEY names one and the handset model when
// VIREKO_DEVICE_MODEL names one.
void ResetDeviceState(Hive& hive);

} // namespace platform::hive
