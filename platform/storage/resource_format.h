#pragma once
// The resource container file of this platform: the program's resources and the language
// modules. All numbers are little-endian.
//
//   header     16 bytes   magic "VIREKORS", u32 version (1), u32 entry count
//   directory  count x 20 bytes, one entry per resource:
//                u32 type id       numeric type (1..0xFFFF), or 0 for a named type
//                u32 type name     0 for a numeric type, else the offset of the name:
//                                  u16 length (1..64) and that many UTF-16 characters,
//                                  printable ASCII, upper case
//                u32 id            resource id (0..0xFFFF)
//                u32 offset        of the data, even, after the directory
//                u32 size          of the data in bytes
//   data       the resources' bytes, each starting on an even offset
//
// Each (type, id) occurs once. A string table entry (type 6) holds the strings of one
// block of 16: block id b (1..4096) holds string ids (b - 1) * 16 to (b - 1) * 16 + 15,
// each as a u16 length and that many UTF-16 characters (no terminator), 16 of them filling
// the data exactly.

#include <cstddef>
#include <cstdint>

namespace platform::resources::format {

inline constexpr char MAGIC[8] = { 'V', 'I', 'R', 'E', 'K', 'O', 'R', 'S' };
inline constexpr uint32_t VERSION = 1;
inline constexpr size_t HEADER_SIZE = 16;
inline constexpr size_t ENTRY_SIZE = 20;
inline constexpr uint32_t MAX_TYPE_NAME = 64;
inline constexpr uint32_t STRINGS_PER_BLOCK = 16;
inline constexpr uint32_t MAX_STRING_BLOCK = 4096;
// Larger files are refused before they are read.
inline constexpr uint64_t MAX_FILE_SIZE = 256u * 1024u * 1024u;

inline constexpr uint32_t StringBlockOf(uint32_t nStringId) { return (nStringId >> 4) + 1; }
inline constexpr uint32_t StringIndexOf(uint32_t nStringId) { return nStringId & 15; }

} // namespace platform::resources::format
