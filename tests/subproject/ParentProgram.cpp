// The parent project's program: it reaches the tree's headers by their folders, links its
// shell and service libraries, and prints a sum of fractions and a service URL.

#include "platform/core/text.h"
#include "service/UrlBuilder.h"
#include "shell/basetypes.h"

#include <cstdio>

int main()
{
    Fraction sum = Fraction(1, 3) + Fraction(1, 6);
    std::printf("%lld/%lld\n", static_cast<long long>(sum.num), static_cast<long long>(sum.den));
    CUrlBuilder builder(u"http://svc.example:8080/", u"search", 1);
    builder.AddParam(u"search_id", u"a~b c");
    std::printf("%s\n", platform::Utf16ToUtf8(builder.GetUrl()).c_str());
    return 0;
}
