#include "engine/sources/ClipCheck.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/FFmpegOwners.h"
#include "engine/core/Logging.h"
#include "engine/sources/ClipInput.h"

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
}

namespace halcyra {

namespace {
using Clock = std::chrono::steady_clock;

constexpr Clock::duration kStallTime =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kWholeClipStallSeconds));
// What the held packets from the last key frame may take of memory (a clip of big key frames).
constexpr int64_t kHeldPacketBytes = 64 << 20;

// How far past the container's last unit the demuxer may read while it looks for packets: beyond
// it lie padding or strays, through which a demuxer may search byte by byte for a unit head.
constexpr int64_t kReadPastEndBytes = 1 << 20;

// The check's reads give up once they have gone no further into the file for kStallTime: a slow
// read of a long clip goes on, a demuxer that reads the same bytes again and again does not. Reads
// also stop once they pass the container's end by kReadPastEndBytes.
struct StallWatch {
    AVIOContext* io = nullptr;  // whose position shows the reads going on; null while opening
    int64_t furthest = -1;
    int64_t readLimit = INT64_MAX;
    bool isPastEnd = false;  // the reads stopped at readLimit
    Clock::time_point giveUpAt = Clock::now() + kStallTime;
    // For reads the check makes itself, each of which goes on from the last.
    void markProgress() { giveUpAt = Clock::now() + kStallTime; }
};

int isStalled(void* opaque) {
    auto& watch = *static_cast<StallWatch*>(opaque);
    if (watch.io && watch.io->pos > watch.readLimit) {
        watch.isPastEnd = true;
        return 1;
    }
    if (watch.io && watch.io->pos > watch.furthest) {
        watch.furthest = watch.io->pos;
        watch.markProgress();
    }
    return Clock::now() >= watch.giveUpAt ? 1 : 0;
}

// A pipe's reader goes with its demuxer: closed through closeClipInput, not FFmpeg alone.
struct DemuxerClose {
    void operator()(AVFormatContext* demuxer) const { closeClipInput(&demuxer); }
};

// a + b, held at the ends of the 64-bit range: crafted files give times and positions near them.
int64_t addClamped(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

// The first byte past the furthest sample the demuxer's index names; 0 when it has no index.
int64_t indexEnd(const AVFormatContext* demuxer) {
    int64_t end = 0;
    for (unsigned s = 0; s < demuxer->nb_streams; ++s) {
        AVStream* stream = demuxer->streams[s];
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            if (entry && entry->pos >= 0) end = std::max(end, addClamped(entry->pos, std::max(entry->size, 1)));
        }
    }
    return end;
}

// Receives every frame the decoder has ready; how many.
int receiveFrames(AVCodecContext* decoder, AVFrame* frame) {
    int frames = 0;
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        ++frames;
        av_frame_unref(frame);
    }
    return frames;
}

// ---- How a container ends ----
// Each walks the container's units from its start (or reads its last bytes) and tells whether the
// file holds what the container states of its end. Bytes that are no unit of the container end the
// walk: the demuxer has judged what it read of them.

const char* const kUnreadable = "it could not be read again to its end";

struct ContainerEnd {
    enum Kind {
        Met,       // the container states its size or end (or indexes every sample), and the file holds it
        Cut,       // the file ends inside a unit, or holds less than the container states
        Unstated,  // every unit is whole, but nothing says that the last one is the container's last
    };
    Kind kind = Unstated;
    std::string reason;  // why it is cut
    // The header's lengths were never filled in (a file written to a pipe): they state nothing.
    bool isLengthUnwritten = false;
    int64_t unitsEnd = -1;  // where its last unit ends (padding or strays may follow); -1: not walked

    static ContainerEnd cut(std::string why) { return {Cut, std::move(why), false, -1}; }
    static ContainerEnd met(int64_t unitsEnd) { return {Met, {}, false, unitsEnd}; }
    static ContainerEnd unstated(int64_t unitsEnd) { return {Unstated, {}, false, unitsEnd}; }
};

bool readAt(AVIOContext* io, int64_t at, uint8_t* bytes, int count) {
    return avio_seek(io, at, SEEK_SET) == at && avio_read(io, bytes, count) == count;
}

// The bytes of the container: the file less an ID3v1 tag ("TAG" and 125 bytes) that a tagger
// appended after it.
int64_t containerBytes(AVIOContext* io, int64_t fileBytes) {
    constexpr int kId3v1Bytes = 128;
    uint8_t tag[3];
    if (fileBytes < 2 * kId3v1Bytes || !readAt(io, fileBytes - kId3v1Bytes, tag, sizeof tag)) return fileBytes;
    return std::memcmp(tag, "TAG", sizeof tag) == 0 ? fileBytes - kId3v1Bytes : fileBytes;
}

// Every element must fit in the file. One of unknown size (a live recording's segment and clusters)
// is stepped into, one of known size over; a segment of known size that fits holds the whole clip.
ContainerEnd matroskaEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    constexpr uint32_t kSegmentId = 0x18538067;
    const char* const kCut = "it ends inside an element";
    uint8_t head[12];
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        const int have = static_cast<int>(std::min<int64_t>(sizeof head, fileBytes - at));
        if (!readAt(io, at, head, have)) return ContainerEnd::cut(kUnreadable);
        const int idBytes = std::countl_zero(head[0]) + 1;
        if (idBytes > 4) return ContainerEnd::unstated(at);
        if (idBytes >= have) return ContainerEnd::cut(kCut);
        const int sizeBytes = std::countl_zero(head[idBytes]) + 1;
        if (sizeBytes > 8) return ContainerEnd::unstated(at);
        if (idBytes + sizeBytes > have) return ContainerEnd::cut(kCut);
        uint32_t id = 0;
        for (int i = 0; i < idBytes; ++i) id = id << 8 | head[i];
        const uint8_t mask = static_cast<uint8_t>(0xFF >> sizeBytes);
        uint64_t size = head[idBytes] & mask;
        bool isSizeUnknown = size == mask;
        for (int i = 1; i < sizeBytes; ++i) {
            size = size << 8 | head[idBytes + i];
            isSizeUnknown = isSizeUnknown && head[idBytes + i] == 0xFF;
        }
        const int64_t dataAt = at + idBytes + sizeBytes;
        if (isSizeUnknown) {
            at = dataAt;
            continue;
        }
        if (size > static_cast<uint64_t>(fileBytes - dataAt)) return ContainerEnd::cut(kCut);
        if (id == kSegmentId) return ContainerEnd::met(dataAt + static_cast<int64_t>(size));
        at = dataAt + static_cast<int64_t>(size);
    }
    return ContainerEnd::unstated(fileBytes);
}

// Whether the `count` bytes at `head` (the file's last ones) may begin a box that was cut off: a
// size that its header fits in and a type of letters, digits and spaces, as far as they are there.
// Other bytes after the last box are strays, as the demuxer takes them.
bool isBoxHead(const uint8_t* head, int count) {
    if (count < 4) return head[0] == 0;  // a box under 16 MiB
    const uint32_t size = AV_RB32(head);
    if (size != 1 && size < 8) return false;
    for (int i = 4; i < std::min(count, 8); ++i)
        if (!std::isalnum(head[i]) && head[i] != ' ') return false;
    return true;
}

// Every top-level box must fit in the file (a fragment's index or samples cut off). The index of an
// MP4 names every sample, so a file whose boxes all fit holds its whole clip.
ContainerEnd isoEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    const ContainerEnd cut = ContainerEnd::cut("it ends inside a box");
    uint8_t head[16];
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        const ContainerEnd met = ContainerEnd::met(at);  // bytes from here on are no box
        const int have = static_cast<int>(std::min<int64_t>(sizeof head, fileBytes - at));
        if (!readAt(io, at, head, have)) return ContainerEnd::cut(kUnreadable);
        if (have < 8) return isBoxHead(head, have) ? cut : met;
        uint64_t size = AV_RB32(head);
        uint64_t headBytes = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (have < 16) return isBoxHead(head, have) ? cut : met;
            size = AV_RB64(head + 8);
            headBytes = 16;
        }
        if (size == 0) return ContainerEnd::met(fileBytes);  // the last box, running to the end of the file
        if (size < headBytes) return met;
        if (size > static_cast<uint64_t>(fileBytes - at)) return isBoxHead(head, have) ? cut : met;
        at += static_cast<int64_t>(size);
    }
    return ContainerEnd::met(fileBytes);
}

// Every chunk must fit in the file: the RIFF chunk, an OpenDML file's further ones, and the index
// that comes last (the demuxer rebuilds a cut file's index and length from what is there). A file
// written to a pipe leaves the sizes of its RIFF and "movi" chunks unwritten (all ones): those are
// stepped into, and then every chunk in them must fit. Zeros after the last chunk are padding.
ContainerEnd riffEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    constexpr uint32_t kUnwritten = 0xFFFFFFFF;
    const char* const kCut = "it ends inside a chunk";
    ContainerEnd end = ContainerEnd::met(fileBytes);
    uint8_t head[8];
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        const int have = static_cast<int>(std::min<int64_t>(sizeof head, fileBytes - at));
        if (!readAt(io, at, head, have)) return ContainerEnd::cut(kUnreadable);
        if (std::all_of(head, head + have, [](uint8_t byte) { return byte == 0; })) {
            end.unitsEnd = at;
            return end;
        }
        if (have < 8) return ContainerEnd::cut(kCut);
        const uint32_t size = AV_RL32(head + 4);
        const bool isList = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "LIST", 4) == 0;
        if (isList && size == kUnwritten) {
            end = {ContainerEnd::Unstated, {}, true, fileBytes};
            at += 12;
            continue;
        }
        if (size > fileBytes - at - 8) return ContainerEnd::cut(kCut);
        at += 8 + int64_t{size} + (size & 1);
    }
    return end;
}

// Every tag must fit in the file, with the size of the tag before it that follows each. FLV states
// no end of its own: its stated length (the onMetaData duration) shows that the last tag is the
// clip's last.
ContainerEnd flvEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    const char* const kCut = "it ends inside a tag";
    uint8_t head[11];
    if (fileBytes < 9 || !readAt(io, 0, head, 9)) return ContainerEnd::cut(kUnreadable);
    for (int64_t at = int64_t{AV_RB32(head + 5)} + 4; at < fileBytes;) {
        watch.markProgress();
        if (fileBytes - at < 11) return ContainerEnd::cut(kCut);
        if (!readAt(io, at, head, 11)) return ContainerEnd::cut(kUnreadable);
        const int type = head[0] & 0x1F;
        if (type != 8 && type != 9 && type != 18) return ContainerEnd::unstated(at);  // no tag: strays
        const int64_t tagBytes = 11 + int64_t{AV_RB24(head + 1)} + 4;
        if (tagBytes > fileBytes - at) return ContainerEnd::cut(kCut);
        at += tagBytes;
    }
    return ContainerEnd::unstated(fileBytes);
}

// MXF is a row of KLV packets (a key, a length, the value), each of which must fit in the file. A
// muxer ends it with its random index pack, whose length is the file's last four bytes.
ContainerEnd mxfEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    constexpr uint8_t kKeyPrefix[] = {0x06, 0x0E, 0x2B, 0x34};
    constexpr uint8_t kRandomIndexPack[] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01,
                                            0x0D, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01};
    const char* const kCut = "it ends inside a KLV packet";
    uint8_t head[16 + 9];
    bool isLastRandomIndex = false;
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        const int have = static_cast<int>(std::min<int64_t>(sizeof head, fileBytes - at));
        if (!readAt(io, at, head, have)) return ContainerEnd::cut(kUnreadable);
        if (std::memcmp(head, kKeyPrefix, std::min<size_t>(have, sizeof kKeyPrefix)) != 0)
            return ContainerEnd::unstated(at);
        if (have < 17) return ContainerEnd::cut(kCut);
        // The length in BER: one byte under 0x80, else 0x80 plus the count of bytes that follow.
        uint64_t length = head[16];
        int lengthBytes = 1;
        if (length & 0x80) {
            lengthBytes += static_cast<int>(length & 0x7F);
            if (lengthBytes > 9) return ContainerEnd::unstated(at);
            if (17 + lengthBytes - 1 > have) return ContainerEnd::cut(kCut);
            length = 0;
            for (int i = 1; i < lengthBytes; ++i) length = length << 8 | head[16 + i];
        }
        const int64_t valueAt = at + 16 + lengthBytes;
        if (length > static_cast<uint64_t>(fileBytes - valueAt)) return ContainerEnd::cut(kCut);
        isLastRandomIndex = std::memcmp(head, kRandomIndexPack, sizeof kRandomIndexPack) == 0;
        at = valueAt + static_cast<int64_t>(length);
    }
    return isLastRandomIndex ? ContainerEnd::met(fileBytes) : ContainerEnd::unstated(fileBytes);
}

// ASF's header states the size of the whole file (unless the file was made for broadcast), and
// each object (the header, the data, the indexes) must fit in the file.
ContainerEnd asfEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    // The GUIDs as they are stored: their first three fields little-endian.
    constexpr uint8_t kHeaderObject[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    constexpr uint8_t kFileProperties[] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    constexpr int kObjectHead = 24;  // the GUID and a 64-bit size
    constexpr int kHeaderHead = 30;  // and the count of objects in the header, two reserved bytes
    constexpr int kFileSizeAt = 40;  // in the file properties object: after its head and the file's GUID
    constexpr int kFlagsAt = 88;     // ... and the sizes, dates, counts, durations and preroll
    constexpr uint32_t kBroadcast = 1;
    const char* const kCut = "it ends inside an object";
    uint8_t head[kFlagsAt + 4];
    int64_t statedBytes = 0;  // the file size the header states; 0: none
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        if (fileBytes - at < kObjectHead) return ContainerEnd::cut(kCut);
        if (!readAt(io, at, head, kObjectHead)) return ContainerEnd::cut(kUnreadable);
        const uint64_t size = AV_RL64(head + 8 + 8);
        if (size < kObjectHead) return ContainerEnd::unstated(at);  // no object: strays
        if (size > static_cast<uint64_t>(fileBytes - at)) {
            return statedBytes > fileBytes ? ContainerEnd::cut(formatString("it ends at byte %lld of the %lld its "
                                                                            "header states",
                                                                            static_cast<long long>(fileBytes),
                                                                            static_cast<long long>(statedBytes)))
                                           : ContainerEnd::cut(kCut);
        }
        if (at == 0 && std::memcmp(head, kHeaderObject, sizeof kHeaderObject) == 0) {
            // The file properties object among the header's objects.
            for (int64_t inner = kHeaderHead;
                 inner + static_cast<int64_t>(sizeof head) <= static_cast<int64_t>(size);) {
                if (!readAt(io, inner, head, sizeof head)) return ContainerEnd::cut(kUnreadable);
                const uint64_t innerSize = AV_RL64(head + 16);
                if (std::memcmp(head, kFileProperties, sizeof kFileProperties) == 0) {
                    const bool isBroadcast = AV_RL32(head + kFlagsAt) & kBroadcast;
                    const uint64_t stated = AV_RL64(head + kFileSizeAt);
                    if (!isBroadcast && stated > 0 && stated <= static_cast<uint64_t>(INT64_MAX))
                        statedBytes = static_cast<int64_t>(stated);
                    break;
                }
                if (innerSize < kObjectHead || innerSize > size - static_cast<uint64_t>(inner)) break;
                inner += static_cast<int64_t>(innerSize);
            }
        }
        at += static_cast<int64_t>(size);
    }
    if (statedBytes > fileBytes)
        return ContainerEnd::cut(formatString("it ends at byte %lld of the %lld its header states",
                                              static_cast<long long>(fileBytes), static_cast<long long>(statedBytes)));
    return statedBytes > 0 ? ContainerEnd::met(fileBytes) : ContainerEnd::unstated(fileBytes);
}

// A NUT file ends with its index, whose own length is the eight bytes before its closing checksum:
// the file's last bytes must lead back to the index's start code.
ContainerEnd nutEnd(AVIOContext* io, int64_t fileBytes) {
    constexpr uint64_t kIndexStartCode = 0x4E58DD672F23E64EULL;  // "NX" and the code
    constexpr int kTailBytes = 12;                               // the index's length and its checksum
    uint8_t bytes[8];
    if (fileBytes < kTailBytes + 8 || !readAt(io, fileBytes - kTailBytes, bytes, sizeof bytes))
        return ContainerEnd::cut("it ends without its index");
    const uint64_t indexBytes = AV_RB64(bytes);
    const bool isIndex = indexBytes >= kTailBytes + 8 && indexBytes <= static_cast<uint64_t>(fileBytes) &&
                         readAt(io, fileBytes - static_cast<int64_t>(indexBytes), bytes, sizeof bytes) &&
                         AV_RB64(bytes) == kIndexStartCode;
    return isIndex ? ContainerEnd::met(fileBytes) : ContainerEnd::cut("it ends without its index");
}

// The length of the Ogg page at `at` in `bytes` when it lies whole in them and its checksum holds;
// else 0. `checkedBytes` grows by the bytes checksummed.
size_t oggPageBytes(const std::vector<uint8_t>& bytes, size_t at, size_t& checkedBytes) {
    constexpr size_t kHeadBytes = 27;
    if (bytes.size() - at < kHeadBytes || std::memcmp(&bytes[at], "OggS", 4) != 0 || bytes[at + 4] != 0) return 0;
    const size_t segments = bytes[at + 26];
    if (bytes.size() - at < kHeadBytes + segments) return 0;
    size_t length = kHeadBytes + segments;
    for (size_t i = 0; i < segments; ++i) length += bytes[at + kHeadBytes + i];
    if (bytes.size() - at < length) return 0;
    checkedBytes += length;
    // Over the page with its checksum field as zeros: Ogg's polynomial, not reflected, from 0. FFmpeg's
    // table gives it with its bytes swapped.
    static const AVCRC* const table = av_crc_get_table(AV_CRC_32_IEEE);
    constexpr uint8_t kZeros[4] = {};
    uint32_t crc = av_crc(table, 0, &bytes[at], 22);
    crc = av_crc(table, crc, kZeros, sizeof kZeros);
    crc = av_crc(table, crc, &bytes[at + 26], length - 26);
    return crc == AV_RB32(&bytes[at + 22]) ? length : 0;
}

// The file must end with a whole page, and each stream with a page among the last ones must end
// with its end-of-stream page: a muxer writes those last, a connection that closes early does not.
// A damaged page before the last one is passed over, as the demuxer passes over it.
ContainerEnd oggEnd(AVIOContext* io, int64_t fileBytes) {
    constexpr int64_t kLongestPage = 27 + 255 + 255 * 255;
    // Holds at least the last whole page before any cut one.
    const int64_t from = std::max<int64_t>(0, fileBytes - 2 * kLongestPage);
    std::vector<uint8_t> tail(static_cast<size_t>(fileBytes - from));
    if (!readAt(io, from, tail.data(), static_cast<int>(tail.size()))) return ContainerEnd::cut(kUnreadable);
    // A muxer's pages follow each other, so the pages checksummed come to about the tail once. Bytes
    // made to hold a page head every few bytes, each naming a long page, would take the checksums
    // far longer: such a tail is no Ogg's end.
    const size_t checkLimit = 8 * tail.size() + (1 << 20);
    size_t checkedBytes = 0;
    std::map<uint32_t, bool> isEnded;  // by stream serial: its last page here ends it
    size_t wholeTo = 0;                // the end of the last whole page
    for (size_t at = 0; at < tail.size();) {
        const size_t length = oggPageBytes(tail, at, checkedBytes);
        if (checkedBytes > checkLimit) return ContainerEnd::cut("its last pages cannot be told apart");
        if (length == 0) {
            ++at;
            continue;
        }
        const uint32_t serial = AV_RL32(&tail[at + 14]);
        isEnded[serial] = (tail[at + 5] & 0x04) != 0;
        at += length;
        wholeTo = at;
    }
    if (wholeTo != tail.size()) return ContainerEnd::cut("it ends inside a page");
    for (const auto& [serial, ended] : isEnded)
        if (!ended) return ContainerEnd::cut("it ends without its end-of-stream page");
    return ContainerEnd::met(fileBytes);
}

// A program stream ends with its end code, or, as FFmpeg's muxer leaves that out, with a whole last
// pack: its header and the packets after it fill the file to its end. A cut that lands exactly
// between two packs cannot be told from such a file.
ContainerEnd programStreamEnd(AVIOContext* io, int64_t fileBytes) {
    constexpr uint32_t kProgramEndCode = 0x000001B9;
    constexpr uint8_t kPackStartCode[] = {0x00, 0x00, 0x01, 0xBA};
    constexpr int64_t kTailBytes = 64 << 10;  // many packs (FFmpeg's are 2 KiB)
    const ContainerEnd cut = ContainerEnd::cut("it ends inside a pack");
    const int64_t from = std::max<int64_t>(0, fileBytes - kTailBytes);
    std::vector<uint8_t> tail(static_cast<size_t>(fileBytes - from));
    if (!readAt(io, from, tail.data(), static_cast<int>(tail.size()))) return ContainerEnd::cut(kUnreadable);
    if (tail.size() >= 4 && AV_RB32(&tail[tail.size() - 4]) == kProgramEndCode) return ContainerEnd::met(fileBytes);
    const auto pack = std::find_end(tail.begin(), tail.end(), std::begin(kPackStartCode), std::end(kPackStartCode));
    if (tail.end() - pack < 5) return cut;
    size_t at = static_cast<size_t>(pack - tail.begin());
    if ((tail[at + 4] & 0xC0) == 0x40) {  // MPEG-2: 14 bytes and the stuffing its last byte counts
        if (tail.size() - at < 14) return cut;
        at += 14 + (tail[at + 13] & 0x07);
    } else if ((tail[at + 4] & 0xF0) == 0x20) {  // MPEG-1: 12 bytes
        at += 12;
    } else {
        return cut;
    }
    // The system header and every packet give their length after their start code.
    while (tail.size() >= at + 6 && AV_RB24(&tail[at]) == 0x000001 && tail[at + 3] >= 0xBB)
        at += 6 + AV_RB16(&tail[at + 4]);
    if (at == tail.size()) return ContainerEnd::unstated(fileBytes);
    // A Video CD's audio pack ends with 20 zero bytes after its packet.
    constexpr size_t kVideoCdTrail = 20;
    const bool isVideoCdTrail =
        at < tail.size() && tail.size() - at == kVideoCdTrail &&
        std::all_of(tail.begin() + static_cast<ptrdiff_t>(at), tail.end(), [](uint8_t byte) { return byte == 0; });
    return isVideoCdTrail ? ContainerEnd::unstated(fileBytes) : cut;
}

ContainerEnd walkContainer(AVIOContext* io, std::string_view format, int64_t fileBytes, StallWatch& watch) {
    const int64_t bytes = containerBytes(io, fileBytes);
    if (format.find("matroska") != std::string_view::npos) return matroskaEnd(io, bytes, watch);
    if (format.find("mp4") != std::string_view::npos) return isoEnd(io, bytes, watch);
    if (format == "avi") return riffEnd(io, bytes, watch);
    if (format == "flv" || format == "live_flv") return flvEnd(io, bytes, watch);
    if (format == "mxf") return mxfEnd(io, bytes, watch);
    if (format == "asf") return asfEnd(io, bytes, watch);
    if (format == "nut") return nutEnd(io, bytes);
    if (format == "ogg") return oggEnd(io, bytes);
    if (format == "mpeg") return programStreamEnd(io, bytes);
    return {};
}

// How the container of the opened demuxer ends; its reads leave the demuxer where it was.
ContainerEnd containerEnd(AVFormatContext* demuxer, int64_t fileBytes, StallWatch& watch) {
    if (fileBytes < 0 || !(demuxer->pb->seekable & AVIO_SEEKABLE_NORMAL)) return {};
    const int64_t position = avio_tell(demuxer->pb);
    ContainerEnd end = walkContainer(demuxer->pb, demuxer->iformat->name, fileBytes, watch);
    if (avio_seek(demuxer->pb, position, SEEK_SET) != position) return ContainerEnd::cut(kUnreadable);
    return end;
}

// A raw picture stream's demuxer counts its length from the file's size: it states nothing.
bool isLengthFromSize(const AVFormatContext* demuxer) {
    const std::string_view format = demuxer->iformat->name;
    return format == "yuv4mpegpipe" || format == "rawvideo";
}

// The playable video stream as far as the demuxer knows its streams now, or -1.
int playableVideoStream(AVFormatContext* demuxer) {
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const bool hasSize =
        stream >= 0 && demuxer->streams[stream]->codecpar->width > 0 && demuxer->streams[stream]->codecpar->height > 0;
    return codec && hasSize ? stream : -1;
}
}  // namespace

int findPlayableVideoStream(AVFormatContext* demuxer) {
    int stream = playableVideoStream(demuxer);
    if (stream < 0 && avformat_find_stream_info(demuxer, nullptr) >= 0) stream = playableVideoStream(demuxer);
    return stream;
}

ClipJudgement judgeClip(const std::string& path) {
    ClipJudgement judged;
    auto refuse = [&judged](ClipVerdict verdict, std::string reason) {
        judged.verdict = verdict;
        judged.reason = std::move(reason);
        return judged;
    };
    // Every read asks the watch, so a file that makes the demuxer search on and on ends the check.
    StallWatch watch;
    const AVIOInterruptCB interrupt{isStalled, &watch};
    const std::string stalled = formatString("its reading went no further for %.0f s", kWholeClipStallSeconds);
    AVFormatContext* opened = nullptr;
    if (openClipInput(&opened, path, interrupt) < 0)
        return refuse(ClipVerdict::NotAVideo, "it does not open as a video");
    std::unique_ptr<AVFormatContext, DemuxerClose> demuxer(opened);
    watch.io = demuxer->pb;
    // The stream information also says where the clip's length comes from (its container, its
    // packets or a guess from the bit rate). It is looked for once: a second search on the same
    // demuxer (findPlayableVideoStream's, for a file without video) crashes FFmpeg.
    avformat_find_stream_info(demuxer.get(), nullptr);
    const int video = playableVideoStream(demuxer.get());
    if (video < 0) return refuse(ClipVerdict::NotAVideo, "it holds no video that can be played");

    AVStream* stream = demuxer->streams[video];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    DecoderOwner decoder(avcodec_alloc_context3(codec));
    PacketOwner packet(av_packet_alloc());
    FrameOwner frame(av_frame_alloc());
    if (!decoder || !packet || !frame || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return refuse(ClipVerdict::NotAVideo, "its video cannot be decoded");
    // A stream without an index (a transport stream) may seek to a frame that needs earlier ones:
    // the frames after it show what the decoder makes of them, as a player would.
    decoder->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    decoder->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return refuse(ClipVerdict::NotAVideo, "its video cannot be decoded");

    // A header that indexes every sample (an MP4 made for streaming) opens however early the file
    // was cut: the samples it names must be in the file (a fragment's, in the boxes that must fit).
    // MP4 and MOV index every sample (in the header or in each fragment), so for them this is the
    // question of the length; their stated lengths may also count an edit past the last sample (a
    // trimmed copy).
    const bool isEverySampleIndexed = std::string_view(demuxer->iformat->name).find("mp4") != std::string_view::npos;
    const int64_t fileBytes = avio_size(demuxer->pb);
    // Asked again once the packets are read: some demuxers read their index at the first seek (a
    // Matroska file's cues after its clusters).
    std::string indexCut;
    auto isIndexPastTheEnd = [&] {
        const int64_t end = indexEnd(demuxer.get());
        if (fileBytes < 0 || end <= fileBytes) return false;
        indexCut = formatString("its index names bytes up to %lld, the file has %lld", static_cast<long long>(end),
                                static_cast<long long>(fileBytes));
        return true;
    };
    if (isIndexPastTheEnd()) return refuse(ClipVerdict::Cut, indexCut);

    // The container's own units come first: a cut one needs no packet read (a demuxer may search a
    // cut file's tail for a long time), and the demuxer reads no further than a little past them.
    ContainerEnd end = containerEnd(demuxer.get(), fileBytes, watch);
    if (end.kind == ContainerEnd::Cut && end.reason == kUnreadable && Clock::now() >= watch.giveUpAt)
        return refuse(ClipVerdict::NotAVideo, stalled);
    if (end.kind == ContainerEnd::Cut) return refuse(ClipVerdict::Cut, std::move(end.reason));
    if (end.unitsEnd >= 0) watch.readLimit = addClamped(end.unitsEnd, kReadPastEndBytes);
    watch.markProgress();

    // The length the clip states, in AV_TIME_BASE: its video stream's own when it has one, else its
    // container's, which all streams together reach. The muxers state it from the clip's time zero,
    // so a start after zero (the delay of B-frames, a preroll, an offset) lies inside it, and the
    // clip must reach the stated length itself; one before zero shortens it.
    const bool isStreamLength = stream->duration > 0;
    const int64_t statedStart = isStreamLength && stream->start_time != AV_NOPTS_VALUE
                                    ? av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q)
                                : demuxer->start_time != AV_NOPTS_VALUE ? demuxer->start_time
                                                                        : 0;
    const int64_t statedLength =
        isStreamLength ? av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q) : demuxer->duration;
    // A clip with no stated length (a stream or a download without one) has no stated end.
    const bool isLengthStated = statedLength > 0;
    const int64_t statedEnd = isLengthStated ? addClamped(statedLength, std::min<int64_t>(statedStart, 0)) : 0;
    // Read from the last key frame before that end (or from where the demuxer is, when no length is
    // known or it cannot seek) to the last packet, decoding none of them yet.
    if (isLengthStated)
        av_seek_frame(demuxer.get(), video, av_rescale_q(statedEnd, AV_TIME_BASE_Q, stream->time_base),
                      AVSEEK_FLAG_BACKWARD);
    // The latest end of a packet of the streams that make the stated length, in AV_TIME_BASE.
    int64_t reachedEnd = AV_NOPTS_VALUE;
    bool isEndExact = false;       // that packet's length was known
    bool isLastPacketCut = false;  // the demuxer found the last video packet shorter than it says
    // The video packets from the last key frame on (from the first one read when none is marked).
    std::vector<PacketOwner> held;
    int64_t heldBytes = 0;
    auto readToTheEnd = [&] {
        int read = 0;
        while ((read = av_read_frame(demuxer.get(), packet.get())) >= 0) {
            // A container that times its packets by their decoding order only (AVI) gives no pts.
            const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (time != AV_NOPTS_VALUE && (!isStreamLength || packet->stream_index == video)) {
                const AVRational base = demuxer->streams[packet->stream_index]->time_base;
                const int64_t end =
                    av_rescale_q(addClamped(time, std::max<int64_t>(packet->duration, 0)), base, AV_TIME_BASE_Q);
                if (reachedEnd == AV_NOPTS_VALUE || end > reachedEnd) {
                    reachedEnd = end;
                    // A decoding time gives no frame's length (B-frames count ticks of half a frame).
                    isEndExact = packet->duration > 0 && packet->pts != AV_NOPTS_VALUE;
                }
            }
            if (packet->stream_index == video) {
                isLastPacketCut = packet->flags & AV_PKT_FLAG_CORRUPT;
                if (packet->flags & AV_PKT_FLAG_KEY) {
                    held.clear();
                    heldBytes = 0;
                }
                if (held.size() < static_cast<size_t>(kWholeClipDecodedPackets) && heldBytes < kHeldPacketBytes) {
                    heldBytes += packet->size;
                    held.emplace_back(av_packet_alloc());
                    if (held.back()) av_packet_move_ref(held.back().get(), packet.get());
                }
            }
            av_packet_unref(packet.get());
        }
        return read;
    };
    int read = readToTheEnd();
    // A seek may land past the last video packet (an FLV's end-of-sequence tag is indexed as a key
    // frame): then the packets are read from the start.
    if ((read != AVERROR_EXIT || watch.isPastEnd) && held.empty() && isLengthStated &&
        av_seek_frame(demuxer.get(), video, av_rescale_q(statedStart, AV_TIME_BASE_Q, stream->time_base),
                      AVSEEK_FLAG_BACKWARD) >= 0)
        read = readToTheEnd();
    if (read == AVERROR_EXIT && !watch.isPastEnd) return refuse(ClipVerdict::NotAVideo, stalled);
    if (isIndexPastTheEnd()) return refuse(ClipVerdict::Cut, indexCut);

    // The frames from the last key frame on show whether the clip's end decodes, however long it runs.
    for (const PacketOwner& last : held)
        if (last && avcodec_send_packet(decoder.get(), last.get()) >= 0)
            judged.decodedFrames += receiveFrames(decoder.get(), frame.get());
    if (avcodec_send_packet(decoder.get(), nullptr) >= 0)
        judged.decodedFrames += receiveFrames(decoder.get(), frame.get());
    if (judged.decodedFrames == 0) return refuse(ClipVerdict::Cut, "its last frames do not decode");
    if (isLastPacketCut) return refuse(ClipVerdict::Cut, "its last frame is cut off");

    // A length stated by the container itself (not one guessed from the bit rate or the packets, nor
    // one its muxer never wrote) must be reached: within half a frame (the container's rounding), or,
    // when the demuxer does not know the last packet's own length (a sound packet in Matroska),
    // within that length.
    const bool isLengthChecked = !isEverySampleIndexed && isLengthStated && !end.isLengthUnwritten &&
                                 !isLengthFromSize(demuxer.get()) &&
                                 demuxer->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    if (isLengthChecked) {
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        const int64_t frameTime = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : AV_TIME_BASE / 10;
        const int64_t slack = isEndExact ? std::max<int64_t>(frameTime / 2, AV_TIME_BASE / 500)
                                         : std::max<int64_t>(frameTime * 3 / 2, AV_TIME_BASE / 10);
        if (reachedEnd == AV_NOPTS_VALUE || reachedEnd < addClamped(statedEnd, -slack))
            return refuse(ClipVerdict::Cut,
                          formatString("it ends at %.2f s of the %.2f s its container states",
                                       reachedEnd == AV_NOPTS_VALUE ? 0.0 : reachedEnd / double(AV_TIME_BASE),
                                       statedEnd / double(AV_TIME_BASE)));
    }

    if (end.kind == ContainerEnd::Met || isEverySampleIndexed || isLengthChecked) {
        judged.verdict = ClipVerdict::Whole;
        return judged;
    }
    return refuse(ClipVerdict::CannotTell, end.isLengthUnwritten
                                               ? "its header's sizes and lengths were never written"
                                               : "its container states no length or end that it must reach");
}

}  // namespace halcyra
