#pragma once
// The fixture of the video-file source's tests through the flat interface (FileSourceTest.cpp, and
// the clips read from pipes and the clip worker's cases in ClipPipeTest.cpp): an engine running,
// a folder for clips, and the number a source's frame shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api/halcyra_engine.h"
#include "tests/api/EngineFixture.h"
#include "tests/sources/VideoClipSupport.h"

namespace halcyra::test {

class FileSourceEntries : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hlc_engine_start();
    }

public:
    // The number the source's frame shows; -1 without a frame.
    static int shown(const std::string& id) {
        int width = 0, height = 0;
        hlc_debug_frame_rgba(id.c_str(), &width, &height, nullptr, 0);
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        if (rgba.empty() ||
            !hlc_debug_frame_rgba(id.c_str(), &width, &height, rgba.data(), static_cast<int>(rgba.size())))
            return -1;
        if (rgba[static_cast<size_t>(height / 2) * width * 4 + 3] == 0) return -1;  // transparent: nothing drawn yet
        return shownNumber(rgba, width, height);
    }

protected:
    // The numbers shown over `seconds`, one a frame step.
    static std::vector<int> watch(const std::string& id, double seconds) {
        std::vector<int> numbers;
        const double end = nowSeconds() + seconds;
        while (nowSeconds() < end) numbers.push_back(shown(id));
        return numbers;
    }
    std::string addClip(const std::string& path) {
        std::string id = take(hlc_add_file_video_source("numbered.mp4", path.c_str()));
        EXPECT_TRUE(eventually([&] { return shown(id) >= 0; })) << "no frame";
        return id;
    }
    // Adds the clip at `path` (the pipe `pipe`, or a URL of it) while a writer feeds `source`'s bytes
    // into the pipe, and waits for its first frame; the writer has left when it returns.
    std::string addFedPipeClip(const std::string& source, const std::string& pipe, const std::string& path) {
        FifoFeed feed(source, pipe);
        EXPECT_TRUE(feed.isMade());
        std::string id = take(hlc_add_file_video_source("pipe", path.c_str()));
        EXPECT_TRUE(eventually([&] { return shown(id) >= 0; })) << "no frame";
        return id;
    }

    TempDir clips;
};

}  // namespace halcyra::test
