#pragma once
// What a room of the layer writes down of the calls made to it, for tests to read. Entries
// are kept only while a test program has asked for them (platform::testing::KeepJournals);
// the program itself never does, so that nothing here grows with its calls for as long as it
// runs. A journal has no lock of its own: the room's lock guards it as it guards the rest.

#include <utility>
#include <vector>

namespace platform {

bool JournalsKept();

template <class Entry>
class Journal {
public:
    void Add(Entry entry)
    {
        if (JournalsKept())
            m_entries.push_back(std::move(entry));
    }
    const std::vector<Entry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

} // namespace platform
