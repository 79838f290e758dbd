#pragma once
// The line a trace was called from, taken by a default argument at the caller. Not
// std::source_location: clang 14 over libstdc++ 12 does not provide it, while both
// compilers have the builtin.

class KySourceLine {
public:
    // As a default argument, the line of the call that leaves it out.
    static constexpr KySourceLine Here(int nLine = __builtin_LINE()) { return KySourceLine(nLine); }
    constexpr int Line() const { return m_nLine; }

private:
    explicit constexpr KySourceLine(int nLine)
        : m_nLine(nLine)
    {
    }

    int m_nLine;
};
