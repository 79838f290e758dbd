/*
 * Runs the Python search service as a child process and reaches its test hooks with plain HTTP
 * requests over loopback. The constructor turns the options into arguments, starts the process and
 * waits for the port file, since every later request needs the port in it. The hook methods all go
 * through Control, which makes one connection per call and turns any status but 200 into an
 * exception. The process output goes to a file in the temporary folder, which also supplies the
 * reason when the start fails.
 */
#include "tests/support/SearchService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Keeps letters, digits, '-', '_' and '.', and writes any other byte as '%' and two hex digits: "a
// b&c" becomes "a%20b%26c". "params.username" stays as it is.
std::string Escape(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127 as well.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// One GET on a fresh connection; the service answers hooks with a Content-Length and closes.
std::string Get(uint16_t port, const std::string& target, int& nStatus)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    // Bounds each receive, so a service that hangs ends the loop below after ten silent seconds
    // instead of blocking the test.
    timeval timeout { 10, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        throw std::runtime_error("search service: cannot connect");
    }
    // The loop below reads until the connection closes and does not look at the length, so the
    // request asks for that close.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                        + "\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    size_t end = answer.find("\r\n\r\n");
    // The prefix is 9 characters long, so the three status digits stand at 9 to 11: "HTTP/1.1 404"
    // gives 404. An answer cut off before its blank line is refused here too.
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos)
        throw std::runtime_error("search service: no answer to " + target);
    nStatus = std::stoi(answer.substr(9, 3));
    return answer.substr(end + 4);
}

} // namespace

CSearchServicePeer::CSearchServicePeer()
    : CSearchServicePeer(Options {})
{
}

CSearchServicePeer::CSearchServicePeer(Options options)
{
    // The folder is new for this object, so a port file in it can only come from this start.
    std::string portFile = m_dir.File("port");
    std::vector<std::string> arguments = {
        "python3", std::string(VIREKO_SOURCE_DIR) + "/tools/search_service/server.py",
        "--port", "0", "--port-file", portFile, "--quiet",
        "--cache-dir", std::string(VIREKO_BINARY_DIR) + "/search-service-cache",
        "--log", m_dir.File("requests.jsonl"),
    };
    // Each fault gets a "--fault" of its own, so several can be armed from the start.
    for (const std::string& fault : options.m_faults)
        arguments.insert(arguments.end(), { "--fault", fault });
    if (!options.m_packagesDir.empty())
        arguments.insert(arguments.end(), { "--packages", options.m_packagesDir });
    if (!options.m_catalogue.empty())
        arguments.insert(arguments.end(), { "--catalogue", options.m_catalogue });
    m_process.Start(arguments, m_dir.File("service.log"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(portFile)) {
        // A process that has already ended fails at once, without using up the twenty seconds, and
        // the message carries what it wrote.
        if (std::chrono::steady_clock::now() > deadline || !m_process.IsRunning())
            throw std::runtime_error("search service did not start: " + Output());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_nPort = static_cast<uint16_t>(std::stoi(ReadFileText(portFile)));
}

// The service is stopped while m_dir still stands, as its logs are in that folder.
CSearchServicePeer::~CSearchServicePeer() { m_process.Stop(); }

std::string CSearchServicePeer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/"; }

std::string CSearchServicePeer::Control(const std::string& pathAndQuery) const
{
    int nStatus = 0;
    std::string body = Get(m_nPort, pathAndQuery, nStatus);
    if (nStatus != 200)
        throw std::runtime_error("search service: " + pathAndQuery + ": " + std::to_string(nStatus) + " " + body);
    return body;
}

// The rule is a query string already and goes in as it is; Escape would turn its '&' and '=' into
// plain text.
void CSearchServicePeer::Arm(const std::string& rule) const { Control("/_control/arm?" + rule); }

void CSearchServicePeer::Reset() const { Control("/_control/reset"); }

std::string CSearchServicePeer::LastField(const std::string& route, const std::string& field) const
{
    // The names are escaped so that a '&' in one cannot start another parameter. An empty route
    // leaves the parameter out, which asks about any route.
    std::string query = "/_last?field=" + Escape(field);
    if (!route.empty())
        query += "&route=" + Escape(route);
    return Control(query);
}

int CSearchServicePeer::RequestCount(const std::string& route) const
{
    return std::stoi(Control(route.empty() ? "/_count" : "/_count?route=" + Escape(route)));
}

bool CSearchServicePeer::WaitForRequests(const std::string& route, int n, int timeoutMs) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The count is asked for before the clock is looked at, so even a time-out of 0 gets one try.
    // Each round is a request of its own, and an exception from it goes through to the caller.
    while (RequestCount(route) < n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string CSearchServicePeer::Upload(int seq) const { return Control("/_upload/" + std::to_string(seq)); }

std::string CSearchServicePeer::Output() const
{
    // The constructor calls this while it builds its error text, so a log that cannot be read
    // gives an empty text and does not replace that error.
    try {
        return ReadFileText(m_dir.File("service.log"));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace testsupport
