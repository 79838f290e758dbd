#include "tests/support/Process.h"
#include "tests/support/SearchService.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::CSearchServicePeer;
using testsupport::Quote;
using testsupport::RunCommand;

namespace {

const std::string IDENTITY = "AppNumber=10 AppVersion=1.6.57.0 APIVersion=1.0.0.0 IMEI=1 6IMSI=2 IMSI=2 "
                             "IDDEV=a0 DEV=Test LANG=EN";

// curl as a stand-in client: the status code of a GET with the client's identity.
std::string Status(const CSearchServicePeer& service, const std::string& pathAndQuery)
{
    return RunCommand("curl -s -o /dev/null -w '%{http_code}' -A " + Quote(IDENTITY) + " "
                      + Quote(service.BaseUrl() + pathAndQuery.substr(1))).out;
}

} // namespace

// The helper C++ tests start the service with: a free port, faults armed at start and
// later, the request log read back field by field.
TEST(SearchServicePeer, StartsArmsAndReportsWhatRequestsCarried)
{
    CSearchServicePeer::Options options;
    options.m_faults = { "match=checkForUpdate&count=1&status=503" };
    CSearchServicePeer service(options);
    EXPECT_EQ(service.Control("/_health"), "ok\n");
    EXPECT_EQ(Status(service, "/v2/?method=checkForUpdate"), "503");
    EXPECT_EQ(Status(service, "/v2/?method=checkForUpdate"), "200");

    service.Arm("match=getUserInformation&count=1&status=500");
    EXPECT_EQ(Status(service, "/v2/?method=getUserInformation&username=a%26b%3Dc"), "500");
    EXPECT_EQ(service.LastField("getUserInformation", "params.username"), "a&b=c");
    EXPECT_EQ(service.LastField("", "agent.dev"), "Test");
    EXPECT_EQ(service.RequestCount("checkForUpdate"), 2);
    EXPECT_TRUE(service.WaitForRequests("", 3));

    EXPECT_EQ(Status(service, "/v2?method=checkForUpdate"), "400");
    EXPECT_EQ(service.LastField("", "url_ok"), "false");
    service.Reset();
    EXPECT_EQ(service.RequestCount(), 0);
    EXPECT_THROW(service.LastField("", "status"), std::runtime_error);
}
