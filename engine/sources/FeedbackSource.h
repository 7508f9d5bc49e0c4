#pragma once
// The frame history of one graph node: a ring of ringSize frame buffers at the output resolution,
// allocated only while a feedback effect reads it (FeedbackSourceService consumers).
//
// Threads: engine thread only, inside the engine's GL context; no lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ObjectRegistry.h"

class ofFbo;
class VideoSourceSettings;

class FeedbackSource {
public:
    static constexpr int32_t ringSize = 30;

    // Always created through a shared pointer. Allocates nothing.
    FeedbackSource(std::string id, std::shared_ptr<VideoSourceSettings> settings);

    // Whether some consumer reads a feedback source with this id.
    bool isInUse();
    // Copies `frame` into the slot at `index` and advances it; dropped while nothing reads the ring.
    void pushFrame(const std::shared_ptr<ofFbo>& frame);
    // resize when the ring is empty or its width differs from the output width (height not compared).
    void resizeIfNeeded();
    // Re-allocates the ring, transparent black, at the output resolution; `index` is kept.
    void resize();
    // Re-allocates the ring and fills every slot with `frame`.
    void clear(const std::shared_ptr<ofFbo>& frame);

    std::shared_ptr<VideoSourceSettings> settings;  // the source settings of the node's chain
    std::string id;                                 // the owning node's id
    std::vector<std::shared_ptr<ofFbo>> frames;     // ringSize buffers, or empty
    int32_t mode = 1;                               // 1: an effect's output is pushed by the graph
    bool filled = false;                            // every slot holds a frame (set by clear)
    int32_t index = 0;                              // the slot the next push writes

private:
    LifetimeTracker lifetime;
};
