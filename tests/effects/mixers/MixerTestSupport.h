#pragma once
// Shared by the mixer tests: a GL fixture with the generated test image, effects made by the
// factory, parameters by label and frames connected at an input slot through stand-in nodes.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/graph/EffectFactory.h"
#include "engine/effects/mixers/MultiInputShaders.h"
#include "engine/graph/Settings.h"
#include "tests/effects/filters/FilterTestSupport.h"

namespace halcyra::test {

inline void releaseConnectedFrames();

class MixerTableTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        if (!gl.isValid()) return;
        const Pixels image = testImagePixels();
        testImage = std::make_shared<ofFbo>();
        ASSERT_TRUE(testImage->allocate(image.width, image.height, GL_RGBA));
        ASSERT_TRUE(testImage->getTexture().loadData(image.rgba.data(), image.width, image.height, GL_RGBA));
    }
    void TearDown() override {
        releaseConnectedFrames();
        EffectGlTest::TearDown();
    }

    static std::shared_ptr<Shader> make(ShaderType type, const std::string& json = "0") {
        auto effect = makeEffect(type, "id", nlohmann::json::parse(json));
        EXPECT_TRUE(effect) << type;
        return effect;
    }
    // A Multi-Mix with `main` at slot 0 and flat green and blue frames at slots 1 and 2.
    static std::shared_ptr<MultiMixShader> threeInputMultiMix(const std::shared_ptr<ofFbo>& main);
    static Parameter& param(Shader& effect, const std::string& label) {
        for (auto& p : effect.shaderSettings->parameters)
            if (p->name == label) return *p;
        ADD_FAILURE() << "no " << label;
        return *effect.shaderSettings->parameters.front();
    }

    std::shared_ptr<ofFbo> testImage;

public:
    static inline std::vector<std::shared_ptr<Shader>> keep;   // the frame nodes of this test
    static inline std::vector<std::shared_ptr<Shader>> wired;  // nodes given connections by this test
};

// A connection holds both its nodes and a node holds its connections: cuts the links that
// connectFrame made so the nodes can go. At the end of every test that connected frames.
inline void releaseConnectedFrames() {
    for (const auto& node : MixerTableTest::wired) {
        node->inputs.clear();
        node->outputs.clear();
    }
    MixerTableTest::wired.clear();
    MixerTableTest::keep.clear();
}

inline void connectFrame(const std::shared_ptr<Shader>& to, int slot, std::shared_ptr<ofFbo> frame) {
    auto from = makeEffect(92, "frame-node", nullptr);
    from->canvas = std::move(frame);
    to->inputs[slot] = std::make_shared<Connection>(from, to, ConnectionType_Shader, mainOutputSlot, slot);
    MixerTableTest::keep.push_back(from);
    MixerTableTest::wired.push_back(to);
}

inline std::shared_ptr<MultiMixShader> MixerTableTest::threeInputMultiMix(const std::shared_ptr<ofFbo>& main) {
    auto multi = std::dynamic_pointer_cast<MultiMixShader>(make(74));
    if (!multi) return multi;
    connectFrame(multi, 0, main);
    connectFrame(multi, 1, solidFrame({0, 255, 0, 255}, 16, 16));
    connectFrame(multi, 2, solidFrame({0, 0, 255, 255}, 16, 16));
    return multi;
}

}  // namespace halcyra::test
