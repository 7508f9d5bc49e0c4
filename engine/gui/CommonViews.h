#pragma once
// The engine-side media and playback controls. The drawing ones run inside a Dear ImGui window
// the caller has begun, on the thread that owns the context (nothing in the program begins one:
// its user interface is Qt).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/ImGuiWidgets.h"

class Parameter;

namespace CommonViews {

// A 256 x 144 area showing the crop; a drag across it sets a new one, normalised whichever way it
// was dragged (a click alone gives a crop of no size at that point). True when a drag ended and
// changed the crop.
bool CropSelector(const std::string& id, Parameter& minX, Parameter& maxX, Parameter& minY, Parameter& maxY);

// The name of the tile at `index`, empty when there is none (an index out of range never reaches
// the list).
std::string tileName(const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, int index);

// The picker under the icon and texture selectors: `caption`, then a button named after the
// current tile that opens and closes, per Parameter (`openFlags` by paramId), a 400 x 300 window
// of the tiles beside it; a chosen tile's index goes into `selected`. The grid is drawn every open
// frame, or with `isGridOnlyWhenShown` only when the window is shown. True when a tile was chosen.
bool TileSelector(const char* caption, Parameter& selected,
                  const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, std::map<std::string, bool>& openFlags,
                  ImGuiWindowFlags windowFlags, bool isGridOnlyWhenShown);

// "mm:ss", with "h:" before it from one hour on: 65.9 s gives "01:05", 3725 s "1:02:05".
std::string formatTime(float seconds);

// The blend modes whose result depends on the order of the two pictures, which the flip toggle
// swaps: Mix (0), 7, 8, 9, 10 and Burn (12).
bool isFlipShownFor(int blendMode);

}  // namespace CommonViews
