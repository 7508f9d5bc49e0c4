#pragma once
// Controls Dear ImGui does not offer, built on its item machinery: a range slider with two handles
// on one track and a two-dimensional position pad. They draw into the window the caller has begun,
// on the thread that owns the Dear ImGui context.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Parameter;
class ofTexture;

// One tile of the icon and texture pickers, made fresh every frame.
struct ParameterTileItem {
    virtual ~ParameterTileItem() = default;
    std::string name;        // under the tile
    std::string category;    // the grid's heading (empty for textures)
    uint64_t textureId = 0;  // GL name of the preview, 0 for none
    int32_t index = 0;       // position in the caller's list
};

namespace halcyra::gui {

// Two handles on one track, `*low` and `*high` between `minimum` and `maximum`; a click moves the
// nearer handle (the high one at the midpoint). Ctrl-click edits the low value as text. `power` 1
// is linear. True when a value changed.
bool rangeSliderFloat(const char* label, float* low, float* high, float minimum, float maximum,
                      const char* format = "(%.3f, %.3f)", float power = 1.0f);
// The track, the handles and the mouse of rangeSliderFloat inside `frame`; values are rounded to
// `decimalPrecision` decimals (a precision of 0 or less is a slider of whole numbers).
bool rangeSliderBehavior(const ImRect& frame, ImGuiID id, float* low, float* high, float minimum, float maximum,
                         float power, int decimalPrecision, ImGuiSliderFlags flags);
// A pad as wide as the window's free width (at least four font sizes) and `heightRatio` times as
// high; a click or a drag sets x and y from the left and top edges (y grows downwards).
bool slider2D(const char* label, float* x, float* y, float xMinimum, float xMaximum, float yMinimum, float yMaximum,
              float heightRatio);

// 75 x 75 cells grouped under their category's heading, wrapping at the width free when the grid
// began. A click writes the cell's `index` into `selected` and returns true.
bool selectableGrid(const std::vector<std::shared_ptr<ParameterTileItem>>& items, Parameter& selected, bool showLabels);

// A kit texture as an image; a texture of another target than GL_TEXTURE_2D shows why it cannot be drawn.
void textureImage(const ofTexture& texture, ImVec2 size);
// The texture's GL name as a Dear ImGui texture id (with a warning for a target it cannot draw).
ImTextureID textureImGuiId(const ofTexture& texture);

}  // namespace halcyra::gui
