#pragma once
// Clips made wrong on purpose from whole ones: what a crafted download may hold that no muxer
// writes. For the clip check's tests and its fuzz target's seeds.
#include <cstdint>
#include <string>

namespace halcyra::test {

// `ogg` followed by `tailBytes` of Ogg page heads seven bytes apart, each naming a page of 255
// segments that runs on over the heads after it: none is whole, and a search that checksums every
// one of 128 KiB of them reads some 600 MB.
inline std::string withCraftedOggTail(const std::string& ogg, size_t tailBytes = 128 << 10) {
    const std::string head("OggS\0\xFF\xFF", 7);
    std::string bytes = ogg;
    for (size_t i = 0; i < tailBytes / head.size(); ++i) bytes += head;
    return bytes;
}

namespace crafted {
// An EBML id or size at `at` of `bytes`: its length in bytes, and its value without the length marker.
inline int vintLength(const std::string& bytes, size_t at) {
    const auto first = static_cast<uint8_t>(bytes.at(at));
    int length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1)))) ++length;
    return length;
}
inline uint64_t vintValue(const std::string& bytes, size_t at) {
    const int length = vintLength(bytes, at);
    uint64_t value = static_cast<uint8_t>(bytes.at(at)) & (0xFF >> length);
    for (int i = 1; i < length; ++i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}
inline uint32_t idAt(const std::string& bytes, size_t at) {
    uint32_t id = 0;
    for (int i = 0; i < vintLength(bytes, at); ++i) id = id << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return id;
}
}  // namespace crafted

// `matroska` (FFmpeg's, with its cues after its clusters) whose cues are replaced by one cue naming
// a cluster at the last position a 64-bit file offset can hold, the rest of their room filled by a
// Void element. "" when it has no cues with room for that.
inline std::string withCueAtTheLastPosition(const std::string& matroska) {
    using namespace crafted;
    constexpr uint32_t kSegment = 0x18538067, kCues = 0x1C53BB6B;
    try {
        size_t at = static_cast<size_t>(vintLength(matroska, 0));  // the EBML header
        at += static_cast<size_t>(vintLength(matroska, at)) + vintValue(matroska, at);
        if (idAt(matroska, at) != kSegment) return {};
        at += static_cast<size_t>(vintLength(matroska, at));
        const size_t segmentData = at + static_cast<size_t>(vintLength(matroska, at));
        for (at = segmentData; at < matroska.size();) {
            const uint32_t id = idAt(matroska, at);
            const size_t sizeAt = at + static_cast<size_t>(vintLength(matroska, at));
            const size_t end = sizeAt + static_cast<size_t>(vintLength(matroska, sizeAt)) + vintValue(matroska, sizeAt);
            if (id != kCues) {
                at = end;
                continue;
            }
            // Cues { CuePoint { CueTime, CueTrackPositions { CueTrack 1, CueClusterPosition } } } with two
            // points: FFmpeg drops an index of one.
            const uint64_t position = static_cast<uint64_t>(INT64_MAX) - segmentData;
            std::string clusterPosition("\xF1\x88", 2);
            for (int shift = 56; shift >= 0; shift -= 8) clusterPosition += static_cast<char>(position >> shift);
            const std::string trackPositions = std::string("\xB7\x8D\xF7\x81\x01", 5) + clusterPosition;
            std::string cues("\x1C\x53\xBB\x6B\xA8", 5);
            for (char time : {'\x00', '\x28'}) cues += std::string("\xBB\x92\xB3\x81", 4) + time + trackPositions;
            // The Void element: its id, a size of two bytes, zeros.
            const size_t room = end - at;
            if (room < cues.size() + 3 || room - cues.size() - 3 > 0x3FFE) return {};
            const size_t voidBytes = room - cues.size() - 3;
            std::string bytes = matroska;
            bytes.replace(at, room,
                          cues + "\xEC" + static_cast<char>(0x40 | voidBytes >> 8) +
                              static_cast<char>(voidBytes & 0xFF) + std::string(voidBytes, '\0'));
            return bytes;
        }
    } catch (const std::out_of_range&) {
    }
    return {};
}

}  // namespace halcyra::test
