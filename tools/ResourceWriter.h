#pragma once
// The build's writer of resource containers (platform/storage/resource_format.h): the language
// modules from the string files under resources/strings/, and the program's own resources
// from a manifest of typed entries.
//
// A strings file is UTF-8 text, one string per line:
//     # a comment
//     105 = Exit
//     205 = First line\nSecond line
// The text runs from after "= " to the end of the line, trailing blanks dropped. Escapes:
// \n line break, \t tab, \s space (for a blank at either end), \\ backslash, \0 a zero
// character, \uXXXX any UTF-16 unit.
//
// A manifest holds one entry per line:
//     string 1 = Vireko                       a string of the string table, as above
//     rcdata 138 = images/record.png          RCDATA from a file (relative to the manifest)
//     iimage 545 = images/menu-top.png        the custom type "IIMAGE" from a file
//     menubar 102 = 40000:103 40001:104       menu-bar buttons: command:label string id
//     accelerators 2 = Ctrl+A:40002 Ctrl+Q:40000

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

class CResourceWriter {
public:
    // Each returns false, with a message, when (type, id) is already present or the data
    // cannot be stored.
    bool AddString(uint32_t nId, std::u16string text, std::string& error);
    bool AddData(uint16_t nTypeId, const std::u16string& typeName, uint32_t nId, std::vector<uint8_t> data,
                 std::string& error);

    size_t StringCount() const { return m_strings.size(); }
    std::vector<uint8_t> Build() const;
    // Writes a temporary file beside the target and renames it, so that a failed build
    // never leaves a partial module behind.
    bool WriteFile(const std::string& path, std::string& error) const;

private:
    using TypeKey = std::pair<uint16_t, std::u16string>;
    std::map<uint32_t, std::u16string> m_strings;
    std::map<std::pair<TypeKey, uint32_t>, std::vector<uint8_t>> m_data;
};

// Decodes the escapes of a text; false with a message on a bad escape.
bool DecodeText(std::string_view raw, std::u16string& text, std::string& error);
// "Ctrl+Q" to the accelerator flags and key; false for an unknown key or modifier.
bool ParseAcceleratorKey(std::string_view keys, uint8_t& nFlags, uint16_t& nKey);

bool ReadStringsFile(const std::string& path, CResourceWriter& writer, std::string& error);
bool ReadManifest(const std::string& path, CResourceWriter& writer, std::string& error);

} // namespace tools
