#pragma once
// printf-style formatting into a string, and plain log lines on standard output.
#include <cstdio>
#include <stdexcept>
#include <string>

namespace detail {
// Raises "Error during formatting." when the formatter fails or the text would not fit.
void throwFormattingError();
}  // namespace detail

template <class... Args>
std::string formatString(const char* format, Args... args) {
    // The formatter is deliberately printf: callers pass C strings and numbers as the log lines need.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int length = std::snprintf(nullptr, 0, format, args...);
    int size = static_cast<int>(static_cast<unsigned>(length) + 1u);
    if (size <= 0) detail::throwFormattingError();
    std::string text(static_cast<size_t>(size), '\0');
    std::snprintf(text.data(), static_cast<size_t>(size), format, args...);
#pragma GCC diagnostic pop
    text.resize(static_cast<size_t>(length));
    return text;
}

template <class... Args>
std::string formatString(const std::string& format, Args... args) {
    return formatString(format.c_str(), args...);
}

// Writes one formatted line to standard output and flushes it. No prefix: tags go in the format.
void writeLogLine(const std::string& text);

template <class... Args>
void logMessage(std::string format, Args... args) {
    writeLogLine(formatString(format.c_str(), args...));
}
