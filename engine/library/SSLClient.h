#pragma once
// The engine's only HTTP client: HTTPS on libcurl (OpenSSL, the system's certificate store), one
// blocking request per call on the caller's thread. Every request opens its own connection and
// closes it before returning; nothing is shared between requests but the multipart boundary source.
//
// Safety: the server's certificate and host name are always checked (TLS 1.2 or later), redirects
// are followed only to https addresses, and a header holding CR, LF or NUL refuses the request.
// HALCYRA_CA_FILE, when set, names the certificate bundle to trust instead of the system's (tests
// trust the certificate authority they make).
//
// Threads: any; a client object belongs to one thread at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SSLClient {
public:
    // Header names compare without regard to case; equal names keep their insertion order.
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Headers = std::multimap<std::string, std::string, NameLess>;

    struct Response {
        int32_t status = -1;
        Headers headers;
        std::string body;  // empty when the request streamed its body to a sink
        // HTTP marked where the body ends (a Content-Length, the last chunk of a chunked body, the
        // end of an HTTP/2 or later stream), so a body cut short came as an error, not as this
        // response. False for a body that ended only because the server closed the connection.
        bool isFramed = false;
    };

    enum class Error : int32_t {
        Success = 0,
        Unknown = 1,
        Connection = 2,
        BindIPAddress = 3,
        Read = 4,
        Write = 5,
        ExceedRedirectCount = 6,
        Canceled = 7,
        SSLConnection = 8,
        SSLLoadingCerts = 9,
        SSLServerVerification = 10,
        UnsupportedMultipartBoundaryChars = 11,
        Compression = 12,
        ConnectionTimeout = 13,  // also the end of the total deadline
        TooLarge = 14,           // the body held in memory would pass setMaxBodyBytes
    };

    // A result has a response exactly when its error is Success; any HTTP status is a success.
    struct Result {
        std::unique_ptr<Response> response;
        Error error = Error::Unknown;
    };

    struct FormItem {
        std::string name;
        std::string content;
        std::string filename;     // may be empty
        std::string contentType;  // may be empty
    };

    // (bytes of this answer received so far, its Content-Length or 0); false cancels (Canceled).
    using Progress = std::function<bool(uint64_t received, uint64_t total)>;
    // Takes each piece of the body, with the answer's status, instead of the response keeping it;
    // false fails the request (Write).
    using BodySink = std::function<bool(int32_t status, const char* data, size_t size)>;
    // Sees the final answer's status and headers before its first body byte (or at its end when it
    // has none); false cancels the request (Canceled).
    using HeadCheck = std::function<bool(int32_t status, const Headers& headers)>;

    // `host` is a name, optionally followed by ":" and a port (443 without).
    explicit SSLClient(std::string host);

    void setConnectionTimeout(int32_t ms) { connectTimeoutMs = ms; }
    void setReadTimeout(int32_t ms) { readTimeoutMs = ms; }
    void setWriteTimeout(int32_t ms) { writeTimeoutMs = ms; }
    // The whole request, redirects included, ends after this long however the bytes arrive
    // (ConnectionTimeout); 0 sets no such bound. The read timeout alone lets a reply that drips a
    // byte now and then run for ever.
    void setTotalTimeout(int32_t ms) { totalTimeoutMs = ms; }
    // The largest body a request keeps in its response (TooLarge beyond it, checked against the
    // announced length first); 0 sets no bound. Bodies streamed to a sink are the sink's business.
    void setMaxBodyBytes(uint64_t bytes) { maxBodyBytes = bytes; }
    void setHeadCheck(HeadCheck check) { headCheck = std::move(check); }
    // Asked about once a second while the request runs, bytes or not; true cancels it (Canceled).
    void setCancelCheck(std::function<bool()> check) { cancelCheck = std::move(check); }
    void setFollowRedirects(bool follow) { followRedirects = follow; }
    // Writes a warning line and changes nothing: certificates are always checked.
    void disableCertificateVerification();

    Result get(const std::string& path, const Headers& headers, Progress progress, BodySink sink = {});
    Result get(const char* path, const Headers& headers);
    Result post(const char* path, const Headers& headers, const std::string& body, const char* contentType);
    Result postMultipart(const std::string& path, const Headers& headers, const std::vector<FormItem>& items);
    Result send(const char* method, const std::string& path, const Headers& headers, const std::string& body,
                const std::string& contentType, Progress progress, BodySink sink = {});

    static const char* errorText(Error error);
    static const char* errorText(int32_t error);

    // A fresh boundary: "----HalcyraFormBoundary" and two 64-bit random numbers in hexadecimal.
    static std::string makeBoundary();
    static std::string multipartBody(const std::vector<FormItem>& items, const std::string& boundary);

    Headers defaultHeaders;

private:
    std::string host;
    int32_t connectTimeoutMs = 300000;
    int32_t readTimeoutMs = 300000;
    int32_t writeTimeoutMs = 5000;
    int32_t totalTimeoutMs = 0;
    uint64_t maxBodyBytes = 0;
    HeadCheck headCheck;
    std::function<bool()> cancelCheck;
    bool followRedirects = false;
};
