#pragma once
// The source catalogue: the generator scenes offered for adding, in their fixed order, their
// browsing categories, and the records of every addable source kind (cameras, generator scenes,
// the three text kinds, the playlist), with the generator records also sorted for browsing.
//
// Threads: the tables are constant and safe from any thread. buildSourceCatalogue lists the
// cameras and makes records only (no GL); AvailableVideoSourceShader::renderPreview needs the
// engine's GL context.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/generators/ShaderTypes.h"

class ofFbo;

// The 96 generator indices offered, in catalogue order (49 sits between 35 and 36).
const std::vector<ShaderSourceType>& catalogueGeneratorOrder();
// The browsing category of a generator index; "Unknown" for any index without one.
std::string shaderSourceCategory(ShaderSourceType index);

// Kind number of the playlist record: outside the source kinds, no source is made of it.
constexpr int kPlaylistRecordKind = 11;

struct AvailableVideoSource {
    AvailableVideoSource(std::string name, std::string category, int videoSourceType);
    virtual ~AvailableVideoSource() = default;
    // Renders the record's still preview where its kind has one; nothing for the others.
    virtual void renderPreview() {}
    int type() const { return videoSourceType; }

    std::string id;  // new for every record
    std::string name;
    std::string category;
    int videoSourceType;
    std::shared_ptr<ofFbo> preview;  // the still preview (its texture); empty until rendered
    bool previewReady = false;
};

struct AvailableVideoSourceWebcam : AvailableVideoSource {
    AvailableVideoSourceWebcam(std::string name, int deviceId);
    int deviceId;
};

struct AvailableVideoSourceFile : AvailableVideoSource {
    AvailableVideoSourceFile(std::string name, std::string path);
    std::string path;
};

struct AvailableVideoSourcePlaylist : AvailableVideoSourceFile {
    AvailableVideoSourcePlaylist(std::string name, std::string path);
};

struct AvailableVideoSourceShader : AvailableVideoSource {
    AvailableVideoSourceShader(std::string name, std::string category, ShaderSourceType shaderSourceType);
    // The generator shaded once into a 426 x 240 frame, darkened by half. GL thread.
    void renderPreview() override;
    ShaderSourceType shaderSourceType;
};

// Text, typewriter and scrolling text: kinds 5, 6 and 7, category "Text".
struct AvailableVideoSourceText : AvailableVideoSource {
    AvailableVideoSourceText(std::string name, int kind) : AvailableVideoSource(std::move(name), "Text", kind) {}
};

struct SourceCatalogue {
    // Every record by record id.
    std::map<std::string, std::shared_ptr<AvailableVideoSource>> availableVideoSources;
    // The generator records: larger categories first, then categories and names in byte order.
    std::vector<std::shared_ptr<AvailableVideoSourceShader>> availableShaderSources;
};

// Cameras from the platform's device list, the generator scenes, the text kinds, the playlist. With
// `renderPreviews` every generator record renders its still (GL thread).
SourceCatalogue buildSourceCatalogue(bool renderPreviews);
