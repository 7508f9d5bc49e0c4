/*
 * Crops a texture and places the result, scaled and optionally mirrored, on an output frame. apply
 * works in two passes: it stretches the crop over a scratch frame of the output's size, then draws
 * that scratch into a rectangle chosen by the mode. The settings are shared Parameters read again
 * on each call, and the crop, position and scale ones each have an oscillator built on them. The
 * append methods hand out these same objects, not copies.
 */
#include "engine/sources/TransformCrop.h"

#include <algorithm>

#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/kit/ofGraphics.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

namespace {
std::shared_ptr<Parameter> fraction(const char* name, float value, float min = 0.0f, float max = 1.0f) {
    return std::make_shared<Parameter>(name, value, min, max, ParameterType_Float);
}
std::shared_ptr<Parameter> flag(const char* name) {
    return std::make_shared<Parameter>(name, 0.0f, ParameterType_Bool);
}
}  // namespace

TransformCrop::TransformCrop(std::string id)
    : ownerId(std::move(id)),
      minX(fraction("Min X", 0)),
      maxX(fraction("Max X", 1)),
      minY(fraction("Min Y", 0)),
      maxY(fraction("Max Y", 1)),
      scale(fraction("Scale", 1, 0, 5)),
      scaleFromCenter(flag("Scale From Center")),
      x(fraction("X", 0, -1, 1)),
      y(fraction("Y", 0, -1, 1)),
      mode(std::make_shared<Parameter>("Mode", 0.0f, 0.0f, 3.0f, ParameterType_Int)),  // all four options
      center(flag("Center")),
      verticalFlip(flag("Vertical Flip")),
      horizontalFlip(flag("Horizontal Flip")),
      backgroundEnabled(flag("Background Enabled")),
      backgroundColor(std::make_shared<Parameter>("Background Color", ParameterType_Color)) {
    // The order is the numbering that the switch in apply uses: Standard is 0 and Fill + Aspect is
    // 3.
    mode->options = {"Standard", "Fill", "Fit", "Fill + Aspect"};
    backgroundColor->setColor(0, 0, 0, 1);
    for (const auto& target : {minX, maxX, minY, maxY, x, y, scale})
        oscillators.push_back(std::make_shared<WaveformOscillator>(target));
}

TransformCrop::~TransformCrop() = default;

void TransformCrop::appendParameters(std::vector<std::shared_ptr<Parameter>>& list) const {
    for (const auto& p : {minX, maxX, minY, maxY, scale, scaleFromCenter, x, y, mode, center, verticalFlip,
                          horizontalFlip, backgroundEnabled, backgroundColor})
        list.push_back(p);
}

void TransformCrop::appendOscillators(std::vector<std::shared_ptr<Oscillator>>& list) const {
    for (const auto& o : oscillators) list.push_back(o);
}

void TransformCrop::apply(const ofTexture& input, const std::shared_ptr<ofFbo>& output) {
    if (!output || !output->isAllocated()) return;
    const float W = static_cast<float>(output->getWidth()), H = static_cast<float>(output->getHeight());
    // The scratch follows the output's size and is allocated again only when that changes.
    if (scratch.getWidth() != output->getWidth() || scratch.getHeight() != output->getHeight())
        scratch.allocate(output->getWidth(), output->getHeight(), GL_RGBA, 0);
    const float inW = static_cast<float>(input.getWidth()), inH = static_cast<float>(input.getHeight());
    const float x0 = minX->value * inW, x1 = maxX->value * inW, y0 = minY->value * inH, y1 = maxY->value * inH;
    const float cropW = x1 - x0, cropH = y1 - y0;

    scratch.begin();
    ofClear(0, 0, 0, 0);
    // A crop whose minimum reaches or passes its maximum draws nothing and leaves the scratch
    // transparent; the test also keeps the divisions below from a zero size.
    if (cropW > 0 && cropH > 0 && input.isAllocated()) {
        // The crop rectangle stretched over the whole scratch: draw the full texture scaled so that
        // the crop lands on (0, 0)-(W, H).
        const float sx = W / cropW, sy = H / cropH;
        ofSetColor(255);
        // Example: an 800 wide input cropped from 0.25 to 0.75 has x0 = 200 and cropW = 400. For W
        // = 1000 the scale is 2.5, so the input is drawn 2000 wide from -500, and columns 200 to
        // 600 fill 0 to 1000.
        input.draw(-x0 * sx, -y0 * sy, inW * sx, inH * sy);
    }
    scratch.end();

    const std::string key = "transformCrop:" + ownerId;
    IOSurfaceTextureManager& manager = IOSurfaceTextureManager::instance();
    // What is published is the stretched crop, before background, flips and placement.
    if (manager.hasEntry(key)) manager.publishTexture(key, scratch.getId(), scratch.getWidth(), scratch.getHeight());

    output->begin();
    if (backgroundEnabled->boolValue) {
        const auto& c = *backgroundColor->color;
        ofClear(c[0] * 255.0f, c[1] * 255.0f, c[2] * 255.0f, c[3] * 255.0f);
    } else {
        ofClear(0, 0, 0, 0);
    }
    ofPushMatrix();
    // The flips mirror the whole output, not just the picture: y becomes H - y, so an offset
    // downwards moves a flipped picture up.
    if (verticalFlip->boolValue) {
        ofTranslate(0, H, 0);
        ofScale(1, -1, 1);
    }
    if (horizontalFlip->boolValue) {
        ofTranslate(W, 0, 0);
        ofScale(-1, 1, 1);
    }
    const float s = scale->value;
    float w = 0, h = 0, left = 0, top = 0;
    const float aspect = cropH > 0 ? cropW / cropH : 1.0f;
    switch (mode->intValue) {
        case 1:
            w = W * s, h = H * s;
            left = (W - w) / 2, top = (H - h) / 2;
            break;
        case 2:
        case 3: {
            // For a 1000 x 500 output and a square crop, Fit (2) is bound by height and gives 500
            // x 500. Fill + Aspect (3) takes the opposite side and gives 1000 x 1000, which
            // overflows the frame.
            const bool widthBound = (aspect >= W / H) == (mode->intValue == 2);
            w = widthBound ? W : H * aspect;
            h = widthBound ? W / aspect : H;
            w *= s, h *= s;
            left = (W - w) / 2, top = (H - h) / 2;
            break;
        }
        default:
            // Standard draws the crop at its own size in input pixels, times the scale.
            w = std::max(cropW, 0.0f) * s, h = std::max(cropH, 0.0f) * s;
            if (center->boolValue) {
                left = (W - w) / 2, top = (H - h) / 2;
            } else {
                left = x->value * W, top = y->value * H;
                // Takes back half the growth on each side: a crop of 400 at scale 1.5 is 600 wide
                // and starts 100 further left, so its middle stays put.
                if (scaleFromCenter->boolValue) left -= (w - cropW) / 2, top -= (h - cropH) / 2;
            }
    }
    // The scratch holds the crop stretched to the output size; draw that picture into the rect.
    ofSetColor(255);
    // Blended, so that the background shows through transparent parts of the crop.
    ofEnableAlphaBlending();
    scratch.draw(left, top, w, h);
    ofDisableAlphaBlending();
    ofPopMatrix();
    output->end();
}
