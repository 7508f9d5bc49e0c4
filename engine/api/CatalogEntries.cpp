// The catalogue entries: input kinds, generator scenes and effects as HLCCatalogEntry lists, and the
// audio-reactive query. The catalogue tables are constant; the favourite sets and the node maps
// belong to the engine thread, so they are read through the hand-over, never beside a frame step.
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/NodeLookup.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/graph/EffectCatalogue.h"
#include "engine/graph/Shader.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/SourceCatalogue.h"
#include "engine/sources/VideoSource.h"

namespace {

// One fixed row of the input list; iconName ends up in the record's detail field.
struct InputKind {
    int videoSourceType;
    const char* name;
    const char* iconName;
};
// In catalogue order; an input kind's favourite number is its VideoSourceType plus 1000.
constexpr InputKind kInputKinds[] = {
    {VideoSourceType_Text, "Text", "textformat"},
    {VideoSourceType_Icon, "Icon", "face.smiling"},
    {VideoSourceType_Image, "Image", "photo"},
    {VideoSourceType_Webcam, "Webcam", "web.camera"},
};
// Input kinds and generator scenes share one favourite set, and the offset keeps their numbers
// apart: an input kind of type 3 is looked up as 1003, a generator with index 3 as 3.
constexpr int kInputFavoriteOffset = 1000;

struct FavoriteSets {
    std::set<int32_t> shaderTypes;
    std::set<int32_t> sourceTypes;
};

// Copies both sets in a single hand-over, so the callers can build their lists on their own thread
// without touching the service again.
FavoriteSets favoriteSets() {
    return runOnEngineThread([] {
        ParameterService* service = ParameterService::getService();
        return FavoriteSets{service->favoriteShaderTypes, service->favoriteSourceTypes};
    });
}

// The ShaderTypes behind the offered generator scenes: kept out of the effect lists.
const std::set<ShaderType>& generatorTypes() {
    // Built on the first call and kept, which is enough because the catalogue never changes; the
    // language makes the initialisation of a local static thread-safe.
    static const std::set<ShaderType> types = [] {
        std::set<ShaderType> set;
        for (ShaderSourceType index : catalogueGeneratorOrder()) set.insert(shaderTypeForSourceType(index));
        return set;
    }();
    return types;
}

// Every string is copied, so the record owns its text and freeEntries can free it. A null detail
// stays null, which std::free accepts.
void fill(HLCCatalogEntry& record, const std::string& key, const std::string& name, const char* detail, int type,
          bool favorite) {
    record.id = copyCString(key);
    record.name = copyCString(name);
    record.detail = detail ? copyCString(detail) : nullptr;
    record.type = type;
    record.favorite = favorite ? 1 : 0;
}

void freeEntries(HLCCatalogEntry* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        std::free(records[i].id);
        std::free(records[i].name);
        std::free(records[i].detail);
    }
    std::free(records);
}

}  // namespace

HLCCatalogEntry* hlc_get_input_types(int* count) {
    const FavoriteSets favorites = favoriteSets();
    constexpr size_t kinds = std::size(kInputKinds);
    if (count) *count = static_cast<int>(kinds);
    auto* records = allocateRecords<HLCCatalogEntry>(kinds);
    for (size_t i = 0; records && i < kinds; ++i) {
        const InputKind& kind = kInputKinds[i];
        // The "nonsrc_" prefix keeps these ids distinct from the "src_" ids of generators, whose
        // numbers may be the same.
        fill(records[i], "nonsrc_" + std::to_string(kind.videoSourceType), kind.name, kind.iconName,
             kind.videoSourceType, favorites.sourceTypes.count(kind.videoSourceType + kInputFavoriteOffset) != 0);
    }
    return records;
}

HLCCatalogEntry* hlc_get_source_shader_types(int* count) {
    const FavoriteSets favorites = favoriteSets();
    const std::vector<ShaderSourceType>& order = catalogueGeneratorOrder();
    if (count) *count = static_cast<int>(order.size());
    auto* records = allocateRecords<HLCCatalogEntry>(order.size());
    for (size_t i = 0; records && i < order.size(); ++i) {
        const ShaderSourceType index = order[i];
        // Held in a local because fill gets only a pointer to its characters and copies them
        // before the string goes away.
        const std::string category = shaderSourceCategory(index);
        // The favourite lookup uses the plain generator index, without the offset that input kinds
        // need.
        fill(records[i], "src_" + std::to_string(index), shaderSourceTypeName(index), category.c_str(), index,
             favorites.sourceTypes.count(index) != 0);
    }
    return records;
}

HLCCatalogEntry* hlc_get_shader_types(int category, int* count) {
    if (count) *count = 0;
    if (category < 0 || category >= kEffectCategoryCount) return nullptr;
    // Filtering comes before the allocation, so that the count and the array cover only the
    // effects that are kept.
    std::vector<std::shared_ptr<AvailableShader>> kept;
    for (const auto& record : effectCatalogue().category(category))
        if (generatorTypes().count(record->type) == 0) kept.push_back(record);
    // A category with nothing left gives null and a count of 0, the same answer as a category out
    // of range.
    if (kept.empty()) return nullptr;
    const FavoriteSets favorites = favoriteSets();
    if (count) *count = static_cast<int>(kept.size());
    auto* records = allocateRecords<HLCCatalogEntry>(kept.size());
    // The id is the bare type number, with no prefix, and favourites come from the shader set
    // rather than the source set.
    for (size_t i = 0; records && i < kept.size(); ++i)
        fill(records[i], std::to_string(kept[i]->type), kept[i]->name, nullptr, kept[i]->type,
             favorites.shaderTypes.count(kept[i]->type) != 0);
    return records;
}

// Both free functions do the same work, so a list from hlc_get_source_shader_types can go to
// either.
void hlc_free_input_types(HLCCatalogEntry* records, int count) { freeEntries(records, count); }

void hlc_free_shader_types(HLCCatalogEntry* records, int count) { freeEntries(records, count); }

bool hlc_is_audio_reactive(const char* id) {
    if (!id) return false;
    const std::string key = id;
    // Capturing the key by reference works only because this call waits for the result; posted
    // work would need its own copy. An id that finds no shader answers false.
    return runOnEngineThread([&key] {
        // findShader also answers a generator source's id with its generator.
        std::shared_ptr<Shader> shader = findShader(key);
        return shader != nullptr && isAudioReactiveType(shader->type());
    });
}
