// The wholeness check of a download decodes only the end of a clip, however long the clip runs: a
// check that decoded every frame took longer than its time allowed on a busy machine and dropped
// whole downloads.
#include <gtest/gtest.h>

#include "engine/sources/ClipCheck.h"
#include "tests/sources/VideoClipSupport.h"

TEST(ClipCheckTest, AWholeClipIsJudgedByDecodingFromItsLastKeyFrameOnly) {
    halcyra::test::TempDir media;
    const std::string live = halcyra::test::makeTenMinuteClip(media, "live.webm");
    HALCYRA_REQUIRE_CLIP(live);
    const std::string stated = halcyra::test::makeClip(media, "stated.webm", "-i '" + live + "' -c copy");
    // 500 frames behind one key frame.
    const std::string oneKeyFrame = halcyra::test::makeClip(
        media, "one-key-frame.mp4",
        "-f lavfi -i testsrc2=s=160x120:r=25:d=20 -c:v libx264 -preset ultrafast -g 1000 -sc_threshold 0 "
        "-pix_fmt yuv420p");
    HALCYRA_REQUIRE_CLIP(stated);
    HALCYRA_REQUIRE_CLIP(oneKeyFrame);
    struct Case {
        const char* name;
        std::string path;
        int decodedFrames;
    } cases[] = {
        // 15000 frames with a key frame every 50: the last 50 frames.
        {"ten minutes without a stated length", live, 50},
        {"the same with its length stated", stated, 50},
        {"a key frame far before the end", oneKeyFrame, halcyra::kWholeClipDecodedPackets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        int decodedFrames = -1;
        EXPECT_TRUE(halcyra::isWholeClip(c.path, why, &decodedFrames)) << why;
        EXPECT_EQ(decodedFrames, c.decodedFrames);
    }
}
