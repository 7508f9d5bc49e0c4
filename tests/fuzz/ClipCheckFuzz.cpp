// Judges fuzzed files as downloads. Whatever the bytes, the check answers: a clip it keeps has an
// end that decodes, one it refuses has a reason; it does not crash, hang, overflow or ask for memory
// without bound. The engine is started as the program starts it, so FFmpeg allocates under the
// program's own cap.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/sources/ClipCheck.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/sources/CraftedClips.h"

using namespace halcyra::fuzz;

namespace {
// Small clips of each container the check judges by its end, and some it judges by its packets,
// made by the tools at hand (MPEG wants a standard frame rate): a missing tool leaves its seeds out.
struct Seed {
    const char* name;
    const char* command;  // given the output path as its last argument
};
constexpr const char* kPicture = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=64x48:r=25:d=0.5 ";
constexpr const char* kSound = "-f lavfi -i sine=d=0.5 ";
const Seed kSeeds[] = {
    {"clip.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"},
    {"faststart.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -movflags +faststart"},
    {"fragmented.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -movflags frag_keyframe+empty_moov"},
    {"clip.mov", "-c:v mjpeg -q:v 20"},
    {"clip.mkv", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"},
    {"live.webm", "-c:v libvpx -deadline realtime -cpu-used 8 -b:v 20k -live 1"},
    {"clip.ogg", "-c:v libtheora -q:v 1"},
    {"clip.flv", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -f flv"},
    {"b-frames.flv", "-c:v libx264 -pix_fmt yuv420p -f flv"},
    {"clip.wmv", "-c:v wmv2 -f asf"},
    {"clip.nut", "-c:v libx264 -pix_fmt yuv420p -f nut"},
    {"clip.mxf", "-c:v mpeg2video -f mxf"},
    {"offset.mkv", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -output_ts_offset 9223372036850"},
    {"clip.avi", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -f avi"},
    {"clip.mpg", "-c:v mpeg1video -f mpeg"},
    {"vcd.mpg", "-c:v mpeg1video -f vcd"},
    {"clip.vob", "-c:v mpeg2video -f vob"},
    {"clip.ts", "-c:v mpeg2video -f mpegts"},
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startEngine(argc, argv);
    if (!std::getenv("HALCYRA_FUZZ_SEEDS")) return 0;
    for (const Seed& seed : kSeeds) {
        const auto path = workFolder() / seed.name;
        const std::string command = std::string(kPicture) + seed.command + " '" + path.string() + "'";
        if (std::system(command.c_str()) == 0) offerSeed(path, seed.name);
    }
    // Sound alone, in the containers that also carry video.
    const std::string sound = "ffmpeg -nostdin -v error -y " + std::string(kSound);
    for (const char* name : {"sound.m4a", "sound.ogg", "sound.mp3"}) {
        const auto path = workFolder() / name;
        if (std::system((sound + "'" + path.string() + "'").c_str()) == 0) offerSeed(path, name);
    }
    // GStreamer's MP4 muxer places its index at the end, unlike FFmpeg's.
    const auto gstreamer = workFolder() / "gstreamer.mp4";
    const std::string muxed =
        "gst-launch-1.0 -q videotestsrc num-buffers=5 ! video/x-raw,width=64,height=48 ! "
        "x264enc ! h264parse ! mp4mux ! filesink location='" +
        gstreamer.string() + "' >/dev/null 2>&1";
    if (std::system(muxed.c_str()) == 0) offerSeed(gstreamer, "gstreamer.mp4");
    // Crafted from the seeds above: a cue at the last 64-bit position, page heads after an Ogg.
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto offerBytes = [](const std::string& bytes, const char* name) {
        if (bytes.empty()) return;
        const auto path = workFolder() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        offerSeed(path, name);
    };
    const auto keyFrames = workFolder() / "key-frames.mkv";
    if (std::system((std::string(kPicture) + "-c:v libx264 -preset ultrafast -g 5 -pix_fmt yuv420p '" +
                     keyFrames.string() + "'")
                        .c_str()) == 0)
        offerBytes(halcyra::test::withCueAtTheLastPosition(read(keyFrames)), "cue.mkv");
    if (std::filesystem::exists(workFolder() / "clip.ogg"))
        offerBytes(halcyra::test::withCraftedOggTail(read(workFolder() / "clip.ogg"), 16 << 10), "tail.ogg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto path = workFolder() / "download";
    writeFile(path, data, size);
    const halcyra::ClipJudgement judged = halcyra::judgeClip(path.string());
    const bool isKept =
        judged.verdict == halcyra::ClipVerdict::Whole || judged.verdict == halcyra::ClipVerdict::CannotTell;
    if (isKept && judged.decodedFrames <= 0) fail("a clip kept whose end decodes to no frame");
    if (judged.verdict != halcyra::ClipVerdict::Whole && judged.reason.empty()) fail("a verdict without its reason");
    return 0;
}
