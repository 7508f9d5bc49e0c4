/*
 * Exercises the settings side of the flat C interface against a real engine: the schema array,
 * numbers and strings in the store, the output resolution with its callbacks, workspace files,
 * frozen time and the registry dump. Tests that write values or read time start the engine first;
 * the schema and registry tests work without that. The callbacks are plain functions without a
 * context argument, so they report through file-level state that the test body reads afterwards.
 * Strings and arrays the interface hands out go back through its matching free entry once their
 * contents are checked.
 */
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <limits>
#include <set>

#include "engine/api/EngineThread.h"
#include "engine/graph/TimeParameters.h"
#include "engine/parameters/Parameter.h"
#include "tests/api/EngineFixture.h"

namespace {
// Atomic here and a mutex below, so a callback on another thread than the test's cannot race with
// the checks. Nothing resets either of them: the exact counts rely on a single test registering
// the callbacks.
std::atomic<int> resolutionCalls{0};
std::mutex settingsMutex;
std::vector<std::string> changedSettings;

void onResolution() { resolutionCalls++; }
void onSetting(const char* id) {
    // The id is copied into a std::string under the lock, so the pointer need not outlive the
    // call.
    std::lock_guard lock(settingsMutex);
    changedSettings.push_back(id);
}
}  // namespace

TEST_F(EngineTest, SchemaCrossesAsRecordsInSchemaOrder) {
    // Starts at -1 so that a call that never writes the count fails the check for more than zero.
    int count = -1;
    HLCSettingInfo* schema = hlc_get_setting_schema(&count);
    ASSERT_NE(schema, nullptr);
    ASSERT_GT(count, 0);
    // Points into the schema array, so every check on it has to come before the array is freed.
    const HLCSettingInfo* resolution = nullptr;
    std::set<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.insert(schema[i].id);
        if (std::string(schema[i].id) == "output.resolution") resolution = &schema[i];
    }
    // The set drops repeated ids, so its size equals the count only when each id occurs once.
    EXPECT_EQ(ids.size(), static_cast<size_t>(count)) << "ids are unique";
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->kind, 3);
    EXPECT_STREQ(resolution->defaultString, "720p");
    // Guards the read of index 4 below. That index is also what hlc_set_resolution takes for 1920
    // x 1080.
    ASSERT_GE(resolution->optionCount, 7);
    EXPECT_STREQ(resolution->optionValues[4], "1080p");
    hlc_free_setting_schema(schema, count);
    hlc_free_setting_schema(nullptr, 3);
    // A null count pointer still gets the array.
    schema = hlc_get_setting_schema(nullptr);
    EXPECT_NE(schema, nullptr);
    // The count is still the one from the first call, as the second was given no place to write
    // it.
    hlc_free_setting_schema(schema, count);
}

TEST_F(EngineTest, ValuesAreReadAndWrittenThroughTheStore) {
    hlc_engine_start();
    struct Case {
        const char* key;
        double write;
        double read;
    };
    // A toggle stores value != 0; numbers are clamped by the store's validation, which refuses NaN
    // for toggles and numbers alike (the value stays).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases build on each other in this order: 0.5 is stored as 1, 0.0 turns it back to 0 and
    // NaN leaves that 0; 5000 is clamped to 4000, which the last NaN leaves alone.
    for (Case c : {Case{"output.autoAdvance", 0.5, 1.0}, Case{"output.autoAdvance", 0.0, 0.0},
                   Case{"output.autoAdvance", nan, 0.0}, Case{"midi.smoothingMs", 5000.0, 4000.0},
                   Case{"midi.smoothingMs", nan, 4000.0}}) {
        hlc_set_setting_number(c.key, c.write);
        EXPECT_EQ(hlc_get_setting_number(c.key), c.read) << c.key << " " << c.write;
    }
    // Unknown and null keys read as 0.0, the same as a stored zero.
    EXPECT_EQ(hlc_get_setting_number("no.such.key"), 0.0);
    EXPECT_EQ(hlc_get_setting_number(nullptr), 0.0);
    char* text = hlc_get_setting_string("output.resolution");
    EXPECT_STREQ(text, "720p");
    hlc_free_string(text);
    text = hlc_get_setting_string(nullptr);
    EXPECT_STREQ(text, "");
    hlc_free_string(text);
    hlc_set_setting_string(nullptr, "x");
    hlc_set_setting_number(nullptr, 1);
}

TEST_F(EngineTest, ResolutionGoesThroughTheStoreToTheLayoutAndTheCallbacks) {
    hlc_register_resolution_changed_callback(onResolution);
    hlc_register_settings_changed_callback(onSetting);
    hlc_register_settings_changed_callback(onSetting);  // a second registration adds no forwarder
    hlc_engine_start();
    EXPECT_EQ(hlc_get_output_resolution(), 3);
    EXPECT_EQ(hlc_get_output_width(), 1280.0f);

    // Both indexes are refused. The single resolution call and the single changed id checked below
    // also show that a refused index notifies nobody.
    for (int ignored : {7, -1}) hlc_set_resolution(ignored);
    EXPECT_EQ(hlc_get_output_resolution(), 3);
    hlc_set_resolution(4);
    EXPECT_EQ(hlc_get_output_resolution(), 4);
    EXPECT_EQ(hlc_get_output_width(), 1920.0f);
    EXPECT_EQ(hlc_get_output_height(), 1080.0f);
    EXPECT_EQ(resolutionCalls.load(), 1);
    {
        std::lock_guard lock(settingsMutex);
        EXPECT_EQ(changedSettings, std::vector<std::string>{"output.resolution"});
    }

    // A null resolution callback cancels the forwarder.
    hlc_register_resolution_changed_callback(nullptr);
    // The reset brings the width back to 1280, a real change, yet the counter stays at one because
    // the forwarder is gone.
    hlc_reset_settings(nullptr);
    EXPECT_EQ(hlc_get_output_width(), 1280.0f);
    EXPECT_EQ(resolutionCalls.load(), 1);
}

TEST_F(EngineTest, WorkspacesSaveAndOpenByName) {
    hlc_engine_start();
    std::string file = (appData.path() / "Late Set.json").string();
    hlc_set_resolution(2);
    hlc_save_workspace_to_path(file.c_str(), "Late Set");
    std::ifstream in(file);
    // With exceptions off, a missing or malformed file parses to a discarded value, which the
    // is_object check then rejects.
    nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_FALSE(saved.contains("workspace"));
    EXPECT_EQ(saved["configType"], "full");

    halcyra::test::LogCapture log;
    EXPECT_FALSE(hlc_load_workspace((appData.path() / "missing.json").c_str()));
    EXPECT_TRUE(log.contains("Bridge", "hlc_load_workspace: failed to open "));
    EXPECT_FALSE(hlc_load_workspace(nullptr));
    EXPECT_TRUE(hlc_load_workspace(file.c_str()));

    // Unlike the workspace file above, config.json does carry the workspace's name.
    hlc_save_default_config();
    std::ifstream config(appData.path() / "config.json");
    nlohmann::json current = nlohmann::json::parse(config, nullptr, false);
    ASSERT_TRUE(current.is_object());
    EXPECT_EQ(current["workspace"]["name"], "Late Set");
    EXPECT_TRUE(std::filesystem::exists(appData.path() / "halcyra" / "preferences.json"));
}

TEST_F(EngineTest, FrozenTimeHoldsUntilReleased) {
    hlc_engine_start();
    hlc_debug_freeze_time(2.5);
    // Several separate trips to the engine thread: time that still advanced would differ on a
    // later one.
    for (int i = 0; i < 3; ++i) {
        float time = runOnEngineThread([] { return TimeParameters::instance().time->value; });
        EXPECT_FLOAT_EQ(time, 2.5f);
    }
    // A negative value releases the clock. The empty job then makes one more pass through the
    // engine thread before time is read again.
    hlc_debug_freeze_time(-1);
    runOnEngineThread([] {});
    EXPECT_GT(runOnEngineThread([] { return TimeParameters::instance().time->value; }), 0.0f);
    EXPECT_NE(runOnEngineThread([] { return TimeParameters::instance().time->value; }), 2.5f);
}

TEST_F(EngineTest, RegistrySizesDescribeTheEngine) {
    char* text = hlc_dump_registry_sizes();
    ASSERT_NE(text, nullptr);
    nlohmann::json sizes = nlohmann::json::parse(text);
    // The parsed document holds its own copy, so the text can go before the checks.
    hlc_free_string(text);
    EXPECT_GE(sizes["parameters"].get<int>(), 3) << "the time Parameters at least";
    EXPECT_GE(sizes["oscillators"].get<int>(), 3);
    EXPECT_TRUE(sizes["topOwners"].is_object());
    EXPECT_LE(sizes["topOwners"].size(), 6u);
    EXPECT_EQ(sizes["resolution"], "1280x720");
    EXPECT_FALSE(sizes.contains("gpu")) << "Mesa reports no memory figures";
}
