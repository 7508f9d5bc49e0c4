/*
 * Compiles, links and runs small shaders, and judges them by the pixels they leave or by the
 * errors they log. The fixture points the kit's data folder at a temporary one, so tests write
 * shader files there and load them by relative path. Tests that draw go through one helper, which
 * begins the shader, sets its uniforms, draws a quad and reads the buffer back. Failing programs
 * are tested for their log text and for staying harmless when used anyway.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofMesh.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "tests/kit/KitTestUtil.h"

namespace halcyra::test {
namespace {

// The uniform and attribute names are part of the contract: no test sets them, so the kit must
// supply both the matrix and the vertex positions under these names.
const char* const kVert = R"(#version 330 core
uniform mat4 modelViewProjectionMatrix;
in vec4 position;
void main() { gl_Position = modelViewProjectionMatrix * position; }
)";

// Every covered pixel gets the uniform's value unchanged, so the pixels read back show directly
// what reached the program.
const char* const kTintFrag = R"(#version 330 core
uniform vec4 tint;
out vec4 fragColor;
void main() { fragColor = tint; }
)";

// The data folder root is global to the kit, so it is saved before each test and put back
// afterwards; otherwise later tests would look in a deleted folder.
class KitShader : public KitGlTest {
protected:
    void SetUp() override {
        KitGlTest::SetUp();
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dir.path());
        std::filesystem::create_directories(dir.path() / "shaders");
    }
    void TearDown() override {
        ofSetDataPathRoot(previousRoot);
        KitGlTest::TearDown();
    }
    // The target folder must exist already, since a stream does not create one. The temporary
    // stream closes at the end of the statement, so a load right after it sees the full text.
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(dir.path() / relative) << text;
    }
    // Draws a 4x4 quad at (2, 2) of a black 8x8 fbo with the shader and reads the result.
    std::vector<uint8_t> drawQuadWith(ofShader& shader, const std::function<void()>& setUniforms = {}) {
        ofFbo fbo;
        EXPECT_TRUE(fbo.allocate(8, 8));
        fbo.begin();
        ofClear(0, 0, 0, 255);
        shader.begin();
        // Runs while the shader is current; callers with nothing to set may leave the function
        // empty.
        if (setUniforms) setUniforms();
        ofTranslate(2, 2);  // after begin(): the draw itself must upload the matrix
        ofMesh::quad(0, 0, 4, 4).draw();
        shader.end();
        fbo.end();
        return readBack(fbo);
    }

    TempDir dir;
    std::filesystem::path previousRoot;
};

TEST_F(KitShader, LoadsFromTheDataFolderAndDrawsWhereTheMeshIs) {
    write("shaders/Tint.vert", kVert);
    write("shaders/Tint.frag", kTintFrag);
    ofShader shader;
    // One path without an extension stands for the pair: .vert and .frag are added to it.
    ASSERT_TRUE(shader.load("shaders/Tint"));
    EXPECT_TRUE(shader.isLoaded());

    const auto px = drawQuadWith(shader, [&] { shader.setUniform4f("tint", 0.2f, 0.4f, 0.6f, 1.0f); });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. The quad spans 2 to 6 only if the
            // translation reached the shader.
            const Rgba want = inside ? Rgba{51, 102, 153, 255} : Rgba{0, 0, 0, 255};
            ASSERT_TRUE(pixelNear(pixelAt(px, 8, x, y), want, 1)) << x << "," << y;
        }
}

TEST_F(KitShader, FailuresLogTheFileAndReturnFalse) {
    struct Case {
        std::string name;
        std::function<bool(ofShader&)> load;
        std::vector<std::string> logged;  // each must appear in an "ofShader" error
    };
    // No Good.frag is written beside it, which is what the missing-file case depends on.
    write("shaders/Good.vert", kVert);
    write("shaders/Broken.frag", "#version 330 core\nout vec4 fragColor;\nvoid main() {\n  fragColor = vec4(1.0)\n}\n");
    // A function that is declared but never defined passes compilation, so this fails only when
    // the stages are linked.
    write("shaders/Unlinked.frag",
          "#version 330 core\nout vec4 fragColor;\nvec4 shade();  // defined in no stage\n"
          "void main() { fragColor = shade(); }\n");
    const Case cases[] = {
        {"fragment does not compile",
         [](ofShader& s) { return s.load("shaders/Good.vert", "shaders/Broken.frag"); },
         {"Broken.frag", "failed to compile", "line 5:"}},
        {"file missing", [](ofShader& s) { return s.load("shaders/Good"); }, {"Good.frag", "couldn't read"}},
        {"stages do not link",
         [](ofShader& s) { return s.load("shaders/Good.vert", "shaders/Unlinked.frag"); },
         {"Unlinked.frag", "failed to link"}},
        {"source text does not compile",
         [](ofShader& s) { return s.setupShaderFromSource(GL_VERTEX_SHADER, "#version 330 core\nvoid main() { x; }"); },
         {"\"source\"", "failed to compile"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so a message from an earlier failure cannot satisfy this
        // one's checks.
        LogCapture log;
        ofShader shader;
        EXPECT_FALSE(c.load(shader));
        EXPECT_FALSE(shader.isLoaded());
        EXPECT_FALSE(shader.getLastLog().empty());
        for (const std::string& text : c.logged) EXPECT_TRUE(log.contains("ofShader", text)) << text;
        shader.begin();  // harmless on a failed program
        shader.setUniform1f("anything", 1.0f);
        shader.end();
    }
}

TEST_F(KitShader, UniformsSetOutsideBeginAndUnknownNamesAreHarmless) {
    ofShader shader;
    ASSERT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, kVert));
    ASSERT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, kTintFrag));
    // Attribute bindings take effect only when a program is linked, so this has to come before
    // linkProgram.
    shader.bindDefaults();
    ASSERT_TRUE(shader.linkProgram());

    shader.setUniform4f("tint", 0, 1, 0, 1);  // not current: the kit swaps it in and back
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_NE(static_cast<GLuint>(current), shader.getProgram());

    EXPECT_EQ(shader.getUniformLocation("noSuchUniform"), -1);
    const float values[3] = {1, 2, 3};
    // Sets no tint: uniform values belong to the program and survive it being swapped out, so the
    // green set earlier must still show in the quad.
    const auto px = drawQuadWith(shader, [&] {
        shader.setUniform1f("noSuchUniform", 1.0f);
        shader.setUniform1fv("noSuchArray", values, 3);
        shader.setUniformMatrix4f("noSuchMatrix", ofMatrix4x4());
    });
    // OpenGL silently ignores uniform writes to location -1, so unknown names must leave no error
    // behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(pixelNear(pixelAt(px, 8, 3, 3), {0, 255, 0, 255}, 0));
}

TEST_F(KitShader, FloatArrayUniformReachesTheProgram) {
    write("shaders/Array.vert", kVert);
    write("shaders/Array.frag", R"(#version 330 core
uniform float weights[6];
out vec4 fragColor;
void main() { fragColor = vec4(weights[1], weights[3], weights[5], weights[0] + weights[2] + weights[4]); }
)");
    ofShader shader;
    ASSERT_TRUE(shader.load("shaders/Array"));
    // All six elements count towards the result: 0.25, 0.5 and 0.75 become 64, 128 and 191, and
    // alpha is 0.1 + 0.2 + 0.3 = 0.6, or 153. An upload that stopped after the first element would
    // fail.
    const float weights[6] = {0.1f, 0.25f, 0.2f, 0.5f, 0.3f, 0.75f};
    const auto px = drawQuadWith(shader, [&] { shader.setUniform1fv("weights", weights, 6); });
    EXPECT_TRUE(pixelNear(pixelAt(px, 8, 4, 4), {64, 128, 191, 153}, 1));
}

}  // namespace
}  // namespace halcyra::test
