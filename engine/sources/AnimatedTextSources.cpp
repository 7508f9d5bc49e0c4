/*
 * Animates a text by recomputing, once per frame, which part of it is drawn and where. The shared
 * frame step keeps the frame and font current, asks the concrete kind's step() for a string and an
 * origin, and draws those through the inherited text drawing. Each kind advances by differences
 * between engine clock readings, so its speed follows elapsed time instead of a count of frames.
 * setup() must run before the first frame, as it sets the times those differences start from.
 */
#include "engine/sources/AnimatedTextSources.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/SourceJson.h"

namespace {
double engineTime() {
    return static_cast<double>(ofGetElapsedTimef());
}

// Only the bare value is handed over, so the parameter's min and max play no part here; a caller
// that relies on a bound has to enforce it after reading.
void readValue(const nlohmann::json& json, const char* key, Parameter& p, const char* kind) {
    sourcejson::readNumber(json, key, p.value, kind);
}
}  // namespace

// ---- shared frame step -----------------------------------------------------------------------

void AnimatedTextSource::setup() {
    // The base is set up first; restart() then dispatches to the concrete kind.
    TextSource::setup();
    restart(engineTime());
}

void AnimatedTextSource::saveFrame() {
    // A changed output width goes through the full setup(), so it also starts the animation over.
    if (fbo->getWidth() != static_cast<int>(LayoutStateService::getService()->outputWidth)) setup();
    if (!fbo->isAllocated()) return;
    const DisplayText& t = *displayText;

    // The saved size is clamped as for plain text: 0 would reload every frame, a huge size would
    // allocate a huge glyph atlas.
    const int32_t size = clampedFontSize(t.fontSize);
    // Size is compared only on a loaded font. One that failed to load is tried again only when
    // fontWorthRetrying() agrees, not on every frame.
    if (loadedFontPath != t.fontPath || (font.isLoaded() && font.getSize() != size) ||
        (!font.isLoaded() && fontWorthRetrying()))
        loadFont(size, false);
    std::string shown;
    ofVec2f origin;
    // Must follow the font check: the scrolling kind measures its text with the font in here.
    step(engineTime(), shown, origin);

    // Unscaled, without background, and with hard edges: these kinds never give the program Edge
    // Smoothing. The picture is written into the frame as it is, not blended.
    Look look = lookOf(shown, origin, 1.0f);
    look.background = false;
    look.edgeSmoothing = 0.0f;
    look.blended = false;
    drawFrame(look);
}

// ---- typewriter ------------------------------------------------------------------------------

TypewriterTextSource::TypewriterTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> text)
    : AnimatedTextSource(std::move(id), std::move(name), std::move(text), VideoSourceType_Typewriter),
      speed(std::make_shared<Parameter>("Speed", 20.0f, 1.0f, 100.0f, ParameterType_Float)),
      hold(std::make_shared<Parameter>("Hold", 1.0f, 0.0f, 5.0f, ParameterType_Float)) {}

// Setting lastTypeTime to now makes the first byte wait a full interval too.
void TypewriterTextSource::restart(double now) {
    typedCount = 0;
    typed.clear();
    holding = false;
    lastTypeTime = now;
}

// Types at most one byte per call. With Speed 20 the interval is 0.05 s: three bytes appear at
// about 0.05, 0.10 and 0.15 s, the next interval finds nothing left and starts the hold at 0.20 s,
// and a Hold of 1 s restarts at about 1.20 s.
void TypewriterTextSource::step(double now, std::string& shown, ofVec2f& origin) {
    const std::string& text = displayText->text;
    if (holding) {
        if (now - holdStart >= hold->value) restart(now);
    } else if (now - lastTypeTime >= 1.0f / speed->value) {
        if (typedCount < text.size()) {
            typed.push_back(text[typedCount]);
            ++typedCount;
            lastTypeTime = now;
        } else {
            holding = true;
            holdStart = now;
        }
    }
    // Checked after typing, so a byte just taken from the new text at the old position is dropped
    // before anything is shown.
    if (text != lastText) {
        lastText = text;
        restart(now);
    }
    // A character of several bytes shows once it is whole.
    shown = ofUTF8CompletePrefix(typed);
    // X and Y are fractions of the frame: 0.5 in a frame 1920 wide gives 960.
    origin = {static_cast<float>(fbo->getWidth()) * displayText->x->value,
              static_cast<float>(fbo->getHeight()) * displayText->y->value};
    textOffset = origin;
}

nlohmann::json TypewriterTextSource::serialize() {
    nlohmann::json json = TextSource::serialize();
    json["videoSourceType"] = static_cast<int>(VideoSourceType_Typewriter);
    json["speed"] = speed->value;
    json["hold"] = hold->value;
    return json;
}

// The speed check is negated so that a NaN, which fails every comparison, also ends up at the
// minimum.
void TypewriterTextSource::load(const nlohmann::json& json) {
    TextSource::load(json);
    if (!json.is_object()) return;
    readValue(json, "speed", *speed, "TypewriterTextSource");
    readValue(json, "hold", *hold, "TypewriterTextSource");
    // A saved speed of 0 or less would type nothing ever (or divide by zero).
    if (!(speed->value >= speed->min)) speed->value = speed->min;
}

// ---- scrolling -------------------------------------------------------------------------------

ScrollingTextSource::ScrollingTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> text)
    : AnimatedTextSource(std::move(id), std::move(name), std::move(text), VideoSourceType_ScrollingText),
      speed(std::make_shared<Parameter>("Speed", 100.0f, 10.0f, 500.0f, ParameterType_Float)),
      vertical(std::make_shared<Parameter>("Vertical", 0.0f, ParameterType_Bool)),
      delay(std::make_shared<Parameter>("Delay", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      reverse(std::make_shared<Parameter>("Reverse", 0.0f, ParameterType_Bool)) {}

void ScrollingTextSource::restart(double now) {
    scrollOffset = 0;
    waiting = false;
    lastTime = now;
}

void ScrollingTextSource::step(double now, std::string& shown, ofVec2f& origin) {
    const std::string& text = displayText->text;
    // Updated while waiting as well; otherwise the whole delay would count as movement on the
    // first step of the next pass.
    const double previous = lastTime;
    lastTime = now;
    const float W = static_cast<float>(fbo->getWidth()), H = static_cast<float>(fbo->getHeight());
    if (!waiting) {
        scrollOffset += static_cast<float>(speed->value * (now - previous));
        // A pass covers the frame plus the text. Moving right across 1920 pixels, a text 400 wide
        // needs 2320: its origin runs from -400, just outside the left edge, to 1920, just outside
        // the right.
        const ofRectangle box = font.getStringBoundingBox(text, 0, 0, true);
        const float pass = vertical->boolValue ? H + box.height : W + box.width;
        if (scrollOffset >= pass) {
            waiting = true;
            waitStart = now;
        }
    } else if (now - waitStart >= delay->value) {
        scrollOffset = 0;
        waiting = false;
    }
    if (text != lastText) {
        lastText = text;
        scrollOffset = 0;
        waiting = false;
    }
    const ofRectangle box = font.getStringBoundingBox(text, 0, 0, true);
    // The offset keeps its fraction and only the drawn origin is rounded. At 10 px/s and 60 frames
    // a second a step is about 0.17 px, which would round away to nothing each time if the offset
    // itself were rounded.
    const float s = scrollOffset;
    // The moving coordinate stands on whole pixels, so that every frame places the same drawn and
    // stroked layer instead of drawing and stroking it again.
    if (!vertical->boolValue)
        origin = {std::round(reverse->boolValue ? W + box.width - s : s - box.width), H * displayText->y->value};
    else
        origin = {W * displayText->x->value, std::round(reverse->boolValue ? H + box.height - s : s - box.height)};
    shown = text;
}

nlohmann::json ScrollingTextSource::serialize() {
    nlohmann::json json = TextSource::serialize();
    json["videoSourceType"] = static_cast<int>(VideoSourceType_ScrollingText);
    json["speed"] = speed->value;
    json["vertical"] = vertical->boolValue;
    json["delay"] = delay->value;
    json["reverse"] = reverse->boolValue;
    return json;
}

// Reads the settings only; the offset and the wait in progress stay as they are until restart() or
// a changed text resets them.
void ScrollingTextSource::load(const nlohmann::json& json) {
    TextSource::load(json);
    if (!json.is_object()) return;
    constexpr const char* kind = "ScrollingTextSource";
    readValue(json, "speed", *speed, kind);
    sourcejson::readBool(json, "vertical", vertical->boolValue, kind);
    readValue(json, "delay", *delay, kind);
    sourcejson::readBool(json, "reverse", reverse->boolValue, kind);
}
