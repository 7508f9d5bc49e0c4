/*
 * Adds widgets to Dear ImGui: a slider with two grabs, a pad that sets two values at once, a grid
 * of choices, and helpers that show a texture. The sliders use the library's internal item calls,
 * so the order matters: layout, ItemAdd, hover and activation, then drawing. rangeSliderFloat lays
 * out the item and takes the click, while rangeSliderBehavior follows the mouse and paints. The
 * active item id in the Dear ImGui context carries a drag from one frame to the next; the values
 * stay with the caller.
 */
#include "engine/gui/ImGuiWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gui/CommonViews.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofTexture.h"
#include "engine/library/FontLibrary.h"
#include "engine/parameters/Parameter.h"

namespace halcyra::gui {

namespace {

// The precision the format's first conversion names ("%.3f" gives 3), 3 when it names none.
int precisionOf(const char* format) {
    const char* percent = std::strchr(format, '%');
    while (percent && percent[1] == '%') percent = std::strchr(percent + 2, '%');
    if (!percent) return 3;
    const char* dot = std::strchr(percent, '.');
    const char* conversion = std::strpbrk(percent + 1, "diouxXeEfFgGaAs");
    // A dot after the conversion letter is ordinary text, so "%f." gives 3. In "%5.2f" the dot
    // comes before the f, and atoi reads the 2 and stops at the letter.
    if (!dot || (conversion && dot > conversion)) return 3;
    return std::atoi(dot + 1);
}

// Rounds halves away from zero: 2.5 with 0 decimals gives 3, and 1.236 with 2 decimals gives 1.24.
// The scaling is done in double to lose less precision than float would.
float roundTo(float value, int decimals) {
    if (decimals <= 0) return std::round(value);
    double scale = std::pow(10.0, decimals);
    return static_cast<float>(std::round(value * scale) / scale);
}

}  // namespace

bool rangeSliderFloat(const char* label, float* low, float* high, float minimum, float maximum, const char* format,
                      float power) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiID id = window->GetID(label);
    const float width = ImGui::CalcItemWidth();
    const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
    const ImRect frame(window->DC.CursorPos,
                       window->DC.CursorPos + ImVec2(width, labelSize.y + style.FramePadding.y * 2.0f));
    const ImRect total(frame.Min,
                       frame.Max + ImVec2(labelSize.x > 0.0f ? style.ItemInnerSpacing.x + labelSize.x : 0.0f, 0.0f));
    // A clipped slider still takes its room through ItemSize, so the layout and scroll height do
    // not change as it moves out of view.
    if (!ImGui::ItemAdd(total, id)) {
        ImGui::ItemSize(total, style.FramePadding.y);
        return false;
    }
    const int precision = precisionOf(format);
    const bool isHovered = ImGui::ItemHoverable(frame, id);
    bool isTextInput = ImGui::TempInputIsActive(id);
    // The click makes this the active item, which is what rangeSliderBehavior checks before it
    // follows the mouse. With Ctrl held the click opens a text field instead, and
    // TempInputIsActive keeps that field in later frames.
    if (!isTextInput && isHovered && g.IO.MouseClicked[0]) {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
        isTextInput = g.IO.KeyCtrl;
    }
    if (isTextInput) {
        char textFormat[16];
        std::snprintf(textFormat, sizeof textFormat, "%%.%df", precision);
        return ImGui::TempInputScalar(frame, id, label, ImGuiDataType_Float, low, textFormat);
    }

    ImGui::ItemSize(total, style.FramePadding.y);
    bool hasChanged = rangeSliderBehavior(frame, id, low, high, minimum, maximum, power, precision, 0);
    char text[64];
    // Both values go through the one format, so it has to hold two float conversions, such as
    // "%.2f - %.2f". The text is made after the behaviour call and shows this frame's values.
    std::snprintf(text, sizeof text, format, *low, *high);
    ImGui::RenderTextClipped(frame.Min, frame.Max, text, nullptr, nullptr, ImVec2(0.5f, 0.5f));
    if (labelSize.x > 0.0f)
        ImGui::RenderText(ImVec2(frame.Max.x + style.ItemInnerSpacing.x, frame.Min.y + style.FramePadding.y), label);
    return hasChanged;
}

bool rangeSliderBehavior(const ImRect& frame, ImGuiID id, float* low, float* high, float minimum, float maximum,
                         float power, int decimalPrecision, ImGuiSliderFlags flags) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiStyle& style = g.Style;
    ImGui::RenderFrame(frame.Min, frame.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);

    // A power of 1 gives an even scale; other powers spread the values near zero over more of the
    // track.
    const bool isNonLinear = std::fabs(power - 1.0f) > 0.00001f;
    const bool isHorizontal = (flags & ImGuiSliderFlags_Vertical) == 0;
    const float inset = 2.0f;
    const float length = (isHorizontal ? frame.GetWidth() : frame.GetHeight()) - 2.0f * inset;
    // For whole numbers the grab is as long as one value's share of the track: a length of 200 and
    // a range of 0 to 9 give 200 / 10 = 20, unless the style's minimum is larger. It never exceeds
    // the track.
    float grab = decimalPrecision > 0
                     ? ImMin(style.GrabMinSize, length)
                     : ImMin(ImMax(length / (std::fabs(maximum - minimum) + 1.0f), style.GrabMinSize), length);
    // Positions are those of the grab's centre, so half a grab is kept free at each end. With a
    // length of 200 and a grab of 20 the centre travels 180 pixels, starting 12 from the frame's
    // edge.
    const float usable = length - grab;
    const float usableStart = (isHorizontal ? frame.Min.x : frame.Min.y) + inset + grab * 0.5f;

    // Where the power curve crosses zero, as a fraction of the track.
    float zero;
    // A range of -1 to 4 with power 2 gives roots 1 and 2, so zero lies at 1/3 of the track. A
    // range without both signs puts it at an end, 1 for negative minimums and 0 otherwise, which
    // picks the matching branch below.
    if (minimum * maximum < 0.0f) {
        float below = std::pow(std::fabs(minimum), 1.0f / power), above = std::pow(std::fabs(maximum), 1.0f / power);
        zero = below / (below + above);
    } else {
        zero = minimum < 0.0f ? 1.0f : 0.0f;
    }

    bool hasChanged = false;
    if (g.ActiveId == id) {
        if (g.IO.MouseDown[0]) {
            float mouse = isHorizontal ? g.IO.MousePos.x : g.IO.MousePos.y;
            float t = usable > 0.0f ? ImClamp((mouse - usableStart) / usable, 0.0f, 1.0f) : 0.0f;
            // Screen y grows downwards, so a vertical track is turned over to put its maximum at
            // the top. positionOf turns it back in the same way.
            if (!isHorizontal) t = 1.0f - t;
            float value;
            if (!isNonLinear) {
                value = minimum + t * (maximum - minimum);
            } else if (t < zero) {
                // Below zero the curve runs backwards from the crossing point. In the -1 to 4
                // example t = 1/6 gives (1 - 0.5)^2 * -1 = -0.25.
                float m0 = ImMin(maximum, 0.0f);
                value = std::pow(1.0f - t / zero, power) * (minimum - m0) + m0;
            } else {
                float m1 = ImMax(minimum, 0.0f);
                // In the -1 to 4 example t = 2/3 is halfway along the positive part and gives
                // 0.5^2 * 4 = 1. When zero is 1 this branch is reached only at t = 1, and t is
                // used as it is to avoid dividing by 0; the result is then the maximum.
                float along = zero < 1.0f ? (t - zero) / (1.0f - zero) : t;
                value = std::pow(along, power) * (maximum - m1) + m1;
            }
            // Rounding comes before the comparison, so mouse movement too small to change the
            // shown digits is not reported as an edit.
            value = roundTo(value, decimalPrecision);
            if (value != *low || value != *high) {
                // The value nearer to the mouse moves, chosen afresh in each frame. With low 2 and
                // high 6, a mouse at 3 sets low to 3; at 4 the distances are equal and high moves.
                if (std::fabs(*high - value) > std::fabs(*low - value))
                    *low = value;
                else
                    *high = value;
                ImGui::MarkItemEdited(id);
                hasChanged = true;
            }
        } else {
            // Releasing the button ends the drag. The grab colour is looked up later, so it
            // already falls back to the normal one in this frame.
            ImGui::ClearActiveID();
        }
    }

    // A value's place on the track, the inverse of the mapping above.
    auto positionOf = [&](float value) {
        float t;
        // An empty range would divide by zero, so both grabs rest at the start of the track.
        if (maximum == minimum) {
            t = 0.0f;
        } else if (!isNonLinear) {
            t = (value - minimum) / (maximum - minimum);
        } else if (value < 0.0f && zero > 0.0f) {
            float m0 = ImMin(maximum, 0.0f);
            // In the -1 to 4 example -0.25 gives (1 - 0.5) * 1/3 = 1/6, the same place the mouse
            // mapping started from.
            t = (1.0f - std::pow(ImClamp((value - m0) / (minimum - m0), 0.0f, 1.0f), 1.0f / power)) * zero;
        } else {
            float m1 = ImMax(minimum, 0.0f);
            t = zero + std::pow(ImClamp((value - m1) / (maximum - m1), 0.0f, 1.0f), 1.0f / power) * (1.0f - zero);
        }
        t = ImClamp(t, 0.0f, 1.0f);
        if (!isHorizontal) t = 1.0f - t;
        return usableStart + t * usable;
    };
    auto grabRect = [&](float value) {
        float at = positionOf(value);
        return isHorizontal ? ImRect(at - grab * 0.5f, frame.Min.y + inset, at + grab * 0.5f, frame.Max.y - inset)
                            : ImRect(frame.Min.x + inset, at - grab * 0.5f, frame.Max.x - inset, at + grab * 0.5f);
    };
    const ImU32 grabColour = ImGui::GetColorU32(g.ActiveId == id ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab);
    ImRect lowGrab = grabRect(*low), highGrab = grabRect(*high);
    window->DrawList->AddRectFilled(lowGrab.Min, lowGrab.Max, grabColour, style.GrabRounding);
    window->DrawList->AddRectFilled(highGrab.Min, highGrab.Max, grabColour, style.GrabRounding);
    // Takes the smaller and larger corners of the two grabs, so the bar joins them whichever value
    // is larger. It is then thinned across the track by 0.3 of a grab on each side, 3 pixels for a
    // grab of 10.
    ImRect span(ImMin(lowGrab.Min, highGrab.Min), ImMax(lowGrab.Max, highGrab.Max));
    if (isHorizontal) {
        span.Min.y += 0.3f * grab;
        span.Max.y -= 0.3f * grab;
    } else {
        span.Min.x += 0.3f * grab;
        span.Max.x -= 0.3f * grab;
    }
    window->DrawList->AddRectFilled(span.Min, span.Max, ImGui::GetColorU32(ImGuiCol_SliderGrab), style.GrabRounding);
    return hasChanged;
}

bool slider2D(const char* label, float* x, float* y, float xMinimum, float xMaximum, float yMinimum, float yMaximum,
              float heightRatio) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiID id = window->GetID(label);
    // At least four font sizes wide, so the pad stays usable in a narrow column, even if it then
    // runs past the region.
    const float width = ImMax(ImGui::GetContentRegionAvail().x, 4.0f * ImGui::GetFontSize());
    const float height = width * heightRatio;
    const ImVec2 topLeft = window->DC.CursorPos;
    const ImRect pad(topLeft, topLeft + ImVec2(width, height));
    ImGui::ItemSize(pad);
    if (!ImGui::ItemAdd(pad, id)) return false;

    bool isHovered = ImGui::ItemHoverable(pad, id), isHeld = false;
    // PressedOnClick reports the press on mouse down, so the point jumps there at once. While the
    // button stays held the pad remains the active item, and a drag that leaves it goes on,
    // clamped to the edges.
    bool isPressed = ImGui::ButtonBehavior(pad, id, &isHovered, &isHeld, ImGuiButtonFlags_PressedOnClick);
    bool hasMoved = false;
    if (isPressed || (g.ActiveId == id && ImGui::IsMouseDragging(ImGuiMouseButton_Left))) {
        // With x from -1 to 1 and a width of 200, a mouse 150 pixels in gives 0.75 and so x = 0.5;
        // the dot below lands on 150 again. The top edge stands for yMinimum, as y is not turned
        // over.
        float fx = ImClamp((g.IO.MousePos.x - topLeft.x) / width, 0.0f, 1.0f);
        float fy = height > 0.0f ? ImClamp((g.IO.MousePos.y - topLeft.y) / height, 0.0f, 1.0f) : 0.0f;
        *x = xMinimum + fx * (xMaximum - xMinimum);
        *y = yMinimum + fy * (yMaximum - yMinimum);
        ImGui::MarkItemEdited(id);
        hasMoved = true;
    }
    ImGui::RenderFrame(pad.Min, pad.Max, ImGui::GetColorU32(isHovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg),
                       true, style.FrameRounding);
    // Equal bounds would divide by zero, so the dot then sits at the left or top edge.
    float dotX = xMaximum != xMinimum ? (*x - xMinimum) / (xMaximum - xMinimum) * width : 0.0f;
    float dotY = yMaximum != yMinimum ? (*y - yMinimum) / (yMaximum - yMinimum) * height : 0.0f;
    window->DrawList->AddCircleFilled(topLeft + ImVec2(dotX, dotY), style.GrabMinSize * 0.5f,
                                      ImGui::GetColorU32(ImGuiCol_SliderGrabActive));
    return hasMoved;
}

bool selectableGrid(const std::vector<std::shared_ptr<ParameterTileItem>>& items, Parameter& selected,
                    bool showLabels) {
    const float cell = 75.0f;
    const ImGuiStyle& style = ImGui::GetStyle();
    std::vector<std::shared_ptr<ParameterTileItem>> sorted;
    for (const auto& item : items)
        if (item) sorted.push_back(item);
    // Sorts a copy without null entries, leaving the caller's list alone. Equal categories become
    // neighbours, which the heading test below needs, and the stable sort keeps the given order
    // inside each.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->category < b->category; });

    const float available = ImGui::GetContentRegionAvail().x;
    std::string category;
    bool isChosen = false;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const ParameterTileItem& item = *sorted[i];
        // The starting name is empty and empty categories sort first, so tiles without a category
        // appear at the top without a heading.
        if (item.category != category) {
            CommonViews::SubHeading(item.category, true);
            category = item.category;
        }
        const float cellStart = ImGui::GetCursorPosX();
        // The next cell sits one cell and a gap further on, picture or not (cells without a
        // picture would otherwise all land on the same spot).
        const float nextX = cellStart + cell + style.ItemSpacing.x;
        if (item.textureId != 0) {
            ImDrawList* drawList = ImGui::GetWindowDrawList();
            ImVec2 before = ImGui::GetCursorScreenPos();
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(item.textureId)), ImVec2(cell, cell));
            // The picture is an item of its own, so the cursor returns to the cell's start to put
            // the button over it. The half-transparent white between them keeps the label
            // readable.
            ImGui::SameLine();
            drawList->AddRectFilled(before, before + ImVec2(cell, cell), 0x80ffffff);
            ImGui::SetCursorPosX(cellStart);
        }
        ImGui::PushID(static_cast<int>(i));  // tiles of the same name stay apart
        {
            const auto& fonts = FontLibrary::instance().fonts;
            CommonViews::FontScope font(fonts ? fonts->gridFont : nullptr);
            // With labels off the name moves behind "##": the button shows no text but still has
            // an id.
            std::string label = showLabels ? item.name : "##" + item.name;
            if (ImGui::Button(label.c_str(), ImVec2(cell, cell))) {
                // Stores the item's own index, not its place in the sorted list, so sorting does
                // not change what a tile means.
                selected.setValue(static_cast<float>(item.index));
                isChosen = true;
            }
        }
        ImGui::PopID();
        ImGui::SameLine();
        ImGui::SetCursorPosX(cellStart);
        ImGui::SetItemAllowOverlap();
        // A change of category ends the row, so the next heading starts on its own line.
        if (i + 1 < sorted.size() && sorted[i + 1]->category == category &&
            cellStart + style.ItemSpacing.x + cell < available) {
            ImGui::SameLine();
            ImGui::SetCursorPosX(nextX);
        } else {
            ImGui::NewLine();
        }
    }
    ImGui::NewLine();
    return isChosen;
}

// Only warns about another texture target and still returns the id. Going through intptr_t widens
// the GL name to pointer size before the cast.
ImTextureID textureImGuiId(const ofTexture& texture) {
    if (texture.getTextureData().textureTarget != GL_TEXTURE_2D)
        ofLogWarning("Warning, ImGui only supports drawing textures of type GL_TEXTURE_2D.") << "";
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.getId()));
}

void textureImage(const ofTexture& texture, ImVec2 size) {
    // Checked here before asking for the id, so a texture of another target shows a message in the
    // panel instead of logging a warning in each frame. Rectangle textures are addressed in
    // texels, while the corners passed below run from 0 to 1.
    if (texture.getTextureData().textureTarget != GL_TEXTURE_2D) {
        ImGui::Text("Error: can't display GL_TEXTURE_RECTANGLE textures.\nPlease use GL_TEXTURE_2D.");
        return;
    }
    ImGui::Image(textureImGuiId(texture), size, ImVec2(0, 0), ImVec2(1, 1));
}

}  // namespace halcyra::gui
