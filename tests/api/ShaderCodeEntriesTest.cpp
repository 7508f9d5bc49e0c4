// Reading and live-editing an effect's program through the flat interface.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/api/EngineFixture.h"

namespace {

// Fills the frame with opaque red, which hlc_debug_frame_pixel reports as 0xffff0000: alpha and
// red full, green and blue zero.
constexpr const char* kRed = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }
)";

constexpr const char* kBroken = R"(#version 330 core
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0, 0.0, 0.0, 1.0)
}
)";

using halcyra::test::take;

// A file that cannot be opened comes back as an empty text, not as an error.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Adds nothing to EngineTest; it only gives these tests a suite name of their own.
class ShaderCode : public EngineTest {};

// Test data folder: the repository's, file by file through links, with a program replaced.
class BrokenProgram : public EngineTest {
public:
    // Replaces EngineTest's SetUp without calling it, because the data path must point at the
    // altered copy before hlc_engine_init runs. The application data variable is set ahead of init
    // for the same reason.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path data = halcyra::test::dataDir();
        // Everything but the shaders folder is linked whole. On POSIX a directory link is an
        // ordinary symbolic link, so plain files can go through the same call. The shaders folder
        // is created for real, so that one program in it can differ while the repository's stays
        // untouched.
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename() != "shaders") fs::create_directory_symlink(entry.path(), copy.path() / entry.path().filename());
        fs::create_directory(copy.path() / "shaders");
        for (const auto& entry : fs::directory_iterator(data / "shaders"))
            if (entry.path().filename() != "hsb.frag") fs::create_symlink(entry.path(), copy.path() / "shaders" / entry.path().filename());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the engine looks for it.
        std::ofstream(copy.path() / "shaders/hsb.frag") << kBroken;
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        hlc_set_data_path(copy.path().c_str());
        HALCYRA_NEEDS_SERVICE("display", hlc_engine_init(), "no OpenGL display");
    }

protected:
    halcyra::test::TempDir copy;
};

}  // namespace

TEST_F(ShaderCode, EditsCompileIntoTheRunningProgramAndRevertToTheFile) {
    hlc_engine_start();
    // Plasma as a generator source: its id addresses the generator's program.
    const std::string source = take(hlc_add_shader_video_source(12));
    ASSERT_FALSE(source.empty());
    const std::string path = take(hlc_get_shader_source_path(source.c_str()));
    EXPECT_EQ(path, (halcyra::test::dataDir() / "shaders/Plasma.frag").string());
    // Read straight from disk as the reference, both for the first query and for the text after
    // the revert.
    const std::string fileSource = fileText(path);
    EXPECT_EQ(take(hlc_get_shader_source(source.c_str())), fileSource);
    EXPECT_FALSE(hlc_shader_has_source_override(source.c_str()));

    HLCShaderCompileResult good = hlc_set_shader_fragment_source(source.c_str(), kRed);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.log, nullptr);
    EXPECT_EQ(good.errorLine, 0);
    // Takes the address because freeing also clears the log pointer, as the failed edit below
    // checks.
    hlc_free_shader_compile_result(&good);
    EXPECT_TRUE(hlc_shader_has_source_override(source.c_str()));
    EXPECT_EQ(take(hlc_get_shader_source(source.c_str())), kRed);
    // The call can return before a frame has been drawn with the new program, so the centre pixel
    // is polled.
    EXPECT_TRUE(eventually([&] { return hlc_debug_frame_pixel(source.c_str(), 0.5f, 0.5f) == 0xffff0000u; }));

    // A broken edit keeps the red program running and names its line.
    HLCShaderCompileResult bad = hlc_set_shader_fragment_source(source.c_str(), kBroken);
    EXPECT_FALSE(bad.ok);
    ASSERT_NE(bad.log, nullptr);
    EXPECT_EQ(bad.errorLine, 5);
    hlc_free_shader_compile_result(&bad);
    EXPECT_EQ(bad.log, nullptr);
    EXPECT_EQ(take(hlc_get_shader_source(source.c_str())), kRed);
    // Polling would prove nothing here, since the pixel is red already. The pause leaves time for
    // new frames, which would show a program wrongly replaced.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(hlc_debug_frame_pixel(source.c_str(), 0.5f, 0.5f), 0xffff0000u);

    hlc_revert_shader_source(source.c_str());
    EXPECT_FALSE(hlc_shader_has_source_override(source.c_str()));
    EXPECT_EQ(take(hlc_get_shader_source(source.c_str())), fileSource);
    EXPECT_TRUE(eventually([&] { return hlc_debug_frame_pixel(source.c_str(), 0.5f, 0.5f) != 0xffff0000u; }));
}

TEST_F(ShaderCode, UnknownAndNullIdsGiveTheEmptyResults) {
    // Text queries answer with a null pointer, not an empty string, when the id is null or
    // unknown.
    EXPECT_EQ(hlc_get_shader_source_path(nullptr), nullptr);
    EXPECT_EQ(hlc_get_shader_source("no-such-node"), nullptr);
    EXPECT_FALSE(hlc_shader_has_source_override("no-such-node"));
    // These two calls have no result to check; they only have to return.
    hlc_revert_shader_source("no-such-node");
    hlc_revert_shader_source(nullptr);

    HLCShaderCompileResult missing = hlc_set_shader_fragment_source("no-such-node", kRed);
    EXPECT_FALSE(missing.ok);
    ASSERT_NE(missing.log, nullptr);
    EXPECT_STREQ(missing.log, "Shader not found");
    hlc_free_shader_compile_result(&missing);

    // A null id fails without any message, while an unknown id brings one. A caller therefore has
    // to test the log for null even when ok is false.
    HLCShaderCompileResult none = hlc_set_shader_fragment_source(nullptr, kRed);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.log, nullptr);
    hlc_free_shader_compile_result(nullptr);
}

// The engine's own report of a program that did not load: the broken HSB names its error, a working
// program and an effect that draws without a program of its own report nothing, and a failed live
// edit (the previous program stays in use) is no load failure.
TEST_F(BrokenProgram, ProgramErrorNamesOnlyTheProgramThatFailedToLoad) {
    hlc_engine_start();
    const std::string plasma = take(hlc_add_shader_video_source(12));
    const std::string hsb = take(hlc_add_shader(1));
    const std::string mix = take(hlc_add_shader(11));
    const std::string transform = take(hlc_add_shader(6));
    // An empty id would turn the null results expected below into checks of an unknown node.
    ASSERT_FALSE(plasma.empty() || hsb.empty() || mix.empty() || transform.empty());
    std::string error;
    // The assignment inside the predicate keeps the last answer for the check that follows. The
    // HSB error is awaited first, as a null from the other nodes says little before the engine has
    // got round to loading programs.
    EXPECT_TRUE(eventually([&] { return !(error = take(hlc_get_shader_program_error(hsb.c_str()))).empty(); }));
    EXPECT_NE(error.find("error"), std::string::npos) << error;
    EXPECT_EQ(hlc_get_shader_program_error(plasma.c_str()), nullptr);
    EXPECT_EQ(hlc_get_shader_program_error(mix.c_str()), nullptr);
    EXPECT_EQ(hlc_get_shader_program_error(transform.c_str()), nullptr) << "Transform draws without a program";

    HLCShaderCompileResult bad = hlc_set_shader_fragment_source(mix.c_str(), kBroken);
    EXPECT_FALSE(bad.ok);
    hlc_free_shader_compile_result(&bad);
    EXPECT_EQ(hlc_get_shader_program_error(mix.c_str()), nullptr) << "the file's program is still in use";

    // The edit clears the error although hsb.frag on disk is still broken: what counts is whether
    // the node has a working program.
    HLCShaderCompileResult fixed = hlc_set_shader_fragment_source(hsb.c_str(), kRed);
    EXPECT_TRUE(fixed.ok);
    hlc_free_shader_compile_result(&fixed);
    EXPECT_EQ(hlc_get_shader_program_error(hsb.c_str()), nullptr) << "a working edit is in use";

    EXPECT_EQ(hlc_get_shader_program_error(nullptr), nullptr);
    EXPECT_EQ(hlc_get_shader_program_error("no-such-node"), nullptr);
}
