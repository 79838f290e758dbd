#pragma once
// The header map of an HTTP slot: wide names to wide values, names ordered and matched
// without regard to case (ASCII), a second value for a name replacing the first.

#include <map>
#include <string>
#include <string_view>

struct CHeaderNameLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
};

using CHTTPHeaderMap = std::map<std::u16string, std::u16string, CHeaderNameLess>;
