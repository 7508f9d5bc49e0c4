// Graph snapshots, frame read-back and the graph-changed callback of the flat interface.
// The snapshots are taken on the engine thread (through the hand-over), never by walking the
// services' maps while the engine thread changes them.
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/NodeLookup.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/Settings.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofFbo.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/VideoSourceService.h"

namespace {
// Atomic because one thread may register a callback while another is announcing an edit.
std::atomic<void (*)(void)> graphChangedCallback{nullptr};

// Fills a list result from engine-thread records; `fill` writes one record.
template <class Record, class Item, class Fill>
Record* snapshot(const std::vector<Item>& items, int* count, Fill fill) {
    // `count` points into the caller's memory but is written on the engine thread. That works
    // because the caller waits until a task that has begun is finished.
    if (count) *count = static_cast<int>(items.size());
    Record* records = allocateRecords<Record>(items.size());
    // When the allocation fails the loop is skipped and null is returned.
    for (size_t i = 0; records && i < items.size(); ++i) fill(records[i], items[i]);
    return records;
}

// A missing parameter reads as 0, so a snapshot can be filled without a test for each field.
float hiddenValue(const std::shared_ptr<Parameter>& parameter) { return parameter ? parameter->value : 0.0f; }

// The node's output frame buffer bound for reading, or null when there is none to read.
std::shared_ptr<ofFbo> readableFrame(const std::string& id) {
    // Needs the thread that holds the GL context, so call it only from inside a hand-over. It
    // binds nothing itself: both callers bind the buffer for reading and unbind it afterwards.
    std::shared_ptr<Connectable> node = findConnectable(id);
    std::shared_ptr<ofFbo> frame = node ? node->frame() : nullptr;
    // Unknown node, node without a frame and frame without storage all end here, so callers have
    // one null to test.
    if (!frame || !frame->isAllocated()) return nullptr;
    glFinish();  // see ofFbo::readPixels
    return frame;
}
}  // namespace

void notifyGraphChanged() {
    // The pointer is loaded once and that copy is both tested and called. Loading it twice could
    // find null the second time if it were cleared in between.
    if (auto callback = graphChangedCallback.load()) callback();
}

// There is room for one callback: a new one replaces the old, and null turns the announcements
// off.
void hlc_register_graph_changed_callback(void (*callback)(void)) { graphChangedCallback = callback; }

HLCShaderNodeInfo* hlc_get_shaders(int* count) {
    // Set before the hand-over because the task may never run when the engine stops. The caller
    // then gets null together with a count of 0.
    if (count) *count = 0;
    return runOnEngineThread([count] {
        return snapshot<HLCShaderNodeInfo>(ShaderChainerService::getService()->allShaders(), count,
                                           [](HLCShaderNodeInfo& info, const std::shared_ptr<Shader>& shader) {
                                               // The strings are copies that belong to the caller,
                                               // so the records stay valid after the shader is
                                               // removed. They go back through hlc_free_shaders.
                                               info.id = copyCString(shader->shaderId);
                                               info.name = copyCString(shader->name());
                                               info.shaderType = shader->type();
                                               info.isShader = 1;
                                               info.inputCount = shader->inputCount();
                                               auto& settings = shader->shaderSettings;
                                               // A shader without settings is reported at (0, 0).
                                               info.x = settings ? hiddenValue(settings->x) : 0.0f;
                                               info.y = settings ? hiddenValue(settings->y) : 0.0f;
                                           });
    });
}

void hlc_free_shaders(HLCShaderNodeInfo* records, int count) {
    if (!records) return;
    // `count` must be the number hlc_get_shaders gave for this list, as nothing in the records
    // marks their end.
    for (int i = 0; i < count; ++i) {
        std::free(records[i].id);
        std::free(records[i].name);
    }
    // The array goes last, since the string pointers are read from it.
    std::free(records);
}

HLCSourceNodeInfo* hlc_get_video_sources(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count] {
        return snapshot<HLCSourceNodeInfo>(VideoSourceService::getService()->allVideoSources(), count,
                                           [](HLCSourceNodeInfo& info, const std::shared_ptr<VideoSource>& source) {
                                               info.id = copyCString(source->id);
                                               info.name = copyCString(source->sourceName);
                                               info.videoSourceType = source->type;
                                               info.inputCount = source->inputCount();
                                               // A source's position is a plain vector that is
                                               // always there, so it needs no fallback as a
                                               // shader's does.
                                               info.x = source->position.x;
                                               info.y = source->position.y;
                                           });
    });
}

void hlc_free_video_sources(HLCSourceNodeInfo* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        // As with the shaders, the strings inside the records are released before the array
        // itself.
        std::free(records[i].id);
        std::free(records[i].name);
    }
    std::free(records);
}

HLCNodeState* hlc_get_node_states(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count] {
        std::vector<std::shared_ptr<Connectable>> nodes;
        // Shaders come first and sources after them in one list: three shaders and two sources
        // give five records, with the sources at indexes 3 and 4. Both lists are read in the same
        // task, so no other engine task can change the graph between them.
        for (const auto& shader : ShaderChainerService::getService()->allShaders()) nodes.push_back(shader);
        for (const auto& source : VideoSourceService::getService()->allVideoSources()) nodes.push_back(source);
        return snapshot<HLCNodeState>(nodes, count, [](HLCNodeState& state, const std::shared_ptr<Connectable>& node) {
            const std::string id = node->connId();
            state.id = copyCString(id);
            state.enabled = node->enabled ? 1 : 0;
            // findShader also answers a generator source's id with its generator.
            const std::shared_ptr<Shader> shader = findShader(id);
            // A node for which no shader is found, such as a source without a generator, is
            // reported as not audio-reactive.
            state.audioReactive = shader && isAudioReactiveType(shader->type()) ? 1 : 0;
        });
    });
}

void hlc_free_node_states(HLCNodeState* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) std::free(records[i].id);
    std::free(records);
}

HLCConnectionInfo* hlc_get_connections(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count] {
        return snapshot<HLCConnectionInfo>(
            ShaderChainerService::getService()->allConnections(), count,
            [](HLCConnectionInfo& info, const std::shared_ptr<Connection>& connection) {
                info.id = copyCString(connection->id);
                // An end that is missing is reported as an empty string, not as a null pointer.
                info.startId = copyCString(connection->start ? connection->start->connId() : "");
                info.endId = copyCString(connection->end ? connection->end->connId() : "");
                info.type = connection->type;
                info.inputSlot = connection->inputSlot;
                info.outputSlot = connection->outputSlot;
            });
    });
}

void hlc_free_connections(HLCConnectionInfo* records, int count) {
    if (!records) return;
    // Each record owns three strings here: its own id and those of its two ends.
    for (int i = 0; i < count; ++i) {
        std::free(records[i].id);
        std::free(records[i].startId);
        std::free(records[i].endId);
    }
    std::free(records);
}

unsigned hlc_debug_frame_pixel(const char* id, float x, float y) {
    if (!id) return 0;
    std::string node = id;
    return runOnEngineThread([node, x, y]() -> unsigned {
        std::shared_ptr<ofFbo> frame = readableFrame(node);
        if (!frame) return 0;
        // x and y are fractions of the picture's size: at a width of 1920, x = 0.5 reads column
        // 960. An x of exactly 1.0 gives column 1920, which is outside and makes the call return
        // 0.
        int column = static_cast<int>(frame->getWidth() * x), row = static_cast<int>(frame->getHeight() * y);
        if (column < 0 || row < 0 || column >= frame->getWidth() || row >= frame->getHeight()) return 0;
        unsigned char rgba[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame->getId());
        // Row 0 is the picture's bottom; the engine's frame buffers keep the top row at GL row 0.
        glReadPixels(column, frame->getHeight() - 1 - row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Packed as alpha, red, green, blue from the highest byte down, so opaque red is
        // 0xFFFF0000. The bytes are made unsigned before the shift because 255 << 24 does not fit
        // a signed int. Fully transparent black gives 0, the same as a failed call.
        return (unsigned{rgba[3]} << 24) | (unsigned{rgba[0]} << 16) | (unsigned{rgba[1]} << 8) | rgba[2];
    });
}

int hlc_debug_frame_rgba(const char* id, int* width, int* height, unsigned char* buffer, int bufferSize) {
    if (!id) return 0;
    std::string node = id;
    return runOnEngineThread([=]() -> int {
        std::shared_ptr<ofFbo> frame = readableFrame(node);
        if (!frame) return 0;
        int w = frame->getWidth(), h = frame->getHeight();
        // The size is written before the buffer is checked. A caller can therefore ask with a null
        // buffer first, get 0 back along with the width and height, and then call again with
        // enough room.
        if (width) *width = w;
        if (height) *height = h;
        // The product is computed in 64 bits so that a large frame cannot overflow it. A 1920 x
        // 1080 frame needs 8,294,400 bytes.
        if (!buffer || static_cast<long long>(bufferSize) < 4LL * w * h) return 0;
        // Rows must follow each other without padding, as the flip below assumes. With an
        // alignment of 8, a picture 3 pixels wide would have its 12-byte rows padded to 16.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame->getId());
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Bottom row first: the engine's frame buffers hold the top row first.
        std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
        // Swaps rows from the outside inwards, using one spare row. With five rows it swaps 0 with
        // 4 and 1 with 3, and row 2 stays in place.
        for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
            unsigned char* a = buffer + static_cast<size_t>(top) * w * 4;
            unsigned char* b = buffer + static_cast<size_t>(bottom) * w * 4;
            std::copy(a, a + row.size(), row.begin());
            std::copy(b, b + row.size(), a);
            std::copy(row.begin(), row.end(), b);
        }
        return 1;
    });
}
