/*
 * Builds a catalogue entry and renders its preview image once, stretched to the frame buffer's
 * size and darkened. The entry stays usable when no image can be loaded.
 */
#include "engine/library/AvailableStrand.h"

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofImage.h"

namespace {
constexpr int previewWidth = 426;
constexpr int previewHeight = 240;
}  // namespace

AvailableStrand::AvailableStrand(std::string name, std::string path, std::string previewPath, std::string id)
    : name(std::move(name)), path(std::move(path)), previewPath(std::move(previewPath)), id(std::move(id)),
      preview(std::make_shared<ofFbo>()) {
    preview->allocate(previewWidth, previewHeight, GL_RGBA);
    // Reads the member through this, because the parameter of the same name has already been moved
    // from.
    if (this->previewPath.empty() || !preview->isAllocated()) return;
    ofImage image;
    if (!image.load(this->previewPath)) return;
    preview->begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    if (image.getWidth() > 0 && image.getHeight() > 0) image.draw(0, 0, previewWidth, previewHeight);
    // Needed for the rectangle to darken the image instead of replacing it: alpha 128 of 255
    // roughly halves the brightness.
    ofEnableAlphaBlending();
    ofSetColor(0, 0, 0, 128);
    ofFill();
    ofDrawRectangle(0, 0, previewWidth, previewHeight);
    ofSetColor(255);
    preview->end();
}

AvailableStrand::~AvailableStrand() = default;
