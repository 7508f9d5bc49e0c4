// The entries that reach an effect's memory: the bounce position, the feedback ring, the painting and
// the switching clock, each reaching only an effect of its kind.
#include <cstdlib>
#include <string>

#include "engine/effects/filters/PaintShader.h"
#include "engine/effects/mixers/FeedbackShader.h"
#include "engine/effects/mixers/MultiInputShaders.h"
#include "engine/effects/mixers/MotionShaders.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofUtils.h"
#include "engine/sources/FeedbackSource.h"
#include "tests/api/EngineFixture.h"

namespace {

using halcyra::test::take;

TEST_F(EngineTest, BouncePositionAndFeedbackRingResetOnlyOnTheirOwnEffects) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    const std::string bounceId = take(hlc_add_shader(58));
    const std::string feedbackId = take(hlc_add_shader(7));
    // The cast gives null when the node is of another class, so the assertion below also confirms
    // that types 58 and 7 create these effects.
    auto bounce = std::dynamic_pointer_cast<BounceShader>(graph->shaderForId(bounceId));
    auto feedback = std::dynamic_pointer_cast<FeedbackShader>(graph->shaderForId(feedbackId));
    ASSERT_TRUE(bounce && feedback);

    // Values that differ from the reset state, so a reset that did nothing would show.
    bounce->x = 40;
    bounce->y = 12;
    bounce->vx = -1;
    hlc_reset_bounce_position(feedbackId.c_str());  // not a bounce: nothing
    hlc_reset_bounce_position(nullptr);
    // Still 40, so neither the other effect's id nor a null id moved it.
    EXPECT_EQ(bounce->x, 40.0f);
    hlc_reset_bounce_position(bounceId.c_str());
    // The reset state is the origin with a velocity of 1 on both axes.
    EXPECT_EQ(bounce->x, 0.0f);
    EXPECT_EQ(bounce->y, 0.0f);
    EXPECT_EQ(bounce->vx, 1.0f);
    EXPECT_EQ(bounce->vy, 1.0f);

    ASSERT_TRUE(feedback->feedbackSource);
    // An empty ring marked as filled is the opposite of what clearing leaves: ringSize frames and
    // filled false. Both checks below therefore depend on the entry having run.
    feedback->feedbackSource->frames.clear();
    feedback->feedbackSource->filled = true;
    hlc_clear_feedback_buffer(bounceId.c_str());  // not a feedback effect: nothing
    EXPECT_TRUE(feedback->feedbackSource->filled);
    hlc_clear_feedback_buffer(feedbackId.c_str());
    EXPECT_EQ(feedback->feedbackSource->frames.size(), static_cast<size_t>(FeedbackSource::ringSize));
    EXPECT_FALSE(feedback->feedbackSource->filled) << "in \"Original\" it recaptures its input next";
    // The graph service holds the nodes, so they are removed here rather than left for the next
    // test.
    graph->clear();
}

TEST_F(EngineTest, PaintClearsAndSwitcherPausesOnlyThemselves) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    const std::string paintId = take(hlc_add_shader(55));
    const std::string switcherId = take(hlc_add_shader(76));
    auto paint = std::dynamic_pointer_cast<PaintShader>(graph->shaderForId(paintId));
    auto switcher = std::dynamic_pointer_cast<SwitcherShader>(graph->shaderForId(switcherId));
    ASSERT_TRUE(paint && switcher);

    // Lowered first, so that a raised flag can come only from the entry called with the Paint id.
    paint->clearPending = false;
    hlc_clear_paint(switcherId.c_str());  // not a Paint effect: nothing
    hlc_clear_paint(nullptr);
    EXPECT_FALSE(paint->clearPending);
    hlc_clear_paint(paintId.c_str());
    EXPECT_TRUE(paint->clearPending);

    // A new switcher is already playing, without being started.
    EXPECT_TRUE(hlc_is_switcher_playing(switcherId.c_str()));
    hlc_set_switcher_playing(paintId.c_str(), 0);  // not a Switcher: nothing
    // Asking about an effect that is no switcher answers false rather than failing.
    EXPECT_FALSE(hlc_is_switcher_playing(paintId.c_str()));
    EXPECT_TRUE(hlc_is_switcher_playing(switcherId.c_str()));
    // Paused 2.5 s after its last switch, it resumes with those 2.5 s behind it.
    switcher->lastSwitchTime = ofGetElapsedTimef() - 2.5;
    hlc_set_switcher_playing(switcherId.c_str(), 0);
    EXPECT_FALSE(hlc_is_switcher_playing(switcherId.c_str()));
    // Pausing stores the time since the last switch: paused at 10.0 with the last switch at 7.5,
    // it holds 2.5. The tolerance covers the time that passes between the calls.
    EXPECT_NEAR(switcher->heldSinceSwitch, 2.5, 0.2);
    hlc_set_switcher_playing(switcherId.c_str(), 1);
    EXPECT_TRUE(hlc_is_switcher_playing(switcherId.c_str()));
    // Resuming moves lastSwitchTime to now minus the held time, so a pause of whatever length does
    // not count toward the next switch. Resumed at 60.0, the last switch would read 57.5.
    EXPECT_NEAR(ofGetElapsedTimef() - switcher->lastSwitchTime, 2.5, 0.2);
    graph->clear();
}

}  // namespace
