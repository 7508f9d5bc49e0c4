#pragma once
// Shared by the generator and filter tests: a GL fixture reading programs from the repository's data
// folder (or a temporary one), frames of one colour, pixel read-back and the registry's live counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/ObjectRegistry.h"
#include "engine/graph/Shader.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

using Rgba = std::array<int, 4>;

// The pixels of a frame, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Rgba at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    Rgba centre() const { return at(width / 2, height / 2); }
    // Whether any channel differs between two pixels of the frame.
    bool isConstant() const {
        for (size_t i = 4; i < rgba.size(); ++i)
            if (rgba[i] != rgba[i % 4]) return false;
        return true;
    }
};

inline Pixels readPixels(const ofFbo& fbo) {
    Pixels pixels{fbo.getWidth(), fbo.getHeight(), {}};
    EXPECT_TRUE(fbo.readToPixels(pixels.rgba));
    return pixels;
}

inline bool isNear(const Rgba& got, const Rgba& want, int tolerance = 3) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - want[c]) > tolerance) return false;
    return true;
}

// What a contact-sheet tile has to show: something (not transparent black throughout), and not just
// its input: at least 1% of its pixels differ from the input's by more than 24 in a channel, or the
// channels differ by 2 or more on average (the golden check's measure).
inline testing::AssertionResult drawsItsOwnPicture(const Pixels& tile, const Pixels& input) {
    bool isBlank = true;
    for (uint8_t byte : tile.rgba) isBlank = isBlank && byte <= 2;
    if (isBlank) return testing::AssertionFailure() << "the tile is blank";
    if (tile.width != input.width || tile.height != input.height) return testing::AssertionSuccess();
    size_t differing = 0;
    double sum = 0;
    for (size_t i = 0; i < tile.rgba.size(); i += 4) {
        int largest = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int difference = std::abs(int(tile.rgba[i + c]) - int(input.rgba[i + c]));
            largest = std::max(largest, difference);
            sum += difference;
        }
        if (largest > 24) ++differing;
    }
    const double pixels = double(tile.rgba.size() / 4);
    const double fraction = differing / std::max(pixels, 1.0), mean = sum / std::max(4 * pixels, 1.0);
    if (fraction < 0.01 && mean < 2)
        return testing::AssertionFailure() << "the tile shows its input (" << fraction * 100 << "% of pixels differ, mean "
                                           << mean << ")";
    return testing::AssertionSuccess();
}

inline std::string describe(const Rgba& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

inline std::string captureStdout(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// The registry's live count of each class name.
inline std::map<std::string, int> liveCounts() {
    std::map<std::string, int> counts;
    const auto json = nlohmann::json::parse(ObjectRegistry::instance().toJson());
    for (const auto& [name, count] : json["live"].items()) counts[name] = count.get<int>();
    return counts;
}

class EffectGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        HALCYRA_REQUIRE_GL(gl);
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dataDir());
        ofSetStyle(ofStyle());
        setTime(1.0f);
    }
    void TearDown() override {
        if (gl.isValid()) ofSetDataPathRoot(previousRoot);
    }

    static void setTime(float seconds) { TimeParameters::instance().time->setValue(seconds); }

    // A frame of one colour (0-255 channels).
    static std::shared_ptr<ofFbo> solidFrame(Rgba rgba, int width = 8, int height = 8) {
        auto fbo = std::make_shared<ofFbo>();
        EXPECT_TRUE(fbo->allocate(width, height, GL_RGBA));
        fbo->begin();
        ofClear(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]), static_cast<float>(rgba[2]),
                static_cast<float>(rgba[3]));
        fbo->end();
        return fbo;
    }
    // Shades `input` into a new transparent frame of the input's size.
    static std::shared_ptr<ofFbo> render(Shader& effect, const std::shared_ptr<ofFbo>& input) {
        auto output = solidFrame({0, 0, 0, 0}, input->getWidth(), input->getHeight());
        effect.shade(input, output);
        return output;
    }

    // Reads programs from a fresh temporary data folder from now on.
    void useTemporaryData() {
        ofSetDataPathRoot(dir.path());
        std::filesystem::create_directories(dir.path() / "shaders");
    }
    void write(const std::string& relative, const std::string& text) {
        const auto path = dir.path() / relative;
        const bool existed = std::filesystem::exists(path);
        const auto before = existed ? std::filesystem::last_write_time(path) : std::filesystem::file_time_type();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        // Coarse file clocks could keep the old stamp; the program cache must see a change.
        if (existed && std::filesystem::last_write_time(path) <= before)
            std::filesystem::last_write_time(path, before + std::chrono::milliseconds(1));
    }
    // Copies a program of the repository's data folder into the temporary one.
    void copyProgram(const std::string& name) {
        for (const char* extension : {".vert", ".frag"})
            std::filesystem::copy_file(dataDir() / "shaders" / (name + extension),
                                       dir.path() / "shaders" / (name + extension),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    GlContext gl;
    TempDir dir;
    std::filesystem::path previousRoot;
};

// A vertex stage like the data folder's and a fragment stage that shows `expression` (a vec4).
inline const char* const testVert = R"(#version 330 core
uniform mat4 modelViewProjectionMatrix;
in vec4 position;
in vec2 texcoord;
out vec2 texCoordVarying;
void main() { texCoordVarying = texcoord; gl_Position = modelViewProjectionMatrix * position; }
)";

inline std::string probeFrag(const std::string& declarations, const std::string& expression) {
    return "#version 330 core\n" + declarations + "\nout vec4 fragColor;\nvoid main() { fragColor = " + expression +
           "; }\n";
}

}  // namespace halcyra::test
