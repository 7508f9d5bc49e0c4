#pragma once
// Whole clips as users' files are made: by FFmpeg, GStreamer, mkvmerge, mplex and oggz, with the
// encoders' defaults (B-frames, sound), written to files and to pipes, with what taggers and tools
// leave after them. Made at test time: two seconds of a small picture, with sound where the container
// takes it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RequiredService.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

struct MuxedClip {
    std::string name;     // the file it writes in the folder
    std::string command;  // the shell line that writes it, run in the folder
    std::string from;     // the clip it is made from ("" for none); made first
};

// The clips. Most are made from "source.mp4" (H.264 with B-frames and AAC, as libx264's and
// FFmpeg's defaults make them).
inline std::vector<MuxedClip> muxedClips() {
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y ";
    const std::string sources = "-f lavfi -i testsrc2=s=160x120:r=25:d=2 -f lavfi -i sine=d=2 ";
    const std::string picture = "videotestsrc num-buffers=50 ! video/x-raw,width=160,height=120,framerate=25/1";
    const std::string h264 = "gst-launch-1.0 -q " + picture + " ! x264enc ! h264parse ! ";
    const std::string zeros = "cat ffmpeg.avi > ffmpeg-zeros-%1.avi && head -c %1 /dev/zero >> ffmpeg-zeros-%1.avi";
    auto withZeros = [&zeros](const char* count) {
        std::string line = zeros;
        for (size_t at; (at = line.find("%1")) != std::string::npos;) line.replace(at, 2, count);
        return line;
    };
    const std::string source = "source.mp4";
    return {
        {"source.mp4", ffmpeg + sources + "-c:v libx264 -pix_fmt yuv420p -c:a aac source.mp4", ""},
        {"ffmpeg.flv", ffmpeg + "-i source.mp4 -c copy -f flv ffmpeg.flv", source},
        {"ffmpeg-silent.flv", ffmpeg + "-i source.mp4 -c copy -an -f flv ffmpeg-silent.flv", source},
        {"ffmpeg-keyframe-index.flv",
         ffmpeg + "-i source.mp4 -c copy -flvflags add_keyframe_index -f flv ffmpeg-keyframe-index.flv", source},
        {"ffmpeg-encoded.flv", ffmpeg + sources + "-c:v libx264 -pix_fmt yuv420p -c:a aac -f flv ffmpeg-encoded.flv",
         ""},
        {"ffmpeg-pipe.flv", ffmpeg + "-i source.mp4 -c copy -f flv pipe:1 > ffmpeg-pipe.flv", source},
        {"ffmpeg.avi", ffmpeg + "-i source.mp4 -c copy -f avi ffmpeg.avi", source},
        {"ffmpeg-pipe.avi", ffmpeg + "-i source.mp4 -c copy -f avi pipe:1 > ffmpeg-pipe.avi", source},
        {"ffmpeg-zeros-4.avi", withZeros("4"), "ffmpeg.avi"},
        {"ffmpeg-zeros-12.avi", withZeros("12"), "ffmpeg.avi"},
        {"ffmpeg-wmv2.wmv", ffmpeg + sources + "-c:v wmv2 -c:a wmav2 -f asf ffmpeg-wmv2.wmv", ""},
        {"ffmpeg-h264.asf", ffmpeg + "-i source.mp4 -c:v copy -c:a wmav2 -f asf ffmpeg-h264.asf", source},
        {"gstreamer-asfmux.asf",
         "gst-launch-1.0 -q asfmux name=m ! filesink location=gstreamer-asfmux.asf filesrc location=ffmpeg-wmv2.wmv ! "
         "asfdemux name=d d.video_0 ! queue ! m.video_0 d.audio_0 ! queue ! m.audio_0",
         "ffmpeg-wmv2.wmv"},
        {"ffmpeg.nut", ffmpeg + "-i source.mp4 -c copy -f nut ffmpeg.nut", source},
        {"ffmpeg.mxf", ffmpeg + sources + "-c:v mpeg2video -c:a pcm_s16le -ar 48000 -f mxf ffmpeg.mxf", ""},
        {"gstreamer-mxfmux.mxf", h264 + "mxfmux ! filesink location=gstreamer-mxfmux.mxf", ""},
        {"id3v1-tag.mp4",
         "cat source.mp4 > id3v1-tag.mp4 && printf 'TAG%-30s%-30s%-30s%-4s%-30s\\014' 'Live Set' 'Halcyra' 'Loops' "
         "2024 '' >> id3v1-tag.mp4",
         source},
        {"ffmpeg-vcd.mpg", ffmpeg + "-i source.mp4 -f vcd ffmpeg-vcd.mpg", source},
        {"ffmpeg-svcd.mpg", ffmpeg + "-i source.mp4 -f svcd ffmpeg-svcd.mpg", source},
        {"ffmpeg-dvd.vob", ffmpeg + "-i source.mp4 -target pal-dvd -s 160x120 -b:v 300k ffmpeg-dvd.vob", source},
        {"ffmpeg-fragmented.mp4",
         ffmpeg + "-i source.mp4 -c copy -movflags frag_keyframe+empty_moov ffmpeg-fragmented.mp4", source},
        {"stray-bytes.mp4", "cat source.mp4 > stray-bytes.mp4 && printf '\\nEOF\\n' >> stray-bytes.mp4", source},
        {"gstreamer-mp4mux.mp4", h264 + "mp4mux ! filesink location=gstreamer-mp4mux.mp4", ""},
        {"gstreamer-qtmux.mov", h264 + "qtmux ! filesink location=gstreamer-qtmux.mov", ""},
        {"gstreamer-flvmux.flv", h264 + "flvmux ! filesink location=gstreamer-flvmux.flv", ""},
        {"gstreamer-flvmux-streamable.flv",
         h264 + "flvmux streamable=true ! filesink location=gstreamer-flvmux-streamable.flv", ""},
        {"gstreamer-avimux.avi", h264 + "avimux ! filesink location=gstreamer-avimux.avi", ""},
        {"gstreamer-matroskamux.mkv", h264 + "matroskamux ! filesink location=gstreamer-matroskamux.mkv", ""},
        {"gstreamer-mpegpsmux.mpg", h264 + "mpegpsmux ! filesink location=gstreamer-mpegpsmux.mpg", ""},
        {"gstreamer-oggmux.ogg",
         "gst-launch-1.0 -q " + picture + " ! theoraenc ! oggmux ! filesink location=gstreamer-oggmux.ogg", ""},
        {"mkvmerge.mkv", "mkvmerge -q -o mkvmerge.mkv source.mp4", source},
        {"mplex.mpg",
         ffmpeg + "-i source.mp4 -c:v mpeg1video -f mpeg1video video.m1v && " + ffmpeg +
             "-i source.mp4 -c:a mp2 -f mp2 sound.mp2 && mplex -v 0 -f 0 -r 2000 -o mplex.mpg video.m1v sound.mp2",
         source},
        {"oggz.ogg",
         ffmpeg + "-i source.mp4 -an -c:v libtheora video.ogg && " + ffmpeg +
             "-i source.mp4 -vn -c:a libvorbis sound.ogg && oggz merge -o oggz.ogg video.ogg sound.ogg",
         source},
    };
}

// The clip named `name` of muxedClips(); one with no command when there is none.
inline MuxedClip muxedClip(const std::string& name) {
    for (const MuxedClip& clip : muxedClips())
        if (clip.name == name) return clip;
    return {name, "false", ""};
}

// A clip's file name as a test's name: letters and digits, the rest as underscores.
inline std::string clipTestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Runs `clip`'s command in `folder`, after the clip it is made from when that is not there yet; its
// path, or "" when it wrote nothing.
inline std::string makeMuxedClip(const TempDir& folder, const MuxedClip& clip) {
    const std::filesystem::path path = folder.path() / clip.name;
    if (!clip.from.empty() && !std::filesystem::exists(folder.path() / clip.from) &&
        makeMuxedClip(folder, muxedClip(clip.from)).empty())
        return std::string();
    const std::string command = "cd '" + folder.path().string() + "' && { " + clip.command + "; } >/dev/null 2>&1";
    const bool isMade =
        std::system(command.c_str()) == 0 && std::filesystem::exists(path) && std::filesystem::file_size(path) > 0;
    return isMade ? path.string() : std::string();
}

}  // namespace halcyra::test

// The muxers' packages are in scripts/packages.txt: under CI a clip they did not make fails the test.
#define HALCYRA_REQUIRE_MUXED_CLIP(path, clip) \
    HALCYRA_NEEDS_SERVICE("muxers", !(path).empty(), "no tool made " + (clip).name + ": " + (clip).command)
