#pragma once
// Clips for the video tests, made with the ffmpeg command into a temporary folder, and readers of
// what they show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sources/ClipThreads.h"
#include "tests/sources/FifoFeed.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

// Frames of the numbered clip: 160 x 90 at 25 frames per second, ten columns that show the
// frame's number in binary (column 0 is the lowest bit, white is 1).
constexpr int kNumberedWidth = 160;
constexpr int kNumberedHeight = 90;
constexpr double kNumberedRate = 25.0;

// Runs `ffmpeg -v error -y <arguments> <folder/name>`; the path, or "" when ffmpeg failed.
inline std::string makeClip(const TempDir& folder, const std::string& name, const std::string& arguments) {
    std::filesystem::path path = folder.path() / name;
    std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path) ? path.string() : std::string();
}

// A ten-minute clip that states no length, as a live recording leaves it, made cheaply: ten seconds
// of a small picture with sound and a key frame every 50 frames, repeated by stream copy. `name`
// ending in ".webm" gives VP8 and Opus in a live WebM (no duration, no index), else H.264 and AAC in
// a fragmented MP4 whose header holds no sample. "" when ffmpeg made none. One encoding thread: libvpx's
// threads made the ten seconds take ten times longer on a busy machine.
inline std::string makeTenMinuteClip(const TempDir& folder, const std::string& name) {
    const bool isWebm = std::filesystem::path(name).extension() == ".webm";
    const std::string part = makeClip(
        folder, "ten-seconds-" + name,
        "-f lavfi -i testsrc2=s=160x120:r=25:d=10 -f lavfi -i sine=f=440:d=10 -g 50 -b:v 30k -b:a 16k -threads 1 " +
            std::string(isWebm ? "-c:v libvpx -deadline realtime -cpu-used 8 -c:a libopus"
                               : "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac"));
    if (part.empty()) return part;
    return makeClip(folder, name,
                    "-stream_loop 59 -i '" + part + "' -map_metadata -1 -c copy " +
                        (isWebm ? "-live 1" : "-movflags frag_keyframe+empty_moov"));
}

// The ffmpeg expression that is 1 where a numbered frame showing `number` has a white column.
inline std::string numberBit(const std::string& number) {
    return "gt(bitand(" + number + "\\,pow(2\\,floor(X*10/W)))\\,0)";
}

// The input arguments of the numbered picture (no sound), `seconds` long at `rate` frames a second.
// Its 0 bits are black, or the colour given as red, green and blue (each 0 to 255, green at most
// 128 so that it reads as 0), at the size given as "WxH".
inline std::string numberedPicture(int seconds, int rate, const std::string& size = "160x90", int red = 0,
                                   int green = 0, int blue = 0) {
    const std::string bit = numberBit("N");
    auto channel = [&](int zero) { return "'if(" + bit + "\\,255\\," + std::to_string(zero) + ")'"; };
    auto source = [&](const std::string& drawnSize) {
        return "-f lavfi -i \"color=c=black:s=" + drawnSize + ":r=" + std::to_string(rate) +
               ":d=" + std::to_string(seconds);
    };
    if (red == 0 && green == 0 && blue == 0) return source(size) + ",format=gray,geq=lum='255*" + bit + "'\" ";
    // Drawn a pixel a column and scaled up without blending: three expressions a pixel of a large
    // frame take half a minute on a busy machine.
    return source("10x2") + ",format=rgb24,geq=r=" + channel(red) + ":g=" + channel(green) + ":b=" + channel(blue) +
           ",scale=s=" + size + ":flags=neighbor\" ";
}

// The input arguments of a numbered picture whose rate rises part way, as screen recorders make them
// (no sound): `seconds` at `rate`, then `seconds` at `laterRate` (a multiple of `rate`). Each frame
// shows its time in frames of `laterRate`, so frame n lies at n / laterRate. The clip states the first
// rate where its container can (Matroska: each frame lasts 1 / rate unless the next comes sooner, and
// its length takes the last frame's); every frame keeps its own time, to the millisecond.
inline std::string numberedRisingPicture(int seconds, int rate, int laterRate) {
    auto part = [&](int partRate, const std::string& number) {
        return "-f lavfi -i \"color=c=black:s=160x90:r=" + std::to_string(partRate) + ":d=" + std::to_string(seconds) +
               ",format=gray,geq=lum='255*" + numberBit(number) + "'\" ";
    };
    return part(rate, "N*" + std::to_string(laterRate / rate)) +
           part(laterRate, "N+" + std::to_string(seconds * laterRate)) +
           "-filter_complex \"[0][1]concat=n=2:v=1\" -fps_mode passthrough -r " + std::to_string(rate) +
           " -enc_time_base 1:1000 ";
}

// The numbered clip, `seconds` long at `rate` frames per second (the frame size of kNumberedWidth x
// kNumberedHeight), H.264 with a key frame every 10 frames, with AAC sound that clicks (4 ms of
// 1 kHz) at the start of every second, i.e. on frames 0, 25, 50 ... at 25 frames per second. Tests
// that unmute a clip without listening take it silent, so as not to click into the sound test's sink.
inline std::string makeNumberedClip(const TempDir& folder, int seconds = 10, bool hasSound = true, int rate = 25) {
    const std::string d = std::to_string(seconds);
    const std::string picture = numberedPicture(seconds, rate);
    const std::string sound = "-f lavfi -i \"aevalsrc='0.8*lt(mod(t\\,1)\\,0.004)*sin(2*PI*1000*t)':s=48000:d=" + d +
                              "\" -c:a aac -b:a 128k -shortest ";
    const std::string name = std::string(hasSound ? "numbered" : "numbered-silent") +
                             (rate == 25 ? std::string() : "-" + std::to_string(rate)) + ".mp4";
    return makeClip(folder, name,
                    picture + (hasSound ? sound : std::string("-an ")) + "-c:v libx264 -g 10 -crf 12 -pix_fmt yuv420p");
}

// The number a frame of the numbered clip shows: read along its middle row. `rgba` holds
// width x height pixels of 4 bytes in any row order; the columns scale with the width.
inline int shownNumber(const std::vector<uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return -1;
    const size_t row = static_cast<size_t>(height / 2) * static_cast<size_t>(width) * 4;
    int number = 0;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = static_cast<int>((bit + 0.5) * width / 10.0);
        const uint8_t green = rgba[row + static_cast<size_t>(x) * 4 + 1];
        if (green > 128) number |= 1 << bit;
    }
    return number;
}

// CPU time (user and system, seconds) the player threads have used so far.
inline double playerThreadCpuSeconds() {
    double seconds = 0.0;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (!isPlayerThread(name)) continue;
        // A thread that ends between the two reads leaves a file that reads as an error or as nothing.
        std::string text;
        try {
            std::ifstream stat(task.path() / "stat");
            text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;
        }
        const size_t nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 > text.size()) continue;
        // Fields after the name in parentheses: state is the 3rd field, utime and stime the 14th and 15th.
        std::istringstream fields(text.substr(nameEnd + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        seconds += static_cast<double>(utime + stime) / ticks;
    }
    return seconds;
}

// Seconds the players' decode threads have waited, runnable, for a processor so far: what a busy
// machine withheld from them.
inline double decodeWaitSeconds() {
    double seconds = 0.0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream stat(task.path() / "schedstat");  // running, waiting (nanoseconds), time slices
        unsigned long long running = 0, waiting = 0;
        if (name == "hlc-vdecode" && stat >> running >> waiting) seconds += static_cast<double>(waiting) * 1e-9;
    }
    return seconds;
}

inline double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace halcyra::test

// Skips without a clip (no ffmpeg on a developer's machine); fails under CI=true, which has ffmpeg.
#define HALCYRA_REQUIRE_CLIP(path) HALCYRA_NEEDS_SERVICE("ffmpeg", !(path).empty(), "ffmpeg made no clip")
