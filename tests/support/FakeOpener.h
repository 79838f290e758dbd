#pragma once
// A stand-in for the desktop's opener: an "xdg-open" first on PATH for the object's life,
// which writes the count of its arguments and then each argument, one a line, to a file
// that it renames into place once written. PATH is put back when the object goes.

#include "tests/support/Peers.h"

#include <string>
#include <vector>

namespace testsupport {

class CFakeOpener {
public:
    CFakeOpener();
    ~CFakeOpener();
    CFakeOpener(const CFakeOpener&) = delete;
    CFakeOpener& operator=(const CFakeOpener&) = delete;

    // What the opener was given (its argument count first), taken away so that the next
    // opening is read on its own; none when it has not run within nMs of real time (a
    // bound on a stuck child, not a timing).
    std::vector<std::string> Opened(int nMs);

private:
    CTempDir m_scratch;
    std::string m_bin { m_scratch.File("bin") };
    std::string m_record { m_scratch.File("opened") };
    std::string m_oldPath;
};

} // namespace testsupport
