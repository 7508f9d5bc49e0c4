/*
 * Chooses the web service's base address, splits https addresses into host and path, and escapes
 * text for use inside them; the functions keep no shared state.
 */
#include "engine/library/WebService.h"

#include <cstdlib>

#include "engine/core/Logging.h"

std::string webServiceUrl() {
    if (const char* url = std::getenv("HALCYRA_WEB_URL"); url && *url) return url;
    return "https://api.halcyra.app";
}

bool parseHttpsUrl(const std::string& url, std::string& host, std::string& path) {
    const std::string scheme = "https://";
    if (url.rfind(scheme, 0) != 0) {
        logMessage("Error: URL does not start with https:// : %s", url.c_str());
        return false;
    }
    // Searching past the scheme skips its own two slashes: after it, "host:81/a?b" gives host
    // "host:81" and path "/a?b".
    size_t slash = url.find('/', scheme.size());
    host = url.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
    path = slash == std::string::npos ? "/" : url.substr(slash);
    // Both outputs are already overwritten when this fails.
    if (host.empty()) {
        logMessage("Error: Could not parse host from HTTPS URL: %s", url.c_str());
        return false;
    }
    return true;
}

std::string percentEncoded(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The unsigned byte keeps both indexes within 0 to 15: a space (32) gives "%20", and
            // each byte of a UTF-8 character is escaped separately.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}
