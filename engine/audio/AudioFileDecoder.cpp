/*
 * Decodes one audio stream of a file into a single interleaved float buffer, keeping the stream's
 * own sample rate and channel count. Packets go from the demuxer to the decoder, and each decoded
 * frame goes through the resampler, which changes only the sample format and appends to the
 * result. Every failure leaves through `fail`, so a caller gets either the whole sound or an empty
 * result, never a partial one.
 */
#include "engine/audio/AudioFileDecoder.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "engine/core/FFmpegOwners.h"
#include "engine/kit/ofLog.h"

namespace {

struct ResamplerCloser {
    // `swr_free` also nulls the pointer it is given; here that is only the local copy.
    void operator()(SwrContext* context) const { swr_free(&context); }
};

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Reports the failure and gives the empty result.
DecodedAudio fail(const std::string& path, const std::string& what, std::string* error) {
    // A caller that passes `error` gets the text and nothing is logged; the log is used only when
    // it is null.
    if (error)
        *error = what;
    else
        ofLogError("AudioFileDecoder") << "Cannot decode " << path << ": " << what;
    return {};
}

// Sample-rate and channel-count bounds of a sound we are willing to hold.
constexpr int kMaxChannels = 64;
constexpr int kMaxSampleRateHz = 1'000'000;

}  // namespace

DecodedAudio AudioFileDecoder::decode(const std::string& path, std::string* error) {
    AVFormatContext* rawFormat = nullptr;
    int code = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr);
    if (code < 0) return fail(path, errorText(code), error);
    // Ownership starts only after the check, because `avformat_open_input` frees the context
    // itself when it fails.
    halcyra::DemuxerOwner format(rawFormat);

    code = avformat_find_stream_info(format.get(), nullptr);
    if (code < 0) return fail(path, errorText(code), error);

    const AVCodec* codec = nullptr;
    // The two -1 values ask for no particular stream and no related one; the call also picks the
    // matching decoder.
    int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec) return fail(path, "no audio stream", error);
    AVStream* stream = format->streams[streamIndex];

    halcyra::DecoderOwner decoder(avcodec_alloc_context3(codec));
    if (!decoder) return fail(path, "out of memory", error);
    // The container's codec parameters must be in the context before it is opened, since decoders
    // set themselves up from them.
    code = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (code < 0) return fail(path, errorText(code), error);
    code = avcodec_open2(decoder.get(), codec, nullptr);
    if (code < 0) return fail(path, errorText(code), error);

    int channels = decoder->ch_layout.nb_channels;
    int rateHz = decoder->sample_rate;
    if (channels <= 0 || channels > kMaxChannels) return fail(path, "unsupported channel count", error);
    if (rateHz <= 0 || rateHz > kMaxSampleRateHz) return fail(path, "unsupported sample rate", error);

    // Converts whatever the codec gives into interleaved floats, same layout and rate.
    AVChannelLayout layout{};  // zeroed: the copy below frees what the destination held
    // An unspecified order carries a count but no speaker positions, so the default layout for
    // that count stands in: 2 channels become stereo.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, channels);
    } else {
        code = av_channel_layout_copy(&layout, &decoder->ch_layout);
        if (code < 0) return fail(path, errorText(code), error);
    }
    SwrContext* rawResampler = nullptr;
    code = swr_alloc_set_opts2(&rawResampler, &layout, AV_SAMPLE_FMT_FLT, rateHz, &layout, decoder->sample_fmt, rateHz,
                               0, nullptr);
    // The resampler holds its own copy, so the layout is released before the check and no path
    // leaks it.
    av_channel_layout_uninit(&layout);
    std::unique_ptr<SwrContext, ResamplerCloser> resampler(rawResampler);
    if (code < 0 || !resampler) return fail(path, errorText(code), error);
    code = swr_init(resampler.get());
    if (code < 0) return fail(path, errorText(code), error);

    halcyra::PacketOwner packet(av_packet_alloc());
    halcyra::FrameOwner frame(av_frame_alloc());
    if (!packet || !frame) return fail(path, "out of memory", error);

    DecodedAudio result;
    result.channelCount = channels;
    result.sampleRateHz = rateHz;

    // Receives every frame the decoder has ready; false on a decoding error.
    auto drain = [&]() -> bool {
        while (true) {
            // EAGAIN means the decoder wants another packet and EOF that it is fully flushed; both
            // end the loop normally.
            int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) {
                code = received;
                return false;
            }
            // This is an upper bound, so the buffer grows first and is trimmed after converting.
            // With stereo, a capacity of 1200 adds 2400 floats; if 1152 are converted, 2304 stay.
            int capacity = swr_get_out_samples(resampler.get(), frame->nb_samples);
            if (capacity > 0) {
                size_t offset = result.samples.size();
                result.samples.resize(offset + static_cast<size_t>(capacity) * static_cast<size_t>(channels));
                // Taken after the resize, which may move the buffer. Interleaved output needs just
                // this one plane pointer.
                uint8_t* out = reinterpret_cast<uint8_t*>(result.samples.data() + offset);
                int converted = swr_convert(resampler.get(), &out, capacity,
                                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                if (converted < 0) {
                    code = converted;
                    av_frame_unref(frame.get());
                    return false;
                }
                result.samples.resize(offset + static_cast<size_t>(converted) * static_cast<size_t>(channels));
            }
            av_frame_unref(frame.get());
        }
    };

    // `code` keeps the read's result, which tells the end of the file from a read error after the
    // loop.
    while ((code = av_read_frame(format.get(), packet.get())) >= 0) {
        if (packet->stream_index == streamIndex) {
            int sent = avcodec_send_packet(decoder.get(), packet.get());
            // A damaged packet is skipped; the decoder resynchronises on the next one.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet.get());
                return fail(path, errorText(sent), error);
            }
        }
        av_packet_unref(packet.get());
        if (!drain()) return fail(path, errorText(code), error);
    }
    if (code != AVERROR_EOF) return fail(path, errorText(code), error);
    // A null packet starts flushing: frames the decoder held back for its delay come out in the
    // last drain.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!drain()) return fail(path, errorText(code), error);

    if (result.samples.empty()) return fail(path, "no audio frames", error);
    return result;
}
