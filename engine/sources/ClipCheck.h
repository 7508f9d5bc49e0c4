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
// stream) are read as far as that takes. Any thread.
int findPlayableVideoStream(AVFormatContext* demuxer);

// How long the wholeness check may read and decode before it gives up on a file.
inline constexpr double kWholeClipCheckSeconds = 20.0;

// True when the file at `path` is a whole clip: it holds a playable video stream, every sample its
// index names lies inside the file (MP4 and MOV index every sample in their header or at their
// end), its last frames decode, and when its container states a length, its packets reach that
// length. Otherwise false, with `reason` saying why in a few words. Reads the file's end, never
// longer than kWholeClipCheckSeconds. Any thread.
bool isWholeClip(const std::string& path, std::string& reason);

}  // namespace halcyra
