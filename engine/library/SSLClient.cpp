/*
 * Performs blocking HTTPS requests with libcurl and turns each outcome into a response or an error
 * code. The public calls all end in send, which checks the host, headers and path, then runs one
 * curl handle for each hop of a redirect chain. The curl callbacks share a Transfer with send:
 * they gather headers, settle whether the answer is a redirect, and pass the body to the caller's
 * sink or into the response. A callback that stops a transfer leaves a flag in it, which send
 * reads before curl's own code.
 */
#include "engine/library/SSLClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <random>

#include "engine/core/Logging.h"

namespace {
constexpr int maxRedirects = 10;

// Global set-up must finish before the first handle exists and must not run twice at once, so
// requests starting together on several threads wait here for one initialisation.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reached only when no Transfer flag explains the failure: a stop from onBody has been answered by
// send before this. CURLE_ABORTED_BY_CALLBACK therefore stands for onTick. The connect,
// no-progress and total time limits all arrive as CURLE_OPERATION_TIMEDOUT and cannot be told
// apart afterwards.
SSLClient::Error mapCurlError(CURLcode code) {
    using E = SSLClient::Error;
    switch (code) {
        case CURLE_OK: return E::Success;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_GOT_NOTHING: return E::Connection;
        case CURLE_INTERFACE_FAILED: return E::BindIPAddress;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE: return E::Read;
        case CURLE_SEND_ERROR: return E::Write;
        case CURLE_TOO_MANY_REDIRECTS: return E::ExceedRedirectCount;
        case CURLE_ABORTED_BY_CALLBACK: return E::Canceled;
        case CURLE_SSL_CONNECT_ERROR: return E::SSLConnection;
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM: return E::SSLLoadingCerts;
        case CURLE_PEER_FAILED_VERIFICATION: return E::SSLServerVerification;
        case CURLE_BAD_CONTENT_ENCODING: return E::Compression;
        case CURLE_OPERATION_TIMEDOUT: return E::ConnectionTimeout;
        default: return E::Unknown;
    }
}

// A line break inside a header or path would end its line early and turn the rest into another
// header. The explicit length 3 matters: built from the bare literal, the string would stop before
// the NUL and never search for it.
bool hasControlCharacters(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Everything one transfer collects; reset for each hop of a redirect chain.
struct Transfer {
    // Borrowed from the CurlHandle of the current hop, so it is valid only until that hop's loop
    // body ends.
    CURL* curl = nullptr;
    bool followRedirects = false;
    const SSLClient::Progress* progress = nullptr;
    const SSLClient::BodySink* sink = nullptr;
    const SSLClient::HeadCheck* headCheck = nullptr;
    uint64_t maxBodyBytes = 0;  // 0: no bound
    std::unique_ptr<SSLClient::Response> response;
    uint64_t received = 0;
    // The announced Content-Length, or 0 when there is none or it is no plain number; progress
    // callbacks get it as it is.
    uint64_t total = 0;
    bool decided = false;     // the first body byte (or the end) has settled `isHop`
    bool isHop = false;       // a redirect that will be followed: its body is dropped
    bool cancelled = false;   // the progress callback said no
    bool sinkFailed = false;  // the body sink said no
    bool isTooLarge = false;  // the kept body would pass maxBodyBytes

    // Leaves the pointers and the limit alone, since they hold for the whole call. Without the
    // reset, the `decided` of a redirect would carry over and the next answer would be taken for a
    // hop too.
    void reset() {
        response = std::make_unique<SSLClient::Response>();
        received = total = 0;
        decided = isHop = cancelled = sinkFailed = isTooLarge = false;
    }

    // A 3xx with an https Location is a hop when redirects are followed.
    std::string hopTarget() {
        if (!followRedirects) return {};
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        if (code < 300 || code > 399) return {};
        char* location = nullptr;
        // With CURLOPT_FOLLOWLOCATION off, curl reports here the address it would have gone to,
        // with a relative Location already made absolute. The text belongs to the handle, hence
        // the copy below.
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (!location) return {};
        std::string target = location;
        // An empty result makes the answer final: a 302 to a plain http address is handed to the
        // caller as a 302, body included.
        return target.rfind("https://", 0) == 0 ? target : std::string();  // never from https to http
    }

    // False when the head check refused the answer.
    bool decide() {
        // Runs its checks once per answer, though onBody calls it for each chunk and send calls it
        // again at the end; later calls repeat the first verdict. It needs the complete headers,
        // which is why it waits for the first body byte or the end of the transfer.
        if (decided) return !cancelled;
        decided = true;
        isHop = !hopTarget().empty();
        auto found = response->headers.find("Content-Length");
        if (found != response->headers.end()) {
            const std::string& text = found->second;
            char* end = nullptr;
            unsigned long long value = std::strtoull(text.c_str(), &end, 10);
            // strtoull would accept a sign or leading blanks, so the first character must be a
            // digit and the number must reach the end of the text: "1200" gives 1200, while "-1"
            // and "12a" count as not announced.
            bool isNumber = !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && end && *end == '\0';
            total = isNumber ? value : 0;
        }
        // The caller's check sees only the final answer, never a redirect that will be followed. A
        // refusal is recorded as a cancellation, so send reports Canceled.
        if (!isHop && headCheck && *headCheck) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            cancelled = !(*headCheck)(static_cast<int32_t>(status), response->headers);
        }
        return !cancelled;
    }
};

// Called by curl once per header line. It must return the full length even for lines it skips,
// such as the blank line that ends the head, because any other value aborts the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    std::string line(data, length);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {  // a status line: an interim answer's headers are dropped
        transfer->response->headers.clear();
        return length;
    }
    size_t colon = line.find(':');
    if (line.empty() || colon == std::string::npos) return length;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' ') == std::string::npos ? value.size() : value.find_first_not_of(' '));
    transfer->response->headers.emplace(line.substr(0, colon), value);
    return length;
}

// Called by curl for each piece of body. Returning 0 for a non-empty piece makes curl abort with a
// write error, so each such path has its reason recorded in a flag first.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    if (!transfer->decide()) return 0;
    if (transfer->isHop) return length;
    if (*transfer->sink) {
        long status = 0;
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
        if (!(*transfer->sink)(static_cast<int32_t>(status), data, length)) {
            transfer->sinkFailed = true;
            return 0;
        }
    } else {
        uint64_t limit = transfer->maxBodyBytes;
        // The size bound covers only bodies kept in memory; a sink has to limit itself. With a
        // limit of 1000, an announced 5000 is refused at the first piece, and an unannounced body
        // holding 900 is refused when 200 more arrive. A body of exactly 1000 passes.
        if (limit > 0 && (transfer->total > limit || transfer->response->body.size() + length > limit)) {
            transfer->isTooLarge = true;
            return 0;
        }
        transfer->response->body.append(data, length);
    }
    transfer->received += length;
    // Progress runs after the piece was delivered, so a caller that cancels here has already
    // received the bytes being counted.
    if (*transfer->progress && !(*transfer->progress)(transfer->received, transfer->total)) {
        transfer->cancelled = true;
        return 0;
    }
    return length;
}

// Whether HTTP itself marked the end of the answer `curl` received with `headers`.
bool isFramedAnswer(CURL* curl, const SSLClient::Headers& headers) {
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    // From HTTP/2 on, the protocol marks the end of each stream itself, so no header is needed to
    // tell it.
    if (version >= CURL_HTTP_VERSION_2_0) return true;
    if (headers.count("Content-Length")) return true;
    // Chunked framing counts only when it is the last coding of an HTTP/1.1 answer.
    auto coding = headers.equal_range("Transfer-Encoding");
    if (version != CURL_HTTP_VERSION_1_1 || coding.first == coding.second) return false;
    std::string last = std::prev(coding.second)->second;
    // Only the last coding tells where the body ends: "gzip, chunked" leaves "chunked" and counts,
    // while "chunked, gzip" leaves "gzip" and does not.
    if (size_t comma = last.rfind(','); comma != std::string::npos) last.erase(0, comma + 1);
    std::erase_if(last, [](char c) { return c == ' ' || c == '\t'; });
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return std::tolower(c); });
    return last == "chunked";
}

// Curl calls this regularly during a transfer, also while no data arrives, so a cancellation need
// not wait for the next piece. A non-zero return aborts the transfer.
int onTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* check = static_cast<const std::function<bool()>*>(user);
    return *check && (*check)() ? 1 : 0;
}

// Owns one hop's handle and header list. Curl does not copy the list, so it has to live until the
// request is over; tying both to one scope also frees them on each early return in send.
struct CurlHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle() {
        curl_slist_free_all(headers);
        if (curl) curl_easy_cleanup(curl);
    }
};
}  // namespace

// Header names compare without regard to case, so a server's "content-length" is found as
// "Content-Length". The casts are needed because tolower is undefined for negative char values.
bool SSLClient::NameLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

SSLClient::SSLClient(std::string hostText) : host(std::move(hostText)) {}

void SSLClient::disableCertificateVerification() {
    logMessage("Warning: Disabling SSL server certificate verification! This is insecure.");
}

// With a sink, the body goes there piece by piece and the response's own body stays empty; without
// one it is collected in the response.
SSLClient::Result SSLClient::get(const std::string& path, const Headers& headers, Progress progress, BodySink sink) {
    return send("GET", path, headers, std::string(), std::string(), std::move(progress), std::move(sink));
}

SSLClient::Result SSLClient::get(const char* path, const Headers& headers) {
    return send("GET", path ? path : "", headers, std::string(), std::string(), Progress());
}

SSLClient::Result SSLClient::post(const char* path, const Headers& headers, const std::string& body,
                                  const char* contentType) {
    return send("POST", path ? path : "", headers, body, contentType ? contentType : "", Progress());
}

SSLClient::Result SSLClient::postMultipart(const std::string& path, const Headers& headers,
                                           const std::vector<FormItem>& items) {
    // The same boundary must appear in the body and in the Content-Type header, or the server
    // cannot split the parts, so it is made once and used for both.
    std::string boundary = makeBoundary();
    return send("POST", path, headers, multipartBody(items, boundary), "multipart/form-data; boundary=" + boundary,
                Progress());
}

SSLClient::Result SSLClient::send(const char* method, const std::string& path, const Headers& headers,
                                  const std::string& body, const std::string& contentType, Progress progress,
                                  BodySink sink) {
    Result result;
    std::string name = host;
    long port = 443;
    // A host may carry a port, as in "name:8443"; without a colon the port stays 443.
    if (size_t colon = host.find(':'); colon != std::string::npos) {
        // A port that is no number in range refuses the request instead of throwing out of a worker.
        std::string digits = host.substr(colon + 1);
        char* end = nullptr;
        long value = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) || value < 1 || value > 65535) {
            logMessage("SSLClient: invalid port in host %s", host.c_str());
            result.error = Error::Connection;
            return result;
        }
        name = host.substr(0, colon);
        port = value;
    }

    Headers all = defaultHeaders;
    for (const auto& [key, value] : headers) all.emplace(key, value);
    // Checks the default headers together with the caller's, before any connection is opened.
    for (const auto& [key, value] : all) {
        if (key.empty() || key.find(':') != std::string::npos || hasControlCharacters(key) ||
            hasControlCharacters(value)) {
            logMessage("SSLClient: refusing a request whose header %s holds a line break or NUL", key.c_str());
            result.error = Error::Unknown;
            return result;
        }
    }
    if (hasControlCharacters(contentType) || hasControlCharacters(path) || name.empty()) {
        logMessage("SSLClient: refusing a request with an unusable host, path or content type");
        result.error = Error::Unknown;
        return result;
    }

    initialiseCurlOnce();
    std::string method0 = method ? method : "GET";
    std::string url = "https://" + name + ":" + std::to_string(port) + (path.empty() || path[0] != '/' ? "/" : "") + path;
    bool isHead = method0 == "HEAD";
    std::string currentBody = body;

    using Clock = std::chrono::steady_clock;
    // Taken once before the loop, so that the total time limit covers the whole redirect chain and
    // not each hop.
    const Clock::time_point started = Clock::now();
    // Holds pointers to this call's parameters and to the client's headCheck, so these must stay
    // in place until send returns.
    Transfer transfer;
    transfer.maxBodyBytes = maxBodyBytes;
    transfer.headCheck = &headCheck;
    transfer.followRedirects = followRedirects;
    transfer.progress = &progress;
    transfer.sink = &sink;
    for (int hop = 0;; ++hop) {
        CurlHandle handle;
        if (!handle.curl) {
            result.error = Error::Unknown;
            return result;
        }
        CURL* curl = handle.curl;
        transfer.curl = curl;
        transfer.reset();

        // Curl's own Accept and Expect lines are left out: the request carries the caller's headers.
        handle.headers = curl_slist_append(handle.headers, "Accept:");
        // A name with nothing after the colon tells curl to leave out the line it would add
        // itself. The bare "Content-Type:" below does the same for the form type curl gives to a
        // POST.
        handle.headers = curl_slist_append(handle.headers, "Expect:");
        for (const auto& [key, value] : all)
            handle.headers = curl_slist_append(handle.headers, (key + ": " + value).c_str());
        if (!contentType.empty())
            handle.headers = curl_slist_append(handle.headers, ("Content-Type: " + contentType).c_str());
        else
            handle.headers = curl_slist_append(handle.headers, "Content-Type:");

        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        // Keeps curl from using signals for its timeouts, which would be unsafe in a process that
        // runs requests on several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Halcyra/1.0");
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (const char* caFile = std::getenv("HALCYRA_CA_FILE"); caFile && *caFile)
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
        // Zero would select curl's own default instead of a short limit, so the value is at least
        // 1.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(connectTimeoutMs, 1)));
        // The read timeout: a transfer that moves no byte for that long (at least a second) times out.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Curl counts this limit in whole seconds and the division rounds down: 2500 ms becomes 2
        // s, and 300 ms is raised to 1 s.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(readTimeoutMs / 1000, 1)));
        (void)writeTimeoutMs;  // sending is covered by the same no-progress limit
        if (totalTimeoutMs > 0) {
            auto spentMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
            // With a total of 10000 ms and 4000 ms spent on earlier hops, this one gets 6000. When
            // nothing is left it still gets 1 ms, because 0 would mean no limit at all.
            long leftMs = std::max<long>(static_cast<long>(totalTimeoutMs - spentMs), 1);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, leftMs);
        }
        // Redirects are followed by the loop, not by curl, so that each target passes hopTarget's
        // https test and redirect bodies stay away from the sink.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        if (cancelCheck) {
            // Curl calls the progress function only when this option is switched off.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onTick);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelCheck);
        }
        if (isHead) {
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        } else if (method0 == "GET" && currentBody.empty()) {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            // POSTFIELDS alone would make the request a POST, so a different method has to be
            // named explicitly.
            if (method0 != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method0.c_str());
            if (!currentBody.empty() || method0 == "POST") {
                // Curl keeps only this pointer, so currentBody must not change until the transfer
                // ends. The explicit size lets the body contain NUL bytes, and an empty POST still
                // announces length 0.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, currentBody.data());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(currentBody.size()));
            }
        }

        CURLcode code = curl_easy_perform(curl);
        // The flags come before `code`: when onBody stops a transfer, curl reports just a write
        // error, which would be mapped to Unknown. On each failure the partly filled response is
        // left behind in `transfer`.
        if (transfer.cancelled) {
            result.error = Error::Canceled;
            return result;
        }
        if (transfer.sinkFailed) {
            result.error = Error::Write;
            return result;
        }
        if (transfer.isTooLarge) {
            result.error = Error::TooLarge;
            return result;
        }
        if (code != CURLE_OK) {
            result.error = mapCurlError(code);
            return result;
        }
        if (!transfer.decide()) {  // an answer without a body
            result.error = Error::Canceled;
            return result;
        }
        if (transfer.isHop) {
            // The first request is hop 0, so ten redirects are followed with up to eleven
            // requests; a redirect in the eleventh answer (10 + 1 > 10) fails.
            if (hop + 1 > maxRedirects) {
                result.error = Error::ExceedRedirectCount;
                return result;
            }
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            // Must be read before `continue`, which destroys the handle that hopTarget asks.
            url = transfer.hopTarget();
            // These statuses turn a POST into a GET without a body, as browsers do; 307 and 308
            // repeat the method and body unchanged.
            if ((status == 301 || status == 302 || status == 303) && method0 == "POST") {
                method0 = "GET";
                currentBody.clear();
            }
            continue;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // The status is stored only now; the head check and the sink ran earlier and were given it
        // as an argument.
        transfer.response->status = static_cast<int32_t>(status);
        transfer.response->isFramed = isFramedAnswer(curl, transfer.response->headers);
        result.response = std::move(transfer.response);
        result.error = Error::Success;
        return result;
    }
}

const char* SSLClient::errorText(Error error) { return errorText(static_cast<int32_t>(error)); }

const char* SSLClient::errorText(int32_t error) {
    // Indexed by the numeric error code, so the order of the texts must follow the values of
    // Error, and a new code needs its text at the same position.
    static const char* const texts[] = {
        "Success (no error)",
        "Unknown",
        "Could not establish connection",
        "Failed to bind IP address",
        "Failed to read connection",
        "Failed to write connection",
        "Maximum redirect count exceeded",
        "Connection handling canceled",
        "SSL connection failed",
        "SSL certificate loading failed",
        "SSL server verification failed",
        "Unsupported HTTP multipart boundary characters",
        "Compression failed",
        "Connection timed out",
        "Reply too large",
    };
    if (error < 0 || error >= static_cast<int32_t>(std::size(texts))) return "Invalid";
    return texts[error];
}

std::string SSLClient::makeBoundary() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    char text[64];
    // The generator is shared by all threads and changes with each number drawn, so both draws
    // happen under the lock. Two 64-bit numbers take at most 32 hex digits, which fits the buffer.
    std::lock_guard lock(mutex);
    uint64_t first = generator();
    uint64_t second = generator();
    std::snprintf(text, sizeof text, "%llx%llx", static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(second));
    return std::string("----HalcyraFormBoundary") + text;
}

// Each part is a boundary line, its headers, a blank line and the content; the final boundary ends
// in two more dashes. An item without a filename becomes a plain form field, and an empty list
// yields only the closing line.
std::string SSLClient::multipartBody(const std::vector<FormItem>& items, const std::string& boundary) {
    std::string body;
    for (const FormItem& item : items) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + item.name + "\"";
        if (!item.filename.empty()) body += "; filename=\"" + item.filename + "\"";
        body += "\r\n";
        if (!item.contentType.empty()) body += "Content-Type: " + item.contentType + "\r\n";
        body += "\r\n" + item.content + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}
