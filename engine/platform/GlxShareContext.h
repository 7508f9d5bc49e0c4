#pragma once
// An OpenGL 3.3 core context in the share group of another GLX context (the user interface's),
// on an X connection of its own with a 1x1 pbuffer as its drawable. Objects made in either context
// (textures, buffers, programs, fences) are visible in both.
#include <memory>
#include <string>

class GlxShareContext {
public:
    // `shareWith` is the user interface's GLXContext. Returns null and fills `error` when the
    // handle is unusable or no context can be made; nothing is left behind then.
    static std::unique_ptr<GlxShareContext> create(void* shareWith, std::string& error);
    ~GlxShareContext();
    GlxShareContext(const GlxShareContext&) = delete;
    GlxShareContext& operator=(const GlxShareContext&) = delete;

    bool makeCurrent();
    void release();

private:
    GlxShareContext() = default;
    struct Handles;
    std::unique_ptr<Handles> handles;
};
