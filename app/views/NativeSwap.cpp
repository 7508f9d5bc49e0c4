/*
 * Forwards a buffer swap to GLX through epoxy.
 */
#include "app/views/NativeSwap.h"

#include <epoxy/glx.h>

namespace nativeSwap {

void swapBuffers(void* display, unsigned long window) {
    // The void* keeps X11 headers out of NativeSwap.h.
    glXSwapBuffers(static_cast<Display*>(display), window);
}

}  // namespace nativeSwap
