#pragma once
// The engine-side media and playback controls. The drawing ones run inside a Dear ImGui window
// the caller has begun, on the thread that owns the context (nothing in the program begins one:
// its user interface is Qt).
#include <string>

class Parameter;

namespace CommonViews {

// A 256 x 144 area showing the crop; a drag across it sets a new one, normalised whichever way it
// was dragged (a click alone gives a crop of no size at that point). True when a drag ended and
// changed the crop.
bool CropSelector(const std::string& id, Parameter& minX, Parameter& maxX, Parameter& minY, Parameter& maxY);

// "mm:ss", with "h:" before it from one hour on: 65.9 s gives "01:05", 3725 s "1:02:05".
std::string formatTime(float seconds);

// The blend modes whose result depends on the order of the two pictures, which the flip toggle
// swaps: Mix (0), 7, 8, 9, 10 and Burn (12).
bool isFlipShownFor(int blendMode);

}  // namespace CommonViews
