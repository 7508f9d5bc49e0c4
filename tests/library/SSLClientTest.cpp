// The HTTPS client against a real server on loopback with a certificate authority made for the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/library/SSLClient.h"
#include "tests/support/WebTestServer.h"

using halcyra::test::WebTestServer;
using E = SSLClient::Error;

// Each row runs one GET with a fresh client and checks the error number together with the presence
// of a response. A 404 and an unfollowed 302 count as success, because an HTTP status is not an
// error number.
TEST(SSLClient, AnswersAndFailuresGiveTheirErrorNumbers) {
    WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    server.setRoute("/missing", 404, "gone");
    server.setRoute("/api/media", 200, "[]");
    const std::string wrongName = "localhost:" + std::to_string(server.portNumber());  // certificate is for 127.0.0.1
    const std::string closed = "127.0.0.1:" + std::to_string(halcyra::test::closedPort());
    struct Case {
        const char* name;
        std::string host;
        std::string path;
        bool trustsTestAuthority;
        E error;
        int status;  // of the response, when there is one
    } cases[] = {
        {"404 is a success with its status", server.host(), "/missing", true, E::Success, 404},
        {"a closed port", closed, "/", true, E::Connection, 0},
        {"a stalled server", server.host(), "/stall", true, E::ConnectionTimeout, 0},
        {"a certificate for another name", wrongName, "/", true, E::SSLServerVerification, 0},
        {"an authority the system does not trust", server.host(), "/missing", false, E::SSLServerVerification, 0},
        {"a redirect loop", server.host(), "/loop", true, E::ExceedRedirectCount, 0},
        {"an https-to-http redirect is returned, not followed", server.host(), "/to-http", true, E::Success, 302},
        {"an https redirect is followed", server.host(), "/hop", true, E::Success, 200},
        {"a port that is no number", "127.0.0.1:x", "/", true, E::Connection, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment belongs to the whole process and outlives a row, so every row either
        // sets or removes the variable, and does so before its client is made. Without it, the
        // system's own trust judges the same server certificate.
        if (c.trustsTestAuthority)
            setenv("HALCYRA_CA_FILE", server.caFile().c_str(), 1);
        else
            unsetenv("HALCYRA_CA_FILE");
        SSLClient client(c.host);
        // Deadlines only a hang exceeds: on a busy machine the test server's handshake alone has
        // taken over 2 s. The stalled server never answers and trips the read deadline.
        client.setConnectionTimeout(15000);
        client.setReadTimeout(5000);
        client.setFollowRedirects(true);
        SSLClient::Result result = client.get(c.path.c_str(), {});
        EXPECT_EQ(result.error, c.error) << SSLClient::errorText(result.error);
        // A response exists exactly when the error is Success. The assertion ends the test on a
        // mismatch, so the status below is compared only for rows that expect one.
        ASSERT_EQ(result.response != nullptr, c.error == E::Success);
        if (result.response) {
            EXPECT_EQ(result.response->status, c.status);
        }
    }
    for (const auto& request : server.requests()) EXPECT_NE(request.path, "/plain");
}

TEST(SSLClient, ATotalDeadlineEndsADrippingReplyAndOversizedBodiesAreRefused) {
    WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        const char* path;
        // Zero acts as no limit: the rows with totalMs 0 still expect a complete or a too large
        // reply, and the dripping row with maxBytes 0 expects a timeout instead of TooLarge.
        int32_t totalMs;
        uint64_t maxBytes;
        E error;
        int maxSeconds;
    } cases[] = {
        // Two bytes every half second never trip the one-byte-a-second read rule.
        {"a reply that drips ends at the total deadline", "/drip", 2500, 0, E::ConnectionTimeout, 12},
        {"an announced length beyond the bound", "/big?mb=20", 0, 1u << 20, E::TooLarge, 12},
        {"a body without a length grows beyond the bound", "/big?mb=20&nolength=1", 0, 1u << 20, E::TooLarge, 12},
        {"a body within the bound", "/big?mb=1", 0, 1u << 20, E::Success, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SSLClient client(server.host());
        client.setConnectionTimeout(5000);
        // Longer than the 12 seconds the dripping row may take. If only the read deadline ended
        // that reply, the time check would fail, so the total deadline of 2.5 seconds has to do
        // it.
        client.setReadTimeout(30000);
        client.setTotalTimeout(c.totalMs);
        client.setMaxBodyBytes(c.maxBytes);
        const auto started = Clock::now();
        SSLClient::Result result = client.get(c.path, {});
        // The cast drops the fraction, so 11.9 seconds count as 11 and stay below a limit of 12.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
        EXPECT_EQ(result.error, c.error) << SSLClient::errorText(result.error);
        EXPECT_LT(seconds, c.maxSeconds);
        if (result.response) {
            // The body of /big?mb=1 is 1048576 bytes, exactly the bound of 1u << 20, so a body of
            // the full size is still accepted.
            EXPECT_EQ(result.response->body.size(), 1u << 20);
        }
    }
}

TEST(SSLClient, SendsHeadersAsGivenAndRefusesLineBreaks) {
    WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    server.setRoute("/h", 200, "ok");
    SSLClient client(server.host());
    // The two names differ only in case. Both must arrive, unmerged and in this order.
    SSLClient::Result sent = client.get("/h", {{"X-Two", "a"}, {"x-two", "b"}, {"User-Agent", "halcyra-app/1.0"}});
    ASSERT_TRUE(sent.response);
    EXPECT_EQ(sent.response->body, "ok");
    EXPECT_EQ(sent.response->headers.find("content-length")->second, "2");
    // A carriage return and line feed inside a value would end the header line and turn the rest
    // into a header of its own, so the client refuses the whole request.
    SSLClient::Result injected = client.get("/h", {{"X-Evil", "a\r\nInjected: yes"}});
    EXPECT_EQ(injected.error, E::Unknown);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);  // the refused request never left
    std::vector<std::string> twos;
    for (const auto& [name, value] : requests[0].headers)
        if (strcasecmp(name.c_str(), "x-two") == 0) twos.push_back(value);
    EXPECT_EQ(twos, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(requests[0].header("User-Agent"), "halcyra-app/1.0");
}

TEST(SSLClient, MultipartBodyIsByteExact) {
    const std::string boundary = "----HalcyraFormBoundaryabc";
    // The literal is cut at its NUL byte when it becomes a string, so the expected part holds just
    // PNG. An empty file name leaves out the filename attribute, and an empty type leaves out the
    // Content-Type line. Each delimiter is two dashes plus the boundary, and the last has two more
    // dashes behind it.
    EXPECT_EQ(SSLClient::multipartBody({{"preview", "PNG\0x", "preview.png", "image/png"}, {"title", "T", "", ""}},
                                       boundary),
              "------HalcyraFormBoundaryabc\r\n"
              "Content-Disposition: form-data; name=\"preview\"; filename=\"preview.png\"\r\n"
              "Content-Type: image/png\r\n\r\nPNG\r\n"
              "------HalcyraFormBoundaryabc\r\n"
              "Content-Disposition: form-data; name=\"title\"\r\n\r\nT\r\n"
              "------HalcyraFormBoundaryabc--\r\n");
    EXPECT_EQ(SSLClient::multipartBody({}, boundary), "------HalcyraFormBoundaryabc--\r\n");
    EXPECT_NE(SSLClient::makeBoundary(), SSLClient::makeBoundary());

    WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    server.setRoute("/form", 201, "{}");
    // The explicit length of 8 keeps the NUL byte inside the preview data.
    std::vector<SSLClient::FormItem> items{{"title", "Tunnel", "", "text/plain"},
                                           {"preview", std::string("\x89PNG\r\n\0\x1a", 8), "preview.png", "image/png"}};
    SSLClient::Result result = SSLClient(server.host()).postMultipart("/form", {}, items);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->status, 201);
    auto request = server.requests().at(0);
    std::string type = request.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    // The client picks its own boundary, so the expected body is rebuilt with the one announced in
    // the header.
    EXPECT_EQ(request.body, SSLClient::multipartBody(items, type.substr(prefix.size())));
}

TEST(SSLClient, ProgressReportsAndFalseCancels) {
    WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    server.putFile("clip.bin", std::string(300000, 'v'));
    SSLClient client(server.host());
    uint64_t lastReceived = 0, lastTotal = 0;
    SSLClient::Result whole = client.get("/files/clip.bin", {}, [&](uint64_t received, uint64_t total) {
        lastReceived = received;
        lastTotal = total;
        return true;
    });
    ASSERT_TRUE(whole.response);
    EXPECT_EQ(whole.response->body.size(), 300000u);
    EXPECT_EQ(lastReceived, 300000u);
    EXPECT_EQ(lastTotal, 300000u);

    // lastTotal still holds 300000 from the first download, so a zero afterwards shows that the
    // callback ran and got zero for a length the server did not announce.
    SSLClient::Result unknownLength = client.get("/files/clip.bin?nolength=1", {}, [&](uint64_t, uint64_t total) {
        lastTotal = total;
        return true;
    });
    ASSERT_TRUE(unknownLength.response);
    EXPECT_EQ(lastTotal, 0u);

    int calls = 0;
    // The comparison is already false on the first call, where calls becomes 1. The count checked
    // below shows that no further call follows a cancel.
    SSLClient::Result cancelled = client.get("/files/clip.bin", {}, [&](uint64_t, uint64_t) { return ++calls < 1; });
    EXPECT_EQ(cancelled.error, E::Canceled);
    EXPECT_FALSE(cancelled.response);
    EXPECT_EQ(calls, 1);
}

// The literals 0 and 13 tie each text to its number, so renumbering those errors breaks this test.
// Numbers without a text of their own, here 15 and -1, give Invalid.
TEST(SSLClient, ErrorTexts) {
    EXPECT_STREQ(SSLClient::errorText(0), "Success (no error)");
    EXPECT_STREQ(SSLClient::errorText(E::Canceled), "Connection handling canceled");
    EXPECT_STREQ(SSLClient::errorText(13), "Connection timed out");
    EXPECT_STREQ(SSLClient::errorText(E::TooLarge), "Reply too large");
    EXPECT_STREQ(SSLClient::errorText(15), "Invalid");
    EXPECT_STREQ(SSLClient::errorText(-1), "Invalid");
}
