/*
 * Runs the Python signer as one shell command per request and turns a failing exit status into an
 * exception. The constructor runs keygen first, because prepare and sign are both given the key
 * path it fills.
 */
#include "tests/support/PackageSigner.h"

#include "tests/support/Process.h"

#include <stdexcept>

namespace testsupport {

CPackageSigner::CPackageSigner()
    : m_strKeyPath(m_dir.File("development.key"))
{
    m_strPublicKey = Run("keygen " + Quote(m_strKeyPath));
    while (!m_strPublicKey.empty() && (m_strPublicKey.back() == '\n' || m_strPublicKey.back() == '\r'))
        m_strPublicKey.pop_back();
    // Run merges stderr into its result, so a warning printed beside the key changes the length
    // and is caught here, with its text in the exception.
    if (m_strPublicKey.size() != 64)
        throw std::runtime_error("package signer: no public key: " + m_strPublicKey);
}

std::string CPackageSigner::PreparePackages()
{
    std::string folder = m_dir.File("packages");
    Run("prepare " + Quote(m_strKeyPath) + " " + Quote(folder));
    return folder;
}

void CPackageSigner::Sign(const std::string& path) { Run("sign " + Quote(m_strKeyPath) + " " + Quote(path)); }

std::string CPackageSigner::Run(const std::string& arguments)
{
    CommandResult result = RunCommand(Quote(VIREKO_SIGNER_PYTHON) + " "
                                      + Quote(std::string(VIREKO_SOURCE_DIR) + "/tools/package_signer/package_signer.py")
                                      + " " + arguments + " 2>&1");
    if (result.nStatus != 0)
        throw std::runtime_error("package signer " + arguments + ": " + result.out);
    return result.out;
}

} // namespace testsupport
