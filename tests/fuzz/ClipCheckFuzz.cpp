// Judges fuzzed files as downloads without a stated length. Whatever the bytes, the check answers:
// whole, or not whole with a reason; it does not crash, hang or ask for memory without bound. The
// engine is started as the program starts it, so FFmpeg allocates under the program's own cap.
#include <cstdlib>
#include <string>

#include "engine/sources/ClipCheck.h"
#include "tests/fuzz/FuzzSupport.h"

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
    const std::string muxed = "gst-launch-1.0 -q videotestsrc num-buffers=5 ! video/x-raw,width=64,height=48 ! "
                              "x264enc ! h264parse ! mp4mux ! filesink location='" +
                              gstreamer.string() + "' >/dev/null 2>&1";
    if (std::system(muxed.c_str()) == 0) offerSeed(gstreamer, "gstreamer.mp4");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto path = workFolder() / "download";
    writeFile(path, data, size);
    std::string why;
    int frames = -1;
    const bool isWhole = halcyra::isWholeClip(path.string(), why, &frames);
    if (isWhole && frames <= 0) fail("a whole clip whose end decodes to no frame");
    if (!isWhole && why.empty()) fail("a file judged not whole without a reason");
    return 0;
}
