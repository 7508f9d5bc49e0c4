/*
 * Keeps the recent frames of a node in a ring of buffers for feedback effects to read. A push
 * first asks FeedbackSourceService whether the ring has a reader, then brings the ring to the
 * output width, draws into the current slot and advances the index. Resizing replaces the buffers
 * and loses the history.
 */
#include "engine/sources/FeedbackSource.h"

#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/graph/FrameDrawing.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/sources/FeedbackSourceService.h"
#include "engine/sources/VideoSourceSettings.h"

FeedbackSource::FeedbackSource(std::string id, std::shared_ptr<VideoSourceSettings> settings)
    : settings(std::move(settings)), id(std::move(id)) {
    lifetime.track("FeedbackSource");
}

bool FeedbackSource::isInUse() {
    return FeedbackSourceService::instance()->isUsed(id);
}

void FeedbackSource::pushFrame(const std::shared_ptr<ofFbo>& frame) {
    if (!isInUse()) return;
    resizeIfNeeded();
    // Checked after the resize, so an unusable frame leaves the index alone but may still have
    // caused a new ring.
    if (!frame || !frame->isAllocated() || frames.empty()) return;
    ofFbo& slot = *frames[static_cast<size_t>(index)];
    slot.begin();
    ofClear(0, 0, 0, 0);
    drawFrameUnchanged(*frame);
    slot.end();
    // Slot 29 is followed by slot 0, so once the ring has gone round, index points at the oldest
    // frame.
    index = (index + 1) % ringSize;
}

void FeedbackSource::resizeIfNeeded() {
    const auto outputWidth = static_cast<int>(LayoutStateService::getService()->outputWidth);
    if (frames.empty() || !frames.front() || frames.front()->getWidth() != outputWidth) resize();
}

void FeedbackSource::resize() {
    frames.clear();
    logMessage("Resizing FeedbackSource");
    const LayoutStateService* layout = LayoutStateService::getService();
    const auto width = static_cast<int>(layout->outputWidth);
    const auto height = static_cast<int>(layout->outputHeight);
    frames.reserve(ringSize);
    for (int32_t i = 0; i < ringSize; ++i) {
        auto buffer = std::make_shared<ofFbo>();
        if (buffer->allocate(width, height, GL_RGBA, 0)) {
            buffer->begin();
            ofClear(0, 0, 0, 0);
            buffer->end();
        }
        // Added even when allocation failed, so the ring has ringSize entries and the kept index
        // stays in range.
        frames.push_back(std::move(buffer));
    }
    // The new slots hold no frames yet, and pushes do not set this flag; only clear does.
    filled = false;
}

void FeedbackSource::clear(const std::shared_ptr<ofFbo>& frame) {
    resize();
    if (frame && frame->isAllocated()) {
        for (const auto& buffer : frames) {
            buffer->begin();
            drawFrameUnchanged(*frame);
            buffer->end();
        }
    }
    filled = true;
}
