#pragma once
// Owners of FFmpeg's objects: each frees its object as FFmpeg asks, on every return path.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace halcyra {

struct AVPacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct AVFrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct AVCodecContextFree {
    void operator()(AVCodecContext* decoder) const { avcodec_free_context(&decoder); }
};
struct AVFormatContextClose {
    void operator()(AVFormatContext* demuxer) const { avformat_close_input(&demuxer); }
};

using PacketOwner = std::unique_ptr<AVPacket, AVPacketFree>;
using FrameOwner = std::unique_ptr<AVFrame, AVFrameFree>;
using DecoderOwner = std::unique_ptr<AVCodecContext, AVCodecContextFree>;
using DemuxerOwner = std::unique_ptr<AVFormatContext, AVFormatContextClose>;

}  // namespace halcyra
