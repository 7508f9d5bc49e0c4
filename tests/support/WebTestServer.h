#pragma once
// A real HTTPS server on 127.0.0.1 for the web client's tests (tests/library/web_test_server.py),
// with a certificate authority and a server certificate (for IP 127.0.0.1 only) made by the
// openssl command while the test runs. Points HALCYRA_WEB_URL at the server and HALCYRA_CA_FILE
// at the authority; the server ends with the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

class WebTestServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string header(const std::string& name) const {
            for (const auto& [key, value] : headers)
                if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
            return {};
        }
    };

    WebTestServer() {
        namespace fs = std::filesystem;
        fs::create_directories(root() / "files");
        const std::string d = dir.path().string();
        std::string script = "cd '" + d + "' && "
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
            "-days 2 -subj '/CN=Halcyra Test CA' -addext basicConstraints=critical,CA:TRUE "
            "-addext keyUsage=critical,keyCertSign >/dev/null 2>&1 && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
            "-subj '/CN=127.0.0.1' >/dev/null 2>&1 && "
            "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
            "-extfile ext.cnf >/dev/null 2>&1";
        if (std::system(script.c_str()) != 0) return;
        std::string server = (dataDir().parent_path() / "tests/library/web_test_server.py").string();
        pid = startWithTheTest({"/usr/bin/python3", server, d + "/server.pem", d + "/server.key", root().string()});
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && !fs::exists(root() / "port"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(root() / "port") >> port;
        std::ifstream(root() / "h2port") >> http2Port;
        if (port == 0) return;
        setenv("HALCYRA_CA_FILE", caFile().c_str(), 1);
        setenv("HALCYRA_WEB_URL", url("").c_str(), 1);
        for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(proxy);
    }
    ~WebTestServer() { stopChild(pid, SIGTERM, std::chrono::seconds(10)); }

    bool isRunning() const { return port != 0; }
    int portNumber() const { return port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    std::string url(const std::string& path) const { return "https://" + host() + path; }
    // An address of the HTTP/2 listener, which answers every request with setHttp2Answer's.
    std::string http2Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(http2Port) + path;
    }
    // The HTTP/2 listener's answer: the first `share` of file NAME, in a stream that it then ends.
    void setHttp2Answer(const std::string& name, double share = 1.0) {
        std::ofstream(root() / "h2.json") << nlohmann::json{{"file", name}, {"stop", share}}.dump();
    }
    std::filesystem::path root() const { return dir.path() / "www"; }
    std::string caFile() const { return (dir.path() / "ca.pem").string(); }

    // The answer to `path` (with or without its query), after `delaySeconds`.
    void setRoute(const std::string& path, int status, const std::string& body, double delaySeconds = 0) {
        routes[path] = {{"status", status}, {"body", body}, {"delay", delaySeconds}};
        std::ofstream(root() / "routes.json") << routes.dump();
    }
    // A file the server offers under /files/NAME.
    void putFile(const std::string& name, const std::string& bytes) {
        std::ofstream(root() / "files" / name, std::ios::binary) << bytes;
    }

    std::vector<Request> requests() const {
        std::vector<Request> list;
        std::ifstream log(root() / "requests.log");
        for (std::string line; std::getline(log, line);) {
            auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_discarded()) continue;
            Request request{entry["method"], entry["path"], {}, decodeBase64(entry["body"])};
            for (const auto& pair : entry["headers"]) request.headers.emplace_back(pair[0], pair[1]);
            list.push_back(std::move(request));
        }
        return list;
    }

    static std::string decodeBase64(const std::string& text) {
        static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        unsigned value = 0;
        int bits = -8;
        for (char c : text) {
            size_t digit = alphabet.find(c);
            if (digit == std::string::npos) break;
            value = (value << 6) | static_cast<unsigned>(digit);
            bits += 6;
            if (bits >= 0) {
                out += static_cast<char>((value >> bits) & 0xff);
                bits -= 8;
            }
        }
        return out;
    }

private:
    TempDir dir;
    pid_t pid = -1;
    int port = 0;
    int http2Port = 0;
    nlohmann::json routes = nlohmann::json::object();
};

// A port on 127.0.0.1 that nothing listens on (bound once, then closed).
inline int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace halcyra::test

// Skips without the loopback HTTPS server (no openssl or python3); fails under CI=true, which has both.
#define HALCYRA_REQUIRE_SERVER(server)                                  \
    HALCYRA_NEEDS_SERVICE("web", (server).isRunning(),                  \
                          "the test HTTPS server could not be started (openssl, python3)")
