#pragma once
// printf-style formatting into a string, and plain log lines on standard output.
#include <string>

// Formats like printf. Raises std::runtime_error "Error during formatting." when the formatter
// fails or the text would not fit in an int. Arguments must be printf arguments (C strings, numbers).
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line to standard output and flushes it. No prefix: tags go in the text.
void writeLogLine(const std::string& text);

template <class... Args>
void logMessage(const std::string& format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    writeLogLine(formatString(format.c_str(), args...));
#pragma GCC diagnostic pop
}
