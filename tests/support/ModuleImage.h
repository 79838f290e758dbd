#pragma once
// Lays resource containers out byte by byte for tests. Written apart from the build's
// writer (tools/), straight from the container layout, so that the reader is checked
// against the format and not against the code that also writes it. Tests patch the bytes
// afterwards to make truncated and hostile files. ResourceBytes reads a resource back.

#include "platform/storage/resources.h"

#include "tests/support/Process.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class CModuleImage {
public:
    static constexpr size_t HEADER = 16;
    static constexpr size_t ENTRY = 20;

    // String ids and texts; each block of 16 becomes one string-table entry.
    CModuleImage& Strings(const std::map<uint32_t, std::u16string>& strings)
    {
        std::map<uint32_t, std::map<uint32_t, std::u16string>> blocks;
        for (const auto& [id, text] : strings)
            blocks[id / 16 + 1][id % 16] = text;
        for (const auto& [block, texts] : blocks) {
            std::vector<uint8_t> data;
            for (uint32_t i = 0; i < 16; ++i) {
                auto it = texts.find(i);
                std::u16string text = it == texts.end() ? std::u16string() : it->second;
                Put16(data, static_cast<uint16_t>(text.size()));
                for (char16_t c : text)
                    Put16(data, c);
            }
            Add(6, u"", block, data);
        }
        return *this;
    }

    CModuleImage& Add(uint32_t nType, const std::u16string& typeName, uint32_t nId, std::vector<uint8_t> data)
    {
        m_items.push_back({ nType, typeName, nId, std::move(data) });
        return *this;
    }

    // Type names first (after the directory), then each item's data, all on even offsets.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out = { 'V', 'I', 'R', 'E', 'K', 'O', 'R', 'S' };
        Put32(out, 1);
        Put32(out, static_cast<uint32_t>(m_items.size()));
        out.resize(HEADER + ENTRY * m_items.size());
        std::vector<uint32_t> nameOffsets;
        for (const Item& item : m_items) {
            nameOffsets.push_back(item.m_typeName.empty() ? 0 : static_cast<uint32_t>(out.size()));
            if (!item.m_typeName.empty()) {
                Put16(out, static_cast<uint16_t>(item.m_typeName.size()));
                for (char16_t c : item.m_typeName)
                    Put16(out, c);
            }
        }
        for (size_t i = 0; i < m_items.size(); ++i) {
            const Item& item = m_items[i];
            uint32_t offset = static_cast<uint32_t>(out.size());
            out.insert(out.end(), item.m_data.begin(), item.m_data.end());
            if (out.size() % 2)
                out.push_back(0);
            Set32(out, HEADER + ENTRY * i, item.m_typeName.empty() ? item.m_nType : 0);
            Set32(out, HEADER + ENTRY * i + 4, nameOffsets[i]);
            Set32(out, HEADER + ENTRY * i + 8, item.m_nId);
            Set32(out, HEADER + ENTRY * i + 12, offset);
            Set32(out, HEADER + ENTRY * i + 16, static_cast<uint32_t>(item.m_data.size()));
        }
        return out;
    }

    // Offset of field k (0 type, 1 type name, 2 id, 3 offset, 4 size) of entry i.
    static size_t Field(size_t i, int k) { return HEADER + ENTRY * i + 4 * static_cast<size_t>(k); }

    static void Put16(std::vector<uint8_t>& out, uint16_t value)
    {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    static void Put32(std::vector<uint8_t>& out, uint32_t value)
    {
        Put16(out, static_cast<uint16_t>(value));
        Put16(out, static_cast<uint16_t>(value >> 16));
    }
    static void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    static uint32_t Get32(const std::vector<uint8_t>& in, size_t at)
    {
        return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (static_cast<uint32_t>(in[at + 3]) << 24);
    }

    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        WriteFileBytes(path, bytes.data(), bytes.size());
    }

private:
    struct Item {
        uint32_t m_nType;
        std::u16string m_typeName;
        uint32_t m_nId;
        std::vector<uint8_t> m_data;
    };
    std::vector<Item> m_items;
};

// The bytes of a resource of a loaded module, empty when it has none.
inline std::vector<uint8_t> ResourceBytes(HMODULE hModule, WORD nId, LPCWSTR pszType)
{
    HRSRC hInfo = FindResourceW(hModule, MAKEINTRESOURCEW(nId), pszType);
    if (!hInfo)
        return {};
    auto p = static_cast<const uint8_t*>(LockResource(LoadResource(hModule, hInfo)));
    return std::vector<uint8_t>(p, p + SizeofResource(hModule, hInfo));
}

} // namespace testsupport
