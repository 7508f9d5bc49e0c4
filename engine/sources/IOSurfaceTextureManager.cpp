/*
 * Copies engine frames into shared texture slots and hands them to readers through each entry's
 * exchange. Registering makes an entry without GL objects; publishAll, or publishTexture for
 * derived ids, has ensureTextures create them and blitToSlot fill and publish a slot.
 * Unregistering only moves the entry to a retire list, and the next publishAll deletes its GL
 * objects on the engine thread. The mutex is held just long enough to look up or copy shared
 * pointers, so an entry in use outlives its removal from the map.
 */
#include "engine/sources/IOSurfaceTextureManager.h"

#include <utility>

#include "engine/graph/Connectable.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofFbo.h"
#include "engine/sources/VideoSourceService.h"

IOSurfaceTextureManager& IOSurfaceTextureManager::instance() {
    static IOSurfaceTextureManager* manager = new IOSurfaceTextureManager();  // never destroyed
    return *manager;
}

void IOSurfaceTextureManager::registerEntry(const std::string& id) {
    std::lock_guard lock(mutex);
    // Registering an id again keeps its entry, textures and exchange. Registrations aren't
    // counted, so a single unregister removes it.
    if (!entries.count(id)) entries.emplace(id, std::make_shared<Entry>());
}

void IOSurfaceTextureManager::unregisterEntry(const std::string& id) {
    std::lock_guard lock(mutex);
    auto it = entries.find(id);
    if (it == entries.end()) return;
    // Nothing takes exchanges off this list, which keeps pointers handed out by exchangeFor valid.
    // The entry goes on the other list because the calling thread may have no GL context.
    retiredExchanges.push_back(it->second->exchangeOwner);
    retiredEntries.push_back(it->second);
    entries.erase(it);
}

bool IOSurfaceTextureManager::hasEntry(const std::string& id) {
    std::lock_guard lock(mutex);
    return entries.count(id) != 0;
}

FrameExchange* IOSurfaceTextureManager::exchangeFor(const std::string& id) {
    std::lock_guard lock(mutex);
    auto it = entries.find(id);
    return it != entries.end() && it->second->ready ? it->second->exchange : nullptr;
}

bool IOSurfaceTextureManager::ensureTextures(Entry& entry, int width, int height) {
    if (!entry.dirty && entry.width == width && entry.height == height) return true;
    {
        std::lock_guard lock(mutex);
        // Withdrawn before the old textures go, so exchangeFor gives null while they are replaced.
        entry.ready = false;
    }
    releaseEntryGL(entry);
    // Only names are made here; blitToSlot gives a slot its storage on first use, so slots never
    // written take no texture memory.
    glGenTextures(FrameExchange::kSlots, entry.textures.data());
    glGenFramebuffers(FrameExchange::kSlots, entry.framebuffers.data());
    entry.allocated.fill(false);
    entry.exchange->setSlotTextures(entry.textures);
    entry.width = width;
    entry.height = height;
    entry.dirty = false;
    // Set last, once the exchange has the new texture names.
    std::lock_guard lock(mutex);
    entry.ready = true;
    entry.readyWidth = width;
    entry.readyHeight = height;
    return true;
}

void IOSurfaceTextureManager::releaseEntryGL(Entry& entry) {
    // Fences a reader still holds stay in the exchange until it lets go; collectReleasedFences
    // deletes them then.
    for (GLsync fence : entry.exchange->takeAllFences()) glDeleteSync(fence);
    // The names are generated together, so the first one tells for the whole array; an entry that
    // was never published has zeros and skips both deletes.
    if (entry.framebuffers[0] != 0) glDeleteFramebuffers(FrameExchange::kSlots, entry.framebuffers.data());
    if (entry.textures[0] != 0) glDeleteTextures(FrameExchange::kSlots, entry.textures.data());
    entry.framebuffers.fill(0);
    entry.textures.fill(0);
    entry.allocated.fill(false);
    entry.width = entry.height = 0;
    // Makes the next ensureTextures build everything anew, even at the same size.
    entry.dirty = true;
    entry.lastFrame = -1;
}

void IOSurfaceTextureManager::blitToSlot(Entry& entry, GLuint sourceFramebuffer, int width, int height) {
    FrameExchange::WriteSlot write = entry.exchange->acquireWriteSlot();
    // With no slot to write to, the frame is dropped rather than waited for.
    if (write.slot < 0) return;
    for (GLsync fence : write.readerFences) {
        // The GPU, not this thread, waits here until the readers' commands are done; otherwise the
        // blit could overwrite a texture still being drawn from. Deleting the fence straight away
        // is allowed, as GL keeps it until the wait ends.
        glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
        glDeleteSync(fence);
    }
    if (write.oldProducerFence) glDeleteSync(write.oldProducerFence);
    for (GLsync fence : write.releasedFences) glDeleteSync(fence);

    int slot = write.slot;
    if (!entry.allocated[slot]) {
        glBindTexture(GL_TEXTURE_2D, entry.textures[slot]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, entry.width, entry.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffers[slot]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry.textures[slot], 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        entry.allocated[slot] = true;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.framebuffers[slot]);
    // Both callers size the entry to the source first, so this copies pixel for pixel and
    // GL_NEAREST loses nothing.
    glBlitFramebuffer(0, 0, width, height, 0, 0, entry.width, entry.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The bindings are reset to 0, not restored: a caller that had a frame buffer bound must bind
    // it again.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The fence follows the blit in the command stream, so it signals only once the slot's pixels
    // are complete.
    entry.exchange->publish(slot, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
}

void IOSurfaceTextureManager::publishTexture(const std::string& id, GLuint framebuffer, int width, int height) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex);
        auto it = entries.find(id);
        if (it == entries.end() || width <= 0 || height <= 0) return;
        entry = it->second;
    }
    if (ensureTextures(*entry, width, height)) {
        blitToSlot(*entry, framebuffer, width, height);
        // Without a flush the fence might never reach the GPU, and a reader in another context
        // could wait on it endlessly.
        glFlush();
    }
}

void IOSurfaceTextureManager::collectReleasedFences(const SharedList& shared) {
    std::vector<std::shared_ptr<FrameExchange>> retiredNow;
    {
        // The list is copied so that the GL calls below run without the mutex. Retired exchanges
        // are included because a reader may let go of a fence after its output was unregistered.
        std::lock_guard lock(mutex);
        retiredNow = retiredExchanges;
    }
    for (const auto& [id, entry] : shared)
        for (GLsync fence : entry->exchange->takeReleasedFences()) glDeleteSync(fence);
    for (const auto& exchange : retiredNow)
        for (GLsync fence : exchange->takeReleasedFences()) glDeleteSync(fence);
}

void IOSurfaceTextureManager::publishAll() {
    std::vector<std::shared_ptr<Entry>> retired;
    SharedList shared;
    {
        std::lock_guard lock(mutex);
        // Swapping empties the shared list, so a retired entry is released once.
        retired.swap(retiredEntries);
        shared.assign(entries.begin(), entries.end());
    }
    for (auto& entry : retired) releaseEntryGL(*entry);
    collectReleasedFences(shared);

    for (auto& [id, entry] : shared) {
        std::shared_ptr<Connectable> node = connectableFor(id);
        // A node that is missing or has no frame yet leaves the entry as it is, with its last
        // published picture.
        if (!node) continue;
        std::shared_ptr<ofFbo> frame = node->frame();
        if (!frame || !frame->isAllocated()) continue;
        int width = frame->getWidth(), height = frame->getHeight();
        if (width <= 0 || height <= 0) continue;
        // Worked out before ensureTextures, which clears dirty and stores the new size. A node
        // still at frame 120 is skipped when lastFrame is 120, but copied again if its size went
        // from 1280x720 to 1920x1080, as the new textures are empty.
        bool changed = entry->dirty || width != entry->width || height != entry->height;
        int64_t frameCount = static_cast<int64_t>(node->frameCount);
        if (ensureTextures(*entry, width, height) && (changed || frameCount != entry->lastFrame)) {
            blitToSlot(*entry, frame->getId(), width, height);
            entry->lastFrame = frameCount;
        }
    }
    // One flush covers the blits and fences of the whole pass.
    if (!shared.empty()) glFlush();
}

std::shared_ptr<Connectable> IOSurfaceTextureManager::connectableFor(const std::string& id) {
    // Derived outputs ("sourceRaw:...") are published by their producers, never resolved here.
    if (id.find(':') != std::string::npos) return nullptr;
    // The first match wins: a preview hides a video source with the same id, and that hides a
    // shader.
    if (auto preview = previewConnectable(id)) return preview;
    if (auto source = VideoSourceService::getService()->videoSourceForId(id)) return source;
    return ShaderChainerService::getService()->shaderForId(id);
}
