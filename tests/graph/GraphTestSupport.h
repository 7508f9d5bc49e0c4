/*
 * Supplies nodes whose output can be worked out by hand, so that tests can compare pixels with
 * numbers. The make helpers build the settings, hand them to the effect and run setup, which loads
 * a program by its path in the data folder. GraphGlTest has to have written those program files
 * first, which its SetUp does. Shading then draws the input frame into the output frame through
 * that program. Nodes joined with connect keep each other alive until disconnectAll empties their
 * slots.
 */
#pragma once
// Shared by the graph and source tests: a small test-only effect ("ScaleShader": out = clamp(in *
// "Gain" + "Offset"); with the "invert" program out = 1 - in), effects that read a secondary input
// or their auxiliary side chain, a source-like node, a solid-colour video source, programs written
// into a temporary data folder, pixel read-back and standard-output capture.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/VideoSource.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

inline const char* const scaleVert = R"(#version 330 core
uniform mat4 modelViewProjectionMatrix;
in vec4 position;
in vec2 texcoord;
out vec2 coord;
void main() { coord = texcoord; gl_Position = modelViewProjectionMatrix * position; }
)";

// With gain 0.5 and offset 0, a channel of 200 (0.784) becomes 0.392, about 100. With gain 1 and
// offset 0.25 the sum 1.034 is cut to 1.0, which is 255. Alpha is 1 whatever the input holds.
inline const char* const scaleFrag = R"(#version 330 core
uniform sampler2D image;
uniform float gain;
uniform float offset;
in vec2 coord;
out vec4 fragColor;
void main() { fragColor = vec4(clamp(texture(image, coord).rgb * gain + offset, 0.0, 1.0), 1.0); }
)";

// Pure red (1, 0, 0) comes out as cyan (0, 1, 1). ScaleShader still passes gain and offset while
// this program runs, though it declares neither.
inline const char* const invertFrag = R"(#version 330 core
uniform sampler2D image;
in vec2 coord;
out vec4 fragColor;
void main() { fragColor = vec4(1.0 - texture(image, coord).rgb, 1.0); }
)";

// A fragment stage that ignores its input: one flat colour.
inline std::string flatFrag(const char* rgb) {
    // The text is pasted into the GLSL source, so it has to supply three components, for example
    // "1.0, 0.0, 0.0".
    return std::string("#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(") + rgb + ", 1.0); }\n";
}

class ScaleSettings : public ShaderSettings {
public:
    // The base constructor receives json without a move because the body loads the same object
    // again.
    ScaleSettings(std::string shaderId, nlohmann::json json, std::string name)
        : ShaderSettings(std::move(shaderId), json, std::move(name)),
          gain(std::make_shared<Parameter>("Gain", 1.0f, 0.0f, 4.0f, ParameterType_Float)),
          offset(std::make_shared<Parameter>("Offset", 0.0f, -1.0f, 1.0f, ParameterType_Float)),
          label(std::make_shared<Parameter>("Label", ParameterType_Text)),
          gainOscillator(std::make_shared<WaveformOscillator>(gain)),
          offsetOscillator(std::make_shared<WaveformOscillator>(offset)) {
        // The base class does not know the members declared here, so both lists have to be filled
        // before load and registerParameters run.
        parameters = {gain, offset, label};
        oscillators = {gainOscillator, offsetOscillator};
        // Loading comes before registering, so that ids stored in the JSON are already in place
        // when the parameters are registered.
        load(std::move(json));
        registerParameters();
    }

    // The parameters have to be declared before the oscillators: members are initialised in
    // declaration order, and each oscillator is built from its parameter.
    std::shared_ptr<Parameter> gain;
    std::shared_ptr<Parameter> offset;
    std::shared_ptr<Parameter> label;
    std::shared_ptr<WaveformOscillator> gainOscillator;
    std::shared_ptr<WaveformOscillator> offsetOscillator;
};

class ScaleShader : public Shader {
public:
    // The settings must come from new, since the base takes them over. The reported type is free
    // to choose, so a test can pose as any effect type without that type's class.
    explicit ScaleShader(ScaleSettings* settings, ShaderType reportedType = 0, std::string path = "shaders/scale")
        : Shader(settings), scaleSettings(settings), reportedType(reportedType), path(std::move(path)) {}

    void setup() override {
        ++setupCount;
        // The path has no extension: "shaders/scale" stands for the .vert and .frag pair of that
        // name.
        loadProgram(path);
    }
    ShaderType type() override { return reportedType; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override {
        output->begin();
        // Wipes what an earlier pass left in the output, which may be reused from frame to frame.
        ofClear(0, 0, 0, 0);
        beginProgram();
        // Uniforms are set between beginProgram and end, while the program is bound. Reading the
        // values here makes a parameter change show in the next pass without another setup.
        program->setUniform1f("gain", scaleSettings->gain->value);
        program->setUniform1f("offset", scaleSettings->offset->value);
        // Stretched to the output's size, so an input of another size still covers the whole
        // frame.
        input->draw(0, 0, static_cast<float>(output->getWidth()), static_cast<float>(output->getHeight()));
        program->end();
        output->end();
    }

    // The object given to the base, kept under its concrete type so that gain and offset can be
    // reached without a cast.
    ScaleSettings* scaleSettings;  // owned by the base
    ShaderType reportedType;
    std::string path;
    // Stands at 1 when a make helper returns, so tests count later runs from there.
    int setupCount = 0;
};

// Shades by copying what another node gives it: the frame at input slot 1, or its auxiliary side
// chain's result (both read while shading, as mixing and feedback effects do).
class ReaderShader : public ScaleShader {
public:
    enum class Reads { secondInput, auxiliary };
    ReaderShader(ScaleSettings* settings, Reads reads) : ScaleShader(settings), reads(reads) {}
    int32_t inputCount() override { return 2; }
    bool allowsAuxiliary() override { return true; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override {
        output->begin();
        ofClear(0, 0, 0, 0);
        // The current colour tints what is drawn, so white is set to copy the pixels unchanged.
        ofSetColor(255);
        if (reads == Reads::secondInput) {
            // Needs a node joined at input slot 1. If that node has no frame, the output stays
            // transparent black. The frame is drawn at its own size, unlike the auxiliary result
            // below.
            if (auto frame = inputNodeAt(1)->frame()) frame->draw(0, 0);
        } else {
            auxiliaryTexture(input).draw(0, 0, static_cast<float>(output->getWidth()),
                                         static_cast<float>(output->getHeight()));
        }
        output->end();
    }
    Reads reads;
};

// A video source whose frame is one colour (0-255 channels), at the output resolution.
class SolidSource : public VideoSource {
public:
    SolidSource(const std::string& id, std::array<int, 4> rgba)
        : VideoSource(id, "Solid", VideoSourceType_Image), rgba(rgba) {}
    void setup() override {
        ++setupCount;
        const LayoutStateService* layout = LayoutStateService::getService();
        // The size is read when setup runs, so a later change of resolution takes effect only
        // after another setup. It also has to run before saveFrame, which draws into this buffer.
        fbo->allocate(static_cast<int>(layout->outputWidth), static_cast<int>(layout->outputHeight), GL_RGBA);
    }
    void saveFrame() override {
        fbo->begin();
        ofClear(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]), static_cast<float>(rgba[2]),
                static_cast<float>(rgba[3]));
        fbo->end();
    }
    void teardown() override { fbo->clear(); }
    std::array<int, 4> rgba;
    int setupCount = 0;
};

inline std::shared_ptr<ScaleShader> makeInvertShader(const std::string& id) {
    // The class is the same as for scaling and only the program path differs.
    auto effect = std::make_shared<ScaleShader>(new ScaleSettings(id, nlohmann::json(), "Invert"), 0, "shaders/invert");
    effect->setup();
    return effect;
}

inline std::shared_ptr<ReaderShader> makeReaderShader(const std::string& id, ReaderShader::Reads reads) {
    auto effect = std::make_shared<ReaderShader>(new ScaleSettings(id, nlohmann::json(), "Reader"), reads);
    effect->setup();
    return effect;
}

inline std::shared_ptr<ScaleShader> makeScaleShader(const std::string& id = "effect-id",
                                                    nlohmann::json json = nlohmann::json(), ShaderType type = 0,
                                                    const std::string& path = "shaders/scale") {
    auto effect = std::make_shared<ScaleShader>(new ScaleSettings(id, std::move(json), "Scale"), type, path);
    // Run here so that the program is loaded before a test shades with the effect.
    effect->setup();
    return effect;
}

// A node that stands in for a video source: kind 0, its own frame.
class SourceNode : public Connectable {
public:
    explicit SourceNode(std::string id) : id(std::move(id)) {}
    std::string connId() override { return id; }
    std::string name() override { return "Source"; }
    std::shared_ptr<Settings> settings() override { return nullptr; }
    std::shared_ptr<ofFbo> inputFrame() override { return output; }
    int32_t inputCount() override { return 0; }
    void drawSettings() override {}
    void drawOptionalSettings() override {}
    std::shared_ptr<VideoSourceSettings> sourceSettings() override { return nullptr; }
    std::shared_ptr<ofFbo> frame() override { return output; }
    // This value makes connect label connections that start here as video source connections.
    ConnectableType connectableType() override { return ConnectableType_VideoSource; }

    std::string id;
    // Not allocated at first: a test that needs pixels has to allocate and fill it.
    std::shared_ptr<ofFbo> output = std::make_shared<ofFbo>();
};

// Joins two nodes the way the graph service does: into end's input slot and start's output slot.
inline std::shared_ptr<Connection> connect(const std::shared_ptr<Connectable>& start,
                                           const std::shared_ptr<Connectable>& end, int32_t inputSlot = 0,
                                           int32_t outputSlot = 0) {
    auto type =
        start->connectableType() == ConnectableType_VideoSource ? ConnectionType_VideoSource : ConnectionType_Shader;
    // Connection takes the output slot before the input slot, the reverse of this function's
    // parameters.
    auto connection = std::make_shared<Connection>(start, end, type, outputSlot, inputSlot);
    // An input slot holds one connection, so joining again at the same slot overwrites the entry.
    // An output slot holds a list and can feed several nodes.
    end->inputs[inputSlot] = connection;
    start->outputs[outputSlot].push_back(connection);
    return connection;
}

// Breaks the ownership cycles of connections so that nodes die with the test.
inline void disconnectAll(const std::vector<std::shared_ptr<Connectable>>& nodes) {
    // A connection is held by both of its ends, so both nodes have to be in the list for it to be
    // released.
    for (const auto& node : nodes) {
        node->inputs.clear();
        node->outputs.clear();
    }
}

inline std::string captureStdout(const std::function<void()>& action) {
    // GoogleTest allows one capture of standard output at a time, so the action must not start
    // another.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// A GL fixture whose data folder is a fresh temporary folder holding the "scale" program.
class GraphGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        HALCYRA_REQUIRE_GL(gl);
        // The data root is shared by the whole process, so it is saved before being changed and
        // put back in TearDown.
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dir.path());
        std::filesystem::create_directories(dir.path() / "shaders");
        write("shaders/scale.vert", scaleVert);
        write("shaders/scale.frag", scaleFrag);
        write("shaders/invert.vert", scaleVert);
        write("shaders/invert.frag", invertFrag);
        // Starts from the default drawing style, so a colour set by an earlier test cannot tint
        // this one.
        ofSetStyle(ofStyle());
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skipped SetUp. Without a valid context
        // previousRoot may still be empty and must not become the data root.
        if (gl.isValid()) ofSetDataPathRoot(previousRoot);
    }
    void write(const std::string& relative, const std::string& text) {
        // The folder has to exist already, since opening a stream does not create it. Writing to
        // the same name again replaces the file.
        std::ofstream(dir.path() / relative, std::ios::binary | std::ios::trunc) << text;
    }
    // A frame of `size` cleared to one colour (0-255 channels).
    static std::shared_ptr<ofFbo> solidFrame(std::array<int, 4> rgba, int width = 8, int height = 8) {
        auto fbo = std::make_shared<ofFbo>();
        // EXPECT is used because ASSERT can only return from functions without a result.
        EXPECT_TRUE(fbo->allocate(width, height, GL_RGBA));
        fbo->begin();
        ofClear(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]), static_cast<float>(rgba[2]),
                static_cast<float>(rgba[3]));
        fbo->end();
        return fbo;
    }
    // The pixel at the centre of an fbo.
    static std::array<int, 4> centre(const ofFbo& fbo) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(fbo.readToPixels(rgba));
        // Four bytes per pixel, row after row: in an 8 by 8 frame the pixel is (4, 4) and its
        // first byte is (4 * 8 + 4) * 4 = 144.
        const size_t i = (static_cast<size_t>(fbo.getHeight() / 2) * fbo.getWidth() + fbo.getWidth() / 2) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    // As a member, the context outlives the effects and frames that are local to a test body.
    GlContext gl;
    TempDir dir;
    std::filesystem::path previousRoot;
};

}  // namespace halcyra::test
