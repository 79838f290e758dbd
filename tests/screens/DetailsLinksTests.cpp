// Which addresses the detail views' link rows take as a link.

#include "screens/DetailsLinks.h"

#include "platform/core/text.h"

#include <gtest/gtest.h>

namespace {

TEST(IsHttpUrl, OnlyHttpWithAHostIsALink)
{
    struct Case {
        std::u16string url;
        bool bLink;
    } const cases[] = {
        // http with a host, with or without a port, a path and a query.
        { u"http://shop.example", true },
        { u"http://shop.example/", true },
        { u"http://shop.example:8080/buy?track=7&store=x", true },
        { u"HTTP://Shop.Example/Lyrics", true },
        { u"http://user:pw@shop.example/p", true },
        // Other schemes.
        { u"https://shop.example/buy", false },
        { u"HTTPS://shop.example:443/", false },
        { u"ftp://files.example/video.mp4", false },
        { u"file:///windows/video.wmv", false },
        { u"mailto:someone@example.com", false },
        { u"javascript:alert(1)", false },
        // No host.
        { u"http:///path/only", false },
        { u"http:", false },
        { u"http:shop.example/buy", false },
        // Empty.
        { u"", false },
        // Garbage: nothing that splits as a URL.
        { u"shop.example/buy", false },
        { u"//shop.example/buy", false },
        { u"not a url at all", false },
        { u"::::", false },
        { u"http://shop.example:99999/", false },
        { u"http://shop example/", false },
        { u"http://shop.example/\r\nHost: other", false },
        { std::u16string(u"http://shop.example/a\0b", 23), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHttpUrl(c.url), c.bLink) << platform::Utf16ToUtf8(c.url);
}

} // namespace
