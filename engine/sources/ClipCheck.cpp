#include "engine/sources/ClipCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/FFmpegOwners.h"
#include "engine/core/Logging.h"
#include "engine/sources/ClipInput.h"

namespace halcyra {

namespace {
using Clock = std::chrono::steady_clock;

int isPastDeadline(void* opaque) {
    return Clock::now() >= *static_cast<const Clock::time_point*>(opaque) ? 1 : 0;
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
}  // namespace

int findPlayableVideoStream(AVFormatContext* demuxer) {
    auto playable = [demuxer] {
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        const bool hasSize = stream >= 0 && demuxer->streams[stream]->codecpar->width > 0 &&
                             demuxer->streams[stream]->codecpar->height > 0;
        return codec && hasSize ? stream : -1;
    };
    int stream = playable();
    if (stream < 0 && avformat_find_stream_info(demuxer, nullptr) >= 0) stream = playable();
    return stream;
}

bool isWholeClip(const std::string& path, std::string& reason) {
    // Every read asks the deadline, so a file that makes the demuxer search on and on ends the check.
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(kWholeClipCheckSeconds));
    const AVIOInterruptCB interrupt{isPastDeadline, const_cast<Clock::time_point*>(&deadline)};
    AVFormatContext* opened = nullptr;
    if (openClipInput(&opened, path, interrupt) < 0) {
        reason = "it does not open as a video";
        return false;
    }
    std::unique_ptr<AVFormatContext, DemuxerClose> demuxer(opened);
    // The stream information also says where the clip's length comes from (its container, its
    // packets or a guess from the bit rate).
    avformat_find_stream_info(demuxer.get(), nullptr);
    const int video = findPlayableVideoStream(demuxer.get());
    if (video < 0) {
        reason = "it holds no video that can be played";
        return false;
    }

    // A header that indexes every sample (an MP4 made for streaming) opens however early the file
    // was cut: the samples it names must be in the file. MP4 and MOV index every sample (in the
    // header or in each fragment), so for them this is the whole question of the length; their
    // stated lengths may also count an edit past the last sample (a trimmed copy).
    const bool isEverySampleIndexed = std::string_view(demuxer->iformat->name).find("mp4") != std::string_view::npos;
    const int64_t fileBytes = avio_size(demuxer->pb);
    if (const int64_t end = indexEnd(demuxer.get()); fileBytes >= 0 && end > fileBytes) {
        reason = formatString("its index names bytes up to %lld, the file has %lld", static_cast<long long>(end),
                              static_cast<long long>(fileBytes));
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
    const int64_t statedEnd = statedStart + statedLength;
    // Read from the last key frame before that end (or from where the demuxer is, when no length is
    // known or it cannot seek) to the last packet.
    if (statedLength > 0)
        av_seek_frame(demuxer.get(), video, av_rescale_q(statedEnd, AV_TIME_BASE_Q, stream->time_base),
                      AVSEEK_FLAG_BACKWARD);
    // The latest end of a packet of the streams that make the stated length, in AV_TIME_BASE.
    int64_t reachedEnd = AV_NOPTS_VALUE;
    bool isEndExact = false;       // that packet's length was known
    bool isLastPacketCut = false;  // the demuxer found the last video packet shorter than it says
    int frames = 0;
    int read = 0;
    while ((read = av_read_frame(demuxer.get(), packet.get())) >= 0) {
        if (packet->pts != AV_NOPTS_VALUE && (!isStreamLength || packet->stream_index == video)) {
            const AVRational base = demuxer->streams[packet->stream_index]->time_base;
            const int64_t end =
                av_rescale_q(packet->pts + std::max<int64_t>(packet->duration, 0), base, AV_TIME_BASE_Q);
            if (reachedEnd == AV_NOPTS_VALUE || end > reachedEnd) {
                reachedEnd = end;
                isEndExact = packet->duration > 0;
            }
        }
        if (packet->stream_index == video) {
            isLastPacketCut = packet->flags & AV_PKT_FLAG_CORRUPT;
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0)
                frames += receiveFrames(decoder.get(), frame.get());
        }
        av_packet_unref(packet.get());
    }
    if (read == AVERROR_EXIT || Clock::now() >= deadline) {
        reason = formatString("it could not be read to its end within %.0f s", kWholeClipCheckSeconds);
        return false;
    }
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
    return true;
}

}  // namespace halcyra
