#pragma once
// Makes selected engine outputs visible to the user interface. For every shared output id it keeps
// eight textures with frame buffers in the engine context and a FrameExchange over them; once per
// frame step the publishing pass copies each shared node's newest frame into a free slot with one
// GPU blit and publishes it. GL objects are created, used and deleted on the engine thread only.
//
// Threads: registerEntry/unregisterEntry/exchangeFor from any thread (user interface, engine);
// hasEntry, publishAll and publishTexture on the engine thread with its context current.
#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/FrameExchange.h"

class Connectable;

class IOSurfaceTextureManager {
public:
    struct Entry {
        std::shared_ptr<FrameExchange> exchangeOwner = std::make_shared<FrameExchange>();
        FrameExchange* exchange = exchangeOwner.get();

        // Engine thread only.
        int32_t width = 0;
        int32_t height = 0;
        bool dirty = true;
        int64_t lastFrame = -1;
        std::array<GLuint, FrameExchange::kSlots> textures{};
        std::array<GLuint, FrameExchange::kSlots> framebuffers{};
        std::array<bool, FrameExchange::kSlots> allocated{};

        // Guarded by the manager's mutex.
        bool ready = false;
        int32_t readyWidth = 0;
        int32_t readyHeight = 0;
    };

    static IOSurfaceTextureManager& instance();

    void registerEntry(const std::string& id);
    void unregisterEntry(const std::string& id);
    bool hasEntry(const std::string& id);
    // The exchange of a shared output once its textures exist, else null. Valid for the rest of the
    // process: a stopped output's exchange is kept, empty, so a reader draws nothing.
    FrameExchange* exchangeFor(const std::string& id);

    // Publishes a frame buffer under a derived output id ("sourceRaw:...", "transformCrop:...").
    void publishTexture(const std::string& id, GLuint framebuffer, int width, int height);
    // The frame step's publishing pass.
    void publishAll();

private:
    using SharedList = std::vector<std::pair<std::string, std::shared_ptr<Entry>>>;
    // Deletes the fences that readers held past a reset and have let go since.
    void collectReleasedFences(const SharedList& shared);
    IOSurfaceTextureManager() = default;
    bool ensureTextures(Entry& entry, int width, int height);
    void blitToSlot(Entry& entry, GLuint sourceFramebuffer, int width, int height);
    void releaseEntryGL(Entry& entry);
    std::shared_ptr<Connectable> connectableFor(const std::string& id);

    std::mutex mutex;  // guards the map, both retire lists and every entry's ready fields; never held over GL
    std::unordered_map<std::string, std::shared_ptr<Entry>> entries;
    std::vector<std::shared_ptr<Entry>> retiredEntries;
    std::vector<std::shared_ptr<FrameExchange>> retiredExchanges;
};

// ---- Defined by engine/api, which keeps the catalogue previews

// The node that renders the preview with that id: its generator source for a generator preview,
// else its effect; null for an id that names no preview.
std::shared_ptr<Connectable> previewConnectable(const std::string& id);
