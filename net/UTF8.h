#pragma once
// The program's wide (UTF-16) text and UTF-8 on the wire. Both read their input up to its
// terminating zero; invalid input (a lone surrogate, a broken UTF-8 sequence) becomes
// U+FFFD.

#include "platform/core/types.h"

#include <string>

void ToUTF8(const WCHAR* pszText, std::string& out);
void FromUTF8(const char* pszText, std::u16string& out);
