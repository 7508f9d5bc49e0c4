// The entries that reach the state an effect keeps between frames: the feedback ring, the bounce
// position, the painting and the switching clock. All run on the engine thread.
#include <memory>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/effects/filters/PaintShader.h"
#include "engine/effects/mixers/FeedbackShader.h"
#include "engine/effects/mixers/MultiInputShaders.h"
#include "engine/effects/mixers/MotionShaders.h"
#include "engine/graph/ShaderChainerService.h"

void hlc_clear_feedback_buffer(const char* shaderId) {
    if (!shaderId) return;
    // The id is copied into the task, so the task never reads the caller's pointer.
    runOnEngineThread([id = std::string(shaderId)] {
        // The cast yields null when the lookup finds nothing or finds another kind of effect, so a
        // wrong id leaves every effect untouched.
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

namespace {
// Null when the id leads to no effect or to one that is not a T, so callers test the result before
// use. The returned pointer shares ownership and keeps the effect alive meanwhile.
template <class T>
std::shared_ptr<T> effectOf(const std::string& id) {
    return std::dynamic_pointer_cast<T>(ShaderChainerService::getService()->shaderForId(id));
}
}  // namespace

void hlc_clear_paint(const char* shaderId) {
    if (!shaderId) return;
    runOnEngineThread([id = std::string(shaderId)] {
        // Only raises a flag here; repeated calls while it is still raised count as one.
        if (auto paint = effectOf<PaintShader>(id)) paint->clearPending = true;
    });
}

void hlc_set_switcher_playing(const char* shaderId, int playing) {
    if (!shaderId) return;
    runOnEngineThread([id = std::string(shaderId), playing] {
        // Any nonzero value means playing: 1 and -1 both pass true, 0 passes false.
        if (auto switcher = effectOf<SwitcherShader>(id)) switcher->setPlaying(playing != 0);
    });
}

bool hlc_is_switcher_playing(const char* shaderId) {
    if (!shaderId) return false;
    return runOnEngineThread([id = std::string(shaderId)] {
        auto switcher = effectOf<SwitcherShader>(id);
        // False also covers an id that is not a switcher, so it does not prove that a paused one
        // exists.
        return switcher && switcher->playing;
    });
}
