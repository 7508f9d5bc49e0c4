#pragma once
// Opening a clip's file for FFmpeg so that no wait on it lasts for ever. Every demuxer of a clip
// (the player's, its packet scan's and frame cache's, its sound's, the probe's) is opened here.
//
// FFmpeg asks the interrupt callback between its retries and before each read; the callback is
// tripped by the owner (a removal, a close, the shutdown). A file that gives no byte for
// `answerSeconds` is given up. A named pipe needs more: open(2) of one blocks until a writer comes
// and read(2) while its writer writes nothing, and neither returns to FFmpeg. A pipe is therefore
// opened without blocking and read through poll(2) in short slices, asking the callback between
// them. A pipe is a live feed whose writer may start late or pause: a clip's reader waits for it
// until the interrupt trips. Its bytes go to one reader only, so a clip reads its pipe once (the
// player's demuxer; its sound and frame cache stay off). A file on a share that stops answering
// blocks inside the kernel, where nothing reaches it: the clip worker leaves such a step behind
// (ClipWorker).
#include <limits>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

struct AVFormatContext;

namespace halcyra {

// How long a clip's file may give no byte before an open or read of it gives up.
inline constexpr double kClipAnswerSeconds = 5.0;
// How long a clip's named pipe may give no byte: as long as the clip wants it.
inline constexpr double kUntilInterrupted = std::numeric_limits<double>::infinity();

// avformat_open_input of `path` with `interrupt`, and the same result: 0, or a negative FFmpeg
// code with *demuxer null. A named pipe that gives nothing for `pipeAnswerSeconds` fails with
// AVERROR(ETIMEDOUT), a tripped interrupt with AVERROR_EXIT. Any thread.
int openClipInput(AVFormatContext** demuxer, const std::string& path, const AVIOInterruptCB& interrupt,
                  double answerSeconds = kClipAnswerSeconds, double pipeAnswerSeconds = kUntilInterrupted);
// A named pipe: its bytes go to whichever reader takes them first. Any thread.
bool isNamedPipe(const std::string& path);
// avformat_close_input for a demuxer opened by openClipInput (a pipe's reader goes with it); null
// afterwards. Nothing for null.
void closeClipInput(AVFormatContext** demuxer);

}  // namespace halcyra
