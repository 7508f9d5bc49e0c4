#pragma once
// The engine-side registry of node outputs shared with the user interface.
class IOSurfaceTextureManager {
public:
    static IOSurfaceTextureManager& instance();
    // Publishing span of the frame step: copies every shared output that has a new frame.
    void publishAll();

private:
    IOSurfaceTextureManager() = default;
};
