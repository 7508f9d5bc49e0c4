#pragma once
// Whole clips written by muxers other than FFmpeg's usual ones (GStreamer, mkvmerge, mplex, oggz,
// and FFmpeg's less common formats), made at test time: two seconds of a small picture, with sound
// where the container takes it.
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
};

// The clips, in the order they are made (the later ones are made from "source.mp4" and the
// elementary streams made before them).
inline std::vector<MuxedClip> muxedClips() {
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y ";
    const std::string picture = "videotestsrc num-buffers=50 ! video/x-raw,width=160,height=120,framerate=25/1";
    const std::string h264 = "gst-launch-1.0 -q " + picture + " ! x264enc ! h264parse ! ";
    return {
        {"source.mp4", ffmpeg +
                           "-f lavfi -i testsrc2=s=160x120:r=25:d=2 -f lavfi -i sine=d=2 -c:v libx264 -preset "
                           "ultrafast -pix_fmt yuv420p -c:a aac source.mp4"},
        {"ffmpeg.flv", ffmpeg + "-i source.mp4 -c copy -f flv ffmpeg.flv"},
        {"ffmpeg-keyframe-index.flv", ffmpeg + "-i source.mp4 -c copy -flvflags add_keyframe_index -f flv "
                                               "ffmpeg-keyframe-index.flv"},
        {"ffmpeg.avi", ffmpeg + "-i source.mp4 -c copy -f avi ffmpeg.avi"},
        {"ffmpeg-vcd.mpg", ffmpeg + "-i source.mp4 -f vcd ffmpeg-vcd.mpg"},
        {"ffmpeg-svcd.mpg", ffmpeg + "-i source.mp4 -f svcd ffmpeg-svcd.mpg"},
        {"ffmpeg-dvd.vob", ffmpeg + "-i source.mp4 -target pal-dvd -s 160x120 -b:v 300k ffmpeg-dvd.vob"},
        {"ffmpeg-fragmented.mp4", ffmpeg + "-i source.mp4 -c copy -movflags frag_keyframe+empty_moov "
                                           "ffmpeg-fragmented.mp4"},
        {"stray-bytes.mp4", "cat source.mp4 > stray-bytes.mp4 && printf '\\nEOF\\n' >> stray-bytes.mp4"},
        {"gstreamer-mp4mux.mp4", h264 + "mp4mux ! filesink location=gstreamer-mp4mux.mp4"},
        {"gstreamer-qtmux.mov", h264 + "qtmux ! filesink location=gstreamer-qtmux.mov"},
        {"gstreamer-flvmux.flv", h264 + "flvmux ! filesink location=gstreamer-flvmux.flv"},
        {"gstreamer-avimux.avi", h264 + "avimux ! filesink location=gstreamer-avimux.avi"},
        {"gstreamer-matroskamux.mkv", h264 + "matroskamux ! filesink location=gstreamer-matroskamux.mkv"},
        {"gstreamer-mpegpsmux.mpg", h264 + "mpegpsmux ! filesink location=gstreamer-mpegpsmux.mpg"},
        {"gstreamer-oggmux.ogg", "gst-launch-1.0 -q " + picture +
                                     " ! theoraenc ! oggmux ! filesink location=gstreamer-oggmux.ogg"},
        {"mkvmerge.mkv", "mkvmerge -q -o mkvmerge.mkv source.mp4"},
        {"mplex.mpg", ffmpeg + "-i source.mp4 -c:v mpeg1video -f mpeg1video video.m1v && " + ffmpeg +
                          "-i source.mp4 -c:a mp2 -f mp2 sound.mp2 && "
                          "mplex -v 0 -f 0 -r 2000 -o mplex.mpg video.m1v sound.mp2"},
        {"oggz.ogg", ffmpeg + "-i source.mp4 -an -c:v libtheora video.ogg && " + ffmpeg +
                         "-i source.mp4 -vn -c:a libvorbis sound.ogg && oggz merge -o oggz.ogg video.ogg sound.ogg"},
    };
}

// Runs `clip`'s command in `folder`; its path, or "" when it wrote nothing.
inline std::string makeMuxedClip(const TempDir& folder, const MuxedClip& clip) {
    const std::string command = "cd '" + folder.path().string() + "' && { " + clip.command + "; } >/dev/null 2>&1";
    const std::filesystem::path path = folder.path() / clip.name;
    const bool isMade = std::system(command.c_str()) == 0 && std::filesystem::exists(path) &&
                        std::filesystem::file_size(path) > 0;
    return isMade ? path.string() : std::string();
}

}  // namespace halcyra::test

// The muxers' packages are in scripts/packages.txt: under CI a clip they did not make fails the test.
#define HALCYRA_REQUIRE_MUXED_CLIP(path, clip) \
    HALCYRA_NEEDS_SERVICE("muxers", !(path).empty(), "no tool made " + (clip).name + ": " + (clip).command)
