// The engine-side parameter rows and the small drawing pieces every engine-side panel shares.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <sstream>

#include "engine/audio/AudioFeatures.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/core/LayoutStateService.h"
#include "engine/gui/CommonViews.h"
#include "engine/kit/ofImage.h"
#include "engine/library/FontLibrary.h"
#include "engine/library/IconImageCache.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"
#include "engine/parameters/ParameterService.h"

namespace CommonViews {

namespace {

// The slot is a pointer to member, so a caller names the font it wants without reaching into the
// set. While there is no font set the answer is null, which FontScope takes as "keep the current
// font".
ImFont* fontFor(ImFont* GuiFontSet::*slot) {
    const auto& fonts = FontLibrary::instance().fonts;
    return fonts ? (*fonts).*slot : nullptr;
}

// The services want the Parameter's shared owner; a Parameter nobody shares gets no service call.
std::shared_ptr<Parameter> sharedHold(Parameter& p) { return p.weak_from_this().lock(); }

// Dear ImGui refuses a button of no size; a row squeezed to nothing keeps one pixel.
ImVec2 atLeastOnePixel(ImVec2 size) { return ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)); }

// Looks the key up without inserting it, so a control that has stored no state yet counts as idle
// (0).
int32_t stateOf(const Parameter& p, const std::string& key) {
    auto found = p.uiState.find(key);
    return found == p.uiState.end() ? 0 : found->second;
}

}  // namespace

ImU32 idleColour() { return IM_COL32(44, 44, 48, 255); }
ImU32 hoveredColour() { return IM_COL32(114, 114, 116, 255); }
ImU32 heldColour() { return IM_COL32(144, 144, 146, 255); }
ImU32 stateColour(int32_t state) { return state == 2 ? heldColour() : state == 1 ? hoveredColour() : idleColour(); }
// Active is tested first because a held item is normally hovered as well. Dear ImGui answers for
// the item submitted last, so this has to be called right after the button, before a label,
// picture or Dummy takes its place.
int32_t lastItemState() { return ImGui::IsItemActive() ? 2 : ImGui::IsItemHovered() ? 1 : 0; }

// Takes screen coordinates, while SetCursorPos works in window coordinates; that is why the
// buttons below keep both positions. The draw list paints in the order of the calls, so the frame
// has to be added before the label or picture that lies on it.
void fillFrame(ImVec2 screenPosition, ImVec2 size, ImU32 colour) {
    ImGui::GetWindowDrawList()->AddRectFilled(screenPosition, screenPosition + size, colour, 8.0f, ImDrawFlags_None);
}

// Dear ImGui hands the vector back to the getter through `data`. The const_cast only satisfies the
// void* parameter, as the getter just reads. The texts it returns point into the strings of
// `options`, which must therefore stay unchanged during the call.
bool comboOver(const char* id, int* choice, const std::vector<std::string>& options) {
    return ImGui::Combo(
        id, choice,
        [](void* data, int index, const char** text) {
            *text = (*static_cast<const std::vector<std::string>*>(data))[static_cast<size_t>(index)].c_str();
            return true;
        },
        const_cast<std::vector<std::string>*>(&options), static_cast<int>(options.size()), -1);
}

// Remembers whether a font was pushed, so the destructor pops exactly as often as the constructor
// pushed, on early returns too. A null font pushes nothing and the surrounding font stays in use.
FontScope::FontScope(ImFont* font) : isPushed(font != nullptr) {
    if (font) ImGui::PushFont(font);
}

FontScope::~FontScope() {
    if (isPushed) ImGui::PopFont();
}

void Heading(const std::string& text, bool withSpacing) {
    if (withSpacing) ImGui::Spacing();
    {
        // The inner block ends the font's scope before the closing Spacing.
        FontScope font(fontFor(&GuiFontSet::headingFont));
        ImGui::TextWrapped("%s", text.c_str());
    }
    if (withSpacing) ImGui::Spacing();
}

void SubHeading(const std::string& text, bool withSpacing) {
    if (withSpacing) ImGui::Spacing();
    {
        FontScope font(fontFor(&GuiFontSet::subHeadingFont));
        ImGui::TextWrapped("%s", text.c_str());
    }
    if (withSpacing) ImGui::Spacing();
}

void ParameterTitle(const std::string& text, bool withSpacingAfter) {
    FontScope font(fontFor(&GuiFontSet::titleFont));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(5, 5));
    ImGui::TextWrapped("%s", text.c_str());
    if (withSpacingAfter) ImGui::Spacing();
    ImGui::PopStyleVar();
}

void SmallText(const std::string& text) {
    FontScope font(fontFor(&GuiFontSet::buttonFont));
    ImGui::TextUnformatted(text.c_str());
}

// SameLine with -1 uses the style's item spacing, and the item before it is empty, so each pass
// moves the cursor one gap to the right: a count of 3 leaves three gaps, and the next widget stays
// on this line.
void Spacer(int count) {
    for (int i = 0; i < count; ++i) {
        ImGui::Spacing();
        ImGui::SameLine(0, -1);
    }
}

// Dear ImGui shows only the part of the label before "##" but hashes the whole string, so buttons
// with the same glyph stay apart through `id`. The three colours and the one style variable pushed
// here must be popped in the same numbers.
bool TextButton(const std::string& label, const std::string& id) {
    FontScope font(fontFor(&GuiFontSet::buttonFont));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 25));
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    const bool isClicked = ImGui::Button((label + "##" + id).c_str(), ImVec2(16, 16));
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    return isClicked;
}

void Icon(const std::string& name, float width, float height) {
    auto image = IconImageCache::instance().find(name);
    const ImVec2 size = atLeastOnePixel(ImVec2(width, height));
    if (image && image->getTexture().isAllocated())
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(image->getTexture().getId())), size,
                     ImVec2(0, 0), ImVec2(1, 1));
    else
        ImGui::Dummy(size);  // the place stays, so the row keeps its layout
}

// The invisible button comes first because the frame's colour depends on its state; the picture is
// then drawn over the frame. The icon name is part of the id, which keeps two icon buttons of one
// Parameter apart, such as the heart and the music note.
bool IconButton(const std::string& id, const std::string& iconName, ImVec2 size, ImVec2 iconScale) {
    size = atLeastOnePixel(size);
    const ImVec2 p0 = ImGui::GetCursorPos(), screen = ImGui::GetCursorScreenPos();
    const bool isClicked = ImGui::InvisibleButton(("##" + id + iconName).c_str(), size);
    fillFrame(screen, size, ImGui::IsItemActive() || ImGui::IsItemHovered() ? heldColour() : idleColour());
    // The largest square that fits after each side is divided by its scale. A 100 by 36 button
    // with scale (3, 2) gives min(33.3, 18) = 18, so the picture starts 41 to the right and 9
    // down.
    const float edge = std::min(size.x / std::max(iconScale.x, 1e-3f), size.y / std::max(iconScale.y, 1e-3f));
    ImGui::SetCursorPos(p0 + (size - ImVec2(edge, edge)) * 0.5f);
    Icon(iconName, edge, edge);
    // The picture moved the layout cursor to its own place. Going back and submitting a Dummy of
    // the full size makes the next widget follow the button rather than the picture.
    ImGui::SetCursorPos(p0);
    ImGui::Dummy(size);
    return isClicked;
}

// Built like IconButton, with centred text in place of the picture. The label is part of the id,
// so the MIDI and audio buttons of one Parameter differ, and a button whose label changes becomes
// a new item to Dear ImGui.
bool FramedTextButton(Parameter& p, const std::string& label, ImVec2 size) {
    size = atLeastOnePixel(size);
    const ImVec2 p0 = ImGui::GetCursorPos(), screen = ImGui::GetCursorScreenPos();
    const ImVec2 textSize = ImGui::CalcTextSize(label.c_str());
    const bool isClicked = ImGui::InvisibleButton(("##" + p.paramId + label).c_str(), size);
    fillFrame(screen, size, stateColour(lastItemState()));
    ImGui::SetCursorPos(p0 + size * 0.5f - textSize * 0.5f);
    ImGui::TextUnformatted(label.c_str());
    ImGui::SetCursorPos(p0);
    ImGui::Dummy(size);
    return isClicked;
}

bool SliderControl(const std::string& id, Parameter& p, float width) {
    ImGui::SetNextItemWidth(width);
    // The slider edits a copy, so the Parameter changes only through the range setter, and only in
    // a frame where the slider reports an edit.
    float value = p.value;
    if (!ImGui::SliderFloat(("##" + id + "slider").c_str(), &value, p.min, p.max, "%.3f", ImGuiSliderFlags_None))
        return false;
    setValueInRange(p, value);  // a typed value may leave the slider's range
    return true;
}

bool IntSliderControl(const std::string& id, Parameter& p, float width) {
    ImGui::SetNextItemWidth(width);
    int value = p.intValue;
    // The float bounds are cut to whole numbers for the slider, so a maximum of 7.9 lets it slide
    // up to 7. The setter works with the Parameter itself, not with these cut bounds.
    if (!ImGui::SliderInt(("##" + id + "sliderInt").c_str(), &value, static_cast<int>(p.min), static_cast<int>(p.max),
                          "%d", ImGuiSliderFlags_None))
        return false;
    setIntValueInRange(p, value);
    return true;
}

namespace {

// A framed button whose colour comes from `key` in the Parameter's control states (a frame late:
// the state is stored after the button reports it), drawing its picture with `drawIcon` from p0.
bool threeStateButton(Parameter& p, const std::string& key, const std::string& buttonId, ImVec2 size,
                      const std::function<void(ImVec2 p0)>& drawIcon) {
    const ImVec2 p0 = ImGui::GetCursorPos(), screen = ImGui::GetCursorScreenPos();
    ImGui::SameLine(0, -1);
    fillFrame(screen, size, stateColour(stateOf(p, key)));
    drawIcon(p0);
    // Drawing the picture moved the cursor, so it returns to p0 to lay the click area over the
    // frame. The state has to be read straight after this button, while it is still the last item.
    ImGui::SetCursorPos(p0);
    const bool isClicked = ImGui::InvisibleButton(buttonId.c_str(), atLeastOnePixel(size));
    p.uiState[key] = lastItemState();
    return isClicked;
}

}  // namespace

bool ResetButton(const std::string& id, Parameter& p, ImVec2 size, ImVec2 inset) {
    const bool isClicked = threeStateButton(p, "reset", id + "-reset", size, [&](ImVec2 p0) {
        ImGui::SetCursorPos(p0 + inset);
        // The inset comes off both sides: a 30 by 30 button with an inset of 6 holds an 18 by 18
        // picture.
        Icon("undo.png", size.x - 2 * inset.x, size.y - 2 * inset.y);
    });
    if (isClicked) p.setValue(p.defaultValue);
    return isClicked;
}

// Only reports the click; the caller flips p.expanded. The arrow is chosen before the click is
// known, so it turns over on the next frame.
bool ExpandButton(Parameter& p) {
    return threeStateButton(p, "dropdown", p.paramId + "-dd", ImVec2(30, 30), [&](ImVec2 p0) {
        ImGui::SetCursorPos(p0 + ImVec2(10, 10));
        Icon(p.expanded ? "up.png" : "down.png", 10, 10);
    });
}

void FavoriteButton(Parameter& p, ImVec2 size, ImVec2 iconScale) {
    ParameterService* service = ParameterService::getService();
    auto held = sharedHold(p);
    const bool isFavorite = held && service->isFavorite(held);
    // The button is the first operand, so it is drawn even when p has no shared owner; the click
    // then does nothing.
    if (!IconButton(p.paramId, isFavorite ? "heart-fill.png" : "heart.png", size, iconScale) || !held) return;
    if (isFavorite)
        service->removeFavorite(held);
    else
        service->addFavorite(held);
}

void AudioButton(Parameter& p, ImVec2 size) {
    auto source = AudioSourceService::getService()->currentSource;
    if (!source) return;
    // A copy, so the loop below walks a stable list even if the source's own list changes when a
    // driver is set.
    const std::vector<std::shared_ptr<Parameter>> drivers = source->features.drivers;
    if (p.driver) {
        if (FramedTextButton(p, p.driver->name, size)) p.removeDriver();
        // Gone after a click: the sliders leave with the driver.
        for (const auto& [label, setting] : {std::pair{"Shift##", p.driverShift}, std::pair{"Scale##", p.driverScale}})
            if (setting)
                ImGui::SliderFloat((label + p.paramId).c_str(), &setting->value, setting->min, setting->max, "%.3f",
                                   ImGuiSliderFlags_Logarithmic);
        return;
    }
    const std::string popup = "##" + p.name + "_audio_popup";
    // OpenPopup runs just in the frame of the click, while BeginPopup is asked in each frame and
    // is true as long as the popup is open. EndPopup may only follow a BeginPopup that returned
    // true, hence the early return between them.
    if (IconButton(p.paramId, "music.png", size, ImVec2(3, 2))) ImGui::OpenPopup(popup.c_str());
    if (!ImGui::BeginPopup(popup.c_str())) return;
    ImGui::Text("Select Audio Parameter to Follow");
    for (const auto& driver : drivers) {
        if (!driver) continue;
        if (ImGui::Selectable(driver->name.c_str(), false, ImGuiSelectableFlags_None, ImVec2(0, 0)))
            if (auto held = sharedHold(p)) held->setDriver(driver);
    }
    ImGui::EndPopup();
}

void OscillatorButton(const std::string& id, const std::shared_ptr<Oscillator>& oscillator, Parameter& p, ImVec2 size,
                      ImVec2 iconScale) {
    if (!oscillator || !oscillator->enabled) return;
    FontScope font(fontFor(&GuiFontSet::buttonFont));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    // Read once before the button is drawn, so the picture and the switch below agree: a click on
    // the pause picture turns the oscillator off, a click on the sine picture turns it on.
    const bool isOn = oscillator->enabled->boolValue;
    if (IconButton("##" + id + "_osc_button", isOn ? "pause.png" : "sine.png", size, iconScale)) {
        const std::string popup = p.name + " Oscillator##osc_popup";
        if (ImGui::IsPopupOpen(popup.c_str()))
            ImGui::CloseCurrentPopup();
        else
            ImGui::OpenPopup(popup.c_str());
        OscillationService* service = OscillationService::getService();
        service->setOscillatorEnabled(oscillator, !isOn);
        // The oscillator is switched either way, but its selection needs the shared owner and is
        // left alone without one.
        if (auto held = sharedHold(p)) service->toggleOscillatorSelection(oscillator, held);
    }
    ImGui::PopStyleVar();
}

namespace {

// The reset and expand buttons right of a row's slider; the next row starts right below the
// slider, whatever the buttons' height.
void resetAndExpandButtons(Parameter& p) {
    // Measured before SameLine moves the cursor back up to the slider's line.
    const float belowSlider = ImGui::GetCursorPosY();
    ImGui::SameLine(0, -1);
    ResetButton(p.paramId, p, ImVec2(30, 30), ImVec2(6, 6));
    ImGui::SameLine(0, -1);
    // The flip happens before the caller tests p.expanded, so the second row appears or goes in
    // the same frame as the click.
    if (ExpandButton(p)) p.expanded = !p.expanded;
    ImGui::NewLine();
    ImGui::SetCursorPosY(belowSlider);
}

}  // namespace

bool ParameterSlider(Parameter& p, const std::shared_ptr<Oscillator>& givenOscillator) {
    LayoutStateService* layout = LayoutStateService::getService();
    // With oscillation switched off in the layout the row acts as if it had been given no
    // oscillator, in the button count as well as in the drawing.
    const std::shared_ptr<Oscillator> oscillator = layout->oscillationEnabled ? givenOscillator : nullptr;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2);
    ParameterTitle(p.name, false);
    ImGui::SameLine(0, -1);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 4);
    // The 80 pixels kept free hold the two 30-pixel buttons and the gaps beside them.
    const bool hasChanged = SliderControl(p.paramId, p, ImGui::GetContentRegionAvail().x - 80);
    resetAndExpandButtons(p);
    if (!p.expanded) return hasChanged;

    // The favourite and audio buttons always count, so widths stay put when the audio one is left out.
    const int buttons = 2 + (layout->midiEnabled ? 1 : 0) + (oscillator ? 1 : 0);
    // With 400 pixels available and four buttons, each is (400 - 8 - 24) / 4 = 92 wide; with three
    // it is (400 - 8 - 16) / 3, about 125.
    const ImVec2 size((ImGui::GetContentRegionAvail().x - 8 - (buttons - 1) * 8) / buttons, 36);
    bool isFirst = true;
    // Puts the gap before each button except the first, so a left-out MIDI button leaves no stray
    // SameLine at the start of the row.
    auto nextButton = [&] {
        if (!isFirst) ImGui::SameLine(0, -1);
        isFirst = false;
    };
    if (layout->midiEnabled) {
        nextButton();
        MidiSelector(p, size);
    }
    nextButton();
    FavoriteButton(p, size, ImVec2(3, 2));
    if (oscillator) {
        nextButton();
        OscillatorButton(p.paramId, oscillator, p, size, ImVec2(3, 2));
        if (oscillator->enabled && oscillator->enabled->boolValue) return hasChanged;  // a running wave owns the value
    }
    if (AudioSourceService::getService()->currentSource) {
        nextButton();
        AudioButton(p, size);
    }
    return hasChanged;
}

bool ParameterIntSlider(Parameter& p) {
    LayoutStateService* layout = LayoutStateService::getService();
    ParameterTitle(p.name, false);
    ImGui::SameLine(0, -1);
    const bool hasChanged = IntSliderControl(p.paramId, p, ImGui::GetContentRegionAvail().x - 80);
    resetAndExpandButtons(p);
    if (!p.expanded) return hasChanged;

    // Always divides by three with two 8-pixel gaps, so the buttons keep their width when the MIDI
    // or audio one is missing. The favourite button comes last and needs no SameLine after it.
    const ImVec2 size((ImGui::GetContentRegionAvail().x - 8 - 16) / 3, 36);
    if (layout->midiEnabled) {
        MidiSelector(p, size);
        ImGui::SameLine(0, -1);
    }
    if (AudioSourceService::getService()->currentSource) {
        AudioButton(p, size);
        ImGui::SameLine(0, -1);
    }
    FavoriteButton(p, size, ImVec2(3, 2));
    return hasChanged;
}

bool Checkbox(Parameter& p) {
    // The widget works on a copy; the Parameter changes through setBoolValue alone.
    bool isOn = p.boolValue;
    if (!ImGui::Checkbox(p.name.c_str(), &isOn)) return false;
    p.setBoolValue(isOn);
    return true;
}

bool OptionSelector(Parameter& p, const std::vector<std::string>& options, bool withTitle) {
    if (options.empty()) return false;
    // The Parameter takes over the first list it is shown with. Later calls leave that list as it
    // is, while the combo shows the `options` passed in.
    if (p.options.empty()) p.options = options;
    if (withTitle) {
        ImGui::Text("%s", p.name.c_str());
        ImGui::SameLine(0, 20);
    }
    // The stored value is an index into `options`; a float such as 2.0 selects the third entry.
    // The combo's own label is a bare "##", so the pushed paramId is what tells several selectors
    // apart.
    int choice = static_cast<int>(p.value);
    ImGui::PushID(p.paramId.c_str());
    const bool hasChanged = comboOver("##", &choice, options);
    ImGui::PopID();
    if (hasChanged) p.setIntValue(choice);
    return hasChanged;
}

void ColorSelector(Parameter& p) {
    if (!p.color) return;
    LayoutStateService* layout = LayoutStateService::getService();
    ParameterTitle(p.name, true);
    ImGui::SameLine(0, -1);
    ImGui::SetNextItemWidth(200);
    // Edits the shared array in place, so whoever holds the same array sees the new colour at
    // once. A pick from the history below replaces the array instead.
    ImGui::ColorEdit4(("##" + p.paramId).c_str(), p.color->data(), ImGuiColorEditFlags_None);
    if (TextButton("\xee\x85\xa1", "##" + p.paramId + "saveColor")) layout->addColorToHistory(*p.color);
    ImGui::SameLine(0, 20);

    // Copied after the save button, so a colour saved in this frame is already listed. The labels
    // are built in the same order and share the index i with the copy.
    const std::vector<LayoutStateService::Color> history = layout->colorHistory;
    std::vector<std::string> labels;
    for (const auto& c : history) {
        std::ostringstream label;
        label << "R: " << c[0] << " G: " << c[1] << " B: " << c[2] << " A: " << c[3];
        labels.push_back(label.str());
    }
    // Refers into the current array. A pick in the loop below can release that array, so c must
    // not be read after the preview text has been made.
    const auto& c = *p.color;
    char preview[96];
    std::snprintf(preview, sizeof preview, "R: %.2f G: %.2f B: %.2f, A: %.2f", c[0], c[1], c[2], c[3]);
    if (!ImGui::BeginCombo(("Color History##" + p.paramId + "ColorHistory").c_str(), preview, ImGuiComboFlags_None))
        return;
    for (size_t i = 0; i < history.size(); ++i) {
        const auto& entry = history[i];
        // Each entry is written in its own colour, and the pop at the end of the pass keeps it off
        // the next one.
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(entry[0], entry[1], entry[2], entry[3]));
        // A new array: panels holding the old one keep their colour.
        if (ImGui::Selectable(labels[i].c_str())) p.color = std::make_shared<std::array<float, 4>>(entry);
        ImGui::PopStyleColor();
    }
    ImGui::EndCombo();
}

}  // namespace CommonViews
