/*
 * Draws crop, picker, blend, playback and position controls in Dear ImGui's immediate mode: each
 * call shows the Parameters' current values and writes an edit back within the same call. What
 * must outlast a frame lives outside the calls, in the single crop drag, the pickers' open flags
 * and the Parameters' own uiState and expanded fields. The icon and texture selectors turn their
 * library into tiles and hand them to TileSelector, while the playback sliders get their texts
 * from formatTime.
 */
#include "engine/gui/CommonViews.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/kit/ofFbo.h"
#include "engine/library/IconLibrary.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

namespace CommonViews {

namespace {

// In pixels; crop values are fractions of it, so (0.25, 0.5) lies 64 across and 72 down.
const ImVec2 kCropArea(256.0f, 144.0f);

// Takes channels of 0 to 255. GetColorU32 also multiplies in the style's alpha, so these colours
// fade with the window, unlike an IM_COL32 constant.
ImU32 colour(int r, int g, int b, int a) {
    return ImGui::GetColorU32(ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f));
}

// The crop drag under way, in any crop editor (one mouse, one drag).
struct CropDrag {
    // The editor that owns the drag; 0 means none. Each editor compares it with its own id, so one
    // editor's drag does not move another's crop.
    ImGuiID id = 0;
    ImVec2 start, current;  // normalised to 0..1
} cropDrag;

}  // namespace

bool CropSelector(const std::string& id, Parameter& minX, Parameter& maxX, Parameter& minY, Parameter& maxY) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(p, p + kCropArea, colour(0, 130, 216, 50));
    // Min and max are sorted here, so a crop whose limits are stored the wrong way round still
    // draws as a proper rectangle.
    drawList->AddRectFilled(p + ImVec2(std::min(minX.value, maxX.value), std::min(minY.value, maxY.value)) * kCropArea,
                            p + ImVec2(std::max(minX.value, maxX.value), std::max(minY.value, maxY.value)) * kCropArea,
                            colour(215, 30, 0, 100));
    // Reserves the area in the layout and is the item that IsItemHovered tests below, so no other
    // item may be submitted in between.
    ImGui::Dummy(kCropArea);
    const ImGuiID editorId = ImGui::GetID(id.c_str());
    // Screen position to fraction of the area, clamped: a mouse 300 pixels right of the left edge
    // gives 1, not 1.17.
    auto normalised = [&](ImVec2 q) {
        return ImVec2(ImClamp((q.x - p.x) / kCropArea.x, 0.0f, 1.0f), ImClamp((q.y - p.y) / kCropArea.y, 0.0f, 1.0f));
    };
    const ImVec2 mouse = ImGui::GetIO().MousePos;

    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
        // An active item at the moment of the press keeps Dear ImGui from treating it as the start
        // of a window move.
        ImGui::SetActiveID(editorId, ImGui::GetCurrentWindow());
        cropDrag = {editorId, normalised(mouse), normalised(mouse)};
    }
    // IsMouseDragging turns true only after the mouse has travelled the drag threshold. Until then
    // `current` equals `start`, which is why a plain click ends with a crop of no size.
    if (cropDrag.id == editorId && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        cropDrag.current = normalised(mouse);
        ImVec2 from = p + ImMin(cropDrag.start, cropDrag.current) * kCropArea;
        ImVec2 to = p + ImMax(cropDrag.start, cropDrag.current) * kCropArea;
        // The foreground list lies above all windows and is not clipped to this one, so the
        // outline and its texts stay visible.
        ImDrawList* foreground = ImGui::GetForegroundDrawList();
        foreground->AddRect(from, to, colour(0, 130, 216, 255), 0.0f, 0, 1.0f);
        foreground->AddRectFilled(from, to, colour(0, 130, 216, 50));
        char startText[32], currentText[32];
        std::snprintf(startText, sizeof startText, "(%.2f, %.2f)", cropDrag.start.x, cropDrag.start.y);
        std::snprintf(currentText, sizeof currentText, "(%.2f, %.2f)", cropDrag.current.x, cropDrag.current.y);
        const ImVec2 middle = (from + to) * 0.5f;
        const ImVec2 startSize = ImGui::CalcTextSize(startText), currentSize = ImGui::CalcTextSize(currentText);
        foreground->AddText(ImVec2(middle.x - startSize.x / 2, middle.y - startSize.y), colour(255, 255, 255, 255),
                            startText);
        foreground->AddText(ImVec2(middle.x - currentSize.x / 2, middle.y), colour(255, 255, 255, 255), currentText);
    }
    // Tests the owner and not hovering, so a release outside the area still ends the drag.
    if (cropDrag.id == editorId && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        // Sorted per axis: a drag from (0.75, 0.2) to (0.25, 0.6) gives x 0.25 to 0.75 and y 0.2
        // to 0.6.
        const ImVec2 low = ImMin(cropDrag.start, cropDrag.current), high = ImMax(cropDrag.start, cropDrag.current);
        bool hasChanged = low.x != minX.value || high.x != maxX.value || low.y != minY.value || high.y != maxY.value;
        if (hasChanged) {
            minX.setValue(low.x);
            maxX.setValue(high.x);
            minY.setValue(low.y);
            maxY.setValue(high.y);
        }
        ImGui::ClearActiveID();
        // Cleared even when the crop stayed the same, so that the next press can start a drag in
        // any editor.
        cropDrag.id = 0;
        return hasChanged;
    }
    return false;
}

std::string tileName(const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, int index) {
    // Range and null are checked before the cast: with three tiles, -1 and 3 both give an empty
    // name.
    if (index < 0 || index >= static_cast<int>(tiles.size()) || !tiles[static_cast<size_t>(index)]) return {};
    return tiles[static_cast<size_t>(index)]->name;
}

bool TileSelector(const char* caption, Parameter& selected,
                  const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, std::map<std::string, bool>& openFlags,
                  ImGuiWindowFlags windowFlags, bool isGridOnlyWhenShown) {
    ImGui::Text("%s", caption);
    ImGui::SameLine(0, -1);
    // The first lookup inserts false, so a picker starts closed. The reference stays valid because
    // map nodes do not move on insertion.
    bool& isOpen = openFlags[selected.paramId];
    // The visible label is the tile's name; the id after "##" keeps pickers of equal names apart.
    std::string label = tileName(tiles, selected.intValue) + "##" + selected.paramId;
    // Nothing else in this function changes the flag, so the window stays open after a tile is
    // chosen.
    if (ImGui::Button(label.c_str(), ImVec2(0, 0))) {
        isOpen = !isOpen;
        // Set on the opening frame alone and consumed by the Begin below; on later frames the
        // window keeps whatever size it has.
        if (isOpen) ImGui::SetNextWindowSize(ImVec2(400, 300), ImGuiCond_Always);
    }
    bool isChosen = false;
    if (isOpen) {
        ImGui::SameLine(0, -1);
        // Applied every open frame, which pins the window beside the button even when the
        // surrounding layout moves.
        ImGui::SetNextWindowPos(ImGui::GetCursorScreenPos(), ImGuiCond_Always, ImVec2(0, 0));
        bool isShown = ImGui::Begin(("##" + selected.name).c_str(), nullptr, windowFlags);
        if (isShown || !isGridOnlyWhenShown) isChosen = halcyra::gui::selectableGrid(tiles, selected, true);
        // End must follow Begin whatever Begin returned.
        ImGui::End();
        ImGui::NewLine();
        if (isChosen) ImGui::CloseCurrentPopup();
    }
    return isChosen;
}

namespace {

// Separate from the texture picker's flags, so a Parameter shown in both pickers opens them
// independently.
std::map<std::string, bool>& iconPickerOpenFlags() {
    static std::map<std::string, bool> flags;
    return flags;
}

std::map<std::string, bool>& texturePickerOpenFlags() {
    static std::map<std::string, bool> flags;
    return flags;
}

}  // namespace

bool IconSelector(Parameter& p) {
    std::vector<std::shared_ptr<ParameterTileItem>> tiles;
    for (const auto& icon : IconLibrary::instance().icons()) {
        auto tile = std::make_shared<ParameterTileItem>();
        tile->name = icon->name;
        tile->category = icon->category;
        // An icon without an allocated preview keeps the tile's default textureId but still takes
        // its place in the list.
        if (icon->preview.isAllocated()) tile->textureId = icon->preview.getTexture().getId();
        // The size before the push equals the tile's position. TileSelector looks the name up by
        // position, so skipping an entry without keeping the two in step would show the wrong
        // name.
        tile->index = static_cast<int32_t>(tiles.size());
        tiles.push_back(std::move(tile));
    }
    return TileSelector("Current Icon: ", p, tiles, iconPickerOpenFlags(), ImGuiWindowFlags_None, false);
}

// Works like IconSelector, rebuilding the tiles on every call so that changes in the library show
// at once. These tiles get no category.
bool TextureSelector(Parameter& p) {
    std::vector<std::shared_ptr<ParameterTileItem>> tiles;
    for (const auto& texture : TextureLibrary::instance().allTextures()) {
        auto tile = std::make_shared<ParameterTileItem>();
        tile->name = texture->name;
        tile->textureId = texture->frameBuffer.getTexture().getId();
        tile->index = static_cast<int32_t>(tiles.size());
        tiles.push_back(std::move(tile));
    }
    return TileSelector("Current Texture: ", p, tiles, texturePickerOpenFlags(),
                        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                            ImGuiWindowFlags_NoCollapse,
                        true);
}

const std::vector<std::string>& blendModeNames() {
    // The position is the number stored in the mode Parameter, and isFlipShownFor tests the same
    // numbers. Inserting or reordering names changes the meaning of stored modes.
    static const std::vector<std::string> names{"Mix",        "Multiply",   "Screen",       "Darken",   "Lighten",
                                                "Difference", "Exclusion",  "Overlay",      "Hard Light", "Soft Light",
                                                "Color Dodge", "Linear Dodge", "Burn",       "Linear Burn"};
    return names;
}

void BlendModeSelector(Parameter& mode, Parameter* flip, Parameter* option, Parameter* amount,
                       const std::shared_ptr<Oscillator>& amountOscillator) {
    // Leaves 100 pixels to the right of the combo, where the flip toggle and the expand button go.
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x - 100);  // stays for the rest of the window
    int choice = mode.intValue;
    if (comboOver("##BlendMode", &choice, blendModeNames())) mode.intValue = choice;
    // Reads the mode after the combo may have changed it, so the toggle appears or disappears in
    // the same frame.
    if (flip && isFlipShownFor(mode.intValue)) {
        ImGui::SameLine(0, -1);
        FlipToggle(flip->paramId, *flip, ImVec2(30, 30));
    }
    if (option) {
        ImGui::SameLine(0, -1);
        if (ExpandButton(mode)) mode.expanded = !mode.expanded;
    }
    // Both Parameters must be given although one of them is drawn: with either null, the expanded
    // part stays empty in every mode.
    if (mode.expanded && option && amount) {
        ImGui::NewLine();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 15);
        if (mode.intValue == 0)
            ParameterSlider(*amount, amountOscillator);
        else
            Checkbox(*option);
        ImGui::NewLine();
    }
}

// Draws the fill and icon first and the invisible button over them afterwards. The button's state
// is therefore unknown when the fill is drawn, and the one saved in uiState on the previous frame
// is used.
void FlipToggle(const std::string& id, Parameter& flip, ImVec2 size) {
    const ImVec2 p0 = ImGui::GetCursorPos(), screen = ImGui::GetCursorScreenPos();
    ImGui::SameLine(0, -1);
    const ImVec2 afterSameLine = ImGui::GetCursorPos();
    // Uses find so that a Parameter not drawn before counts as idle. Hover and press colours win
    // over the on colour, which shows while the mouse is elsewhere.
    auto found = flip.uiState.find("flip");
    const int32_t state = found == flip.uiState.end() ? 0 : found->second;
    fillFrame(screen, size, state != 0 ? stateColour(state) : flip.boolValue ? heldColour() : idleColour());
    // Half of the 15 pixels taken off the icon's size, which centres it: a 30 pixel toggle holds a
    // 15 pixel icon.
    ImGui::SetCursorPos(p0 + ImVec2(7.5f, 7.5f));
    Icon("flip.png", size.x - 15, size.y - 15);
    ImGui::SetCursorPos(p0);
    // Dear ImGui asserts on an invisible button of zero size, hence the minimum of 1 pixel.
    const bool isClicked = ImGui::InvisibleButton(("##" + id).c_str(), ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    flip.uiState["flip"] = lastItemState();
    if (isClicked) flip.setBoolValue(!flip.boolValue);
    ImGui::SetCursorPos(afterSameLine);
}

// Reports the click without changing any play state; the caller acts on it and passes the new
// `isPlaying`. Unlike FlipToggle, the button comes before its fill, so the colour belongs to the
// current frame.
bool PlayPauseButton(const std::string& id, bool isPlaying, ImVec2 size, ImVec2 inset) {
    const ImVec2 p0 = ImGui::GetCursorPos(), screen = ImGui::GetCursorScreenPos();
    const bool isClicked = ImGui::InvisibleButton(("##" + id).c_str(), ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    // Read straight after the button, because the icon drawn later may become the last item.
    const ImU32 colour = stateColour(lastItemState());
    ImGui::SameLine(0, -1);
    // Remembers the place to the right of the button, since drawing the icon moves the cursor; the
    // next control continues from here.
    const ImVec2 after = ImGui::GetCursorPos();
    fillFrame(screen, size, colour);
    ImGui::SetCursorPos(p0 + inset);
    Icon(isPlaying ? "pause.png" : "play.png", size.x - 2 * inset.x, size.y - 2 * inset.y);
    ImGui::SetCursorPos(after);
    return isClicked;
}

void RangeSlider(Parameter& low, Parameter& high, const std::string& text, bool isHighlighted) {
    if (isHighlighted) ImGui::PushStyleColor(ImGuiCol_SliderGrab, IM_COL32(233, 196, 106, 255));
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 10);
    // The text is shown as it stands: a '%' in it is doubled so it is never read as a conversion.
    std::string shown;
    for (char c : text) shown += c == '%' ? std::string("%%") : std::string(1, c);
    // The limits join both ranges: 0 to 1 with 0.2 to 2 gives 0 to 2. The handles write straight
    // into the two values.
    halcyra::gui::rangeSliderFloat("##rangeSlider", &low.value, &high.value, std::min(low.min, high.min),
                                   std::max(low.max, high.max), shown.c_str(), 1.0f);
    if (isHighlighted) ImGui::PopStyleColor();
}

void PlaybackRangeSlider(Parameter& start, Parameter& end, float durationSeconds, bool isHighlighted) {
    // For a clip of 120 s, fractions 0.25 and 0.75 show "00:30 : 01:30". The text is built before
    // the slider runs, so during a drag it shows the values from before this frame's move.
    RangeSlider(start, end, formatTime(durationSeconds * start.value) + " : " + formatTime(durationSeconds * end.value),
                isHighlighted);
}

bool PlaybackPositionSlider(Parameter& position, float durationSeconds, float width) {
    ImGui::SetNextItemWidth(width);
    // Passed to SliderFloat as its format string; formatTime yields just digits and colons, so
    // there is no conversion in it to misread.
    const std::string text = formatTime(durationSeconds * position.value) + " : " + formatTime(durationSeconds);
    const bool hasMoved = ImGui::SliderFloat(("##" + position.paramId).c_str(), &position.value, 0.0f, 1.0f,
                                             text.c_str(), ImGuiSliderFlags_None);
    ImGui::SameLine(0, 20);
    // Stored before the return instead of being called inside the ||, which would skip drawing the
    // button in frames where the slider moved.
    const bool wasReset = ResetButton(position.paramId, position, ImVec2(25, 25), ImVec2(5, 5));
    return hasMoved || wasReset;
}

bool LabeledCombo(Parameter& p, const std::vector<std::string>& options, float width) {
    ImGui::Text("%s", p.name.c_str());
    ImGui::SameLine(0, -1);
    ImGui::PushItemWidth(width);  // stays for the rest of the window
    int choice = p.intValue;
    // The id comes from paramId and not the visible name, so Parameters with equal names do not
    // collide.
    if (!comboOver(("##" + p.paramId).c_str(), &choice, options)) return false;
    p.intValue = choice;
    return true;
}

bool CompactSlider(Parameter& p, bool isSameLine, ImGuiSliderFlags flags) {
    ImGui::Text("%s", p.name.c_str());
    if (isSameLine) ImGui::SameLine(0, -1);
    ImGui::PushItemWidth(70);  // stays for the rest of the window
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 1));
    // The flags go straight to Dear ImGui: without ImGuiSliderFlags_AlwaysClamp, a value typed
    // after Ctrl+click may lie outside min and max. The thinner padding covers this slider alone.
    const bool hasChanged = ImGui::SliderFloat(("##" + p.paramId).c_str(), &p.value, p.min, p.max, "%.2f", flags);
    ImGui::PopStyleVar();
    return hasChanged;
}

bool InvisibleIconButton(const std::string& id) { return ImGui::InvisibleButton(id.c_str(), ImVec2(16, 16)); }

void Position2DSelector(const std::string& title, const std::string& id, Parameter& x, Parameter& y,
                        const std::shared_ptr<Oscillator>& xOscillator, const std::shared_ptr<Oscillator>& yOscillator,
                        float aspectRatio) {
    ImGui::Spacing();
    SubHeading(title, false);
    ImGui::Spacing();
    const float width = ImGui::GetContentRegionAvail().x;
    // The ratio is height over width: 400 pixels available at 0.5625 gives two panes of 200 by
    // 112.5. The minimum of 1 matters because Dear ImGui reads a child size of 0 as "use the
    // remaining space".
    const ImVec2 size(std::max(width / 2, 1.0f), std::max(width / 2 * aspectRatio, 1.0f));
    ImGui::BeginChild("position2D", size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::SetNextItemWidth(150);
    halcyra::gui::slider2D(id.c_str(), &x.value, &y.value, x.min, x.max, y.min, y.max, aspectRatio);
    ImGui::EndChild();
    ImGui::SameLine(0, -1);
    ImGui::BeginChild("position2DParams", size, false, ImGuiWindowFlags_NoScrollbar);
    // The rows come after the pad, so they already show a position set on the pad in this frame.
    ParameterSlider(x, xOscillator);
    ParameterSlider(y, yOscillator);
    ImGui::EndChild();
}

std::string formatTime(float seconds) {
    // Negative, huge or not a number: 00:00 rather than minus signs or an undefined conversion.
    if (!(seconds >= 0.0f && seconds < 2e9f)) seconds = 0.0f;
    // Truncates, so 65.9 s counts as 65. The 2e9 limit above keeps the result within a 32-bit long
    // and the hours within six digits, which fits the buffer easily.
    const long n = static_cast<long>(seconds);
    const long hours = n / 3600, minutes = (n % 3600) / 60, rest = n % 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", minutes, rest);
    return text;
}

// The numbers are positions in blendModeNames: 7 to 10 are Overlay, Hard Light, Soft Light and
// Color Dodge. A number outside the list gets no toggle.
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
