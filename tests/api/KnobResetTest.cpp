// Knobs keep their word through the flat interface: whatever a knob was moved to (a value far
// outside its range, an alpha of 0, another texture), moving it back or Reset shows the node's
// starting picture again, read back by pixels with time frozen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/api/EngineFixture.h"
#include "tests/support/PngFile.h"

namespace {

using halcyra::test::take;

struct Record {
    std::string paramId;
    float value = 0.0f;
    int optionCount = 0;
};

// A node's Parameters by name.
std::map<std::string, Record> recordsOf(const std::string& node) {
    int count = 0;
    HLCParameterInfo* records = hlc_get_parameters(node.c_str(), &count);
    std::map<std::string, Record> byName;
    for (int i = 0; i < count; ++i) byName[records[i].name] = {records[i].paramId, records[i].value, records[i].optionCount};
    hlc_free_parameter_infos(records, count);
    return byName;
}

std::string idOf(const std::string& node, const std::string& name) {
    const auto records = recordsOf(node);
    const auto found = records.find(name);
    return found == records.end() ? std::string() : found->second.paramId;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // bottom row first, as the engine reads it
};

// Renders a few frames at the same seed and reads the node's output.
Picture render(const std::string& node) {
    hlc_debug_render_frames(4, 7);
    Picture p;
    hlc_debug_frame_rgba(node.c_str(), &p.width, &p.height, nullptr, 0);
    p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
    hlc_debug_frame_rgba(node.c_str(), &p.width, &p.height, p.rgba.data(), static_cast<int>(p.rgba.size()));
    return p;
}

// Mean absolute difference of two pictures in levels (0 to 255), alpha included.
double difference(const Picture& a, const Picture& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / static_cast<double>(a.rgba.size());
}

double meanAlpha(const Picture& p) {
    double sum = 0.0;
    for (size_t i = 3; i < p.rgba.size(); i += 4) sum += p.rgba[i];
    return p.rgba.empty() ? 0.0 : sum / static_cast<double>(p.rgba.size() / 4);
}

void save(const Picture& p, const std::string& name) {
    std::vector<uint8_t> topFirst(p.rgba.size());
    const size_t row = static_cast<size_t>(p.width) * 4;
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.rgba.begin() + static_cast<long>(y * row), row,
                    topFirst.begin() + static_cast<long>((p.height - 1 - y) * row));
    halcyra::test::saveScreenshot("knob-reset-" + name, p.width, p.height, topFirst);
}

constexpr int plasmaSource = 12;
constexpr int colorOverlaySource = 24;
constexpr int motionBlurSource = 40;
constexpr double sameLevels = 0.5;  // the same picture, give or take rounding

class KnobReset : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hlc_engine_start();
        hlc_debug_freeze_time(2.0);
    }
};

}  // namespace

// Alpha 0 empties the Color Overlay generator; Alpha 1, or Reset, brings the colour back.
TEST_F(KnobReset, ColorOverlayComesBackAfterItsAlphaTouchedZero) {
    const std::string overlay = take(hlc_add_shader_video_source(colorOverlaySource));
    ASSERT_FALSE(overlay.empty());
    const std::string alpha = idOf(overlay, "Alpha");
    ASSERT_FALSE(alpha.empty());
    const Picture start = render(overlay);
    EXPECT_GT(meanAlpha(start), 250.0);
    save(start, "color-overlay-start");

    hlc_set_parameter_value(alpha.c_str(), 0.0f);
    const Picture empty = render(overlay);
    EXPECT_LT(meanAlpha(empty), 1.0) << "alpha 0 shows nothing";
    hlc_set_parameter_value(alpha.c_str(), 1.0f);
    const Picture back = render(overlay);
    save(back, "color-overlay-alpha-back");
    EXPECT_LT(difference(back, start), sameLevels);

    hlc_set_parameter_value(alpha.c_str(), 0.0f);
    render(overlay);
    hlc_reset_connectable_parameters(overlay.c_str());
    EXPECT_LT(difference(render(overlay), start), sameLevels) << "Reset";
}

// Effects that start with a texture of their own offer it as option 0: another option changes the
// picture, option 0 and Reset bring the starting one back.
TEST_F(KnobReset, TextureChoicesComeBackToTheStartingTexture) {
    struct Case {
        const char* name;
        int shaderType;  // an effect fed by a plasma, or 0 for the generator below
        int sourceType;
        const char* choice;
    };
    const Case cases[] = {
        {"crosshatch", 39, plasmaSource, "texture"},
        {"digital", 94, plasmaSource, "texture"},
        {"glitch-rgb", 95, plasmaSource, "Texture"},
        {"motion-blur", 0, motionBlurSource, "texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hlc_clear_graph();
        const std::string source = take(hlc_add_shader_video_source(c.sourceType));
        ASSERT_FALSE(source.empty());
        std::string node = source;
        if (c.shaderType) {
            node = take(hlc_add_shader(c.shaderType));
            ASSERT_FALSE(node.empty());
            ASSERT_FALSE(take(hlc_make_connection(source.c_str(), node.c_str(), 1, 0, 0)).empty());
        }
        const std::string choice = idOf(node, c.choice);
        ASSERT_FALSE(choice.empty());
        ASSERT_GE(recordsOf(node).at(c.choice).optionCount, 3);
        const Picture start = render(node);
        save(start, std::string(c.name) + "-start");

        hlc_set_parameter_value(choice.c_str(), 2.0f);
        const Picture other = render(node);
        save(other, std::string(c.name) + "-option-2");
        EXPECT_GT(difference(other, start), 1.0) << "option 2 is another texture";
        hlc_set_parameter_value(choice.c_str(), 0.0f);
        EXPECT_LT(difference(render(node), start), sameLevels) << "option 0";

        hlc_set_parameter_value(choice.c_str(), 2.0f);
        render(node);
        hlc_reset_connectable_parameters(node.c_str());
        EXPECT_LT(difference(render(node), start), sameLevels) << "Reset";
    }
}

// A weight of 3e9 is held at 1, so Multi-Mix shows its first input alone; Reset shares the
// weights out equally again, as they were when the inputs were connected.
TEST_F(KnobReset, MultiMixClampsAHugeWeightAndResetBlendsEveryInputAgain) {
    const std::string plasma = take(hlc_add_shader_video_source(plasmaSource));
    const std::string overlay = take(hlc_add_shader_video_source(colorOverlaySource));
    const std::string mix = take(hlc_add_shader(74));
    ASSERT_FALSE(mix.empty());
    ASSERT_FALSE(take(hlc_make_connection(plasma.c_str(), mix.c_str(), 1, 0, 0)).empty());
    ASSERT_FALSE(take(hlc_make_connection(overlay.c_str(), mix.c_str(), 1, 0, 1)).empty());
    const Picture start = render(mix);
    save(start, "multi-mix-start");
    EXPECT_FLOAT_EQ(recordsOf(mix).at("Mix 1").value, 0.5f);
    EXPECT_FLOAT_EQ(recordsOf(mix).at("Mix 2").value, 0.5f);

    hlc_set_parameter_value(idOf(mix, "Mix 1").c_str(), 3e9f);
    const Picture first = render(mix);
    save(first, "multi-mix-3e9");
    EXPECT_FLOAT_EQ(recordsOf(mix).at("Mix 1").value, 1.0f);
    EXPECT_FLOAT_EQ(recordsOf(mix).at("Mix 2").value, 0.0f);
    EXPECT_GT(difference(first, start), 1.0);

    hlc_reset_connectable_parameters(mix.c_str());
    const Picture reset = render(mix);
    save(reset, "multi-mix-reset");
    EXPECT_FLOAT_EQ(recordsOf(mix).at("Mix 1").value, 0.5f);
    EXPECT_FLOAT_EQ(recordsOf(mix).at("Mix 2").value, 0.5f);
    EXPECT_LT(difference(reset, start), sameLevels);
}
