#pragma once
// Full House (ShaderType 79): "Count" strands of "Length" circles, each strand following a path of
// two-dimensional noise that slides with the wall-clock time, so the strands wriggle like snakes;
// along a strand the circles shrink and fade, and every strand has a hue of its own. Drawn with the
// kit's shapes (one mesh per frame); the program "shaders/FullHouse" is loaded but never bound.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/generators/TableSettings.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofMesh.h"
#include "engine/kit/ofVectorMath.h"

class FullHouseSettings : public TableSettings {
public:
    FullHouseSettings(std::string shaderId, nlohmann::json json);
};

class FullHouseShader : public Shader {
public:
    static constexpr int kSeedsPerSetup = 100;

    explicit FullHouseShader(FullHouseSettings* settings);
    ShaderType type() override { return 79; }
    // Loads the program and appends 100 random seed pairs in [0, 1000).
    void setup() override;
    // Draws the strands into `output`, centred on the input's middle; the input gives only its size.
    // At most as many strands as there are seeds are drawn.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    // The strands of this moment as one triangle mesh, centred on (0, 0); `elapsed` in seconds.
    void buildStrands(float elapsed);

    FullHouseSettings* typedSettings;  // owned by the base
    std::vector<ofVec2f> seeds;
    ofMesh strands{OF_PRIMITIVE_TRIANGLES};
};
