#include "engine/audio/AudioTrack.h"

#include <stdexcept>

std::shared_ptr<AudioTrack> AudioTrack::fromFileName(const std::string& folder, const std::string& fileName) {
    // The standard string-to-integer reading of the first three characters: leading blanks and a
    // sign are taken, anything else that is not a digit ends the number.
    int tempo = 0;
    try {
        tempo = std::stoi(fileName.substr(0, 3));
    } catch (const std::exception&) {
        return nullptr;
    }
    if (tempo <= 0) return nullptr;
    auto track = std::make_shared<AudioTrack>();
    std::string rest = fileName.size() > 3 ? fileName.substr(3) : std::string();
    track->title = rest.substr(0, rest.find('.'));
    track->path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + fileName;
    track->bpm = tempo;
    return track;
}
