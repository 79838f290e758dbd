#pragma once
// The check an update package passes before it is handed to the installer: a detached
// Ed25519 signature over the whole file, made with the publisher's key, whose public half
// the setting "update_public_key" holds as 64 hexadecimal digits.

#include "platform/core/types.h"

#include <string>

inline constexpr size_t PACKAGE_SIGNATURE_SIZE = 64;

// True only when the file (a device path) can be read whole and the signature of exactly
// PACKAGE_SIGNATURE_SIZE bytes verifies over it with the key. A key that is not 64
// hexadecimal digits verifies nothing.
bool VerifyPackageSignature(const std::u16string& packagePath, const BYTE* pSignature, size_t nSignature,
                            const std::u16string& publicKeyHex);
