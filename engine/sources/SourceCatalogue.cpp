/*
 * Builds the list of sources a user can add, from a fixed table of generator indices and a
 * category table, plus the cameras found at that moment, three text kinds and a playlist.
 * buildSourceCatalogue makes one record per entry and files it by id; generator records also go
 * into a second list, sorted by category size. Both containers share the same record objects, so a
 * preview rendered on a record shows through either. The index and category tables are built on
 * first use and constant afterwards.
 */
#include "engine/sources/SourceCatalogue.h"

#include <algorithm>
#include <set>

#include "engine/core/Identifiers.h"
#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/graph/EffectCatalogue.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofVideoGrabber.h"
#include "engine/sources/VideoSource.h"

namespace {

// No index stands in two rows, so the order of the rows does not affect a lookup. An index added
// to a second row would silently keep the category of the earlier one.
struct CategoryRow {
    const char* name;
    std::set<ShaderSourceType> indices;
};

// "Psychedelic" takes the rest of 0..104 that no row names; above 104 is "Unknown".
const std::vector<CategoryRow>& categoryRows() {
    static const std::vector<CategoryRow> rows = {
        {"Audio Reactive", {0, 18, 19, 20, 48, 52, 53, 54, 68, 80, 81, 83, 84, 86, 89, 90, 99, 100, 101, 102, 103, 104}},
        {"Particles", {11, 32, 41, 47, 50, 55, 63, 78, 79, 85}},
        {"Scenic", {6, 10, 14, 15, 21, 25, 26, 30, 34, 35, 40, 49, 67, 72, 75, 93}},
        {"Textured", {2, 12, 13, 22, 31, 39, 43, 44, 46, 57, 58, 59, 62}},
        {"Shapes & Solids", {8, 24, 64, 65, 66, 82}},
        {"Unknown", {27, 45, 69, 70, 73, 76, 87, 88}},
    };
    return rows;
}

}  // namespace

// Left out of 0..104 are 11, 23, 27, 45, 69, 70, 73, 76 and 83. Some of these still have a
// category, such as 11 in "Particles", so having a category does not mean being offered.
const std::vector<ShaderSourceType>& catalogueGeneratorOrder() {
    static const std::vector<ShaderSourceType> order = [] {
        std::vector<ShaderSourceType> list;
        // Both ends are included: range(0, 10) adds eleven indices.
        auto range = [&list](int first, int last) {
            for (int index = first; index <= last; ++index) list.push_back(index);
        };
        range(0, 10);
        range(12, 22);
        range(24, 26);
        range(28, 35);
        list.push_back(49);
        range(36, 44);
        range(46, 48);
        range(50, 68);
        range(71, 72);
        range(74, 75);
        range(77, 82);
        range(84, 104);
        return list;
    }();
    return order;
}

std::string shaderSourceCategory(ShaderSourceType index) {
    for (const CategoryRow& row : categoryRows())
        if (row.indices.count(index) != 0) return row.name;
    // Reached only when no row matched: 23 gives "Psychedelic", 105 and -1 give "Unknown". Index
    // 87 never gets here, as the "Unknown" row names it.
    return index >= 0 && index <= 104 ? "Psychedelic" : "Unknown";
}

AvailableVideoSource::AvailableVideoSource(std::string name, std::string category, int videoSourceType)
    : id(generateId()), name(std::move(name)), category(std::move(category)), videoSourceType(videoSourceType) {}

AvailableVideoSourceWebcam::AvailableVideoSourceWebcam(std::string name, int deviceId)
    : AvailableVideoSource(std::move(name), "", VideoSourceType_Webcam), deviceId(deviceId) {}

AvailableVideoSourceFile::AvailableVideoSourceFile(std::string name, std::string path)
    : AvailableVideoSource(std::move(name), "", VideoSourceType_File), path(std::move(path)) {}

AvailableVideoSourcePlaylist::AvailableVideoSourcePlaylist(std::string name, std::string path)
    : AvailableVideoSourceFile(std::move(name), std::move(path)) {
    // The file record's constructor has already set the file kind; it is replaced here so that
    // type() tells a playlist from a file.
    videoSourceType = kPlaylistRecordKind;
}

AvailableVideoSourceShader::AvailableVideoSourceShader(std::string name, std::string category,
                                                       ShaderSourceType shaderSourceType)
    : AvailableVideoSource(std::move(name), std::move(category), VideoSourceType_Shader),
      shaderSourceType(shaderSourceType) {}

void AvailableVideoSourceShader::renderPreview() {
    std::shared_ptr<Shader> generator = makeGenerator(shaderSourceType);
    // Without a generator the record keeps an empty preview and previewReady stays false.
    if (!generator) return;
    auto input = std::make_shared<ofFbo>();
    auto output = std::make_shared<ofFbo>();
    input->allocate(kStillPreviewWidth, kStillPreviewHeight, GL_RGBA);
    output->allocate(kStillPreviewWidth, kStillPreviewHeight, GL_RGBA);
    generator->shade(input, output);
    darkenStill(*output);
    // The generator serves this one still only, so its parameters and buffers are given up here;
    // the picture lives on in output.
    generator->unregisterParameters();
    generator->releaseFrameBuffers();
    preview = output;
    previewReady = true;
}

SourceCatalogue buildSourceCatalogue(bool renderPreviews) {
    SourceCatalogue catalogue;
    auto store = [&catalogue](std::shared_ptr<AvailableVideoSource> record) {
        // std::move is only a cast, so the id is still read from a full record before the
        // assignment empties it.
        catalogue.availableVideoSources[record->id] = std::move(record);
    };
    {
        // The block ends the grabber's life as soon as the devices are listed.
        ofVideoGrabber grabber;
        for (const ofVideoDevice& device : grabber.listDevices())
            store(std::make_shared<AvailableVideoSourceWebcam>(device.deviceName, device.id));
    }
    for (ShaderSourceType index : catalogueGeneratorOrder()) {
        auto record = std::make_shared<AvailableVideoSourceShader>(shaderSourceTypeName(index),
                                                                   shaderSourceCategory(index), index);
        if (renderPreviews) record->renderPreview();
        store(record);
        catalogue.availableShaderSources.push_back(record);
    }
    store(std::make_shared<AvailableVideoSourceText>("Basic Text", VideoSourceType_Text));
    store(std::make_shared<AvailableVideoSourceText>("Typewriter", VideoSourceType_Typewriter));
    store(std::make_shared<AvailableVideoSourceText>("Scrolling Text", VideoSourceType_ScrollingText));
    // The online video library is not built, so no library records are added.
    store(std::make_shared<AvailableVideoSourcePlaylist>("Playlist", ""));

    std::map<std::string, int> perCategory;
    // Counted in full before sorting, because the comparison reads these totals. Only offered
    // generators count: "Audio Reactive" names 22 indices but reaches 21, as 83 is not offered.
    for (const auto& record : catalogue.availableShaderSources) perCategory[record->category]++;
    // With the present tables the order is Psychedelic (29), Audio Reactive (21), Scenic (16),
    // Textured (13), Particles (9), Shapes & Solids (6), Unknown (2). The stable sort keeps
    // records of equal category and name in catalogue order.
    std::stable_sort(catalogue.availableShaderSources.begin(), catalogue.availableShaderSources.end(),
                     [&perCategory](const auto& a, const auto& b) {
                         const int countA = perCategory[a->category], countB = perCategory[b->category];
                         if (countA != countB) return countA > countB;
                         if (a->category != b->category) return a->category < b->category;
                         return a->name < b->name;
                     });
    return catalogue;
}
