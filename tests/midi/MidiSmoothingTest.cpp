// The ease-out glides of MIDI smoothing, sampled frame by frame on a clock the test moves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/kit/ofUtils.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/parameters/Parameter.h"

namespace {
class MidiSmoothing : public testing::Test {
protected:
    void SetUp() override {
        // The clock reads the fixture's own field, so TearDown has to unhook it before the fixture
        // is destroyed.
        ofSetElapsedTimeSource([this] { return nowSeconds; });
        service->setEnabled(true);
        service->setDurationMs(80.0f);
    }
    void TearDown() override { ofSetElapsedTimeSource(nullptr); }
    // One frame step at `ms` milliseconds after the start.
    void frameAt(double ms) {
        // The time is absolute, not a step: 40 gives 1.04 seconds whatever came before, and a test
        // may go back in time.
        nowSeconds = 1.0 + ms / 1000.0;
        service->update();
    }
    std::shared_ptr<Parameter> parameter(float min = 0.0f, float max = 1.0f) {
        auto p = std::make_shared<Parameter>("Level", min, min, max, ParameterType_Float);
        // The counter keeps ids distinct within a test, as glides are looked up by id.
        p->paramId = "Level-" + std::to_string(++made);
        return p;
    }
    // The curve starts fast and slows down: halfway, at t = 0.5, it has covered 1 - 0.125 = 7/8 of
    // the way.
    static float easeOut(double t) { return static_cast<float>(1.0 - std::pow(1.0 - t, 3.0)); }

    double nowSeconds = 1.0;
    int made = 0;
    MidiSmoothingService* service = MidiSmoothingService::getService();
};
}  // namespace

TEST_F(MidiSmoothing, AJumpGlidesAlongTheEaseOutAndLandsExactlyOnTheTarget) {
    auto p = parameter(0.0f, 127.0f);
    frameAt(0.0);
    // The target is a fraction of the range, so 1 means 127 here.
    service->setTarget(p, 1.0f);
    for (double ms = 0.0; ms < 80.0; ms += 1000.0 / 60.0) {  // sampled at 60 frames a second
        frameAt(ms);
        EXPECT_NEAR(p->value, 127.0f * easeOut(ms / 80.0), 2e-3) << ms << " ms";
    }
    // The last sample was at about 66.7 ms, so this steps the clock back. The value still fits
    // because it is computed from the start of the glide and not added up frame by frame.
    frameAt(40.0);
    EXPECT_NEAR(p->value, 127.0f * 7.0f / 8.0f, 1e-3);
    EXPECT_TRUE(service->isMoving(p->paramId));
    frameAt(80.0);
    // Compared exactly, since the end of a glide writes the target itself and not a rounded point
    // of the curve.
    EXPECT_EQ(p->value, 127.0f);
    EXPECT_EQ(p->intValue, 127);
    EXPECT_FALSE(service->isMoving(p->paramId));
}

TEST_F(MidiSmoothing, ANewTargetRestartsAFullGlideFromWhereTheParameterStands) {
    auto p = parameter();
    frameAt(0.0);
    service->setTarget(p, 1.0f);
    frameAt(10.0);
    const float partway = p->value;
    ASSERT_GT(partway, 0.0f);
    // At 10 of 80 ms the value is about 0.33. The new glide takes a full 80 ms from here, so it is
    // still moving at 89 ms, when the first would have ended.
    service->setTarget(p, 0.0f);
    frameAt(10.0 + 40.0);
    EXPECT_NEAR(p->value, partway * (1.0f - 7.0f / 8.0f), 1e-5);
    frameAt(10.0 + 79.0);
    EXPECT_TRUE(service->isMoving(p->paramId));
    frameAt(10.0 + 80.0);
    EXPECT_EQ(p->value, 0.0f);
}

TEST_F(MidiSmoothing, SwitchingOffLandsEveryGlideAtTheNextFrameAndGoneParametersAreDropped) {
    auto kept = parameter(), gone = parameter();
    frameAt(0.0);
    service->setTarget(kept, 0.5f);
    service->setTarget(gone, 0.5f);
    // Copied before the reset, as the id can't be read through an empty pointer.
    const std::string goneId = gone->paramId;
    // The service does not keep the parameter alive, and the next frame drops its glide long
    // before the 80 ms are over.
    gone.reset();
    frameAt(5.0);
    EXPECT_FALSE(service->isMoving(goneId));
    service->setEnabled(false);
    // Landing takes a frame step: switched off, the glide jumps to 0.5 at 6 ms.
    frameAt(6.0);
    EXPECT_EQ(kept->value, 0.5f);
    EXPECT_FALSE(service->isMoving(kept->paramId));
}

TEST_F(MidiSmoothing, TheSectionClampsTheTimeAndIgnoresWrongTypes) {
    struct Row {
        const char* json;
        bool enabled;
        float durationMs;
    } rows[] = {
        {R"({"enabled": true, "durationMs": 9000})", true, 4000.0f},
        {R"({"enabled": false, "durationMs": -5})", false, 0.0f},
        {R"({"enabled": 1, "durationMs": "fast"})", true, 80.0f},
        {R"({"durationMs": 120})", true, 120.0f},
        {R"(null)", true, 80.0f},
        {R"([1, 2])", true, 80.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        // Known values before each row, so an expected true or 80 means that the section left the
        // setting alone. Times are held within 0 to 4000.
        service->setEnabled(true);
        service->setDurationMs(80.0f);
        service->loadConfig(nlohmann::json::parse(row.json));
        EXPECT_EQ(service->enabled.load(), row.enabled);
        EXPECT_EQ(service->durationMs.load(), row.durationMs);
    }
    service->setDurationMs(250.0f);
    EXPECT_EQ(service->config(), nlohmann::json::parse(R"({"enabled": true, "durationMs": 250.0})"));
}
