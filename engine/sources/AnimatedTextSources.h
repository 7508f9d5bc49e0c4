#pragma once
// The two animated text kinds. Both draw the DisplayText's text unscaled at its loaded size into a
// frame of the output size, without background or crop, through the Stroke program only when Stroke
// is on. Their own knobs (Speed, Hold, Vertical, Delay, Reverse) belong to the source, not to the
// DisplayText: they are saved under their own keys and not registered.
//
// Threads: engine thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/sources/TextSource.h"

// Shared frame step of the animated kinds: the text is drawn in a layer of its own size, placed in
// the frame (the picture a layer the size of the frame would give).
class AnimatedTextSource : public TextSource {
public:
    void setup() override;
    void saveFrame() override;

protected:
    AnimatedTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText, VideoSourceType kind)
        : TextSource(std::move(id), std::move(name), std::move(displayText), kind) {}
    virtual void restart(double now) = 0;
    // Advances the animation to `now`; returns the string to draw and its baseline origin.
    virtual void step(double now, std::string& shown, ofVec2f& origin) = 0;
};

// Video-source kind 6: types the text out one byte per step of 1 / Speed seconds, holds the finished
// text for Hold seconds and starts again from an empty line. A character of several UTF-8 bytes
// appears once its last byte is typed.
class TypewriterTextSource : public AnimatedTextSource {
public:
    TypewriterTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText);
    nlohmann::json serialize() override;
    void load(const nlohmann::json& config) override;

    std::shared_ptr<Parameter> speed;  // "Speed", 20 characters per second (1 to 100)
    std::shared_ptr<Parameter> hold;   // "Hold", 1 s (0 to 5)
    uint64_t typedCount = 0;
    double lastTypeTime = 0;
    bool holding = false;
    double holdStart = 0;
    std::string typed;

protected:
    void restart(double now) override;
    void step(double now, std::string& shown, ofVec2f& origin) override;
};

// Video-source kind 7: moves the whole text across the frame at Speed pixels per second, waits
// Delay seconds after each pass and starts again. The text stands on whole pixels along the way, so
// each frame places the layer drawn and stroked once.
class ScrollingTextSource : public AnimatedTextSource {
public:
    ScrollingTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText);
    nlohmann::json serialize() override;
    void load(const nlohmann::json& config) override;

    std::shared_ptr<Parameter> speed;     // "Speed", 100 px/s (10 to 500)
    std::shared_ptr<Parameter> vertical;  // "Vertical": along the height
    std::shared_ptr<Parameter> delay;     // "Delay", 1 s (0 to 5)
    std::shared_ptr<Parameter> reverse;   // "Reverse": the other way
    float scrollOffset = 0;
    bool waiting = false;
    double waitStart = 0;
    double lastTime = 0;

protected:
    void restart(double now) override;
    void step(double now, std::string& shown, ofVec2f& origin) override;
};
