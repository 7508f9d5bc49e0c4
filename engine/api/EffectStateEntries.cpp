// The entries that reset the state an effect keeps between frames: the feedback ring and the
// bounce position. Both run on the engine thread.
#include <memory>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/effects/mixers/FeedbackShader.h"
#include "engine/effects/mixers/MotionShaders.h"
#include "engine/graph/ShaderChainerService.h"

void hlc_clear_feedback_buffer(const char* shaderId) {
    if (!shaderId) return;
    runOnEngineThread([id = std::string(shaderId)] {
        auto feedback = std::dynamic_pointer_cast<FeedbackShader>(ShaderChainerService::getService()->shaderForId(id));
        if (feedback) feedback->clearFeedbackBuffer();
    });
}

void hlc_reset_bounce_position(const char* shaderId) {
    if (!shaderId) return;
    runOnEngineThread([id = std::string(shaderId)] {
        auto bounce = std::dynamic_pointer_cast<BounceShader>(ShaderChainerService::getService()->shaderForId(id));
        if (bounce) bounce->resetPosition();
    });
}
