#pragma once
// URL cracking and creation of the handset's internet library: splits
// "scheme://user:password@host:port/path?extra" into its parts and puts parts together again.

#include "platform/core/types.h"

using INTERNET_PORT = WORD;

enum INTERNET_SCHEME : int {
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_GOPHER = 2,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
    INTERNET_SCHEME_NEWS = 6,
    INTERNET_SCHEME_MAILTO = 7,
};

inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;

// For each part: a non-null buffer with a non-zero length (its capacity in characters)
// receives a terminated copy and the length becomes the copied count; a null buffer with
// a non-zero length receives a pointer into the URL and its length; a zero length leaves
// the part out. When the extra information (from '?' or '#') is left out, the path
// carries it.
struct URL_COMPONENTSW {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};

// dwUrlLength 0 means a terminated string. No flags are supported (0). FALSE with the
// last error: ERROR_INTERNET_UNRECOGNIZED_SCHEME without "scheme:",
// ERROR_INTERNET_INVALID_URL for a bad port, a control character or a blank in the
// authority, ERROR_INSUFFICIENT_BUFFER when a buffer is too small (its length then holds
// the room needed), ERROR_INVALID_PARAMETER for a bad record.
BOOL InternetCrackUrlW(LPCWSTR pszUrl, DWORD dwUrlLength, DWORD dwFlags, URL_COMPONENTSW* pComponents);

// Escapes the unsafe characters of the path and the extra information (InternetCreateUrlW).
inline constexpr DWORD ICU_ESCAPE = 0x80000000u;

// Puts the parts of the record together: scheme (its text, else the scheme number),
// "//", user name and password with "@", host, ":" port unless it is 0 or the scheme's
// default, path, extra information. A part's length 0 with a non-null pointer means a
// terminated text; a null pointer leaves the part out.
// With ICU_ESCAPE, the path and the extra information have blanks, control characters,
// the characters < > " { } | \ ^ ~ [ ] ` and everything outside ASCII (as its UTF-8 bytes)
// written as %XX; "%" itself stays, so that what a caller escaped already is escaped
// once, and so do the delimiters "/", "?", "&", "=" and "#".
// *pdwUrlLength holds the room of pszUrl in characters. On success it becomes the length
// written (without the terminator); FALSE with ERROR_INSUFFICIENT_BUFFER when pszUrl is
// null or too small, and it then holds the room needed, terminator included.
// FALSE with ERROR_INVALID_PARAMETER for a bad record or flag, or a scheme without text.
BOOL InternetCreateUrlW(const URL_COMPONENTSW* pComponents, DWORD dwFlags, LPWSTR pszUrl, DWORD* pdwUrlLength);
