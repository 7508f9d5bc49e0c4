#include "engine/sources/ClipInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace halcyra {

namespace {
// How long a pipe's reader waits at a time before it asks the interrupt again: how late a close
// may find it.
constexpr int kPipePollMs = 50;
constexpr int kPipeBufferBytes = 32768;

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isInterrupted(const AVIOInterruptCB& interrupt) {
    return interrupt.callback && interrupt.callback(interrupt.opaque) != 0;
}

// A named pipe opened without blocking; the opaque of its AVIOContext.
struct PipeReader {
    int fd = -1;
    AVIOInterruptCB interrupt{};
    double answerSeconds = kUntilInterrupted;
    ~PipeReader() {
        if (fd >= 0) ::close(fd);
    }
};

// Bytes as they come. The end comes once every writer has gone: Linux reports no hang-up on a pipe
// opened without blocking before its first writer came, so a pipe not yet written waits for one.
int readPipe(void* opaque, uint8_t* buffer, int size) {
    auto& reader = *static_cast<PipeReader*>(opaque);
    const double giveUpAt = secondsNow() + reader.answerSeconds;
    while (!isInterrupted(reader.interrupt)) {
        pollfd watch{reader.fd, POLLIN, 0};
        const int ready = poll(&watch, 1, kPipePollMs);
        if (ready < 0 && errno != EINTR) return AVERROR(errno);
        if (ready > 0) {
            const ssize_t got = ::read(reader.fd, buffer, static_cast<size_t>(size));
            if (got > 0) return static_cast<int>(got);
            if (got == 0) return AVERROR_EOF;
            if (errno != EAGAIN && errno != EINTR) return AVERROR(errno);
        }
        if (secondsNow() >= giveUpAt) return AVERROR(ETIMEDOUT);
    }
    return AVERROR_EXIT;
}

void freePipe(AVIOContext* pipe) {
    if (!pipe) return;
    delete static_cast<PipeReader*>(pipe->opaque);
    av_freep(&pipe->buffer);
    avio_context_free(&pipe);
}

// Null with `error` set when the pipe cannot be opened.
AVIOContext* openPipe(const std::string& path, const AVIOInterruptCB& interrupt, double answerSeconds, int& error) {
    auto reader = std::make_unique<PipeReader>();
    reader->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader->fd < 0) {
        error = AVERROR(errno);
        return nullptr;
    }
    reader->interrupt = interrupt;
    reader->answerSeconds = answerSeconds;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kPipeBufferBytes));
    AVIOContext* pipe =
        buffer ? avio_alloc_context(buffer, kPipeBufferBytes, 0, reader.get(), readPipe, nullptr, nullptr) : nullptr;
    if (!pipe) {
        av_free(buffer);
        error = AVERROR(ENOMEM);
        return nullptr;
    }
    reader.release();  // the context's opaque from here on
    return pipe;
}
}  // namespace

bool isNamedPipe(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

int openClipInput(AVFormatContext** demuxer, const std::string& path, const AVIOInterruptCB& interrupt,
                  double answerSeconds, double pipeAnswerSeconds) {
    *demuxer = avformat_alloc_context();
    if (!*demuxer) return AVERROR(ENOMEM);
    (*demuxer)->interrupt_callback = interrupt;
    if (isNamedPipe(path)) {
        int error = 0;
        AVIOContext* pipe = openPipe(path, interrupt, pipeAnswerSeconds, error);
        if (!pipe) {
            avformat_free_context(*demuxer);
            *demuxer = nullptr;
            return error;
        }
        (*demuxer)->pb = pipe;
        const int opened = avformat_open_input(demuxer, path.c_str(), nullptr, nullptr);
        if (opened < 0) freePipe(pipe);  // the failed open freed the demuxer but not its own input
        return opened;
    }
    // FFmpeg's own protocols give up by themselves after this long without an answer.
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "rw_timeout", static_cast<int64_t>(answerSeconds * 1e6), 0);
    const int opened = avformat_open_input(demuxer, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    return opened;
}

void closeClipInput(AVFormatContext** demuxer) {
    if (!*demuxer) return;
    AVIOContext* pipe = ((*demuxer)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*demuxer)->pb : nullptr;
    avformat_close_input(demuxer);
    freePipe(pipe);
}

}  // namespace halcyra
