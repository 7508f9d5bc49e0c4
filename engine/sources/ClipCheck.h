#pragma once
// What a clip's file holds, judged before it is used: a video stream a decoder can read (the check
// before a clip is added), and a clip that is whole (the check of a download whose length no answer
// stated: a connection that closes early looks just like one that ends).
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

// True when the file at `path` is a whole clip: it holds a playable video stream, every sample its
// index names lies inside the file (MP4 and MOV index every sample in their header or at their
// end), its last frames decode, when its container states a length its packets reach that length,
// and its container ends whole: a Matroska file's last element, an MP4's last box and an AVI's
// chunks lie inside the file (bytes after an MP4's last box that begin no box are strays); an Ogg
// ends with a whole page, and each of its streams with a page in the file's last 128 KiB ends with
// its end-of-stream page; an MPEG program stream ends with its end code or a whole last pack.
// Otherwise false, with `reason` saying why in a few words; a file without video is answered so as
// any other. Reads every packet of the file once without decoding it (from the last key frame
// before a stated length when there is one) and decodes from the last key frame on;
// `decodedFrames`, when given, gets how many frames that gave. Any thread.
bool isWholeClip(const std::string& path, std::string& reason, int* decodedFrames = nullptr);

}  // namespace halcyra
