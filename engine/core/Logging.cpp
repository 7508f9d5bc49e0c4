/*
 * Formats printf-style text in two passes, one to measure and one to write, and sends finished
 * lines to standard output.
 */
#include "engine/core/Logging.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring consumes its argument list, so it works on a copy and leaves args for the second
    // pass.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // length + 1 in 32-bit arithmetic: an error (-1) or INT_MAX both end up non-positive.
    int size = static_cast<int>(static_cast<unsigned>(length) + 1u);
    if (size <= 0) {
        va_end(args);
        throw std::runtime_error("Error during formatting.");
    }
    // Includes room for the terminator, dropped again below: "%d" with 42 allocates 3 and returns
    // 2 characters.
    std::string text(static_cast<size_t>(size), '\0');
    std::vsnprintf(text.data(), static_cast<size_t>(size), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(length));
    return text;
}

void writeLogLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
