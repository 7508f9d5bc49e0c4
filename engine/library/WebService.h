#pragma once
// Where the program's web service lives, and how its addresses are read.
#include <string>

// The service's base address: HALCYRA_WEB_URL when set and not empty, else the program's own
// service. Any thread.
std::string webServiceUrl();

// Splits an address that begins with "https://" into its host (with any ":port") and its path
// ("/" when it has none). Logs and returns false for another scheme or an empty host.
bool parseHttpsUrl(const std::string& url, std::string& host, std::string& path);

// `text` percent-encoded for a path segment or query value: everything but A-Z a-z 0-9 - _ . ~.
std::string percentEncoded(const std::string& text);
