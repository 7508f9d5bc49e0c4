// The engine-side parameter rows, clicked through headless Dear ImGui frames.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "engine/audio/AudioSourceService.h"
#include "engine/core/LayoutStateService.h"
#include "engine/gui/CommonViews.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "tests/effects/generators/SyntheticAudio.h"
#include "tests/gui/HeadlessImGui.h"

using halcyra::test::HeadlessImGui;

namespace {

// The row of second-line buttons ends where the cursor is after the row; the buttons are 36 high
// and share the width as the row does.
struct ButtonRow {
    float centreY;
    float left, width;
    int count;
    ImVec2 centreOf(int index) const { return ImVec2(left + index * (width + 8) + width / 2, centreY); }
};

// Draws `draw` once with the mouse away and reports where the expanded row's buttons lie.
ButtonRow expandedRowOf(HeadlessImGui& gui, int count, const std::function<void()>& draw) {
    float after = 0, left = 0, available = 0;
    gui.frame(ImVec2(-10, -10), false, [&] {
        left = ImGui::GetCursorScreenPos().x;
        available = ImGui::GetContentRegionAvail().x;
        draw();
        after = ImGui::GetCursorScreenPos().y;
    });
    const float width = (available - 8 - (count - 1) * 8) / count;
    return {after - ImGui::GetStyle().ItemSpacing.y - 18, left, width, count};
}

class ParameterRows : public ::testing::Test {
protected:
    void SetUp() override {
        layout->midiEnabled = false;
        layout->oscillationEnabled = true;
        AudioSourceService::getService()->setCurrentSource(nullptr);
    }
    void TearDown() override { SetUp(); }
    LayoutStateService* layout = LayoutStateService::getService();
};

}  // namespace

TEST_F(ParameterRows, SliderWritesTheMirrorsAndResetRestoresTheDefault) {
    struct Case {
        float fraction;  // along the slider
        float min, max;
        int intValue;
        bool boolValue;
    };
    // -0.7 truncates toward zero; a value of 0.00005 is not "on".
    for (Case c : {Case{0.15f, -1.0f, 1.0f, 0, false}, Case{0.5f + 0.00005f / 2, -1.0f, 1.0f, 0, false},
                   Case{0.95f, 0.0f, 10.0f, 9, true}}) {
        HeadlessImGui gui;
        gui.windowSize = ImVec2(600, 300);
        auto p = std::make_shared<Parameter>("Gain", 0.5f, c.min, c.max, ParameterType_Float);
        p->defaultValue = 0.25f;
        ImRect slider, reset;
        auto draw = [&] {
            CommonViews::SliderControl(p->paramId, *p, 400);
            slider = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            CommonViews::ResetButton(p->paramId, *p, ImVec2(30, 30), ImVec2(6, 6));
            reset = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        };
        gui.frame(ImVec2(-10, -10), false, draw);
        // The grab is part of the frame: aim within the usable track.
        const float grab = ImGui::GetStyle().GrabMinSize, inset = 2;
        const float x = slider.Min.x + inset + grab / 2 + c.fraction * (slider.GetWidth() - 2 * inset - grab);
        gui.click(ImVec2(x, slider.GetCenter().y), draw);
        SCOPED_TRACE(p->value);
        EXPECT_EQ(p->intValue, static_cast<int>(p->value));
        EXPECT_EQ(p->intValue, c.intValue);
        EXPECT_EQ(p->boolValue, c.boolValue);

        gui.click(reset.GetCenter(), draw);
        EXPECT_FLOAT_EQ(p->value, 0.25f);
        EXPECT_EQ(p->intValue, 0);
        EXPECT_TRUE(p->boolValue);
    }
}

TEST_F(ParameterRows, ResetRestoresIntAndBoolDefaultsWithTheirMirrors) {
    HeadlessImGui gui;
    gui.windowSize = ImVec2(600, 300);
    for (ParameterType type : {ParameterType_Int, ParameterType_Bool}) {
        auto p = std::make_shared<Parameter>("Steps", 3.0f, 0.0f, 8.0f, type);
        p->setIntValue(7);
        ImRect reset;
        auto draw = [&] {
            CommonViews::ResetButton(p->paramId, *p, ImVec2(30, 30), ImVec2(6, 6));
            reset = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        };
        gui.frame(ImVec2(-10, -10), false, draw);
        gui.click(reset.GetCenter(), draw);
        EXPECT_FLOAT_EQ(p->value, 3.0f) << type;
        EXPECT_EQ(p->intValue, 3) << type;
        EXPECT_TRUE(p->boolValue) << type;
        // The held state was stored after the press and is idle again after the release.
        EXPECT_EQ(p->uiState["reset"], 1) << type;
    }
}

TEST_F(ParameterRows, OscillatorButtonOnlyWhileOscillationIsOn) {
    for (bool isOscillationOn : {true, false}) {
        SCOPED_TRACE(isOscillationOn);
        layout->oscillationEnabled = isOscillationOn;
        HeadlessImGui gui;
        gui.windowSize = ImVec2(600, 300);
        auto p = std::make_shared<Parameter>("Speed", 0.5f, ParameterType_Float);
        p->expanded = true;
        auto oscillator = std::make_shared<WaveformOscillator>(p);
        auto draw = [&] { CommonViews::ParameterSlider(*p, oscillator); };
        // Favourite, oscillator and the (absent) audio button share the row; without oscillation
        // the row has one button fewer.
        const ButtonRow row = expandedRowOf(gui, isOscillationOn ? 3 : 2, draw);
        gui.click(row.centreOf(1), draw);
        EXPECT_EQ(oscillator->enabled->boolValue, isOscillationOn);
        OscillationService::getService()->setOscillatorEnabled(oscillator, false);
    }
}

TEST_F(ParameterRows, AFeatureDrivesTheParameterUntilItsButtonIsClicked) {
    auto source = std::make_shared<halcyra::test::SyntheticAudioSource>();
    AudioSourceService::getService()->setCurrentSource(source);
    ASSERT_FALSE(source->features.drivers.empty());
    HeadlessImGui gui;
    gui.windowSize = ImVec2(600, 400);
    auto p = std::make_shared<Parameter>("Size", 0.5f, ParameterType_Float);
    p->expanded = true;
    auto draw = [&] { CommonViews::ParameterSlider(*p, nullptr); };

    // The music button (second of favourite and audio) opens the list of features; pick the first.
    ButtonRow row = expandedRowOf(gui, 2, draw);
    gui.click(row.centreOf(1), draw);
    gui.frame(ImVec2(-10, -10), false, draw);
    const ImGuiWindow* popup = ImGui::GetTopMostPopupModal() ? nullptr : ImGui::GetCurrentContext()->OpenPopupStack.empty()
                                                                            ? nullptr
                                                                            : ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    // The first selectable sits one text line below the popup's title text.
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 firstFeature(popup->Pos.x + 20, popup->Pos.y + ImGui::GetStyle().WindowPadding.y + lineHeight * 1.5f);
    gui.click(firstFeature, draw);
    ASSERT_NE(p->driver, nullptr);
    EXPECT_EQ(p->driver, source->features.drivers.front());
    ASSERT_NE(p->driverShift, nullptr);

    // Now the audio slot's button names the feature (on the same line; the shift and scale sliders
    // below it); a click removes it, and the sliders with it.
    gui.click(row.centreOf(1), draw);
    EXPECT_EQ(p->driver, nullptr);
    EXPECT_EQ(p->driverShift, nullptr);
    gui.frame(ImVec2(-10, -10), false, draw);  // the next frame draws no sliders for a gone driver
}

TEST_F(ParameterRows, OptionComboKeepsTheParametersOwnListButEditsWithTheGivenOne) {
    HeadlessImGui gui;
    gui.windowSize = ImVec2(600, 300);
    auto p = std::make_shared<Parameter>("Mode", 0.0f, 0.0f, 3.0f, ParameterType_Int);
    const std::vector<std::string> given{"A", "B", "C"};
    EXPECT_FALSE(CommonViews::OptionSelector(*p, {}, true));  // nothing to choose from
    gui.frame(ImVec2(-10, -10), false, [&] { CommonViews::OptionSelector(*p, given, true); });
    EXPECT_EQ(p->options, given);

    p->options = {"own"};
    ImRect combo;
    auto draw = [&] {
        CommonViews::OptionSelector(*p, given, false);
        combo = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
    gui.frame(ImVec2(-10, -10), false, draw);
    gui.click(combo.GetCenter(), draw);  // opens the list below the combo
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    gui.click(ImVec2(combo.GetCenter().x, combo.Max.y + ImGui::GetStyle().WindowPadding.y + lineHeight * 2.5f), draw);
    EXPECT_EQ(p->intValue, 2);
    EXPECT_FLOAT_EQ(p->value, 2.0f);
    EXPECT_EQ(p->options, std::vector<std::string>{"own"});
}

TEST_F(ParameterRows, BlendSelectorShowsFlipWhereOrderMattersAndTheAmountOnlyForMix) {
    struct Case {
        int mode;
        bool isFlipShown, isAmountShown;
    };
    for (Case c : {Case{0, true, true}, Case{7, true, false}, Case{1, false, false}, Case{12, true, false}}) {
        SCOPED_TRACE(c.mode);
        HeadlessImGui gui;
        gui.windowSize = ImVec2(600, 400);
        auto mode = std::make_shared<Parameter>("Blend Mode", 0.0f, 0.0f, 13.0f, ParameterType_Int);
        mode->setIntValue(c.mode);
        mode->expanded = true;
        auto flip = std::make_shared<Parameter>("Flip", 0.0f, ParameterType_Bool);
        auto option = std::make_shared<Parameter>("Alpha", 0.0f, ParameterType_Bool);
        auto amount = std::make_shared<Parameter>("Amount", 0.5f, ParameterType_Float);
        ImVec2 start;
        float available = 0;
        ImRect last;
        auto draw = [&] {
            start = ImGui::GetCursorScreenPos();
            available = ImGui::GetContentRegionAvail().x;
            CommonViews::BlendModeSelector(*mode, flip.get(), option.get(), amount.get(), nullptr);
            last = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        };
        gui.frame(ImVec2(-10, -10), false, draw);

        // The last control drawn is the second line's: Mix's amount row ends with its expand button,
        // the other modes' with the option checkbox.
        gui.click(last.GetCenter(), draw);
        EXPECT_EQ(amount->expanded, c.isAmountShown);
        EXPECT_EQ(option->boolValue, !c.isAmountShown);

        // The toggle sits right of the combo, which takes all but 100 pixels (without it, the
        // selector's expand button sits there).
        const ImVec2 toggle(start.x + available - 100 + ImGui::GetStyle().ItemSpacing.x + 15, start.y + 10);
        gui.click(toggle, draw);
        EXPECT_EQ(flip->boolValue, c.isFlipShown);
    }
}

TEST_F(ParameterRows, MidiButtonFollowsTheLearnStates) {
    layout->midiEnabled = true;
    MidiService* midi = MidiService::getService();
    HeadlessImGui gui;
    gui.windowSize = ImVec2(600, 300);
    auto p = std::make_shared<Parameter>("Hue", 0.5f, ParameterType_Float);
    auto other = std::make_shared<Parameter>("Saturation", 0.5f, ParameterType_Float);
    ImRect button;
    std::string label;
    auto draw = [&] {
        CommonViews::MidiSelector(*p, ImVec2(120, 36));
        button = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    };
    gui.frame(ImVec2(-10, -10), false, draw);
    gui.click(button.GetCenter(), draw);  // "MIDI" starts learning
    EXPECT_EQ(midi->learningParameter, p);
    gui.click(button.GetCenter(), draw);  // "Learning" ends it
    EXPECT_FALSE(midi->isLearning());

    midi->beginLearning(other);  // "..." while another Parameter learns: a click takes over
    gui.click(button.GetCenter(), draw);
    EXPECT_EQ(midi->learningParameter, p);
    midi->stopLearning();

    midi->saveAssignment(p, "0:Device:176:1:7:$");
    gui.click(button.GetCenter(), draw);  // a bound control: learning again drops the binding
    EXPECT_EQ(midi->learningParameter, p);
    EXPECT_FALSE(midi->hasAssignment(p->paramId));
    midi->stopLearning();

    layout->midiEnabled = false;  // no MIDI: no button, nothing happens
    gui.frame(ImVec2(-10, -10), false, draw);
    gui.click(button.GetCenter(), draw);
    EXPECT_FALSE(midi->isLearning());
}
