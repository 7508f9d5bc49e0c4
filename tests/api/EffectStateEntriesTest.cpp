// The entries that reset an effect's memory: the bounce position and the feedback ring, each
// reaching only an effect of its kind.
#include <cstdlib>
#include <string>

#include "engine/effects/mixers/FeedbackShader.h"
#include "engine/effects/mixers/MotionShaders.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/sources/FeedbackSource.h"
#include "tests/api/EngineFixture.h"

namespace {

std::string take(char* id) {
    std::string text = id ? id : "";
    std::free(id);
    return text;
}

TEST_F(EngineTest, BouncePositionAndFeedbackRingResetOnlyOnTheirOwnEffects) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    const std::string bounceId = take(hlc_add_shader(58));
    const std::string feedbackId = take(hlc_add_shader(7));
    auto bounce = std::dynamic_pointer_cast<BounceShader>(graph->shaderForId(bounceId));
    auto feedback = std::dynamic_pointer_cast<FeedbackShader>(graph->shaderForId(feedbackId));
    ASSERT_TRUE(bounce && feedback);

    bounce->x = 40;
    bounce->y = 12;
    bounce->vx = -1;
    hlc_reset_bounce_position(feedbackId.c_str());  // not a bounce: nothing
    hlc_reset_bounce_position(nullptr);
    EXPECT_EQ(bounce->x, 40.0f);
    hlc_reset_bounce_position(bounceId.c_str());
    EXPECT_EQ(bounce->x, 0.0f);
    EXPECT_EQ(bounce->y, 0.0f);
    EXPECT_EQ(bounce->vx, 1.0f);
    EXPECT_EQ(bounce->vy, 1.0f);

    ASSERT_TRUE(feedback->feedbackSource);
    feedback->feedbackSource->frames.clear();
    feedback->feedbackSource->filled = true;
    hlc_clear_feedback_buffer(bounceId.c_str());  // not a feedback effect: nothing
    EXPECT_TRUE(feedback->feedbackSource->filled);
    hlc_clear_feedback_buffer(feedbackId.c_str());
    EXPECT_EQ(feedback->feedbackSource->frames.size(), static_cast<size_t>(FeedbackSource::ringSize));
    EXPECT_FALSE(feedback->feedbackSource->filled) << "in \"Original\" it recaptures its input next";
    graph->clear();
}

}  // namespace
