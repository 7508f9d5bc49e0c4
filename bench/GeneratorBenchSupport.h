#pragma once
// Shared by the generator benchmarks: one GL context and one beating audio source for the whole
// program, and black input frames.
#include <memory>

#include "engine/audio/AudioSourceService.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "tests/effects/generators/SyntheticAudio.h"

namespace halcyra::bench {

inline bool ready() {
    static bool ok = [] {
        ofGLFWWindowSettings settings;
        settings.setGLVersion(3, 3);
        static auto window = ofCreateWindow(settings);
        if (!window) return false;
        ofSetDataPathRoot(HALCYRA_DATA_DIR);
        auto source = std::make_shared<halcyra::test::SyntheticAudioSource>();
        source->write(2.0f, true);
        AudioSourceService::getService()->setCurrentSource(source);
        return true;
    }();
    return ok;
}

inline std::shared_ptr<ofFbo> blackFrame(int width, int height) {
    auto fbo = std::make_shared<ofFbo>();
    fbo->allocate(width, height, GL_RGBA);
    fbo->begin();
    ofClear(0, 0, 0, 255);
    fbo->end();
    return fbo;
}

}  // namespace halcyra::bench
