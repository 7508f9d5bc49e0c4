#pragma once
// What a clip's file holds, judged before it is used: a video stream a decoder can read (the check
// before a clip is added), and a clip that is whole (the check of every download: a connection
// that closes early looks just like one that ends, and an answer HTTP ended properly may still be
// a page, a sound or a clip its server had only in part).
#include <string>

struct AVFormatContext;

namespace halcyra {

// The index of the video stream of an opened demuxer that a decoder can read and that names its
// picture size, or -1. A container whose header says so (MP4, MOV, MKV, AVI) is judged from the
// header alone; streams that name themselves only in their packets (a transport stream, a raw
// stream) are read as far as that takes: not on a demuxer whose streams were searched already
// (FFmpeg crashes on a second search). Any thread.
int findPlayableVideoStream(AVFormatContext* demuxer);

// How long the wholeness check may read without getting further into the file before it gives up
// on it (a file that stops giving bytes, a demuxer that searches on and on). A long clip on a busy
// machine is never given up while its reads go on.
inline constexpr double kWholeClipStallSeconds = 20.0;
// The wholeness check decodes the video's last key frame and the packets after it, at most this
// many: what it decodes does not grow with the clip's length.
inline constexpr int kWholeClipDecodedPackets = 250;

enum class ClipVerdict {
    Whole,       // its container states its length, size or end, and the file meets it
    Cut,         // its container states more than the file holds, or its last unit is cut off
    NotAVideo,   // it does not open as a video a decoder can play (a page, a sound, junk)
    CannotTell,  // a playable video whose container states nothing its end must meet (a raw
                 // stream, a live recording, a file written to a pipe), and whose last unit is whole
};

struct ClipJudgement {
    ClipVerdict verdict = ClipVerdict::NotAVideo;
    // Why it is cut or no video, or what its container leaves unsaid; empty when whole.
    std::string reason;
    int decodedFrames = 0;  // the frames its end decoded to
};

// Judges the file at `path` as a clip that may have been cut anywhere. It must hold a playable
// video stream whose last frames decode, every sample its index names must lie inside the file (MP4
// and MOV index every sample in their header or at their end), a length its container states must
// be reached (a stated length counts from the clip's time zero, as the muxers write it), and its
// container must end whole: Matroska's elements, MP4's boxes (bytes after the last box that begin
// no box are strays, as is an ID3v1 tag), AVI's chunks (zeros after the last one are padding), FLV's
// tags, MXF's KLV packets, ASF's objects and the file size its header states, NUT's index at its
// end, Ogg's last page with each of its streams' end-of-stream page, a program stream's last pack.
// Reads every packet of the file once without decoding it (from the last key frame before a
// stated length when there is one) and decodes from the last key frame on. Any thread.
ClipJudgement judgeClip(const std::string& path);

}  // namespace halcyra
