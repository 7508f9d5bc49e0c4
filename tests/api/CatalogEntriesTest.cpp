// The catalogues and catalogue previews through the flat interface, the catalogue records behind
// them, and the synthetic audio that keeps audio-reactive previews moving.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/PreviewTable.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/audio/SyntheticAudioDrive.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/EffectCatalogue.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "engine/platform/CameraCapture.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/SourceCatalogue.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"

namespace {

// An owned copy of a catalogue record, usable after the interface's array has been released.
struct Entry {
    std::string key, name, detail;
    int type = 0;
    bool favorite = false;
};

// Fetches a catalogue with get, copies it and gives the array back through the matching release
// function. A null array yields an empty list, and a null detail is copied as an empty string, so
// tests see the two alike.
template <class Get>
std::vector<Entry> entries(Get get, void (*release)(HLCCatalogEntry*, int)) {
    int count = -1;
    HLCCatalogEntry* records = get(&count);
    std::vector<Entry> list;
    for (int i = 0; records && i < count; ++i)
        list.push_back({records[i].id, records[i].name, records[i].detail ? records[i].detail : "", records[i].type,
                        records[i].favorite != 0});
    // Runs after the strings are copied, and also for a null array, with whatever count the call
    // left.
    release(records, count);
    return list;
}

std::vector<Entry> inputTypes() { return entries(hlc_get_input_types, hlc_free_input_types); }
std::vector<Entry> sourceTypes() { return entries(hlc_get_source_shader_types, hlc_free_shader_types); }
// Binds the category in a lambda, so that the call takes the count-only form that entries expects.
std::vector<Entry> shaderTypes(int category) {
    return entries([category](int* count) { return hlc_get_shader_types(category, count); }, hlc_free_shader_types);
}

std::vector<int> typesOf(const std::vector<Entry>& list) {
    std::vector<int> types;
    for (const Entry& entry : list) types.push_back(entry.type);
    return types;
}

using halcyra::test::take;

// The preview's frame as RGBA rows, bottom row first.
std::vector<uint8_t> previewPixels(const std::string& id, int* width, int* height) {
    // Needs the GL context current on the calling thread. An unknown id or a node without an
    // allocated frame gives an empty vector and leaves width and height unwritten.
    std::shared_ptr<Connectable> node = previewConnectable(id);
    std::shared_ptr<ofFbo> frame = node ? node->frame() : nullptr;
    if (!frame || !frame->isAllocated()) return {};
    *width = frame->getWidth();
    *height = frame->getHeight();
    // Four bytes a pixel: a 320x180 frame takes 230400 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(*width) * *height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame->getId());
    // Rows are written without padding, which matches the exact size of the buffer above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

// Counts the colours among every 97th pixel, ignoring alpha, so the result is a lower bound for
// the frame. A 320x180 frame has 57600 pixels and gives 594 samples; 97 does not divide the row
// length, so the samples wander across the columns.
int distinctColours(const std::vector<uint8_t>& pixels) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4 * 97)
        colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    return static_cast<int>(colours.size());
}

// Mean absolute difference per channel of two frames of the same size; -1 when the sizes differ.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Two empty frames also give -1, so a test asking for a difference above some level fails when
    // a preview has no picture.
    if (a.size() != b.size() || a.empty()) return -1;
    double sum = 0;
    // Every fourth byte is alpha and is skipped, so the sum is divided by three channels a pixel.
    // A single pixel that differs by 30 in red alone gives 10.
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / (a.size() / 4 * 3);
}

// The share of pixels of `frame` within a few levels of the same pixel of `other`.
double shareLike(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& other) {
    // Frames of different sizes count as having nothing in common.
    if (frame.size() != other.size() || frame.empty()) return 0;
    size_t like = 0;
    // A pixel counts when red, green and blue each differ by 3 or less; alpha is not compared. The
    // true or false result is added as 1 or 0.
    for (size_t i = 0; i + 3 < frame.size(); i += 4)
        like += std::abs(int(frame[i]) - int(other[i])) <= 3 && std::abs(int(frame[i + 1]) - int(other[i + 1])) <= 3 &&
                std::abs(int(frame[i + 2]) - int(other[i + 2])) <= 3;
    return static_cast<double>(like) / (frame.size() / 4);
}

using CatalogEntriesTest = EngineTest;
using CataloguePreviewTest = EngineTest;

}  // namespace

// ---- Catalogue records (no GL) -------------------------------------------------------------------

TEST(EffectCatalogueTest, ListsCategoriesInTableOrder) {
    // The filter accepts every type, so the counts below describe the whole table, whether or not
    // an effect has a class.
    const EffectCatalogue catalogue = buildEffectCatalogue([](ShaderType) { return true; });
    std::vector<int> basic;
    for (const auto& record : catalogue.basicShaders) basic.push_back(record->type);
    EXPECT_EQ(basic, (std::vector<int>{1, 50, 101, 2, 3, 5, 49, 55, 73, 92, 102}));
    EXPECT_EQ(catalogue.basicShaders.front()->name, "HSB");
    EXPECT_EQ(catalogue.allAvailableShaders.size(), 79u);
    EXPECT_EQ(std::count_if(catalogue.allAvailableShaders.begin(), catalogue.allAvailableShaders.end(),
                            [](const auto& record) { return record->type == 4; }),
              2);
    // One fewer than the 79 records, because type 4 is listed twice and a map holds one record for
    // a type.
    EXPECT_EQ(catalogue.availableShaderByType.size(), 78u);
    // The pointers are compared, so the map has to share the very record of the glitch list and
    // not hold a copy.
    EXPECT_EQ(catalogue.availableShaderByType.at(4), catalogue.glitchShaders.front());
    EXPECT_EQ(catalogue.combinedShaders.size(), 49u);
    for (const auto& record : catalogue.combinedShaders) {
        SCOPED_TRACE(record->name);
        // None of these types may appear in the combined list.
        EXPECT_EQ(std::set<int>({6, 92, 1, 100, 58, 75, 34, 73, 55, 56, 38}).count(record->type), 0u);
    }
    EXPECT_EQ(catalogue.shortlistShaders.size(), 11u);
    EXPECT_EQ(catalogue.shortlistShaders.front(), catalogue.availableShaderByType.at(80));
    // Type 80 has a second, separate record; the shortlist above shares the first one.
    EXPECT_NE(catalogue.secondAvailableShaderByType.at(80), catalogue.availableShaderByType.at(80));
    // A category number outside the table gives an empty list instead of failing.
    EXPECT_TRUE(catalogue.category(7).empty());
}

TEST(SourceCatalogueTest, SortsGeneratorsForBrowsing) {
    // Two invented cameras make the count of webcam records independent of the machine. Their
    // names are given out of order, so the check below does not lean on the listing order.
    setCameraCaptureFactory([] {
        TestCameraOptions options;
        options.deviceNames = {"Cam B", "Cam A"};
        return makeTestCameraCapture(options);
    });
    const SourceCatalogue first = buildSourceCatalogue(false);
    const SourceCatalogue second = buildSourceCatalogue(false);
    // Taken back before the first assertion, because a failing ASSERT leaves the function and
    // would leave the invented cameras to later tests.
    setCameraCaptureFactory({});
    const auto& generators = first.availableShaderSources;
    ASSERT_EQ(generators.size(), 96u);
    EXPECT_EQ(generators.front()->name, "Accretion");
    EXPECT_EQ(generators.back()->name, "Cyber Warehouse");
    EXPECT_EQ(generators.front()->category, "Psychedelic");
    std::vector<std::string> webcams;
    int playlists = 0;
    // The records are keyed by ids made anew for each build, so the loop collects by kind and does
    // not rely on an order.
    for (const auto& [id, record] : first.availableVideoSources) {
        if (record->type() == VideoSourceType_Webcam) webcams.push_back(record->name);
        if (record->type() == kPlaylistRecordKind) playlists++;
        EXPECT_EQ(second.availableVideoSources.count(id), 0u) << "a second build makes new ids";
    }
    std::sort(webcams.begin(), webcams.end());
    EXPECT_EQ(webcams, (std::vector<std::string>{"Cam A", "Cam B"}));
    EXPECT_EQ(playlists, 1);
    // Two cameras, 96 generators, three further records and the one playlist make 102.
    EXPECT_EQ(first.availableVideoSources.size(), 2u + 96u + 3u + 1u);

    // Spot checks of the mapping from scene number to category, including two numbers, 87 and 200,
    // that fall back to Unknown.
    const std::vector<std::pair<int, std::string>> categories = {
        {0, "Audio Reactive"}, {11, "Particles"}, {8, "Shapes & Solids"}, {87, "Unknown"},
        {200, "Unknown"},      {23, "Psychedelic"}, {12, "Textured"},     {49, "Scenic"}};
    for (const auto& [index, category] : categories) EXPECT_EQ(shaderSourceCategory(index), category) << index;
}

TEST(SyntheticAudioTest, DrivesAndRestoresTheAnalysis) {
    AudioFeatures features(0);
    // One parameter and one cell of the raw block are marked, so that the restore at the end is
    // checked for both kinds of storage.
    features.lows->value = 0.3f;
    features.audioBlock[5] = 0.7f;
    const AudioAnalysisSnapshot saved = saveAudioAnalysis(features);
    syntheticAudioDrive(features, 0.0);
    EXPECT_FLOAT_EQ(features.pulse->value, 1.0f);  // the beat restarts at t = 0
    EXPECT_FLOAT_EQ(features.lows->value, 0.95f);
    EXPECT_GT(features.row(0)[0], 0.3f);
    EXPECT_EQ(features.row(4)[256], features.row(3)[0]);  // the history repeats the waveform
    syntheticAudioDrive(features, 0.25);
    // A quarter of a second after the beat the pulse has decayed from 1 to exp(-3), about 0.05.
    EXPECT_NEAR(features.pulse->value, std::exp(-3.0f), 1e-5);
    // One snapshot undoes both drive calls, since it was taken before the first.
    restoreAudioAnalysis(features, saved);
    EXPECT_FLOAT_EQ(features.lows->value, 0.3f);
    EXPECT_FLOAT_EQ(features.audioBlock[5], 0.7f);
}

TEST(PreviewBudgetTest, PreviewsShareAQuarterOfTheFrame) {
    // Carries unspent milliseconds from one call to the next, so the order of the calls below
    // matters.
    double credit = 0.0;
    EXPECT_EQ(previewTurns(24, 0.0, 4.0, credit), 24) << "all until a cost is measured";
    // A share of 4 ms at 0.5 ms a preview pays for 8, with nothing left over.
    EXPECT_EQ(previewTurns(24, 0.5, 4.0, credit), 8);
    EXPECT_EQ(previewTurns(24, 1.5, 4.0, credit), 2);  // 4 ms: two, 1 ms left over
    EXPECT_DOUBLE_EQ(credit, 1.0);
    // The 1 ms left over plus 4 ms would pay for ten previews at 0.5 ms; the result stops at the
    // three that exist.
    EXPECT_EQ(previewTurns(3, 0.5, 4.0, credit), 3) << "never more than there are";
    // A preview dearer than the share renders every third step.
    credit = 0.0;
    std::vector<int> turns;
    // At 10 ms a preview, two steps bring 4 and 8 ms and pay for nothing; the third passes 10 ms
    // and gives one turn. The next turn again takes three steps, so the surplus does not bring it
    // forward.
    for (int step = 0; step < 6; ++step) turns.push_back(previewTurns(24, 10.0, 4.0, credit));
    EXPECT_EQ(turns, (std::vector<int>{0, 0, 1, 0, 0, 1}));
}

// ---- Catalogue entries ---------------------------------------------------------------------------

TEST_F(CatalogEntriesTest, InputKindsAndGeneratorScenes) {
    const std::vector<Entry> inputs = inputTypes();
    ASSERT_EQ(inputs.size(), 4u);
    // Key, name and icon name in display order. The number in the key is the kind of source, which
    // is not the position in the list.
    const std::vector<std::vector<std::string>> expected = {{"nonsrc_5", "Text", "textformat"},
                                                            {"nonsrc_3", "Icon", "face.smiling"},
                                                            {"nonsrc_2", "Image", "photo"},
                                                            {"nonsrc_0", "Webcam", "web.camera"}};
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ((std::vector<std::string>{inputs[i].key, inputs[i].name, inputs[i].detail}), expected[i]);

    const std::vector<Entry> scenes = sourceTypes();
    ASSERT_EQ(scenes.size(), 96u);
    // Positions and scene numbers differ here too: position 33 holds scene 49, and position 34
    // holds scene 36.
    EXPECT_EQ(scenes[33].key, "src_49");
    EXPECT_EQ(scenes[34].key, "src_36");
    EXPECT_EQ(scenes[11].name, "Plasma");
    EXPECT_EQ(scenes[11].detail, "Textured");
    EXPECT_EQ(scenes.back().detail, "Audio Reactive");
}

TEST_F(CatalogEntriesTest, EffectCategoriesLeaveOutGeneratorsAndUnbuiltEffects) {
    // Color Overlay serves as a generator scene; the rest of Basic keeps its order.
    EXPECT_EQ(typesOf(shaderTypes(1)), (std::vector<int>{1, 101, 2, 3, 5, 49, 55, 73, 92, 102}));
    const std::vector<Entry> mix = shaderTypes(2);
    EXPECT_EQ(mix.front().key, "80");
    EXPECT_EQ(mix.front().name, "Blend");
    // Unlike the unfiltered catalogue built in the record tests, this interface lists effects that
    // have a class.
    for (const Entry& entry : mix) EXPECT_TRUE(effectClassAvailable(entry.type)) << entry.name;
    const std::vector<int> transform = typesOf(shaderTypes(3));
    EXPECT_EQ(std::count(transform.begin(), transform.end(), 167), 0) << "Cyber Warehouse is a generator scene";
    const std::vector<Entry> all = shaderTypes(0);
    // Category 0 is the list of all effects, and both records of type 4 stay in it.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Entry& e) { return e.type == 4; }), 2);
    for (const Entry& entry : all) EXPECT_TRUE(entry.detail.empty());

    // Starting at -1 shows that the call itself writes the 0 for an unknown category, and does not
    // merely return null.
    int count = -1;
    EXPECT_EQ(hlc_get_shader_types(7, &count), nullptr);
    EXPECT_EQ(count, 0);
    // Set back to -1, because the previous call has left a 0 that would hide a missing write.
    count = -1;
    EXPECT_EQ(hlc_get_shader_types(-1, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(CatalogEntriesTest, EveryListedEffectIsOneTheFactoryMakes) {
    // Built without the filter, so types without a class are probed as well; for those the factory
    // has to return null.
    const EffectCatalogue everything = buildEffectCatalogue([](ShaderType) { return true; });
    for (const auto& [type, record] : everything.availableShaderByType) {
        SCOPED_TRACE(record->name);
        std::shared_ptr<Shader> effect = makeEffect(type, "probe", nlohmann::json(0));
        EXPECT_EQ(effect != nullptr, effectClassAvailable(type));
        // The effects share the id "probe", so each one takes its parameters out of the service
        // before the next is made.
        if (effect) effect->unregisterParameters();
    }
}

TEST_F(CatalogEntriesTest, FavouritesFollowTheToggles) {
    // 1005 marks the Text input, whose key is nonsrc_5. The larger number keeps it apart from a
    // generator scene numbered 5.
    hlc_toggle_favorite_source_type(1005);
    hlc_toggle_favorite_shader_type(80);
    EXPECT_TRUE(inputTypes()[0].favorite);
    EXPECT_FALSE(sourceTypes()[5].favorite) << "the scene with ShaderSourceType 5 is another number";
    EXPECT_TRUE(shaderTypes(2).front().favorite);
    // The same call again takes the mark off.
    hlc_toggle_favorite_source_type(1005);
    EXPECT_FALSE(inputTypes()[0].favorite);
}

TEST_F(CatalogEntriesTest, AudioReactiveNodes) {
    const std::string waveform = take(hlc_add_shader_video_source(18));  // Waveform reacts to sound
    const std::string plasma = take(hlc_add_shader_video_source(12));
    const std::string hsb = take(hlc_add_shader(1));
    EXPECT_TRUE(hlc_is_audio_reactive(waveform.c_str()));
    EXPECT_FALSE(hlc_is_audio_reactive(plasma.c_str()));
    EXPECT_FALSE(hlc_is_audio_reactive(hsb.c_str()));
    // An unknown id and a null one both read as not reactive.
    EXPECT_FALSE(hlc_is_audio_reactive("no such node"));
    EXPECT_FALSE(hlc_is_audio_reactive(nullptr));

    // The node states carry the same flags for every node in one call.
    hlc_set_connectable_enabled(hsb.c_str(), false);
    int count = 0;
    HLCNodeState* states = hlc_get_node_states(&count);
    ASSERT_EQ(count, 3);
    // Looked up by id, so the test does not depend on the order in which the nodes are reported.
    std::map<std::string, std::pair<int, int>> byId;
    for (int i = 0; i < count; ++i) byId[states[i].id] = {states[i].enabled, states[i].audioReactive};
    // The map holds its own strings and numbers, so the array can go before the checks.
    hlc_free_node_states(states, count);
    // The pair is enabled first, then audio-reactive.
    EXPECT_EQ(byId[waveform], std::pair(1, 1));
    EXPECT_EQ(byId[plasma], std::pair(1, 0));
    EXPECT_EQ(byId[hsb], std::pair(0, 0));
}

TEST_F(CatalogEntriesTest, StillPreviewsRenderOffTheGraph) {
    const EffectCatalogue& catalogue = effectCatalogue();
    auto hsb = catalogue.availableShaderByType.at(1);
    // A separate record with the same type and name is rendered, so the shared catalogue keeps no
    // preview from this test.
    AvailableShader record(hsb->type, hsb->name);
    ASSERT_TRUE(record.renderPreview());
    EXPECT_EQ(record.preview->getWidth(), kStillPreviewWidth);
    EXPECT_EQ(record.preview->getHeight(), kStillPreviewHeight);
    AvailableVideoSourceShader scene("Plasma", "Textured", 12);
    // The scene starts without a picture; renderPreview is what makes it ready.
    EXPECT_FALSE(scene.previewReady);
    scene.renderPreview();
    EXPECT_TRUE(scene.previewReady);
}

// ---- Catalogue previews --------------------------------------------------------------------------

TEST_F(CataloguePreviewTest, IdsRestartAfterDestroyAll) {
    EXPECT_EQ(take(hlc_create_preview(1, false)), "preview_1");
    EXPECT_EQ(take(hlc_create_preview(12, true)), "preview_2");
    // A type without a class gives null, yet the attempt still takes number 3, and the next
    // failure takes number 4.
    EXPECT_EQ(hlc_create_preview(51, false), nullptr) << "51 has no class";
    EXPECT_EQ(hlc_create_preview(65, false), nullptr) << "65 has no class";
    EXPECT_EQ(take(hlc_create_preview(1, false)), "preview_5") << "failed creations use their numbers up";
    EXPECT_NE(previewConnectable("preview_1"), nullptr);
    // The flag passed on creation chooses between an effect and a generator scene; with true the
    // node is a video source.
    EXPECT_NE(std::dynamic_pointer_cast<VideoSource>(previewConnectable("preview_2")), nullptr);
    EXPECT_EQ(previewConnectable("preview_3"), nullptr);
    hlc_destroy_preview("preview_1");
    // Destroying an unknown id is harmless and leaves the other previews alone.
    hlc_destroy_preview("no_such_preview");
    EXPECT_EQ(previewConnectable("preview_1"), nullptr);
    EXPECT_NE(previewConnectable("preview_5"), nullptr);
    hlc_destroy_all_previews();
    EXPECT_EQ(previewConnectable("preview_5"), nullptr);
    // Destroying the whole set also puts the numbering back to 1, whereas destroying a single
    // preview does not.
    EXPECT_EQ(take(hlc_create_preview(1, false)), "preview_1");
}

TEST_F(CataloguePreviewTest, EffectsShowPlasmaWithoutASourceAndGreyWithoutAProgram) {
    const std::string hsb = take(hlc_create_preview(1, false));
    const std::string plasma = take(hlc_create_preview(12, true));
    // The engine is not started here, so the test renders the previews itself with one step.
    hlc_tick_previews();
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = previewPixels(hsb, &width, &height);
    // With no source in the graph the previews take a fixed size of 320x180.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);
    EXPECT_GT(distinctColours(pixels), 20) << "Plasma through HSB is no flat colour";
    EXPECT_GT(distinctColours(previewPixels(plasma, &width, &height)), 20);

    // Without its program and without the file to load it from, the effect reads dark grey.
    auto effect = std::dynamic_pointer_cast<Shader>(previewConnectable(hsb));
    ASSERT_NE(effect, nullptr);
    const std::filesystem::path dataRoot = ofGetDataPathRoot();
    halcyra::test::TempDir empty;
    // Points the loader at an empty folder, so the step below cannot fetch the program again.
    ofSetDataPathRoot(empty.path());
    effect->program = std::make_shared<ofShader>();
    hlc_tick_previews();
    // Put back right after the step, before the fatal check, so that a failure here cannot leave
    // the empty folder as the root for later tests.
    ofSetDataPathRoot(dataRoot);
    pixels = previewPixels(hsb, &width, &height);
    ASSERT_FALSE(pixels.empty());
    // The four bytes of the bottom left pixel: 38 of 255 is a grey of about 0.15, and it is fully
    // opaque.
    EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]}), (std::vector<int>{38, 38, 38, 255}));
}

// An effect that mixes further inputs previews the effect input (Plasma, with no source in the graph)
// with the Octahedron scene at its second slot; a one-input effect gets no stand-ins, and releasing
// a mixing preview releases its effect.
TEST_F(CataloguePreviewTest, MixingEffectsShowTheEffectInputWithASecondScene) {
    const std::string pieSplit = take(hlc_create_preview(78, false));
    const std::string multiMix = take(hlc_create_preview(74, false));
    const std::string overlay = take(hlc_create_preview(77, false));  // draws without a program
    const std::string hsb = take(hlc_create_preview(1, false));
    const std::string plasma = take(hlc_create_preview(12, true));
    const std::string octahedron = take(hlc_create_preview(8, true));
    for (int i = 0; i < 3; ++i) hlc_tick_previews();  // Multi-Mix shares its weights out from its second frame
    // Gives null for an id that is unknown or belongs to a scene; the uses below pass ids of
    // effects.
    const auto effect = [](const std::string& id) { return std::dynamic_pointer_cast<Shader>(previewConnectable(id)); };
    EXPECT_TRUE(effect(hsb)->inputs.empty());
    EXPECT_EQ(effect(pieSplit)->inputs.size(), 2u);

    int width = 0, height = 0;
    const std::vector<uint8_t> first = previewPixels(plasma, &width, &height);
    const std::vector<uint8_t> second = previewPixels(octahedron, &width, &height);
    // Fatal, because the comparisons with either input would prove nothing if the two scenes
    // looked alike.
    ASSERT_GT(meanDifference(first, second), 20) << "two plainly different inputs";
    // A mix has to differ from both inputs; a preview that merely passed one of them through would
    // come close to 0 against it.
    for (const std::string& id : {pieSplit, multiMix, overlay}) {
        const std::vector<uint8_t> mixed = previewPixels(id, &width, &height);
        EXPECT_GT(distinctColours(mixed), 20) << id;
        EXPECT_GT(meanDifference(mixed, first), 8) << id;
        EXPECT_GT(meanDifference(mixed, second), 8) << id;
    }
    // Pie Split's two wedges: one of each input.
    const std::vector<uint8_t> pie = previewPixels(pieSplit, &width, &height);
    // Two wedges cover about half the frame each. Asking for 0.3 leaves room for the edges between
    // them and for pixels off by more than the tolerance.
    EXPECT_GT(shareLike(pie, first), 0.3);
    EXPECT_GT(shareLike(pie, second), 0.3);

    // The weak pointer does not keep the effect alive, so it expires only if destroying the
    // preview drops the last owner. An effect and its connections holding each other would keep it
    // from expiring.
    std::weak_ptr<Shader> released = effect(pieSplit);
    hlc_destroy_preview(pieSplit.c_str());
    EXPECT_TRUE(released.expired()) << "its connections hold the effect no longer";
    hlc_destroy_all_previews();
}

// With a source in the graph the second scene takes the source's frame size: Overlay lays it over
// the whole frame, not over one corner.
TEST_F(CataloguePreviewTest, TheSecondSceneTakesTheSizeOfTheEffectInput) {
    const std::string source = take(hlc_add_shader_video_source(12));
    const std::string overlay = take(hlc_create_preview(77, false));
    // Holds the scenes at one moment, so that the source's frame and the preview can be compared
    // pixel by pixel.
    hlc_debug_freeze_time(1.0);
    hlc_engine_start();
    std::vector<uint8_t> input, mixed;
    // The first steps may still show a preview without its final size or picture, so the condition
    // is tried again until it holds or time runs out.
    ASSERT_TRUE(eventually([&] {
        // Both frames are read in one job on the engine thread, where the GL context is in use, so
        // no step can fall between the two reads.
        return runOnEngineThread([&] {
            int w = 0, h = 0;
            mixed = previewPixels(overlay, &w, &h);
            std::shared_ptr<ofFbo> frame = VideoSourceService::getService()->videoSourceForId(source)->fbo;
            // Stays black if the sizes differ, so the read below cannot overrun the buffer.
            input.assign(mixed.size(), 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, frame->getId());
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            if (frame->getWidth() == w && frame->getHeight() == h)
                glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, input.data());
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            // A width of 1280 shows that the preview has left its 320-pixel default for the
            // source's size.
            return w == 1280 && shareLike(mixed, input) < 0.95;  // the scene covers more than a corner
        });
    })) << shareLike(mixed, input);
    // A scene that hid the source completely would pass the check above, so this one asks for some
    // of the source to remain visible.
    EXPECT_GT(shareLike(mixed, input), 0.3) << "the source shows around it";
    hlc_debug_freeze_time(-1);
    hlc_destroy_all_previews();
}

// AudioGraph (scene 84) draws its line without a program: its preview shows it and tries no load.
TEST_F(CataloguePreviewTest, AGeneratorWithoutProgramFilesDrawsAndLoadsNothing) {
    const std::string graph = take(hlc_create_preview(84, true));
    // Log lines are caught from here on, after the preview is made, so the check covers the three
    // rendering steps.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) hlc_tick_previews();
    // Ends the capture before the checks, so that their own messages reach the console.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("Could not load shader program"), std::string::npos) << output;
    auto source = std::dynamic_pointer_cast<ShaderSource>(previewConnectable(graph));
    ASSERT_TRUE(source && source->shader);
    // An empty log shows that no compilation was attempted, besides the missing error line.
    EXPECT_EQ(source->shader->compileLog, "");
    int width = 0, height = 0;
    // Two colours are enough here: the line and its background.
    EXPECT_GE(distinctColours(previewPixels(graph, &width, &height)), 2) << "the waveform's line is drawn";
}

TEST_F(CataloguePreviewTest, EffectPreviewsTakeTheSourceFrameSize) {
    const std::string source = take(hlc_add_shader_video_source(12));
    const std::string hsb = take(hlc_create_preview(1, false));
    hlc_engine_start();
    ASSERT_TRUE(eventually([&] {
        int w = 0, h = 0;
        // The size is asked for first, because reading the pixels is what fills in w; the
        // comparison on the right depends on that order.
        return runOnEngineThread([&] { return previewPixels(hsb, &w, &h).size(); }) > 0 && w == 1280;
    }));
    // Destroying previews while the engine renders them is safe.
    for (int i = 0; i < 5; ++i) {
        // Even rounds make the HSB effect and odd ones the Plasma scene, so both kinds are taken
        // away from a running engine.
        const std::string id = take(hlc_create_preview(i % 2 ? 12 : 1, i % 2 == 1));
        // Gives the engine time to render the new preview before it is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        hlc_destroy_preview(id.c_str());
    }
    hlc_destroy_all_previews();
    // The numbering restarts while the engine is running too, after six previews in this test.
    EXPECT_EQ(take(hlc_create_preview(1, false)), "preview_1");
}
