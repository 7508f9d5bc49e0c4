#pragma once
// Swaps a GLX window's buffers without Qt: Qt's swap reaches into its window object once the swap
// returns, and a swap that a display server holds may return after that window is gone.
namespace nativeSwap {

// display is the X display (Display*) the window's context was made on; the calling thread has that
// context current on the window.
void swapBuffers(void* display, unsigned long window);

}  // namespace nativeSwap
