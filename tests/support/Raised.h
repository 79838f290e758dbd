#pragma once
// What a call raises: the error code (0 when it returns) and the assertion's source and
// line (line -1 when it returns).

#include "shell/basetypes.h"

#include <string>
#include <utility>

namespace testsupport {

template <class F>
int ErrorCodeOf(F&& f)
{
    try {
        f();
    } catch (Env::TSysErrorCode code) {
        return code;
    }
    return 0;
}

template <class F>
std::pair<std::u16string, int> PanicOf(F&& f)
{
    try {
        f();
    } catch (const TPanic& panic) {
        return { panic.m_pszFile ? panic.m_pszFile : u"", panic.m_nLine };
    }
    return { u"", -1 };
}

} // namespace testsupport
