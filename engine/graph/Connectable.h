#pragma once
// A node of the render graph: an effect or a video source.
#include <cstdint>
#include <memory>
#include <string>

class ofFbo;

class Connectable : public std::enable_shared_from_this<Connectable> {
public:
    virtual ~Connectable() = default;
    virtual std::string connId() = 0;
    // The node's output frame buffer, or null.
    virtual std::shared_ptr<ofFbo> frame() = 0;

    // Frames the node has produced; grows with every new frame.
    uint64_t frameCount = 0;
    bool enabled = true;
    bool bypass = false;
};
