/*
 * Turns failed checks into lines on the kernel's debug output. The named checks differ only in
 * their wording: each calls Message, which formats into one shared buffer and has Write put the
 * module and operation names in front. The buffer holds a single message, overwritten by the next.
 */
#include "framework/KyTrace.h"

#include "framework/FrameworkTesting.h"
#include "platform/core/text.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"

#include <cstdarg>
#include <iterator>

namespace {

// Shared by every trace: the module name, empty until the first trace, and the message.
WCHAR g_szModuleName[512];
WCHAR g_szMessage[1024];
int g_nModuleNameReads = 0;

void Write(const WCHAR* pszOperation)
{
    NKDbgPrintfW(u"[%s]%s..%s", KyModuleName(), pszOperation, g_szMessage);
}

} // namespace

const WCHAR* KyModuleName()
{
    // An empty name marks it as not yet read. A path such as "\Windows\app.exe" leaves "app.exe",
    // and a path without a backslash is kept whole.
    if (g_szModuleName[0] == 0) {
        ++g_nModuleNameReads;
        WCHAR szPath[512] {};
        GetModuleFileNameW(nullptr, szPath, static_cast<DWORD>(std::size(szPath)));
        // A path too long for the buffer may arrive without a terminator, which the search below
        // needs.
        szPath[std::size(szPath) - 1] = 0;
        const WCHAR* pszName = wcsrchr(szPath, u'\\');
        CopyWide(g_szModuleName, std::size(g_szModuleName) - 1, pszName ? pszName + 1 : szPath);
    }
    return g_szModuleName;
}

void CKyTrace::Message(const WCHAR* pszFormat, ...) const
{
    va_list args;
    va_start(args, pszFormat);
    FormatWideV(g_szMessage, std::size(g_szMessage), pszFormat, args);
    va_end(args);
    Write(m_pszOperation);
}

void CKyTrace::CPR(const WCHAR* pszWhat, KySourceLine where) const
{
    Message(u"Error CPR(%s):%s line %d\n", pszWhat, m_pszUnit, where.Line());
}

void CKyTrace::CBR(const WCHAR* pszCondition, KySourceLine where) const
{
    Message(u"Error CBR(%s):%s line %d\n", pszCondition, m_pszUnit, where.Line());
}

void CKyTrace::CHR(const WCHAR* pszName, HRESULT hr, KySourceLine where) const
{
    // The name is printed twice and the code as a signed decimal: E_FAIL under the name hr ends in
    // "hr = -2147467259".
    Message(u"Error CHR(%s):%s line %d, %s = %d\n", pszName, m_pszUnit, where.Line(), pszName, hr);
}

void CKyTrace::ReleaseObj(const WCHAR* pszWhat, KySourceLine where) const
{
    Message(u"Error RELEASE_OBJ(%s):%s line %d\n", pszWhat, m_pszUnit, where.Line());
}

void CKyTrace::ChildControl(const WCHAR* pszResult, const WCHAR* pszOwner, int nIndex, KySourceLine where) const
{
    Message(u"Error %s = %s->GetChildControl(%d) : %s, line %d\n", pszResult, pszOwner, nIndex, m_pszUnit,
        where.Line());
}

namespace framework::testing {

// Clearing the first character is enough to force a new read; the count of reads runs on.
void ForgetModuleName() { g_szModuleName[0] = 0; }
int ModuleNameReads() { return g_nModuleNameReads; }

} // namespace framework::testing
