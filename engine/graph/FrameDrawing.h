#pragma once
// Copying one frame into the frame buffer being drawn into, untinted and unblended, whatever the
// current drawing style is. Engine thread, inside the engine's GL context.
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"

// Draws `frame` at (0, 0) at its own size; the drawing style is left as it was.
inline void drawFrameUnchanged(const ofFbo& frame) {
    ofPushStyle();
    ofSetColor(255, 255, 255, 255);
    ofDisableBlendMode();
    frame.draw(0, 0);
    ofPopStyle();
}
