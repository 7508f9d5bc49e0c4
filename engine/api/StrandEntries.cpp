// The strand entries of the flat interface: the catalogue, loading strands into the graph, saving
// the graph as a strand, renaming and deleting strands.
#include <string>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/NodeLookup.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/runtime/ConfigService.h"
#include "engine/core/Logging.h"
#include "engine/graph/Connectable.h"
#include "engine/library/StrandService.h"

namespace {
HLCStrandInfo* strandList(const std::vector<std::shared_ptr<AvailableStrand>>& strands, int* count) {
    // The count is zero until the array is filled, so a null result, from an empty list or a
    // failed allocation, always goes with count 0.
    if (count) *count = 0;
    auto* records = allocateRecords<HLCStrandInfo>(strands.size());
    if (!records) return nullptr;
    for (size_t i = 0; i < strands.size(); ++i) {
        records[i].id = copyCString(strands[i]->id);
        records[i].name = copyCString(strands[i]->name);
        records[i].previewPath = copyCString(strands[i]->previewPath);
    }
    if (count) *count = static_cast<int>(strands.size());
    return records;
}

// The ids as a C array for the caller; calls the graph-changed callback when any node was made.
char** idList(const std::vector<std::string>& ids, int* count) {
    // Returns without touching the count, so callers must set it to 0 first, as both load entries
    // do.
    if (ids.empty()) return nullptr;
    // Comes before the allocation because the nodes are already in the graph: views must hear of
    // them even if no list can be returned. It runs on the caller's thread, after the engine's
    // work is done.
    notifyGraphChanged();
    char** list = allocateRecords<char*>(ids.size());
    if (!list) return nullptr;
    for (size_t i = 0; i < ids.size(); ++i) list[i] = copyCString(ids[i]);
    if (count) *count = static_cast<int>(ids.size());
    return list;
}
}  // namespace

HLCStrandInfo* hlc_get_strands(int* count) { return strandList(StrandService::getService()->strands(), count); }

HLCStrandInfo* hlc_get_strand_templates(int* count) {
    return strandList(StrandService::getService()->templates(), count);
}

// Needs the count the getter wrote: a smaller one leaks the strings of the remaining records, a
// larger one reads past the array.
void hlc_free_strands(HLCStrandInfo* strands, int count) {
    if (!strands) return;
    for (int i = 0; i < count; ++i) {
        std::free(strands[i].id);
        std::free(strands[i].name);
        std::free(strands[i].previewPath);
    }
    std::free(strands);
}

char* hlc_get_strands_folder(void) { return copyCString(ConfigService::strandsFolder()); }

char** hlc_load_strand(const char* strandId, int* count) {
    if (count) *count = 0;
    if (!strandId) return nullptr;
    // Looking up the id and loading the file happen in one hand-over, so no frame step comes
    // between them. An unknown id gives an empty vector, which idList turns into null without a
    // callback.
    std::vector<std::string> ids = runOnEngineThread([id = std::string(strandId)] {
        std::shared_ptr<AvailableStrand> strand = StrandService::getService()->strandForId(id);
        return strand ? ConfigService::getService()->loadStrandFile(strand->path) : std::vector<std::string>();
    });
    return idList(ids, count);
}

char** hlc_load_strand_from_json(const char* json, int* count) {
    if (count) *count = 0;
    if (!json) return nullptr;
    std::vector<std::string> ids = runOnEngineThread(
        [text = std::string(json)] { return ConfigService::getService()->loadStrandFromJson(text); });
    return idList(ids, count);
}

// The node id only has to name an existing node; it is not passed on to saveStrand.
bool hlc_save_strand_from_node_with_preview(const char* nodeId, const char* path, const char* name,
                                            const char* previewPath) {
    if (!nodeId || !path || !name) return false;
    // A null preview path becomes "" here, because a std::string must not be built from a null
    // pointer.
    return runOnEngineThread([node = std::string(nodeId), file = std::string(path), title = std::string(name),
                              preview = std::string(previewPath ? previewPath : "")] {
        if (!findConnectable(node)) return false;
        // Tested before anything is written, so a refused name leaves no file behind.
        if (!StrandService::isValidStrandName(title)) {
            logMessage("Not saving strand %s: a strand name is one plain file name", title.c_str());
            return false;
        }
        // The rescan below follows only a successful save; a failed one returns false with the
        // catalogue not reloaded.
        if (!ConfigService::getService()->saveStrand(title, file, preview)) return false;
        StrandService::getService()->reload();
        return true;
    });
}

void hlc_rename_strand(const char* strandId, const char* newName) {
    if (!strandId || !newName) return;
    // Waits for the engine, but a refusal is not reported: the caller has to read the catalogue
    // again to learn whether the name changed.
    runOnEngineThread([id = std::string(strandId), name = std::string(newName)] {
        StrandService::getService()->renameStrand(id, name);
    });
}

void hlc_delete_strand(const char* strandId) {
    if (!strandId) return;
    runOnEngineThread([id = std::string(strandId)] { StrandService::getService()->deleteStrand(id); });
}
