/*
 * Checks how the engine's state is saved to config.json and to workspace files, how it is loaded
 * back, and how the user's settings override parts of it. The fixture points the app-data folder
 * at a temporary directory and replaces the elapsed-time source with a counter, so the delay
 * before a save passes without sleeping. Changes are marked dirty or found by comparison, the
 * frame step builds the text, and a writer thread puts it on disk, so a test has to wait for
 * queued saves before it looks at a file. Later cases take failing disks, damaged files and the
 * hand-over between SettingsStore and the services.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/api/EngineThread.h"
#include "engine/runtime/ConfigService.h"
#include "engine/runtime/EnginePreferences.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/SettingsStore.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/sources/FrameCacheBudget.h"
#include "tests/core/SettingsTestFiles.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

using nlohmann::json;
using halcyra::test::LogCapture;
using halcyra::test::readText;
using halcyra::test::FullDisk;
using halcyra::test::setAsideFiles;
using halcyra::test::temporaryFiles;
using halcyra::test::writeText;
using halcyra::test::TempDir;
namespace fs = std::filesystem;

namespace {
// Every case runs in a process of its own, so the service and the settings store start fresh.
class ConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument makes setenv replace a value inherited from the shell, so a test run
        // does not touch the user's real folder.
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        // Time stands still unless a test adds to `seconds`, which makes a limit such as 1.0 s
        // exact to one 0.1 s step.
        ofSetElapsedTimeSource([this] { return seconds; });
    }
    // The time source captures `this`, so it has to be dropped before the fixture is destroyed.
    void TearDown() override { ofSetElapsedTimeSource({}); }

    fs::path configFile() const { return configFile(appData.path()); }
    // The static form takes the folder as an argument, for a test whose app-data folder is not the
    // fixture's own.
    static fs::path configFile(const fs::path& folder) { return folder / "config.json"; }
    // json::parse throws on text that is not JSON, so a partly written file fails the test here.
    json savedConfig() const { return json::parse(readText(configFile())); }

    // Frame steps until `until`, then waits for the writer thread, as a later look at the disk would.
    void runUntil(double until) {
        // Repeated adding of 0.1 gathers rounding error. Without the tolerance, a sum just short
        // of `until` would give one step too many, enough to reach a 1.0 s limit where a test
        // expects 0.9 s.
        while (seconds < until - 1e-9) {
            seconds += 0.1;
            ConfigService::getService()->update();
        }
        ConfigService::getService()->waitForSaves();
    }
    // The periodic comparison, then the wait for what it queued.
    static void compare() {
        ConfigService::getService()->checkForChanges();
        ConfigService::getService()->waitForSaves();
    }

    TempDir appData;
    // The counter behind the elapsed time, in seconds.
    double seconds = 100.0;
};
}  // namespace

TEST_F(ConfigServiceTest, FoldersFollowTheAppDataVariable) {
    // Backslashes become forward slashes and the trailing one is dropped, so callers can append
    // "/name" without doubling the separator.
    setenv("HALCYRA_APPDATA", "C:\\Users\\me\\Halcyra\\", 1);
    EXPECT_EQ(ConfigService::appDataFolder(), "C:/Users/me/Halcyra");

    setenv("HALCYRA_APPDATA", "", 1);  // empty counts as unset, never the root folder
    setenv("LOCALAPPDATA", appData.path().c_str(), 1);
    // The fallback gets a "/Halcyra" subfolder, while a folder given by HALCYRA_APPDATA is used as
    // it is.
    EXPECT_EQ(ConfigService::appDataFolder(), appData.path().string() + "/Halcyra");
    unsetenv("LOCALAPPDATA");

    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    std::string root = appData.path().string();
    EXPECT_EQ(ConfigService::configPath(), root + "/config.json");
    EXPECT_EQ(ConfigService::userDataFolder(), root + "/halcyra");
    // Nothing in this test creates the folder itself: asking for the paths is enough to make it.
    EXPECT_TRUE(fs::is_directory(root + "/halcyra"));
    // The strands and videos folders end in a slash, the user-data and shader folders do not. Code
    // that joins file names to them depends on the difference.
    EXPECT_EQ(ConfigService::strandsFolder(), root + "/halcyra/strands/");
    EXPECT_EQ(ConfigService::videosFolder(), root + "/halcyra/videos/");
    EXPECT_EQ(ConfigService::shaderFolder(101), root + "/halcyra/shaders/Blur");

    std::vector<std::string> folders = ConfigService::getService()->shaderFolders();
    // An assertion that stops the test, as front() and back() are undefined on an empty vector.
    ASSERT_EQ(folders.size(), 79u);
    EXPECT_EQ(folders.front(), root + "/halcyra/shaders/HSB");
    EXPECT_EQ(folders.back(), root + "/halcyra/shaders/Autotangent");
    // The list keeps duplicates: Glitch is in it twice, so the 79 entries name at most 78
    // different folders.
    EXPECT_EQ(std::count(folders.begin(), folders.end(), root + "/halcyra/shaders/Glitch"), 2);
}

TEST_F(ConfigServiceTest, BurstOfChangesIsWrittenOnceASecondAfterTheLast) {
    ConfigService* config = ConfigService::getService();
    // The changes fall at 100.0, 100.4 and 100.8 s and the loop ends at 101.2 s. A delay counted
    // from the first change would have written the file at 101.0 s; counted from the last, it is
    // due at 101.8 s.
    for (int i = 0; i < 3; ++i) {
        config->markDirty();
        runUntil(seconds + 0.4);
    }
    EXPECT_FALSE(fs::exists(configFile()));  // 0.4 s after the third change
    runUntil(seconds + 0.5);
    EXPECT_FALSE(fs::exists(configFile()));  // 0.9 s
    runUntil(seconds + 0.1);
    ASSERT_TRUE(fs::exists(configFile()));   // 1.0 s

    // Sorted members, 4-blank indentation, LF line ends, null for empty sections, no final line end.
    std::string text = readText(configFile());
    // rfind with position 0 looks at the start of the text only, so this is a prefix test.
    EXPECT_EQ(text.rfind("{\n    \"audio\": ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    json document = json::parse(text);
    EXPECT_EQ(document["configType"], "full");
    EXPECT_TRUE(document["connections"].is_null());
    // No workspace is open, so the member is left out altogether, unlike the empty sections, which
    // are written as null.
    EXPECT_FALSE(document.contains("workspace"));
    EXPECT_EQ(document.size(), 11u);
    EXPECT_EQ(text, document.dump(4));  // nothing but the library's own sorted form

    // With the file gone, a further write would show by bringing it back. Other tests here use the
    // same trick to prove that nothing was saved.
    fs::remove(configFile());
    runUntil(seconds + 5);
    EXPECT_FALSE(fs::exists(configFile()));  // nothing pending any more
}

TEST_F(ConfigServiceTest, PeriodicComparisonSavesOnlyWhenTheWorkspaceDrifted) {
    ConfigService* config = ConfigService::getService();
    compare();  // nothing saved yet: the first comparison saves
    ASSERT_TRUE(fs::exists(configFile()));
    fs::remove(configFile());
    compare();
    EXPECT_FALSE(fs::exists(configFile()));
    // An invalid UTF-8 byte is left out rather than failing the save.
    config->setWorkspace(std::make_shared<Workspace>(Workspace{"s\xff" "et", "/shows/set.json"}));
    // There is no markDirty before this: the comparison finds the new workspace by itself.
    compare();
    EXPECT_EQ(savedConfig()["workspace"], json({{"name", "set"}, {"path", "/shows/set.json"}}));
}

TEST_F(ConfigServiceTest, SavedWorkspaceFileOmitsItselfAndTheNextConfigNamesIt) {
    ConfigService* config = ConfigService::getService();
    // A workspace is already open, so its absence from the saved file below comes from the kind of
    // file and not from having nothing to write.
    config->setWorkspace(std::make_shared<Workspace>(Workspace{"old", "/shows/old.json"}));
    fs::path file = appData.path() / "shows" / "gig.json";
    // The "shows" folder does not exist yet, so saving has to create it. The call returns the
    // result of the write, and the file can be read straight after.
    ASSERT_TRUE(config->saveWorkspace(file.string(), "gig"));
    json saved = json::parse(readText(file));
    EXPECT_FALSE(saved.contains("workspace"));
    EXPECT_EQ(saved["configType"], "full");
    ASSERT_TRUE(config->workspace());
    EXPECT_EQ(config->workspace()->name, "gig");

    // Saving a workspace also leads to a new config.json, with no markDirty from the test. The 1.1
    // s covers the one-second delay plus one frame step.
    runUntil(seconds + 1.1);
    EXPECT_EQ(savedConfig()["workspace"], json({{"name", "gig"}, {"path", file.string()}}));

    // A workspace that could not be written does not become the open one.
    LogCapture log;
    // A regular file where the path needs a folder makes the write fail whatever the user's
    // permissions are.
    writeText(appData.path() / "plain", "x");
    EXPECT_FALSE(config->saveWorkspace((appData.path() / "plain" / "w.json").string(), "w"));
    EXPECT_EQ(config->workspace()->name, "gig");
    EXPECT_TRUE(log.contains("ConfigService", "Failed to save config to: "));
}

// The frame step only builds a save's text; the writer thread writes the saves in the order they
// were queued, so the last one made is the one on disk, and no temporary file is left behind.
TEST_F(ConfigServiceTest, QueuedSavesAreWrittenInTheOrderTheyWereMade) {
    ConfigService* config = ConfigService::getService();
    std::vector<std::shared_future<bool>> written;
    for (int i = 0; i < 20; ++i) {
        config->setWorkspace(std::make_shared<Workspace>(Workspace{"set " + std::to_string(i), "/set.json"}));
        // The returned future becomes ready with the result of this one write; it is valid only if
        // a save was queued.
        written.push_back(config->queueSaveNow());
    }
    for (const std::shared_future<bool>& each : written) {
        ASSERT_TRUE(each.valid());
        EXPECT_TRUE(each.get());
    }
    // All twenty saves went to the same path, so the name left in the file shows which write came
    // last.
    EXPECT_EQ(savedConfig()["workspace"]["name"], "set 19");
    EXPECT_TRUE(temporaryFiles(configFile()).empty());
    // The comparison right after a save queues nothing: that save, written or on its way, holds the
    // same document.
    config->setWorkspace(std::make_shared<Workspace>(Workspace{"set 20", "/set.json"}));
    ASSERT_TRUE(config->queueSaveNow().valid());
    EXPECT_FALSE(config->checkForChanges().valid());
    // The last document written is the compared copy: an unchanged workspace queues nothing more.
    config->waitForSaves();
    // The wait has to come before the remove, or a save still on its way could put the file back.
    fs::remove(configFile());
    compare();
    EXPECT_FALSE(fs::exists(configFile()));

    // A user's workspace file goes through the same queue, after what was queued before it.
    const fs::path show = appData.path() / "show.json";
    config->setWorkspace(std::make_shared<Workspace>(Workspace{"before", "/before.json"}));
    std::shared_future<bool> before = config->queueSaveNow();
    EXPECT_TRUE(config->saveWorkspace(show.string(), "show"));
    // A wait of zero only polls. saveWorkspace returned after its own write, and this save was
    // queued ahead of it, so it must be finished already.
    EXPECT_TRUE(before.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    EXPECT_FALSE(json::parse(readText(show)).contains("workspace"));
    EXPECT_EQ(config->workspace()->name, "show");
}

TEST_F(ConfigServiceTest, FailedWriteKeepsTheOldFileAndTheChangePending) {
    ConfigService* config = ConfigService::getService();
    // saveNow returns with the file written, which gives a known text to compare with after the
    // failures.
    config->saveNow();
    std::string before = readText(configFile());

    LogCapture log;
    {
        // Writes fail for as long as this object lives; the end of the block gives the room back.
        FullDisk full;
        config->setWorkspace(std::make_shared<Workspace>(Workspace{"w", "/w.json"}));
        config->markDirty();
        runUntil(seconds + 1.1);
        EXPECT_EQ(readText(configFile()), before);
        // A failure that lasts is reported once, however many changes try again.
        for (int change = 0; change < 3; ++change) {
            // Every round sets off another failing attempt, and the comparison after the loop adds
            // one more chance to report, yet the log must still hold a single entry.
            config->markDirty();
            runUntil(seconds + 1.1);
        }
        compare();
    }
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message.rfind("Failed to save config to: " + configFile().string() + " (cannot write", 0),
              0u)
        << log.entries()[0].message;
    // A failed write also removes its temporary file.
    EXPECT_TRUE(temporaryFiles(configFile()).empty());

    // Still pending: tried again once the disk has room, without another change.
    runUntil(seconds + 5);
    EXPECT_EQ(savedConfig()["workspace"]["name"], "w");
}

TEST_F(ConfigServiceTest, AFullDiskThatIsFreedGetsThePendingChangeWithinSeconds) {
    halcyra::test::SmallDisk disk(appData.path() / "small", 4 << 20);
    HALCYRA_REQUIRE_SMALL_DISK(disk);
    // Set before the service is first used, so its files land on the small disk. The fixture's
    // configFile() without an argument still names the outer folder, hence the explicit folder in
    // the checks below.
    setenv("HALCYRA_APPDATA", (appData.path() / "small").c_str(), 1);
    ConfigService* config = ConfigService::getService();
    // Saved while there is still room, so the full disk meets an existing file that must survive.
    config->saveNow();
    ASSERT_TRUE(fs::exists(configFile(appData.path() / "small")));
    ASSERT_TRUE(disk.fill());

    LogCapture log;
    config->setWorkspace(std::make_shared<Workspace>(Workspace{"pending", "/pending.json"}));
    config->markDirty();
    // Frame steps of 0.1 s; each waits for what it queued, as the disk would have it by then.
    auto step = [&] {
        seconds += 0.1;
        config->update();
        config->waitForSaves();
    };
    auto isSaved = [&] {
        // With exceptions turned off, broken text gives a discarded value that is not an object,
        // so a damaged file counts as not saved instead of ending the test. A document without an
        // open workspace gives the default "" and also counts as not saved.
        json saved = json::parse(readText(configFile(appData.path() / "small")), nullptr, false);
        return saved.is_object() && saved.value("/workspace/name"_json_pointer, "") == "pending";
    };
    while (log.entries().empty() && seconds < 200) step();
    for (int i = 0; i < 100; ++i) step();  // ten seconds of a full disk
    ASSERT_FALSE(isSaved());
    ASSERT_EQ(log.entries().size(), 1u);  // one line for the fault, not one per try
    EXPECT_NE(log.entries()[0].message.find("No space left on device"), std::string::npos) << log.entries()[0].message;

    disk.free();
    const double freedAt = seconds;
    while (!isSaved() && seconds < freedAt + 60) step();
    EXPECT_TRUE(isSaved());
    // The loop goes on for up to 60 s, but the retry has to succeed within 5 s on the fake clock,
    // without another markDirty.
    EXPECT_LE(seconds - freedAt, 5.0);
    EXPECT_TRUE(temporaryFiles(configFile(appData.path() / "small")).empty());
}

TEST_F(ConfigServiceTest, AConfigThatIsNotARegularFileIsReportedAndNeverReplaced) {
    // A directory under the config's name exists but cannot be read as a file, and a save must not
    // put a file in its place.
    fs::create_directory(configFile());
    LogCapture log;
    testing::internal::CaptureStdout();
    ConfigService::getService()->loadDefault();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.contains("ConfigService", "Unreadable file " + configFile().string() + " (not a regular file)"));
    for (int attempt = 0; attempt < 3; ++attempt) ConfigService::getService()->saveNow();
    // Loading has logged a line of its own, so the failed saves are counted by their prefix and
    // not by the size of the log.
    int saveLines = 0;
    for (const auto& entry : log.entries())
        if (entry.message.rfind("Failed to save config to: ", 0) == 0) saveLines++;
    EXPECT_EQ(saveLines, 1);
    EXPECT_TRUE(fs::is_directory(configFile()));
}

TEST_F(ConfigServiceTest, SectionErrorsAreReportedAndLaterSectionsStillLoad) {
    // Only the empty "parameters" object gives an error. The number for "shaders", the other
    // "configType" and the extra member pass without a line, and the workspace after them is still
    // loaded.
    writeText(configFile(), R"({"parameters": {}, "shaders": 5, "workspace": {"name": "live", "path": "/live.json"},
                                "configType": "strand", "extra": [1]})");
    ConfigService* config = ConfigService::getService();
    testing::internal::CaptureStderr();
    config->loadDefault();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("Error loading Parameters config: [json.exception.", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    ASSERT_TRUE(config->workspace());
    EXPECT_EQ(config->workspace()->name, "live");

    // A workspace record without a name is reported and leaves the open workspace as it was.
    writeText(configFile(), R"({"parameters": {}, "workspace": {"path": "/other.json"}})");
    testing::internal::CaptureStderr();
    config->load(configFile().string());
    errors = testing::internal::GetCapturedStderr();
    size_t parameters = errors.find("Error loading Parameters config: ");
    // The missing name reads as null, and turning null into a string is what raises this error.
    size_t workspace = errors.find("Error loading Workspace config: [json.exception.type_error.302] type must be "
                                   "string, but is null\n");
    ASSERT_NE(parameters, std::string::npos) << errors;
    ASSERT_NE(workspace, std::string::npos) << errors;
    EXPECT_LT(parameters, workspace);  // sections load in their fixed order
    EXPECT_EQ(config->workspace()->name, "live");
}

TEST_F(ConfigServiceTest, UnreadableConfigIsKeptAsideBeforeItCanBeReplaced) {
    // One damaged file: its text, whether a copy must be set aside, and the exact text expected on
    // standard output.
    struct Case {
        const char* text;
        bool isKept;
        std::string printed;
    };
    // The truncated text is reported in the log only. The array is valid JSON but has no sections,
    // so it also prints a line. The empty file has no content to preserve, so no copy is made.
    const Case cases[] = {
        {R"({"layout": {"resolution": 4}, "work)", true, ""},  // truncated
        {"[]", true, configFile().string() + " holds no workspace (its JSON is not an object): nothing loaded\n"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // Copies from the case before would spoil the count below.
        for (const fs::path& kept : setAsideFiles(appData.path())) fs::remove(kept);
        writeText(configFile(), c.text);
        LogCapture log;
        testing::internal::CaptureStdout();
        ConfigService::getService()->loadDefault();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.text;

        std::vector<fs::path> kept = setAsideFiles(appData.path());
        // Stops the test on a wrong count, as kept[0] is read next.
        ASSERT_EQ(kept.size(), c.isKept ? 1u : 0u) << c.text;
        if (!c.isKept) continue;
        EXPECT_EQ(readText(kept[0]), c.text);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_NE(log.entries()[0].message.find(kept[0].string()), std::string::npos);
        // The save now replaces config.json, and the copy must still hold the original text byte
        // for byte.
        ConfigService::getService()->saveNow();
        EXPECT_EQ(savedConfig()["configType"], "full");
        EXPECT_EQ(readText(kept[0]), c.text);
    }

    // A first start: no file is no parse failure.
    fs::remove(configFile());
    LogCapture log;
    testing::internal::CaptureStdout();
    ConfigService::getService()->loadDefault();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.contains("ConfigService", "no saved workspace at " + configFile().string() +
                                                  " yet: starting with an empty graph"));
}

TEST_F(ConfigServiceTest, OpenedWorkspaceIsNamedAfterItsOwnFile) {
    ConfigService* config = ConfigService::getService();
    fs::path file = appData.path() / "shows" / "Late Set.json";
    // The stored name and path belong to another file, as after a copy or a rename. The name comes
    // from the opened file itself: "Late Set.json" gives "Late Set".
    writeText(file, R"({"shaders": null, "sources": null, "connections": null,
                        "workspace": {"name": "other", "path": "/elsewhere.json"}, "configType": "full"})");
    ASSERT_TRUE(config->openWorkspace(file.string()));
    EXPECT_EQ(config->workspace()->name, "Late Set");
    EXPECT_EQ(config->workspace()->path, file.string());
    // Opening a workspace also gets it into config.json, without a markDirty here.
    runUntil(seconds + 1.1);
    EXPECT_EQ(savedConfig()["workspace"]["name"], "Late Set");

    LogCapture log;
    // Broken JSON and a missing file both make openWorkspace return false and leave the open
    // workspace as it was.
    writeText(file, R"({"shaders": )");
    EXPECT_FALSE(config->openWorkspace(file.string()));
    EXPECT_FALSE(config->openWorkspace((appData.path() / "missing.json").string()));
    EXPECT_EQ(config->workspace()->name, "Late Set");
    EXPECT_EQ(readText(file), R"({"shaders": )");  // a file that is only read is never moved
    EXPECT_TRUE(log.contains("Bridge", "hlc_load_workspace: failed to parse JSON"));
    EXPECT_TRUE(log.contains("Bridge", "hlc_load_workspace: failed to open " + (appData.path() / "missing.json").string()));
}

TEST_F(ConfigServiceTest, SettingsApplyOnlyOnceTheStoreIsLoaded) {
    SettingsStore& store = SettingsStore::instance();
    ConfigService* config = ConfigService::getService();
    targetFrameRate = 60;
    // The frame rate is stored as text and becomes a number when applied.
    store.set("output.frameRate", "24");
    config->applySettings();
    EXPECT_EQ(targetFrameRate.load(), 60);
    // The value set earlier is kept by the store and takes effect now without being set again.
    store.setLoaded(true);
    config->applySettings();
    EXPECT_EQ(targetFrameRate.load(), 24);
}

TEST_F(ConfigServiceTest, SettingsApplyTheClipFrameCache) {
    SettingsStore& store = SettingsStore::instance();
    store.setLoaded(true);
    halcyra::FrameCacheBudget& cache = halcyra::FrameCacheBudget::instance();
    // A budget of 0 selects the automatic size, read here as the reference for the "auto" setting
    // below.
    cache.setBudget(0);
    const uint64_t automatic = cache.budgetBytes();

    store.set("performance.frameCacheBudget", "2048");
    store.set("performance.frameCache", false);
    ConfigService::getService()->applySettings();
    // The setting counts megabytes of 1024 * 1024 bytes: 2048 * 1048576 = 2147483648, one more
    // than a signed 32-bit integer can hold.
    EXPECT_EQ(cache.budgetBytes(), 2147483648u);
    EXPECT_FALSE(cache.enabled.load());

    store.set("performance.frameCacheBudget", "auto");
    store.set("performance.frameCache", true);
    ConfigService::getService()->applySettings();
    EXPECT_EQ(cache.budgetBytes(), automatic);
    EXPECT_TRUE(cache.enabled.load());
}

TEST_F(ConfigServiceTest, FirstStartWritesSettingsAndReappliesOnChange) {
    targetFrameRate = 60;
    // With no preferences file, setup writes one and marks the store as loaded. It also connects
    // the store to the engine, so the set() below takes effect without a call to applySettings.
    EnginePreferences::setup();
    fs::path preferences = appData.path() / "halcyra" / "preferences.json";
    ASSERT_TRUE(fs::exists(preferences));
    EXPECT_TRUE(SettingsStore::instance().isLoaded());
    EXPECT_EQ(json::parse(readText(preferences))["version"], 1);

    EXPECT_TRUE(SettingsStore::instance().set("output.frameRate", "120"));
    EXPECT_EQ(targetFrameRate.load(), 120);
    SettingsStore::instance().set("appearance.theme", "ember");  // not an engine setting: nothing re-applied
    EXPECT_EQ(targetFrameRate.load(), 120);

    runUntil(seconds + 0.1);  // update runs the settings' deferred save
    // The settings' delay runs in real time and does not follow `seconds`, so it has to be slept
    // through; the update after it does the write.
    std::this_thread::sleep_for(SettingsStore::saveDelay);
    runUntil(seconds + 0.1);
    EXPECT_EQ(json::parse(readText(preferences))["values"]["output.frameRate"], "120");
}

TEST_F(ConfigServiceTest, StartWithStoredSettingsAppliesThem) {
    // The file has no "version" member and is accepted all the same.
    writeText(appData.path() / "halcyra" / "preferences.json", R"({"values": {"output.frameRate": "30"}})");
    targetFrameRate = 60;
    EnginePreferences::setup();
    EXPECT_EQ(targetFrameRate.load(), 30);
}

TEST_F(ConfigServiceTest, ResolutionSettingDrivesTheOutputSize) {
    SettingsStore& store = SettingsStore::instance();
    store.setLoaded(true);
    LayoutStateService* layout = LayoutStateService::getService();
    int changes = 0;
    // The callback refers to `changes`, which is declared first and therefore outlives the
    // subscription.
    auto subscription = layout->subscribeResolutionChanged([&] { ++changes; });

    store.set("output.resolution", "1080p");
    ConfigService::getService()->applySettings();
    // The name "1080p" maps to resolution index 4, and "custom" further down to 7.
    EXPECT_EQ(layout->resolution, 4);
    EXPECT_EQ(layout->outputWidth, 1920.0f);
    ConfigService::getService()->applySettings();  // already there: no second notification
    EXPECT_EQ(changes, 1);

    store.set("output.resolution", "custom");
    store.set("output.customWidth", 800);
    store.set("output.customHeight", 600);
    ConfigService::getService()->applySettings();
    EXPECT_EQ(layout->resolution, 7);
    EXPECT_EQ(layout->outputWidth, 800.0f);
    EXPECT_EQ(layout->outputHeight, 600.0f);
    // Width and height changed together with the mode, yet subscribers hear of it once.
    EXPECT_EQ(changes, 2);
}

TEST_F(ConfigServiceTest, FirstStartMigratesTheWorkspaceResolutionAndMidiSmoothing) {
    // Starts from the live section, so every member but the resolution holds a value the service
    // itself produced.
    json layoutSection = LayoutStateService::getService()->config();
    layoutSection["resolution"] = 4;
    json smoothingSection = {{"enabled", true}, {"durationMs", 250.0}};
    writeText(configFile(), json({{"layout", layoutSection}, {"midiSmoothing", smoothingSection}}).dump());
    // There is no preferences file yet, so setup takes the resolution and the smoothing from
    // config.json and stores them as settings. Index 4 becomes the text "1080p".
    EnginePreferences::setup();
    json preferences = json::parse(readText(appData.path() / "halcyra" / "preferences.json"));
    // Compares the whole object: only the migrated values are stored, with no defaults beside
    // them.
    EXPECT_EQ(preferences["values"],
              json({{"output.resolution", "1080p"}, {"midi.smoothing", true}, {"midi.smoothingMs", 250.0}}));
    EXPECT_EQ(LayoutStateService::getService()->resolution, 4);

    // Later loads: the settings win over the resolution and smoothing a workspace carries.
    layoutSection["resolution"] = 5;
    // Each value now contradicts the stored settings, so a load that let the workspace win would
    // show in the checks below.
    smoothingSection = {{"enabled", false}, {"durationMs", 900.0}};
    writeText(configFile(), json({{"layout", layoutSection}, {"midiSmoothing", smoothingSection}}).dump());
    ConfigService::getService()->loadDefault();
    EXPECT_EQ(LayoutStateService::getService()->resolution, 4);
    EXPECT_EQ(LayoutStateService::getService()->outputWidth, 1920.0f);
    MidiSmoothingService* smoothing = MidiSmoothingService::getService();
    EXPECT_TRUE(smoothing->enabled);
    EXPECT_EQ(smoothing->durationMs, 250.0f);

    // A change of the settings reaches the service at once; the time is held within 0 to 4000 ms.
    SettingsStore::instance().set("midi.smoothing", false);
    SettingsStore::instance().set("midi.smoothingMs", 3000.0);
    EXPECT_FALSE(smoothing->enabled);
    EXPECT_EQ(smoothing->durationMs, 3000.0f);
    // The section to be saved is built from the live service, so it carries the new settings and
    // not the 900 ms of the file loaded before.
    EXPECT_EQ(ConfigService::getService()->currentConfig()["midiSmoothing"],
              json({{"enabled", false}, {"durationMs", 3000.0}}));
}
