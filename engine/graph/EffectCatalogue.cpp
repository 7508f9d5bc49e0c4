/*
 * Turns the constant type tables into shared catalogue records and draws the still previews for
 * them. Building runs table by table, makes two separate records for each type that passes the
 * availability check, then derives the short and combined lists from records already made.
 * Previews come later and on demand: a record gets an undimmed base frame, shades it through a
 * temporary effect, darkens the result and keeps it. The build touches no frame buffers, while the
 * preview functions allocate and draw into them.
 */
#include "engine/graph/EffectCatalogue.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Identifiers.h"
#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"

namespace {

// The category tables, each in list order.
const std::vector<ShaderType> kBasic = {1, 50, 101, 2, 3, 5, 49, 55, 73, 92, 102};
const std::vector<ShaderType> kMix = {80, 78, 77, 76, 71, 11, 74, 52, 53, 7, 151, 156, 162};
const std::vector<ShaderType> kTransform = {62, 6, 75, 58, 59, 13, 56, 35, 10, 9, 166, 167, 14, 31, 90, 159};
const std::vector<ShaderType> kFilter = {68, 61, 129, 131, 125, 54, 4, 143, 22, 12, 8, 21, 33, 34,
                                         38, 39, 158, 60, 86, 157, 87, 160, 161, 170, 171};
const std::vector<ShaderType> kMask = {40, 63, 41, 45, 181, 182};
const std::vector<ShaderType> kGlitch = {4, 95, 89, 94, 100, 128, 118, 120};
const std::vector<ShaderType> kShortList = {80, 6, 7, 75, 9, 5, 1, 60, 49, 3, 120};
// Filtered out of combinedShaders only; these types stay in their own categories.
const std::vector<ShaderType> kCombinedExclusions = {6, 92, 1, 100, 58, 75, 34, 73, 55, 56, 38};

// The generator index of Octahedron, the scene behind every still effect preview.
constexpr ShaderSourceType kOctahedronIndex = 8;

std::shared_ptr<ofFbo> allocatedFrame() {
    auto frame = std::make_shared<ofFbo>();
    frame->allocate(kStillPreviewWidth, kStillPreviewHeight, GL_RGBA);
    return frame;
}

}  // namespace

// The short and combined lists have no number here and are read as fields.
const AvailableShaderList& EffectCatalogue::category(int number) const {
    static const AvailableShaderList none;
    switch (number) {
        case EffectCategory_All: return allAvailableShaders;
        case EffectCategory_Basic: return basicShaders;
        case EffectCategory_Mix: return mixShaders;
        case EffectCategory_Transform: return transformShaders;
        case EffectCategory_Filter: return filterShaders;
        case EffectCategory_Mask: return maskShaders;
        case EffectCategory_Glitch: return glitchShaders;
        default: return none;
    }
}

EffectCatalogue buildEffectCatalogue(bool (*available)(ShaderType)) {
    EffectCatalogue catalogue;
    // Setup order: Basic, Mix, Filter, Transform, Mask, Glitch.
    const std::vector<std::pair<const std::vector<ShaderType>*, AvailableShaderList*>> order = {
        {&kBasic, &catalogue.basicShaders},         {&kMix, &catalogue.mixShaders},
        {&kFilter, &catalogue.filterShaders},       {&kTransform, &catalogue.transformShaders},
        {&kMask, &catalogue.maskShaders},           {&kGlitch, &catalogue.glitchShaders},
    };
    for (const auto& [types, list] : order) {
        // The list is added even if no type passes: effectClassAvailable refuses all six Mask
        // types, so index 4 holds an empty list and Glitch stays at 5. The reference lasts only
        // until secondSet grows again.
        AvailableShaderList& second = catalogue.secondSet.emplace_back();
        for (ShaderType type : *types) {
            if (!available(type)) continue;
            auto record = std::make_shared<AvailableShader>(type, shaderTypeName(type));
            list->push_back(record);
            catalogue.allAvailableShaders.push_back(record);
            catalogue.availableShaderByType[type] = record;
            auto twin = std::make_shared<AvailableShader>(type, shaderTypeName(type));
            second.push_back(twin);
            catalogue.secondAvailableShaderByType[type] = twin;
        }
    }
    AvailableShaderList& secondShort = catalogue.secondSet.emplace_back();
    for (ShaderType type : kShortList) {
        // The short list shares the category records, so a preview rendered through one list shows
        // in the other. Type 7 has no record and is skipped.
        if (auto found = catalogue.availableShaderByType.find(type); found != catalogue.availableShaderByType.end())
            catalogue.shortlistShaders.push_back(found->second);
        if (auto found = catalogue.secondAvailableShaderByType.find(type);
            found != catalogue.secondAvailableShaderByType.end())
            secondShort.push_back(found->second);
    }
    // Type 4 sits in both Filter and Glitch, so it enters this list as two records.
    for (const AvailableShaderList* part :
         {&catalogue.basicShaders, &catalogue.filterShaders, &catalogue.glitchShaders, &catalogue.transformShaders})
        catalogue.combinedShaders.insert(catalogue.combinedShaders.end(), part->begin(), part->end());
    std::erase_if(catalogue.combinedShaders, [](const std::shared_ptr<AvailableShader>& record) {
        return std::find(kCombinedExclusions.begin(), kCombinedExclusions.end(), record->type) !=
               kCombinedExclusions.end();
    });
    return catalogue;
}

const EffectCatalogue& effectCatalogue() {
    static const EffectCatalogue catalogue = buildEffectCatalogue(effectClassAvailable);
    return catalogue;
}

std::shared_ptr<ofFbo> renderDefaultShaderPreview() {
    // Generator index 8 is not effect type 8, which makeEffect maps to Ascii.
    std::shared_ptr<Shader> generator = makeGenerator(kOctahedronIndex);
    if (!generator) return nullptr;
    std::shared_ptr<ofFbo> input = allocatedFrame();
    std::shared_ptr<ofFbo> output = allocatedFrame();
    generator->shade(input, output);
    generator->unregisterParameters();
    return output;
}

void darkenStill(ofFbo& still) {
    still.begin();
    ofSetColor(0, 0, 0, 128);
    ofDrawRectangle(0, 0, static_cast<float>(still.getWidth()), static_cast<float>(still.getHeight()));
    // Restores white, since the draw colour outlives this frame.
    ofSetColor(255);
    still.end();
}

bool AvailableShader::renderPreview() {
    // A base frame set beforehand is reused; otherwise the record renders and keeps its own, even
    // when the effect then cannot be made.
    if (!previewInput) previewInput = renderDefaultShaderPreview();
    if (!previewInput) return false;
    std::shared_ptr<Shader> effect = makeEffect(type, generateId(), nlohmann::json(0));
    if (!effect) return false;
    effect->allocateCanvas();
    std::shared_ptr<ofFbo> frame = allocatedFrame();
    effect->shade(previewInput, frame);
    // Only the new frame is dimmed, so previewInput stays usable for another rendering.
    darkenStill(*frame);
    effect->unregisterParameters();
    effect->releaseFrameBuffers();
    // Assigned last, so a failed rendering leaves an earlier preview in place.
    preview = frame;
    return true;
}
