#pragma once
// A sample track of the data folder's "audio" folder: "120Pulse.flac" is "Pulse" at 120 BPM.
#include <memory>
#include <string>

struct AudioTrack {
    std::string title;  // the file name from its fourth character up to the next "."
    std::string path;   // folder joined with the file name
    int bpm = 0;        // the leading number of the first three characters

    // The track a file name describes, or null when its first three characters hold no tempo.
    static std::shared_ptr<AudioTrack> fromFileName(const std::string& folder, const std::string& fileName);
};
