#include "engine/core/Logging.h"

#include <iostream>

void detail::throwFormattingError() { throw std::runtime_error("Error during formatting."); }

void writeLogLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
