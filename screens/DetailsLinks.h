#pragma once
// The web links of the recording and track details: the video, buy and lyrics rows and
// the addresses the user model's replies bring for them. A row stays disabled (a tap does
// nothing) until its reply brings an address that IsHttpUrl accepts; a tap on an enabled
// row opens its address. UI thread only.

#include <string>

// True only for an address with the http scheme and a host. https, every other scheme, no
// host and anything that does not split as a URL count as no link.
bool IsHttpUrl(const std::u16string& url);
