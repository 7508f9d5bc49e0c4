// The vector operators of imgui_internal.h.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "engine/gui/CommonViews.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/parameters/Parameter.h"

namespace CommonViews {

namespace {

const ImVec2 kCropArea(256.0f, 144.0f);

ImU32 colour(int r, int g, int b, int a) {
    return ImGui::GetColorU32(ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f));
}

// The crop drag under way, in any crop editor (one mouse, one drag).
struct CropDrag {
    ImGuiID id = 0;
    ImVec2 start, current;  // normalised to 0..1
} cropDrag;

}  // namespace

bool CropSelector(const std::string& id, Parameter& minX, Parameter& maxX, Parameter& minY, Parameter& maxY) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(p, p + kCropArea, colour(0, 130, 216, 50));
    drawList->AddRectFilled(p + ImVec2(std::min(minX.value, maxX.value), std::min(minY.value, maxY.value)) * kCropArea,
                            p + ImVec2(std::max(minX.value, maxX.value), std::max(minY.value, maxY.value)) * kCropArea,
                            colour(215, 30, 0, 100));
    ImGui::Dummy(kCropArea);
    const ImGuiID editorId = ImGui::GetID(id.c_str());
    auto normalised = [&](ImVec2 q) {
        return ImVec2(ImClamp((q.x - p.x) / kCropArea.x, 0.0f, 1.0f), ImClamp((q.y - p.y) / kCropArea.y, 0.0f, 1.0f));
    };
    const ImVec2 mouse = ImGui::GetIO().MousePos;

    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
        ImGui::SetActiveID(editorId, ImGui::GetCurrentWindow());
        cropDrag = {editorId, normalised(mouse), normalised(mouse)};
    }
    if (cropDrag.id == editorId && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        cropDrag.current = normalised(mouse);
        ImVec2 from = p + ImMin(cropDrag.start, cropDrag.current) * kCropArea;
        ImVec2 to = p + ImMax(cropDrag.start, cropDrag.current) * kCropArea;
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
    if (cropDrag.id == editorId && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        const ImVec2 low = ImMin(cropDrag.start, cropDrag.current), high = ImMax(cropDrag.start, cropDrag.current);
        bool hasChanged = low.x != minX.value || high.x != maxX.value || low.y != minY.value || high.y != maxY.value;
        if (hasChanged) {
            minX.setValue(low.x);
            maxX.setValue(high.x);
            minY.setValue(low.y);
            maxY.setValue(high.y);
        }
        ImGui::ClearActiveID();
        cropDrag.id = 0;
        return hasChanged;
    }
    return false;
}

std::string tileName(const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, int index) {
    if (index < 0 || index >= static_cast<int>(tiles.size()) || !tiles[static_cast<size_t>(index)]) return {};
    return tiles[static_cast<size_t>(index)]->name;
}

bool TileSelector(const char* caption, Parameter& selected,
                  const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, std::map<std::string, bool>& openFlags,
                  ImGuiWindowFlags windowFlags, bool isGridOnlyWhenShown) {
    ImGui::Text("%s", caption);
    ImGui::SameLine(0, -1);
    bool& isOpen = openFlags[selected.paramId];
    // The visible label is the tile's name; the id after "##" keeps pickers of equal names apart.
    std::string label = tileName(tiles, selected.intValue) + "##" + selected.paramId;
    if (ImGui::Button(label.c_str(), ImVec2(0, 0))) {
        isOpen = !isOpen;
        if (isOpen) ImGui::SetNextWindowSize(ImVec2(400, 300), ImGuiCond_Always);
    }
    bool isChosen = false;
    if (isOpen) {
        ImGui::SameLine(0, -1);
        ImGui::SetNextWindowPos(ImGui::GetCursorScreenPos(), ImGuiCond_Always, ImVec2(0, 0));
        bool isShown = ImGui::Begin(("##" + selected.name).c_str(), nullptr, windowFlags);
        if (isShown || !isGridOnlyWhenShown) isChosen = halcyra::gui::selectableGrid(tiles, selected, true);
        ImGui::End();
        ImGui::NewLine();
        if (isChosen) ImGui::CloseCurrentPopup();
    }
    return isChosen;
}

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
