// The wholeness check of a download decodes only the end of a clip, however long the clip runs: a
// check that decoded every frame took longer than its time allowed on a busy machine and dropped
// whole downloads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/sources/ClipCheck.h"
#include "tests/sources/MuxedClips.h"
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

namespace {
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
}  // namespace

// A file that opens but holds no video, or whose index is cut anywhere, is no whole clip: the check
// says why and goes on. GStreamer's MP4 muxer writes its index last, after the samples.
TEST(ClipCheckTest, SoundAloneAndEveryCutOfAnIndexAtTheEndAreNoWholeClip) {
    halcyra::test::TempDir media;
    const std::string sound = "-f lavfi -i sine=d=3 ";
    const std::string aac = halcyra::test::makeClip(media, "sound.m4a", sound + "-c:a aac");
    const std::string vorbis = halcyra::test::makeClip(media, "sound.ogg", sound + "-c:a libvorbis");
    const std::string mp3 = halcyra::test::makeClip(media, "sound.mp3", sound);
    for (const std::string& path : {aac, vorbis, mp3}) {
        HALCYRA_REQUIRE_CLIP(path);
        SCOPED_TRACE(path);
        std::string why;
        EXPECT_FALSE(halcyra::isWholeClip(path, why));
        EXPECT_EQ(why, "it holds no video that can be played");
    }

    halcyra::test::MuxedClip gstreamer;
    for (const halcyra::test::MuxedClip& clip : halcyra::test::muxedClips())
        if (clip.name == "gstreamer-mp4mux.mp4") gstreamer = clip;
    const std::string path = halcyra::test::makeMuxedClip(media, gstreamer);
    HALCYRA_REQUIRE_MUXED_CLIP(path, gstreamer);
    const std::string whole = readBytes(path);
    ASSERT_GT(whole.size(), 6000u);
    const std::string cut = (media.path() / "cut.mp4").string();
    int kept = 0;
    for (size_t size = whole.size() - 6000; size < whole.size(); ++size) {
        writeBytes(cut, whole.substr(0, size));
        std::string why;
        if (halcyra::isWholeClip(cut, why) || why.empty()) {
            ADD_FAILURE() << "cut at " << size << " of " << whole.size() << ": " << why;
            if (++kept == 10) break;
        }
    }
    std::string why;
    EXPECT_TRUE(halcyra::isWholeClip(path, why)) << why;
}

// An Ogg is whole when it ends whole, wherever a page before its end is damaged.
TEST(ClipCheckTest, AnOggThatEndsWholeIsWholeWhereverAPageIsDamaged) {
    halcyra::test::TempDir media;
    const std::string path = halcyra::test::makeClip(
        media, "clip.ogg",
        "-f lavfi -i testsrc2=s=320x240:r=25:d=4 -f lavfi -i sine=d=4 -c:v libtheora -q:v 8 -c:a libvorbis");
    HALCYRA_REQUIRE_CLIP(path);
    const std::string whole = readBytes(path);
    // Beyond the last 128 KiB the check reads of an Ogg's end, and within it.
    ASSERT_GT(whole.size(), 300000u);
    // The whole file with its byte at `at` changed.
    auto damaged = [&](size_t at) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        return bytes;
    };
    const size_t lastPage = whole.rfind("OggS");
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // null: whole
    } cases[] = {
        {"whole", whole, nullptr},
        {"damaged at 40 %", damaged(whole.size() * 4 / 10), nullptr},
        {"damaged 60 KiB before its end", damaged(whole.size() - (60 << 10)), nullptr},
        {"its last page damaged", damaged(lastPage + 30), "it ends inside a page"},
        {"cut", whole.substr(0, whole.size() - 100), "it ends inside a page"},
    };
    const std::string file = (media.path() / "case.ogg").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, c.bytes);
        std::string why;
        EXPECT_EQ(halcyra::isWholeClip(file, why), c.reason == nullptr) << why;
        EXPECT_EQ(why, c.reason ? c.reason : "");
    }
}
