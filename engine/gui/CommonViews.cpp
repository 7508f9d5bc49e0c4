#include "engine/gui/CommonViews.h"

#include <cmath>
#include <cstdio>

namespace CommonViews {

std::string formatTime(float seconds) {
    // Negative, huge or not a number: 00:00 rather than minus signs or an undefined conversion.
    if (!(seconds >= 0.0f && seconds < 2e9f)) seconds = 0.0f;
    const long n = static_cast<long>(seconds);
    const long hours = n / 3600, minutes = (n % 3600) / 60, rest = n % 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", minutes, rest);
    return text;
}

bool isFlipShownFor(int blendMode) {
    switch (blendMode) {
        case 0:
        case 7:
        case 8:
        case 9:
        case 10:
        case 12:
            return true;
        default:
            return false;
    }
}

}  // namespace CommonViews
