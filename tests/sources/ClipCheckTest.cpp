// The clip check of downloads: what each container states of its end, and what it leaves unsaid. It
// decodes only the end of a clip, however long the clip runs: a check that decoded every frame took
// longer than its time allowed on a busy machine and dropped whole downloads.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/sources/ClipCheck.h"
#include "tests/sources/CraftedClips.h"
#include "tests/sources/MuxedClips.h"
#include "tests/sources/VideoClipSupport.h"
#include "tests/support/TimeScale.h"

using halcyra::ClipVerdict;

namespace {
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

double threadCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

const char* verdictName(ClipVerdict verdict) {
    switch (verdict) {
        case ClipVerdict::Whole:
            return "whole";
        case ClipVerdict::Cut:
            return "cut";
        case ClipVerdict::NotAVideo:
            return "not a video";
        case ClipVerdict::CannotTell:
            return "cannot tell";
    }
    return "?";
}
}  // namespace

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
        ClipVerdict verdict;
    } cases[] = {
        // 15000 frames with a key frame every 50: the last 50 frames. A live recording states no
        // length and no sizes.
        {"ten minutes without a stated length", live, 50, ClipVerdict::CannotTell},
        {"the same with its length stated", stated, 50, ClipVerdict::Whole},
        {"a key frame far before the end", oneKeyFrame, halcyra::kWholeClipDecodedPackets, ClipVerdict::Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const halcyra::ClipJudgement judged = halcyra::judgeClip(c.path);
        EXPECT_EQ(judged.verdict, c.verdict) << verdictName(judged.verdict) << ": " << judged.reason;
        EXPECT_EQ(judged.decodedFrames, c.decodedFrames);
    }
}

namespace {
struct WholeClip {
    halcyra::test::MuxedClip clip;
    ClipVerdict verdict;
};

// Each muxer's clip, and raw streams made from the muxers' source.
std::vector<WholeClip> wholeClips() {
    std::vector<WholeClip> clips;
    // Their containers state nothing of their end: a file written to a pipe, and program streams
    // as FFmpeg writes them (without the end code).
    const std::set<std::string> unstated = {"ffmpeg-pipe.avi", "ffmpeg-vcd.mpg", "ffmpeg-svcd.mpg", "ffmpeg-dvd.vob"};
    for (const halcyra::test::MuxedClip& clip : halcyra::test::muxedClips())
        clips.push_back({clip, unstated.count(clip.name) ? ClipVerdict::CannotTell : ClipVerdict::Whole});
    // Made from the muxers' source.
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y -i source.mp4 -an ";
    const std::pair<std::string, std::string> raw[] = {
        {"raw.h264", ffmpeg + "-c:v copy -f h264 raw.h264"},
        {"raw-cut.h264", ffmpeg + "-c:v copy -f h264 raw.h264 && head -c 20000 raw.h264 > raw-cut.h264"},
        {"raw.hevc", ffmpeg + "-c:v libx265 -f hevc raw.hevc"},
        {"raw.m2v", ffmpeg + "-c:v mpeg2video raw.m2v"},
        {"raw.m4v", ffmpeg + "-c:v mpeg4 -f m4v raw.m4v"},
        {"raw.mjpeg", ffmpeg + "-c:v mjpeg -f mjpeg raw.mjpeg"},
        {"raw.y4m", ffmpeg + "-pix_fmt yuv420p raw.y4m"},
        {"raw.dv", ffmpeg + "-s 720x576 -r 25 -pix_fmt yuv420p -c:v dvvideo -f dv raw.dv"},
    };
    for (const auto& [name, command] : raw) clips.push_back({{name, command, "source.mp4"}, ClipVerdict::CannotTell});
    clips.push_back({{"x-mas-tag.mp4", "cat source.mp4 > x-mas-tag.mp4 && printf 'TAG%-125s' 'X-Mas!' >> x-mas-tag.mp4",
                      "source.mp4"},
                     ClipVerdict::Whole});
    return clips;
}

std::vector<std::string> wholeClipNames() {
    std::vector<std::string> names;
    for (const WholeClip& whole : wholeClips()) names.push_back(whole.clip.name);
    return names;
}
}  // namespace

// Each muxer's whole clip is whole where its container states its length, size or end, and cannot
// be told from a cut one where it states none (it is never judged cut). Raw streams state nothing,
// however they end. One test per clip: they run side by side, and each makes only its own clip.
class ClipCheckCorpusTest : public testing::TestWithParam<std::string> {};

TEST_P(ClipCheckCorpusTest, AWholeClipIsWholeWhereItsContainerSaysSoAndNeverCut) {
    halcyra::test::TempDir media;
    for (const WholeClip& whole : wholeClips()) {
        if (whole.clip.name != GetParam()) continue;
        const std::string path = halcyra::test::makeMuxedClip(media, whole.clip);
        HALCYRA_REQUIRE_MUXED_CLIP(path, whole.clip);
        const halcyra::ClipJudgement judged = halcyra::judgeClip(path);
        EXPECT_EQ(judged.verdict, whole.verdict) << verdictName(judged.verdict) << ": " << judged.reason;
        EXPECT_GT(judged.decodedFrames, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipCheckCorpusTest, testing::ValuesIn(wholeClipNames()), halcyra::test::clipTestName);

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
        const halcyra::ClipJudgement judged = halcyra::judgeClip(path);
        EXPECT_EQ(judged.verdict, ClipVerdict::NotAVideo);
        EXPECT_EQ(judged.reason, "it holds no video that can be played");
    }

    const halcyra::test::MuxedClip gstreamer = halcyra::test::muxedClip("gstreamer-mp4mux.mp4");
    const std::string path = halcyra::test::makeMuxedClip(media, gstreamer);
    HALCYRA_REQUIRE_MUXED_CLIP(path, gstreamer);
    const std::string whole = readBytes(path);
    ASSERT_GT(whole.size(), 6000u);
    const std::string cut = (media.path() / "cut.mp4").string();
    int kept = 0;
    for (size_t size = whole.size() - 6000; size < whole.size(); ++size) {
        writeBytes(cut, whole.substr(0, size));
        const halcyra::ClipJudgement judged = halcyra::judgeClip(cut);
        if (judged.verdict != ClipVerdict::Cut && judged.verdict != ClipVerdict::NotAVideo) {
            ADD_FAILURE() << "cut at " << size << " of " << whole.size() << ": " << verdictName(judged.verdict);
            if (++kept == 10) break;
        }
        EXPECT_FALSE(judged.reason.empty());
    }
    EXPECT_EQ(halcyra::judgeClip(path).verdict, ClipVerdict::Whole);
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
        const halcyra::ClipJudgement judged = halcyra::judgeClip(file);
        EXPECT_EQ(judged.verdict, c.reason ? ClipVerdict::Cut : ClipVerdict::Whole) << judged.reason;
        EXPECT_EQ(judged.reason, c.reason ? c.reason : "");
    }
}

// Files made to take a check long or to carry it past the 64-bit range are judged promptly, with no
// overflow (the sanitizer build stops on one). The check runs on the calling thread, whose processor
// time does not grow with the machine's load: judged right, the crafted Ogg takes some 0.2 s of it
// (FFmpeg's own search through its tail) and the others less than 0.1 s; their faults took 1.1 s
// (the Ogg) and 17 s (the AVI).
TEST(ClipCheckTest, CraftedFilesAreJudgedPromptlyAndWithinTheirRange) {
    halcyra::test::TempDir media;
    const std::string picture = "-f lavfi -i testsrc2=s=160x120:r=25:d=2 ";
    const std::string ogg = halcyra::test::makeClip(
        media, "clip.ogg", picture + "-f lavfi -i sine=d=2 -c:v libtheora -q:v 8 -c:a libvorbis");
    const std::string matroska =
        halcyra::test::makeClip(media, "clip.mkv", picture + "-c:v libx264 -g 5 -pix_fmt yuv420p");
    // Times from the far end of Matroska's range (its start and its stated length near 2^63 µs).
    const std::string offset = halcyra::test::makeClip(
        media, "offset.mkv", picture + "-c:v libx264 -pix_fmt yuv420p -output_ts_offset 9223372036850");
    const std::string avi = halcyra::test::makeClip(media, "clip.avi", picture + "-c:v libx264 -pix_fmt yuv420p");
    for (const std::string* clip : {&ogg, &matroska, &offset, &avi}) HALCYRA_REQUIRE_CLIP(*clip);
    const std::string cue = halcyra::test::withCueAtTheLastPosition(readBytes(matroska));
    ASSERT_FALSE(cue.empty()) << "no cues to replace in " << matroska;
    // An AVI followed by 1 GiB of zeros, as a sparse file.
    const std::string zeros = (media.path() / "zeros.avi").string();
    writeBytes(zeros, readBytes(avi));
    std::filesystem::resize_file(zeros, std::filesystem::file_size(zeros) + (1ull << 30));
    struct Case {
        const char* name;
        std::string path;
        ClipVerdict verdict;
        const char* reason;
        double cpuSeconds;  // the most processor time its check may take (the sanitizer build's: times 3)
    } cases[] = {
        {"an Ogg with 128 KiB of page heads after it", (media.path() / "tail.ogg").string(), ClipVerdict::Cut,
         "its last pages cannot be told apart", 0.8},
        {"a Matroska cue at the last 64-bit position", (media.path() / "cue.mkv").string(), ClipVerdict::Cut,
         "its index names bytes up to 9223372036854775807, the file has ", 2},
        {"Matroska times near 2^63 microseconds", offset, ClipVerdict::Whole, "", 2},
        {"an AVI with 1 GiB of zeros after it", zeros, ClipVerdict::Whole, "", 2},
    };
    writeBytes(cases[0].path, halcyra::test::withCraftedOggTail(readBytes(ogg)));
    writeBytes(cases[1].path, cue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double started = threadCpuSeconds();
        const halcyra::ClipJudgement judged = halcyra::judgeClip(c.path);
        const double seconds = threadCpuSeconds() - started;
        EXPECT_EQ(judged.verdict, c.verdict) << verdictName(judged.verdict) << ": " << judged.reason;
        EXPECT_EQ(judged.reason.substr(0, std::string(c.reason).size()), c.reason);
        EXPECT_LT(seconds, c.cpuSeconds * halcyra::test::kTimeScale);
    }
}
