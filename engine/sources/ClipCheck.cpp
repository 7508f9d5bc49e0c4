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

// The check's reads give up once they have gone no further into the file for kStallTime: a slow
// read of a long clip goes on, a demuxer that reads the same bytes again and again does not.
struct StallWatch {
    AVIOContext* io = nullptr;  // whose position shows the reads going on; null while opening
    int64_t furthest = -1;
    Clock::time_point giveUpAt = Clock::now() + kStallTime;
    // For reads the check makes itself, each of which goes on from the last.
    void markProgress() { giveUpAt = Clock::now() + kStallTime; }
};

int isStalled(void* opaque) {
    auto& watch = *static_cast<StallWatch*>(opaque);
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

// The first byte past the furthest sample the demuxer's index names; 0 when it has no index.
int64_t indexEnd(const AVFormatContext* demuxer) {
    int64_t end = 0;
    for (unsigned s = 0; s < demuxer->nb_streams; ++s) {
        AVStream* stream = demuxer->streams[s];
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            if (entry && entry->pos >= 0) end = std::max<int64_t>(end, entry->pos + std::max(entry->size, 1));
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
// Each gives the reason a file's end is cut, or nothing when it ends whole or gives nothing to
// judge by (bytes that are no element or box: the demuxer has judged what it read of them).

const char* const kUnreadable = "it could not be read again to its end";

bool readAt(AVIOContext* io, int64_t at, uint8_t* bytes, int count) {
    return avio_seek(io, at, SEEK_SET) == at && avio_read(io, bytes, count) == count;
}

// Every element must fit in the file. One of unknown size (a live recording's segment and clusters)
// is stepped into, one of known size over; a segment of known size that fits holds the whole clip.
std::string matroskaEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    constexpr uint32_t kSegmentId = 0x18538067;
    uint8_t head[12];
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        const int have = static_cast<int>(std::min<int64_t>(sizeof head, fileBytes - at));
        if (!readAt(io, at, head, have)) return kUnreadable;
        const int idBytes = std::countl_zero(head[0]) + 1;
        if (idBytes > 4) return {};
        if (idBytes >= have) return "it ends inside an element";
        const int sizeBytes = std::countl_zero(head[idBytes]) + 1;
        if (sizeBytes > 8) return {};
        if (idBytes + sizeBytes > have) return "it ends inside an element";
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
        if (size > static_cast<uint64_t>(fileBytes - dataAt)) return "it ends inside an element";
        if (id == kSegmentId) return {};
        at = dataAt + static_cast<int64_t>(size);
    }
    return {};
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

// Every top-level box must fit in the file (a fragment's index or samples cut off).
std::string isoEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    const char* const kCut = "it ends inside a box";
    uint8_t head[16];
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        const int have = static_cast<int>(std::min<int64_t>(sizeof head, fileBytes - at));
        if (!readAt(io, at, head, have)) return kUnreadable;
        if (have < 8) return isBoxHead(head, have) ? kCut : std::string();
        uint64_t size = AV_RB32(head);
        uint64_t headBytes = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (have < 16) return isBoxHead(head, have) ? kCut : std::string();
            size = AV_RB64(head + 8);
            headBytes = 16;
        }
        if (size == 0) return {};  // the last box, running to the end of the file
        if (size < headBytes) return {};
        if (size > static_cast<uint64_t>(fileBytes - at)) return isBoxHead(head, have) ? kCut : std::string();
        at += static_cast<int64_t>(size);
    }
    return {};
}

// Every top-level chunk (the RIFF chunk, and an OpenDML file's further ones) must fit in the file:
// its index comes last, and the demuxer rebuilds a cut file's index and length from what is there.
std::string riffEnd(AVIOContext* io, int64_t fileBytes, StallWatch& watch) {
    uint8_t head[8];
    for (int64_t at = 0; at < fileBytes;) {
        watch.markProgress();
        if (fileBytes - at < 8) return "it ends inside a chunk";
        if (!readAt(io, at, head, 8)) return kUnreadable;
        const int64_t size = AV_RL32(head + 4);
        if (size > fileBytes - at - 8) return "it ends inside a chunk";
        at += 8 + size + (size & 1);
    }
    return {};
}

// The length of the Ogg page at `at` in `bytes` when it lies whole in them and its checksum holds;
// else 0.
size_t oggPageBytes(const std::vector<uint8_t>& bytes, size_t at) {
    constexpr size_t kHeadBytes = 27;
    if (bytes.size() - at < kHeadBytes || std::memcmp(&bytes[at], "OggS", 4) != 0 || bytes[at + 4] != 0) return 0;
    const size_t segments = bytes[at + 26];
    if (bytes.size() - at < kHeadBytes + segments) return 0;
    size_t length = kHeadBytes + segments;
    for (size_t i = 0; i < segments; ++i) length += bytes[at + kHeadBytes + i];
    if (bytes.size() - at < length) return 0;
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
std::string oggEnd(AVIOContext* io, int64_t fileBytes) {
    constexpr int64_t kLongestPage = 27 + 255 + 255 * 255;
    // Holds at least the last whole page before any cut one.
    const int64_t from = std::max<int64_t>(0, fileBytes - 2 * kLongestPage);
    std::vector<uint8_t> tail(static_cast<size_t>(fileBytes - from));
    if (!readAt(io, from, tail.data(), static_cast<int>(tail.size()))) return kUnreadable;
    std::map<uint32_t, bool> isEnded;  // by stream serial: its last page here ends it
    size_t wholeTo = 0;                // the end of the last whole page
    for (size_t at = 0; at < tail.size();) {
        const size_t length = oggPageBytes(tail, at);
        if (length == 0) {
            ++at;
            continue;
        }
        const uint32_t serial = AV_RL32(&tail[at + 14]);
        isEnded[serial] = (tail[at + 5] & 0x04) != 0;
        at += length;
        wholeTo = at;
    }
    if (wholeTo != tail.size()) return "it ends inside a page";
    for (const auto& [serial, ended] : isEnded)
        if (!ended) return "it ends without its end-of-stream page";
    return {};
}

// A program stream ends with its end code, or, as FFmpeg's muxer leaves that out, with a whole last
// pack: its header and the packets after it fill the file to its end.
// A cut that lands exactly between two packs cannot be told from a whole file.
std::string programStreamEnd(AVIOContext* io, int64_t fileBytes) {
    constexpr uint32_t kProgramEndCode = 0x000001B9;
    constexpr uint8_t kPackStartCode[] = {0x00, 0x00, 0x01, 0xBA};
    constexpr int64_t kTailBytes = 64 << 10;  // many packs (FFmpeg's are 2 KiB)
    const char* const kCut = "it ends inside a pack";
    const int64_t from = std::max<int64_t>(0, fileBytes - kTailBytes);
    std::vector<uint8_t> tail(static_cast<size_t>(fileBytes - from));
    if (!readAt(io, from, tail.data(), static_cast<int>(tail.size()))) return kUnreadable;
    if (tail.size() >= 4 && AV_RB32(&tail[tail.size() - 4]) == kProgramEndCode) return {};
    const auto pack = std::find_end(tail.begin(), tail.end(), std::begin(kPackStartCode), std::end(kPackStartCode));
    if (tail.end() - pack < 5) return kCut;
    size_t at = static_cast<size_t>(pack - tail.begin());
    if ((tail[at + 4] & 0xC0) == 0x40) {  // MPEG-2: 14 bytes and the stuffing its last byte counts
        if (tail.size() - at < 14) return kCut;
        at += 14 + (tail[at + 13] & 0x07);
    } else if ((tail[at + 4] & 0xF0) == 0x20) {  // MPEG-1: 12 bytes
        at += 12;
    } else {
        return kCut;
    }
    // The system header and every packet give their length after their start code.
    while (tail.size() >= at + 6 && AV_RB24(&tail[at]) == 0x000001 && tail[at + 3] >= 0xBB)
        at += 6 + AV_RB16(&tail[at + 4]);
    if (at == tail.size()) return {};
    // A Video CD's audio pack ends with 20 zero bytes after its packet.
    constexpr size_t kVideoCdTrail = 20;
    const bool isVideoCdTrail = at < tail.size() && tail.size() - at == kVideoCdTrail &&
                                std::all_of(tail.begin() + static_cast<ptrdiff_t>(at), tail.end(),
                                            [](uint8_t byte) { return byte == 0; });
    return isVideoCdTrail ? std::string() : kCut;
}

std::string containerEnd(AVFormatContext* demuxer, int64_t fileBytes, StallWatch& watch) {
    if (fileBytes < 0 || !(demuxer->pb->seekable & AVIO_SEEKABLE_NORMAL)) return {};
    const std::string_view format = demuxer->iformat->name;
    if (format.find("matroska") != std::string_view::npos) return matroskaEnd(demuxer->pb, fileBytes, watch);
    if (format.find("mp4") != std::string_view::npos) return isoEnd(demuxer->pb, fileBytes, watch);
    if (format == "avi") return riffEnd(demuxer->pb, fileBytes, watch);
    if (format == "ogg") return oggEnd(demuxer->pb, fileBytes);
    if (format == "mpeg") return programStreamEnd(demuxer->pb, fileBytes);
    return {};
}

// The playable video stream as far as the demuxer knows its streams now, or -1.
int playableVideoStream(AVFormatContext* demuxer) {
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const bool hasSize = stream >= 0 && demuxer->streams[stream]->codecpar->width > 0 &&
                         demuxer->streams[stream]->codecpar->height > 0;
    return codec && hasSize ? stream : -1;
}
}  // namespace

int findPlayableVideoStream(AVFormatContext* demuxer) {
    int stream = playableVideoStream(demuxer);
    if (stream < 0 && avformat_find_stream_info(demuxer, nullptr) >= 0) stream = playableVideoStream(demuxer);
    return stream;
}

bool isWholeClip(const std::string& path, std::string& reason, int* decodedFrames) {
    int decoded = 0;
    int& frames = decodedFrames ? *decodedFrames : decoded;
    frames = 0;
    // Every read asks the watch, so a file that makes the demuxer search on and on ends the check.
    StallWatch watch;
    const AVIOInterruptCB interrupt{isStalled, &watch};
    const std::string stalled = formatString("its reading went no further for %.0f s", kWholeClipStallSeconds);
    AVFormatContext* opened = nullptr;
    if (openClipInput(&opened, path, interrupt) < 0) {
        reason = "it does not open as a video";
        return false;
    }
    std::unique_ptr<AVFormatContext, DemuxerClose> demuxer(opened);
    watch.io = demuxer->pb;
    // The stream information also says where the clip's length comes from (its container, its
    // packets or a guess from the bit rate). It is looked for once: a second search on the same
    // demuxer (findPlayableVideoStream's, for a file without video) crashes FFmpeg.
    avformat_find_stream_info(demuxer.get(), nullptr);
    const int video = playableVideoStream(demuxer.get());
    if (video < 0) {
        reason = "it holds no video that can be played";
        return false;
    }

    AVStream* stream = demuxer->streams[video];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    DecoderOwner decoder(avcodec_alloc_context3(codec));
    PacketOwner packet(av_packet_alloc());
    FrameOwner frame(av_frame_alloc());
    if (!decoder || !packet || !frame || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        reason = "its video cannot be decoded";
        return false;
    }
    // A stream without an index (a transport stream) may seek to a frame that needs earlier ones:
    // the frames after it show what the decoder makes of them, as a player would.
    decoder->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    decoder->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        reason = "its video cannot be decoded";
        return false;
    }

    // The length the clip states, in AV_TIME_BASE: its video stream's own when it has one, else its
    // container's, which all streams together reach.
    const bool isStreamLength = stream->duration > 0;
    const int64_t statedStart = isStreamLength && stream->start_time != AV_NOPTS_VALUE
                                    ? av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q)
                                : demuxer->start_time != AV_NOPTS_VALUE ? demuxer->start_time
                                                                        : 0;
    const int64_t statedLength =
        isStreamLength ? av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q) : demuxer->duration;
    // A clip with no stated length (a stream or a download without one) has no stated end.
    const int64_t statedEnd = statedLength > 0 ? statedStart + statedLength : AV_NOPTS_VALUE;
    // Read from the last key frame before that end (or from where the demuxer is, when no length is
    // known or it cannot seek) to the last packet, decoding none of them yet.
    if (statedLength > 0)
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
                const int64_t end = av_rescale_q(time + std::max<int64_t>(packet->duration, 0), base, AV_TIME_BASE_Q);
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
    if (read != AVERROR_EXIT && held.empty() && statedLength > 0 &&
        av_seek_frame(demuxer.get(), video, av_rescale_q(statedStart, AV_TIME_BASE_Q, stream->time_base),
                      AVSEEK_FLAG_BACKWARD) >= 0)
        read = readToTheEnd();
    if (read == AVERROR_EXIT) {
        reason = stalled;
        return false;
    }
    // A header that indexes every sample (an MP4 made for streaming) opens however early the file
    // was cut: the samples it names, with those of the fragments read since, must be in the file.
    // MP4 and MOV index every sample (in the header or in each fragment), so for them this is the
    // question of the length; their stated lengths may also count an edit past the last sample (a
    // trimmed copy).
    const bool isEverySampleIndexed = std::string_view(demuxer->iformat->name).find("mp4") != std::string_view::npos;
    const int64_t fileBytes = avio_size(demuxer->pb);
    if (const int64_t end = indexEnd(demuxer.get()); fileBytes >= 0 && end > fileBytes) {
        reason = formatString("its index names bytes up to %lld, the file has %lld", static_cast<long long>(end),
                              static_cast<long long>(fileBytes));
        return false;
    }

    // The frames from the last key frame on show whether the clip's end decodes, however long it runs.
    for (const PacketOwner& last : held)
        if (last && avcodec_send_packet(decoder.get(), last.get()) >= 0)
            frames += receiveFrames(decoder.get(), frame.get());
    if (avcodec_send_packet(decoder.get(), nullptr) >= 0) frames += receiveFrames(decoder.get(), frame.get());
    if (frames == 0) {
        reason = "its last frames do not decode";
        return false;
    }
    if (isLastPacketCut) {
        reason = "its last frame is cut off";
        return false;
    }

    // A length stated by the container itself (not one guessed from the bit rate or the packets) must
    // be reached: within half a frame (the container's rounding), or, when the demuxer does not know
    // the last packet's own length (a sound packet in Matroska), within that length.
    if (!isEverySampleIndexed && statedLength > 0 &&
        demuxer->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        const int64_t frameTime = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : AV_TIME_BASE / 10;
        const int64_t slack = isEndExact ? std::max<int64_t>(frameTime / 2, AV_TIME_BASE / 500)
                                         : std::max<int64_t>(frameTime * 3 / 2, AV_TIME_BASE / 10);
        if (reachedEnd == AV_NOPTS_VALUE || reachedEnd < statedEnd - slack) {
            reason =
                formatString("it ends at %.2f s of the %.2f s its container states",
                             reachedEnd == AV_NOPTS_VALUE ? 0.0 : (reachedEnd - statedStart) / double(AV_TIME_BASE),
                             statedLength / double(AV_TIME_BASE));
            return false;
        }
    }

    // A length the clip does not state, or states from what it holds (an Ogg's last page): only how
    // its container ends tells a clip that ends from one that was cut off.
    watch.markProgress();
    if (std::string end = containerEnd(demuxer.get(), fileBytes, watch); !end.empty()) {
        reason = end == kUnreadable && Clock::now() >= watch.giveUpAt ? stalled : std::move(end);
        return false;
    }
    return true;
}

}  // namespace halcyra
