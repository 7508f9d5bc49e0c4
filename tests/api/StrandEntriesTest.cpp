// Strand files and the strand catalogue through the flat interface.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/ConfigService.h"
#include "engine/graph/Command.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofFbo.h"
#include "engine/library/StrandService.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"
#include "tests/parameters/StdoutCapture.h"
#include "tests/support/PngFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
constexpr int hsbType = 1;
constexpr int plasmaSource = 12;

using halcyra::test::take;

// The ids of a load; `load` writes the count.
template <class Load>
std::vector<std::string> loadIds(Load load) {
    // Starts at zero, so a load that returns null without writing a count yields an empty list.
    // The ids are copied before the array is freed.
    int count = 0;
    char** list = load(&count);
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back(list[i]);
    hlc_free_string_array(list, count);
    return ids;
}

// Owned copies of a record's texts, which stay valid after hlc_free_strands.
struct Strand {
    std::string id, name, previewPath;
};

std::vector<Strand> listed(HLCStrandInfo* (*getter)(int*)) {
    int count = 0;
    HLCStrandInfo* records = getter(&count);
    std::vector<Strand> list;
    // Building a std::string needs a non-null pointer, so the records must give an empty text
    // where there is no preview.
    for (int i = 0; i < count; ++i) list.push_back({records[i].id, records[i].name, records[i].previewPath});
    hlc_free_strands(records, count);
    return list;
}

std::string readFile(const fs::path& path) {
    // Binary mode keeps the bytes as written, which matters to the checks on indentation and on
    // the last character.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts over the whole process and is never reset, so the test asks only that it is above zero.
int strandsUpdates = 0;
void onStrandsUpdated() { strandsUpdates++; }

class Strands : public EngineTest {
protected:
    // Gives each test a small graph, a plasma generator feeding an HSB effect. Saving from the
    // effect's id then has a chain of two nodes to collect.
    void SetUp() override {
        EngineTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be checked here before the engine is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The tests append file names directly, so they rely on this text ending in a path
        // separator.
        folder = take(hlc_get_strands_folder());
        source = take(hlc_add_shader_video_source(plasmaSource));
        effect = take(hlc_add_shader(hsbType));
        // The connection's id is not needed later; take is there to release the returned string.
        take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0));
    }

    // The caller's part of a save: a 640 x 360 preview beside the strand file.
    std::string writePreview(const std::string& name) {
        std::string path = folder + name + ".png";
        // Filled with 255 so that alpha is already opaque; the loop only writes the three colours.
        std::vector<uint8_t> pixels(640 * 360 * 4, 255);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x) {
                // Four bytes a pixel, row by row: the last pixel (639, 359) starts at (359 * 640 +
                // 639) * 4 = 921596, four bytes before the end.
                uint8_t* p = &pixels[(y * 640 + x) * 4];
                // Red grows from 0 at the left to 255 at the right and green likewise from top to
                // bottom, while blue stays at 128. The corner checks on the loaded preview depend
                // on these values.
                p[0] = static_cast<uint8_t>(x * 255 / 639);
                p[1] = static_cast<uint8_t>(y * 255 / 359);
                p[2] = 128;
            }
        halcyra::test::writePng(path, 640, 360, pixels);
        return path;
    }

    std::string folder, source, effect;
};
}  // namespace

TEST_F(Strands, SavedStrandIsIndentedListsOnceAndLoadsWithFreshIds) {
    hlc_register_strands_updated_callback(onStrandsUpdated);
    const std::string path = folder + "Glow.json";
    const std::string preview = writePreview("Glow");
    // The first save fails on the node and the second on the name alone, as its file path is the
    // valid one used below. Neither may leave a file.
    EXPECT_FALSE(hlc_save_strand_from_node_with_preview("no-such-node", path.c_str(), "Glow", preview.c_str()));
    EXPECT_FALSE(hlc_save_strand_from_node_with_preview(effect.c_str(), path.c_str(), "../Glow", preview.c_str()));
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(hlc_save_strand_from_node_with_preview(effect.c_str(), path.c_str(), "Glow", preview.c_str()));
    EXPECT_GT(strandsUpdates, 0);

    std::string text = readFile(path);
    EXPECT_EQ(text.substr(0, 6), "{\n    ");  // four-space indent
    EXPECT_NE(text.back(), '\n');
    json saved = json::parse(text);
    EXPECT_EQ(saved["configType"], "strand");
    EXPECT_EQ(saved["preview"], preview);
    // nlohmann's default object type keeps its keys sorted, so this list is alphabetical whatever
    // their order in the file. It pins down exactly which members a strand has.
    std::vector<std::string> keys;
    for (const auto& [key, value] : saved.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"configType", "connections", "parameters", "preview", "resolution",
                                              "shaders", "sources"}));

    // Listed once, though both the registration and the rescan found it.
    auto strands = listed(hlc_get_strands);
    ASSERT_EQ(strands.size(), 1u);
    EXPECT_EQ(strands[0].name, "Glow");
    // Goes past the flat interface to the service itself, because the loaded preview's pixels are
    // needed.
    auto strand = StrandService::getService()->strandForId(strands[0].id);
    ASSERT_TRUE(strand && strand->preview->isAllocated());
    // Height 240 at the preview's proportions: 240 * 640 / 360 = 426.67, cut to 426.
    EXPECT_EQ(strand->preview->getWidth(), 426);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(strand->preview->readToPixels(rgba));
    halcyra::test::saveScreenshot("strand-preview", 426, 240, rgba);
    // The gradient preview scaled to 426 x 240 and darkened by half.
    EXPECT_NEAR(rgba[2], 64, 3);
    EXPECT_NEAR(rgba[rgba.size() - 4], 127, 3);
    EXPECT_NEAR(rgba[rgba.size() - 3], 127, 3);

    std::set<std::string> before;
    for (const auto& [id, node] : VideoSourceService::getService()->videoSources) before.insert(id);
    auto load = [&](int* count) { return hlc_load_strand(strands[0].id.c_str(), count); };
    // The same strand is loaded twice into one graph, the case in which reused ids would collide.
    auto first = loadIds(load);
    auto second = loadIds(load);
    ASSERT_GE(first.size(), 2u);
    ASSERT_EQ(second.size(), first.size());
    std::set<std::string> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    // One id repeated within a load or between the two would leave the set smaller than twice a
    // load.
    EXPECT_EQ(all.size(), first.size() * 2);  // every copy has its own ids
    EXPECT_EQ(all.count(source) + all.count(effect), 0u);
    // Each copy of the effect is fed by its own copy of the source.
    for (const auto& copy : {first, second}) {
        // Relies on a load listing the effect before its source: the first id has to name a
        // shader.
        auto shader = ShaderChainerService::getService()->shaderForId(copy[0]);
        ASSERT_TRUE(shader);
        ASSERT_EQ(shader->inputs.size(), 1u);
        // The feeder must be among the ids of the same load. The two loads share no id, so an
        // input wired to the other copy would be caught.
        std::string feeder = shader->inputs.begin()->second->start->connId();
        EXPECT_NE(std::find(copy.begin(), copy.end(), feeder), copy.end());
    }
}

TEST_F(Strands, FolderScanSkipsBrokenFilesAndOrdersNames) {
    // Of these files the malformed one, the empty one and the one of type "other" are dropped,
    // while type "full" is accepted next to "strand". The last names a preview outside the folder:
    // it stays listed but loses the preview.
    std::ofstream(folder + "a.json") << R"({"configType": "strand"})";
    std::ofstream(folder + "b.json") << "{ broken";
    std::ofstream(folder + "c.json") << "";
    std::ofstream(folder + "d.json") << R"({"configType": "full"})";
    std::ofstream(folder + "e.json") << R"({"configType": "other"})";
    std::ofstream(folder + "10.json") << R"({"configType": "strand"})";
    std::ofstream(folder + "2.json") << R"({"configType": "strand", "preview": "/etc/passwd"})";
    // Reloaded directly through the service so that its messages can be captured; each kind of
    // refusal has its own text.
    std::string log = captureStdout([] { StrandService::getService()->reload(); });
    EXPECT_NE(log.find("Could not load JSON file for"), std::string::npos);
    EXPECT_NE(log.find("is empty"), std::string::npos);
    EXPECT_NE(log.find("names a preview outside its folder"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& strand : listed(hlc_get_strands)) {
        names.push_back(strand.name);
        EXPECT_EQ(strand.previewPath, "");
    }
    // Sorted as text, which puts "10" before "2". The comparison is about which files are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"10", "2", "a", "d"}));
}

TEST_F(Strands, RenameAndDeleteStayInsideTheStrandsFolder) {
    const std::string path = folder + "Old.json";
    const std::string preview = writePreview("Old");
    ASSERT_TRUE(hlc_save_strand_from_node_with_preview(effect.c_str(), path.c_str(), "Old", preview.c_str()));
    // The id is kept for the rest of the test: it still names the strand after the rename and
    // after loadConfig.
    std::string id = listed(hlc_get_strands).at(0).id;

    // Empty and dot names, both kinds of slash and a colon: each could address something other
    // than a plain file in the folder.
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "x:y"}) {
        SCOPED_TRACE(bad);
        std::string log = captureStdout([&] { hlc_rename_strand(id.c_str(), bad); });
        EXPECT_NE(log.find("to an invalid name"), std::string::npos);
    }
    hlc_rename_strand(id.c_str(), "New");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(folder + "New.json"));
    EXPECT_EQ(listed(hlc_get_strands).at(0).name, "New");

    // A remembered strand whose file lies elsewhere is listed but never deleted.
    halcyra::test::TempDir elsewhere;
    const std::string outside = (elsewhere.path() / "Keep.json").string();
    // Its content is a valid strand, so only its place outside the strands folder can be what
    // protects it.
    std::ofstream(outside) << R"({"configType": "strand"})";
    StrandService::getService()->loadConfig(
        {{"Keep", {{"name", "Keep"}, {"path", outside}, {"id", "keep-id"}, {"imagePath", ""}}}});
    // The call reports nothing, so the surviving file is the evidence that the deletion was
    // refused.
    hlc_delete_strand("keep-id");
    EXPECT_TRUE(fs::exists(outside));

    hlc_delete_strand(id.c_str());
    EXPECT_FALSE(fs::exists(folder + "New.json"));
    EXPECT_FALSE(fs::exists(preview));
    for (const auto& strand : listed(hlc_get_strands)) EXPECT_NE(strand.id, id);
}

TEST_F(Strands, SavesRemoveWhatKilledSavesLeftAndNoneIsListed) {
    // What a save killed before its rename leaves: a temporary file beside each file the user keeps.
    const std::string strand = folder + "Glow.json";
    const std::string workspace = (appData.path() / "shows" / "set.json").string();
    const std::string config = (appData.path() / "config.json").string();
    const std::string settings = (appData.path() / "halcyra" / "preferences.json").string();
    fs::create_directories(appData.path() / "shows");
    // The leftovers hold valid strand JSON on purpose: only the name can keep the one in the
    // strands folder out of the list.
    for (const std::string& file : {strand, workspace, config, settings})
        std::ofstream(file + ".tmp-Q1w2E3") << R"({"configType": "strand"})";

    StrandService::getService()->reload();
    EXPECT_TRUE(listed(hlc_get_strands).empty());

    // These three calls must between them write all four files, as the loop below expects each to
    // exist with its leftover gone.
    ASSERT_TRUE(hlc_save_strand_from_node_with_preview(effect.c_str(), strand.c_str(), "Glow", writePreview("Glow").c_str()));
    ASSERT_TRUE(hlc_save_workspace_to_path(workspace.c_str(), "set"));
    hlc_save_default_config();
    for (const std::string& file : {strand, workspace, config, settings}) {
        EXPECT_TRUE(fs::exists(file)) << file;
        EXPECT_FALSE(fs::exists(file + ".tmp-Q1w2E3")) << file;
    }
    auto strands = listed(hlc_get_strands);
    ASSERT_EQ(strands.size(), 1u);
    EXPECT_EQ(strands[0].name, "Glow");
}

TEST_F(Strands, UnwritableSaveRegistersNothing) {
    // An ordinary file stands where the path needs a folder, so creating anything below it fails
    // whatever the user's permissions are.
    std::ofstream(folder + "file") << "a file, not a folder";
    const std::string path = folder + "file/none.json";
    std::string log = captureStdout([&] {
        EXPECT_FALSE(hlc_save_strand_from_node_with_preview(effect.c_str(), path.c_str(), "none", nullptr));
    });
    EXPECT_NE(log.find("Problem saving config."), std::string::npos);
    // A strand registered before its file was written would show up here.
    EXPECT_TRUE(listed(hlc_get_strands).empty());
}

TEST_F(Strands, TextStrandsMergeFromArraysAndRemapEveryId) {
    // The array form of a shared strand: one shader without "shaderId" is dropped.
    std::string shaderJson = ShaderChainerService::getService()->config().begin()->dump();
    json shader = json::parse(shaderJson);
    json text = {{"name", "Shared"},
                 {"shaders", json::array({shader, json::object({{"shaderType", 1}})})},
                 {"sources", json::array()},
                 {"connections", json::array()}};
    auto ids = loadIds([&](int* count) { return hlc_load_strand_from_json(text.dump().c_str(), count); });
    ASSERT_EQ(ids.size(), 1u);
    // The original effect is still in the graph, so the loaded one must not take over its id.
    EXPECT_NE(ids[0], shader["shaderId"].get<std::string>());

    int count = 0;
    std::string log = captureStdout([&] { EXPECT_EQ(hlc_load_strand_from_json("{nope", &count), nullptr); });
    EXPECT_NE(log.find("Could not parse strand JSON: "), std::string::npos);
    EXPECT_EQ(count, 0);

    // An id keeps its readable part and gets eight new characters. "Hue-Shift-0011aabb" has its
    // ending replaced, 10 + 8 = 18 characters; "plain" has none to replace and gains a dash and
    // eight more, 6 + 8 = 14.
    json params = {{"a", {{"paramId", "Hue-Shift-0011aabb"}}}, {"b", {{"paramId", "plain"}}}};
    json remapped = ConfigService::remapStrandIds(params);
    std::string hue = remapped["a"]["paramId"], plain = remapped["b"]["paramId"];
    EXPECT_EQ(hue.substr(0, 10), "Hue-Shift-");
    EXPECT_EQ(hue.size(), 18u);
    EXPECT_EQ(plain.substr(0, 6), "plain-");
    EXPECT_EQ(plain.size(), 14u);
}

TEST_F(Strands, SharedIdsAreRenamedWhereTheyStandNeverInsideOtherTexts) {
    // Ids a stranger may choose: "value" and "param" are also member names, "1" a digit of numbers.
    json shader = json::parse(ShaderChainerService::getService()->config().begin()->dump());
    // Each id is chosen to clash with something else in the JSON. A replacement over the raw text
    // would also hit the member "value", the member "param" and the 1 in 1.5.
    shader["shaderId"] = "value";
    ASSERT_TRUE(shader.contains("param"));
    for (auto& [name, parameter] : shader["param"].items()) {
        if (name == "Saturation") {
            parameter["paramId"] = "param";
            parameter["value"] = 1.5;
        } else if (name == "Hue") {
            parameter["paramId"] = "1";
        }
    }
    auto ids = loadIds([&](int* count) {
        // Here the shaders are an object keyed by id, the other form a load accepts besides
        // arrays.
        return hlc_load_strand_from_json(json{{"shaders", {{"value", shader}}}}.dump().c_str(), count);
    });
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_NE(ids[0], "value");
    int count = 0;
    HLCParameterInfo* records = hlc_get_parameters(ids[0].c_str(), &count);
    // Without this flag the loop would pass silently if no parameter were called Saturation.
    bool isSaturationSeen = false;
    for (int i = 0; i < count; ++i) {
        if (std::string(records[i].name) != "Saturation") continue;
        isSaturationSeen = true;
        EXPECT_FLOAT_EQ(records[i].value, 1.5f);  // the saved value survives
        // rfind with position 0 can match only at the start, so this tests for a prefix: the id
        // "param" became "param-" and a new ending.
        EXPECT_EQ(std::string(records[i].paramId).rfind("param-", 0), 0u) << records[i].paramId;
    }
    hlc_free_parameter_infos(records, count);
    EXPECT_TRUE(isSaturationSeen);

    // "1" stands as map key, shaderId, connection start and stage entry, where it is an id, and
    // also as a name, inside a note and as a number, where it is not. Only the first group may
    // change.
    json strand = {{"shaders", {{"1", {{"shaderId", "1"}, {"note", "1 and value"}, {"name", "1"}}}}},
                   {"connections", {{"value", {{"id", "value"}, {"start", "1"}, {"end", "x"}, {"inputSlot", 1}}}}},
                   {"parameters", {{"stageShaders", {"1"}}}}};
    json remapped = ConfigService::remapStrandIds(strand);
    ASSERT_EQ(remapped["shaders"].size(), 1u);
    // Each map has a single entry, so its first key is the renamed one, to which all references
    // are compared.
    const std::string shaderId = remapped["shaders"].begin().key(), connectionId = remapped["connections"].begin().key();
    EXPECT_NE(shaderId, "1");
    EXPECT_NE(connectionId, "value");
    const json& node = remapped["shaders"][shaderId];
    EXPECT_EQ(node["shaderId"], shaderId);
    EXPECT_EQ(node["note"], "1 and value");  // never inside other texts
    EXPECT_EQ(node["name"], "1");            // nor a name
    const json& link = remapped["connections"][connectionId];
    EXPECT_EQ(link["id"], connectionId);
    EXPECT_EQ(link["start"], shaderId);
    // No node in the strand is called "x", so this end has nothing to be renamed to and stays.
    EXPECT_EQ(link["end"], "x");
    EXPECT_EQ(link["inputSlot"], 1);
    EXPECT_EQ(remapped["parameters"]["stageShaders"], json::array({shaderId}));
}

TEST_F(Strands, DeeplyNestedStrandsAreRefusedWithOneLine) {
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // for refusal. Parsing or walking such a text recursively could exhaust the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    hlc_engine_start();  // through the engine thread, as the program loads them
    // Starts at -1 so that the zero checked below must have been written by the refused load.
    int count = -1;
    std::string log = captureStdout([&] {
        EXPECT_EQ(hlc_load_strand_from_json((R"({"shaders": )" + deep + "}").c_str(), &count), nullptr);
    });
    EXPECT_EQ(count, 0);
    EXPECT_NE(log.find("Could not parse strand JSON: nested deeper than 128 levels"), std::string::npos) << log;

    const std::string path = folder + "Deep.json";
    // Saved as a normal strand first, without a preview, so that it is registered and has an id.
    // The file is then overwritten behind the store's back, and the load by id has to meet the
    // depth limit on reading it.
    ASSERT_TRUE(hlc_save_strand_from_node_with_preview(effect.c_str(), path.c_str(), "Deep", nullptr));
    std::string id;
    for (const auto& strand : listed(hlc_get_strands))
        if (strand.name == "Deep") id = strand.id;
    ASSERT_FALSE(id.empty());
    std::ofstream(path, std::ios::trunc) << R"({"configType": "strand", "shaders": )" << deep << "}";
    log = captureStdout([&] { EXPECT_EQ(hlc_load_strand(id.c_str(), &count), nullptr); });
    EXPECT_EQ(count, 0);
    EXPECT_NE(log.find("nested deeper than 128 levels"), std::string::npos) << log;
    // The refusal must not take the engine thread down with it.
    EXPECT_TRUE(hlc_engine_is_running());
    hlc_engine_stop();
}
