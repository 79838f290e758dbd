/*
 * Checks a detached Ed25519 signature over the whole content of a package file against a public
 * key given in hex. Signature size and key are tested first; then the file is read into memory in
 * one piece, as the verification takes all bytes at once. An unreadable file and a wrong signature
 * both give false.
 */
#include "service/PackageSignature.h"

#include "platform/kernel/kernel.h"
#include "platform/storage/files.h"

#include <sodium.h>

#include <new>
#include <vector>

namespace {

bool ReadKey(const std::u16string& hex, unsigned char (&key)[crypto_sign_PUBLICKEYBYTES])
{
    if (hex.size() != 2 * crypto_sign_PUBLICKEYBYTES)
        return false;
    std::string ascii;
    for (char16_t c : hex) {
        // The cast would fold larger values onto ASCII: 0x0141 would become 0x41, a valid hex
        // digit.
        if (c > 0x7F)
            return false;
        ascii += static_cast<char>(c);
    }
    size_t nLength = 0;
    const char* pEnd = nullptr;
    return sodium_hex2bin(key, sizeof(key), ascii.data(), ascii.size(), nullptr, &nLength, &pEnd) == 0
        && nLength == sizeof(key) && pEnd == ascii.data() + ascii.size();
}

bool ReadWholeFile(const std::u16string& path, std::vector<unsigned char>& data)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = false;
    DWORD nHigh = 0;
    DWORD nSize = GetFileSize(hFile, &nHigh);
    // A file of 4 GB or more has a high part and is refused.
    if (nSize != INVALID_FILE_SIZE && nHigh == 0) {
        try {
            data.resize(nSize);
            DWORD nRead = 0;
            bOk = nSize == 0 || (ReadFile(hFile, data.data(), nSize, &nRead, nullptr) && nRead == nSize);
        } catch (const std::bad_alloc&) {
            bOk = false;
        }
    }
    CloseHandle(hFile);
    return bOk;
}

} // namespace

bool VerifyPackageSignature(const std::u16string& packagePath, const BYTE* pSignature, size_t nSignature,
                            const std::u16string& publicKeyHex)
{
    static_assert(crypto_sign_BYTES == PACKAGE_SIGNATURE_SIZE);
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (!pSignature || nSignature != PACKAGE_SIGNATURE_SIZE || sodium_init() < 0)
        return false;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    if (!ReadKey(publicKeyHex, key))
        return false;
    std::vector<unsigned char> data;
    if (!ReadWholeFile(packagePath, data))
        return false;
    return crypto_sign_verify_detached(pSignature, data.data(), data.size(), key) == 0;
}
