#pragma once
// Pieces of the engine-side media and playback controls that need no Dear ImGui frame.
#include <string>

namespace CommonViews {

// "mm:ss", with "h:" before it from one hour on: 65.9 s gives "01:05", 3725 s "1:02:05".
std::string formatTime(float seconds);

// The blend modes whose result depends on the order of the two pictures, which the flip toggle
// swaps: Mix (0), 7, 8, 9, 10 and Burn (12).
bool isFlipShownFor(int blendMode);

}  // namespace CommonViews
