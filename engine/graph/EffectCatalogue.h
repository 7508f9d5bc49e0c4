#pragma once
// The effect catalogue: every effect type a performer can add, in six categories, as shared
// records. Built once, on first use, from constant tables; a listed type whose class this build
// lacks gets no record, so it never reaches a list. Each record can render a still 426 x 240
// preview of its effect over the default effect preview (renderPreview); the lists themselves hold
// no GL objects, so building them needs no context.
//
// Threads: effectCatalogue() may be called from any thread (built once, read-only afterwards);
// AvailableShader::renderPreview and renderDefaultShaderPreview on the thread holding the engine's
// GL context.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/generators/ShaderTypes.h"

class ofFbo;

// Category numbers of the engine interface; 0 is every category one after another.
enum EffectCategory : int {
    EffectCategory_All = 0,
    EffectCategory_Basic = 1,
    EffectCategory_Mix = 2,
    EffectCategory_Transform = 3,
    EffectCategory_Filter = 4,
    EffectCategory_Mask = 5,
    EffectCategory_Glitch = 6,
};
constexpr int kEffectCategoryCount = 7;

struct AvailableShader {
    AvailableShader(ShaderType type, std::string name) : type(type), name(std::move(name)) {}

    // Shades the default effect preview through a temporary effect of this type into a new
    // 426 x 240 frame, darkens it by half and keeps it as `preview`. False (nothing kept) when the
    // effect cannot be made. GL thread.
    bool renderPreview();

    const ShaderType type;
    const std::string name;
    std::shared_ptr<ofFbo> preview;  // the still preview (its texture); empty until rendered
    std::shared_ptr<ofFbo> previewInput;
};
using AvailableShaderList = std::vector<std::shared_ptr<AvailableShader>>;

struct EffectCatalogue {
    // Category 0 to 6; an empty list for any other number.
    const AvailableShaderList& category(int number) const;

    AvailableShaderList allAvailableShaders;
    AvailableShaderList basicShaders;
    AvailableShaderList mixShaders;
    AvailableShaderList transformShaders;
    AvailableShaderList filterShaders;
    AvailableShaderList maskShaders;
    AvailableShaderList shortlistShaders;
    AvailableShaderList glitchShaders;
    // Basic, Filter, Glitch and Transform without the types of the exclusion list.
    AvailableShaderList combinedShaders;
    // Where a type sits in two categories, the record made last (the Glitch list's).
    std::map<ShaderType, std::shared_ptr<AvailableShader>> availableShaderByType;
    // A second, separately made record of every listed type, by category in setup order
    // (Basic, Mix, Filter, Transform, Mask, Glitch), then the short list.
    std::vector<AvailableShaderList> secondSet;
    std::map<ShaderType, std::shared_ptr<AvailableShader>> secondAvailableShaderByType;
};

// The catalogue, built on first use.
const EffectCatalogue& effectCatalogue();
// Builds a catalogue; `available` says whether this build can make a type.
EffectCatalogue buildEffectCatalogue(bool (*available)(ShaderType));

// The 426 x 240 frame every effect's still preview starts from: the Octahedron generator shaded once.
// GL thread; null when the generator cannot be made.
std::shared_ptr<ofFbo> renderDefaultShaderPreview();

// Draws half-transparent black over a still so that tile text reads on it.
void darkenStill(ofFbo& still);

// Size of the catalogue's still previews.
constexpr int kStillPreviewWidth = 426;
constexpr int kStillPreviewHeight = 240;
