/*
 * Checks how effects load, share, edit and revert their shader programs, mostly by shading a small
 * solid frame and comparing the centre pixel. Tests that involve files change them under the
 * fixture's directory, then look at the effect's program, fragment source, log and colour. The
 * order matters there: a file has to change before the load or setup that should notice it. The
 * last two tests need no fixture, since they only cover log parsing and capture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/core/LayoutStateService.h"
#include "engine/graph/ShaderProgram.h"
#include "tests/graph/GraphTestSupport.h"

namespace halcyra::test {
namespace {

using Rgba = std::array<int, 4>;

const char* const brokenFrag = R"(#version 330 core
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0) + undefinedThing;
}
)";

class ShaderProgramTest : public GraphGlTest {
protected:
    // Shades a mid-grey frame through `effect` and returns the centre pixel.
    Rgba render(Shader& effect) {
        auto input = solidFrame({100, 150, 200, 255});
        auto output = std::make_shared<ofFbo>();
        EXPECT_TRUE(output->allocate(8, 8, GL_RGBA));
        effect.shade(input, output);
        return centre(*output);
    }
    void touch(const std::string& relative) {
        const auto path = dir.path() / relative;
        // The step is added to the file's own stored time, not the clock's, so the file gets newer
        // by the smallest amount while its content stays the same.
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::nanoseconds(1));
    }
};

bool near(const Rgba& got, const Rgba& want) {
    // Conversion between 8-bit and float values can shift a channel slightly, so each one, alpha
    // included, may be off by 2: 157 matches 155, but 158 doesn't.
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - want[c]) > 2) return false;
    return true;
}

TEST_F(ShaderProgramTest, TheCacheSharesAProgramUntilAFileChanges) {
    auto first = makeScaleShader("a");
    auto second = makeScaleShader("b");
    ASSERT_TRUE(first->program->isLoaded());
    EXPECT_EQ(second->program, first->program);  // no second compile

    touch("shaders/scale.frag");  // one nanosecond newer
    auto third = makeScaleShader("c");
    ASSERT_TRUE(third->program->isLoaded());
    // The first effect still holds its program here, so GL can't hand out that name again, and a
    // different name proves a separate program.
    EXPECT_NE(third->program->getProgram(), first->program->getProgram());
    EXPECT_EQ(makeScaleShader("d")->program, third->program);  // the new entry replaced the old one
    EXPECT_TRUE(near(render(*first), {100, 150, 200, 255}));   // older holders keep rendering
}

TEST_F(ShaderProgramTest, AContextMadeAfterAnotherEndedLinksTheProgramAgain) {
    // The next context can get the ended one's address and reuse its program names.
    const Rgba inverted{155, 105, 55, 255};
    {
        GlContext earlier;
        ASSERT_TRUE(earlier.isValid());
        // A temporary holds the effect until this statement ends, so the scope keeps no reference
        // to it when the context goes. Inverting gives 255 - 100 = 155, with alpha kept.
        EXPECT_TRUE(near(render(*makeScaleShader("a", nullptr, 0, "shaders/invert")), inverted));
    }
    GlContext later;
    ASSERT_TRUE(later.isValid());
    EXPECT_TRUE(near(render(*makeScaleShader("b", nullptr, 0, "shaders/invert")), inverted));
}

TEST_F(ShaderProgramTest, ABrokenProgramLeavesTheCacheAndTheEffectWithoutAProgram) {
    write("shaders/broken.vert", scaleVert);
    write("shaders/broken.frag", brokenFrag);
    std::shared_ptr<ScaleShader> broken;
    std::string log = captureStdout([&] { broken = makeScaleShader("a", nullptr, 0, "shaders/broken"); });
    EXPECT_NE(log.find("Could not load shader program shaders/broken"), std::string::npos) << log;
    EXPECT_FALSE(broken->program->isLoaded());
    EXPECT_NE(broken->compileLog.find("undefinedThing"), std::string::npos) << broken->compileLog;
    EXPECT_EQ(broken->errorLine, 4);
    render(*broken);  // shades without a program of its own: no crash, no GL error
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::shared_ptr<ScaleShader> missing;
    captureStdout([&] { missing = makeScaleShader("b", nullptr, 0, "shaders/missing"); });
    EXPECT_FALSE(missing->program->isLoaded());
    EXPECT_FALSE(missing->compileLog.empty());

    write("shaders/broken.frag", scaleFrag);  // mended: the next load tries the files again
    // Both writes can fall within one tick of the file clock. Moving the time on from the second
    // write keeps the mended file from looking as old as the broken one.
    touch("shaders/broken.frag");
    EXPECT_TRUE(makeScaleShader("c", nullptr, 0, "shaders/broken")->program->isLoaded());
}

TEST_F(ShaderProgramTest, LiveEditsReplaceTheProgramOnlyWhenTheyCompile) {
    auto effect = makeScaleShader("a");
    EXPECT_TRUE(near(render(*effect), {100, 150, 200, 255}));
    EXPECT_EQ(effect->fragmentSource(), scaleFrag);

    const std::string green = flatFrag("0.0, 1.0, 0.0");
    ASSERT_TRUE(effect->setFragmentSource(green));
    EXPECT_TRUE(effect->compileLog.empty());
    EXPECT_TRUE(near(render(*effect), {0, 255, 0, 255}));
    EXPECT_EQ(makeScaleShader("b")->fragmentSource(), scaleFrag);  // the cache is untouched

    // A rejected edit changes the log and the error line only. The program and the source in force
    // must stay those of the green edit.
    EXPECT_FALSE(effect->setFragmentSource(brokenFrag));
    EXPECT_NE(effect->compileLog.find("undefinedThing"), std::string::npos) << effect->compileLog;
    EXPECT_EQ(effect->errorLine, 4);
    EXPECT_TRUE(near(render(*effect), {0, 255, 0, 255}));  // the previous edit keeps rendering
    EXPECT_EQ(effect->fragmentSource(), green);

    // Setup again, as after a resolution change: the edit stays in force.
    effect->setup();
    EXPECT_TRUE(near(render(*effect), {0, 255, 0, 255}));

    // The program path setup loaded ("shaders/scale"), not the display name, is what reverts.
    ASSERT_TRUE(effect->revertFragmentSource());
    EXPECT_TRUE(effect->fragmentSourceOverride.empty());
    EXPECT_EQ(effect->fragmentSource(), scaleFrag);
    EXPECT_TRUE(near(render(*effect), {100, 150, 200, 255}));
}

TEST_F(ShaderProgramTest, AnEditThatNoLongerCompilesAfterASetupIsDroppedWithItsLog) {
    // The edit reads a varying that only the first vertex stage writes.
    std::string withExtra = scaleVert;
    // The counts are the lengths of the replaced texts, 15 and 17 characters. If scaleVert no
    // longer held one of them, find would return npos and replace would throw, so the test can't
    // go on with an unchanged stage.
    withExtra.replace(withExtra.find("out vec2 coord;"), 15, "out vec2 coord;\nout vec2 extra;");
    withExtra.replace(withExtra.find("coord = texcoord;"), 17, "coord = texcoord; extra = vec2(1.0, 0.0);");
    write("shaders/scale.vert", withExtra);
    auto effect = makeScaleShader("a");
    const std::string edit =
        "#version 330 core\nin vec2 extra;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(extra, 0.0, 1.0); }\n";
    ASSERT_TRUE(effect->setFragmentSource(edit)) << effect->compileLog;
    EXPECT_TRUE(near(render(*effect), {255, 0, 0, 255}));

    // The vertex stage changes under the edit: "extra" becomes a vec3, which the edit cannot link to.
    std::string withWiderExtra = withExtra;
    withWiderExtra.replace(withWiderExtra.find("out vec2 extra;"), 15, "out vec3 extra;");
    withWiderExtra.replace(withWiderExtra.find("extra = vec2(1.0, 0.0);"), 23, "extra = vec3(1.0, 0.0, 0.0);");
    write("shaders/scale.vert", withWiderExtra);
    touch("shaders/scale.vert");
    // The stored edit has to be tried against the new vertex stage here. The file's own fragment
    // shader doesn't read "extra", so it still links and can take over.
    std::string out = captureStdout([&] { effect->setup(); });  // as after a resolution change
    EXPECT_NE(out.find("no longer compiles"), std::string::npos) << out;
    EXPECT_TRUE(effect->fragmentSourceOverride.empty()) << "an edit that does not render is not in force";
    EXPECT_EQ(effect->fragmentSource(), scaleFrag);
    EXPECT_FALSE(effect->compileLog.empty());
    EXPECT_TRUE(near(render(*effect), {100, 150, 200, 255}));  // the file's program renders
}

TEST_F(ShaderProgramTest, ARevertWhoseFilesFailKeepsTheEditRendering) {
    auto effect = makeScaleShader("a");
    ASSERT_TRUE(effect->setFragmentSource(flatFrag("1.0, 0.0, 0.0")));
    std::filesystem::remove(dir.path() / "shaders/scale.frag");
    // The revert has to load the files before it gives up the edit; otherwise a failure would
    // leave nothing to render.
    captureStdout([&] { EXPECT_FALSE(effect->revertFragmentSource()); });
    EXPECT_TRUE(near(render(*effect), {255, 0, 0, 255}));
    EXPECT_EQ(effect->fragmentSource(), flatFrag("1.0, 0.0, 0.0"));
}

TEST_F(ShaderProgramTest, AnEffectWithoutAVertexFileIsEditedAgainstTheBuiltInStage) {
    write("shaders/fragonly.frag", scaleFrag);
    std::shared_ptr<ScaleShader> effect;
    captureStdout([&] { effect = makeScaleShader("a", nullptr, 0, "shaders/fragonly"); });
    // Without a vertex file the pair can't load as a program, yet the fragment text is still
    // readable and an edit can replace it.
    EXPECT_FALSE(effect->program->isLoaded());
    EXPECT_EQ(effect->fragmentSource(), scaleFrag);
    ASSERT_TRUE(effect->setFragmentSource(flatFrag("0.0, 0.0, 1.0"))) << effect->compileLog;
    EXPECT_TRUE(near(render(*effect), {0, 0, 255, 255}));

    auto missing = makeScaleShader("b", nullptr, 0, "shaders/nothing");
    EXPECT_EQ(missing->fragmentSource(), "");
}

TEST_F(ShaderProgramTest, BeginProgramPointsEverySamplerAtUnitZero) {
    auto effect = makeScaleShader("a");
    effect->scaleSettings->gain->setValue(0.5f);
    effect->scaleSettings->offset->setValue(0.25f);
    // An offset of 0.25 is 63.75 on the 8-bit scale, so 100 becomes 50 + 63.75 = 113.75, read as
    // 114. Alpha stays at 255.
    EXPECT_TRUE(near(render(*effect), {114, 139, 164, 255}));  // 0.5 * c + 64
    EXPECT_EQ(effect->samplerLocations.size(), 1u);            // "image"
    // Uniform locations are valid for one program only, so the id stored with them has to match
    // the program in use.
    EXPECT_EQ(effect->samplerProgramId, effect->program->getProgram());
}

TEST_F(ShaderProgramTest, CanvasFollowsTheOutputResolutionAndClearsToTransparent) {
    LayoutStateService::getService()->setResolution(32.7f, 16.2f);
    auto effect = makeScaleShader("a");
    effect->allocateCanvas();
    ASSERT_TRUE(effect->canvas->isAllocated());
    // Fractions are cut off, not rounded: 32.7 gives 32, where rounding would give 33.
    EXPECT_EQ(effect->canvas->getWidth(), 32);
    EXPECT_EQ(effect->canvas->getHeight(), 16);
    effect->shade(solidFrame({255, 255, 255, 255}), effect->canvas);
    effect->clearCanvas();
    EXPECT_TRUE(near(centre(*effect->canvas), {0, 0, 0, 0}));
    EXPECT_EQ(effect->frameCount, 1u);
    effect->releaseFrameBuffers();
    EXPECT_FALSE(effect->canvas->isAllocated());
}

TEST(ShaderProgramText, ParseErrorLineFindsTheFirstLineReference) {
    // The line is the number after "0:", and the first match wins, so the third log gives 4 and
    // not 9. "0(12)" lacks the colon and gives 0, as does a number above the int32_t limit of
    // 2147483647. 0 therefore means that no line was found.
    const std::pair<const char*, int32_t> cases[] = {
        {"ERROR: 0:12: 'x' : undeclared identifier", 12},
        {"0:7(3): error: `x' undeclared", 7},
        {"fragment shader failed to compile:\n0:4(27): error: x\n0:9(1): error: y", 4},
        {"0(12) : error C0000: syntax error", 0},
        {"0:99999999999(1): error", 0},
        {"", 0},
    };
    for (auto [log, line] : cases) EXPECT_EQ(parseErrorLine(log), line) << log;
}

TEST(ShaderProgramText, TheCaptureKeepsOnlyShaderMessagesOneALine) {
    LogCapture outer;
    {
        ScopedShaderLogCapture capture;
        ofLogError("ofShader") << "first";
        ofLogNotice("EngineLoop") << "dropped";
        ofLogWarning("ofShader") << "second\n";
        // Only the second message brings its own line break, yet both end in exactly one.
        EXPECT_EQ(capture.buffer(), "first\nsecond\n");
    }
    ofLogNotice("EngineLoop") << "after";
    EXPECT_TRUE(outer.contains("EngineLoop", "after"));
    EXPECT_FALSE(outer.contains("ofShader", "first"));
    EXPECT_EQ(std::string(builtInVertexSource).size(), 219u);
}

}  // namespace
}  // namespace halcyra::test
