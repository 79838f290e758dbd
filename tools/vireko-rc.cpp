// vireko-rc: writes one resource container from string files and manifests.
//   vireko-rc --out FILE [--strings FILE]... [--manifest FILE]...

#include "tools/ResourceWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

// Inputs are read in the order given, all into one writer, and the container is written only if
// none failed. The error text doubles as the status: empty means success so far, so each failing
// call must set it.
int main(int argc, char** argv)
{
    std::string out;
    tools::CResourceWriter writer;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        // An option standing last has no value and ends in the unknown-argument branch.
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--strings") == 0 && hasValue) {
            if (!tools::ReadStringsFile(argv[++i], writer, error))
                break;
        } else if (std::strcmp(argv[i], "--manifest") == 0 && hasValue) {
            if (!tools::ReadManifest(argv[++i], writer, error))
                break;
        } else {
            error = std::string("unknown argument ") + argv[i];
            break;
        }
    }
    if (error.empty() && out.empty())
        error = "no --out file given";
    // The result needs no check here, because WriteFile fills error whenever it returns false.
    if (error.empty())
        writer.WriteFile(out, error);
    if (!error.empty()) {
        std::fprintf(stderr, "vireko-rc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
