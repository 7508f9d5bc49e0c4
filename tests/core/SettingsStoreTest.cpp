/*
 * Checks the settings store from a single set() to the file on disk, and the file replacement
 * underneath it. A value is validated against its descriptor, kept if it differs from the default,
 * reported to subscribers and later written by save() or, after a quiet period, by saveIfDue().
 * load() gives the store its path and must come before a save. Several tests make writing fail and
 * look at what stays on disk, what stays pending and what is logged; they pass future times to
 * saveIfDue() instead of sleeping.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/SafeFile.h"
#include "engine/core/SettingsStore.h"
#include "tests/core/SettingsTestFiles.h"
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
json readJson(const fs::path& path) { return json::parse(readText(path)); }
}  // namespace

TEST(SettingsStore, SetValidatesAndNormalisesEveryKind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* key;
        json value;
        bool isChanged;
        json stored;  // what the store then holds (null: the default, nothing stored)
    };
    // A false result has two causes: the value was refused, or it was accepted and changed
    // nothing. 1920.4 is of the second kind, as it rounds to 1920, which the setting already has
    // by default.
    const Case cases[] = {
        {"output.customWidth", 99999, true, 7680},           // clamped to the maximum
        {"output.customWidth", 10, true, 64},                // clamped to the minimum
        {"output.customWidth", 1920.4, false, nullptr},      // rounds to the default
        {"output.customWidth", 800.5, true, 801},            // halves away from zero
        {"output.customWidth", "800", false, nullptr},       // wrong type
        {"output.customWidth", nan, false, nullptr},
        {"midi.smoothingMs", inf, false, nullptr},
        {"midi.smoothingMs", true, true, 1.0},               // a boolean counts as 1
        {"output.resolution", "8k", false, nullptr},         // not an option
        {"output.resolution", "1080p", true, "1080p"},
        {"output.resolution", 4, false, nullptr},
        {"display.nodeHints", 0, true, false},               // a number: true unless 0
        {"display.nodeHints", 0.5, false, nullptr},          // true: the default
        {"output.stretchPreviews", 0.5, true, true},
        {"output.stretchPreviews", nan, false, nullptr},
        {"output.stretchPreviews", "yes", false, nullptr},
        {"screenshots.folder", "/tmp/shots", true, "/tmp/shots"},
        {"screenshots.folder", 3, false, nullptr},
        {"advanced.resetAll", true, false, nullptr},         // actions carry no value
        {"no.such.key", true, false, nullptr},
    };
    for (const Case& c : cases) {
        // A new store per case starts from the defaults, so a result does not depend on the case
        // before.
        SettingsStore store;
        int notified = 0;
        store.subscribe([&](const std::string& key) {
            EXPECT_EQ(key, c.key);
            ++notified;
        });
        EXPECT_EQ(store.set(c.key, c.value), c.isChanged) << c.key << " = " << c.value.dump();
        EXPECT_EQ(notified, c.isChanged ? 1 : 0) << c.key;
        const SettingDescriptor* d = store.descriptorFor(c.key);
        if (!d) continue;
        json expected = c.stored.is_null() ? d->defaultValue() : c.stored;
        // Null here means an action: it has neither a stored value nor a default, and
        // numberValue() answers 0 for it.
        if (expected.is_null()) {
            EXPECT_EQ(store.numberValue(c.key), 0) << c.key;
        } else if (expected.is_string()) {
            EXPECT_EQ(store.stringValue(c.key), expected.get<std::string>()) << c.key;
        } else {
            double number = expected.is_boolean() ? (expected.get<bool>() ? 1 : 0) : expected.get<double>();
            EXPECT_EQ(store.numberValue(c.key), number) << c.key;
        }
    }
}

TEST(SettingsStore, KeepsOnlyNonDefaultValuesAndTellsObserversOutsideItsLock) {
    TempDir dir;
    fs::path file = dir.path() / "preferences.json";
    SettingsStore store;
    store.load(file.string());
    // An observer that reads the store again would deadlock if it ran under the lock.
    std::vector<std::string> seen;
    // The callback records the resolution whatever key changed, and it must see the new value, so
    // the store has to be updated before observers are told.
    store.subscribe([&](const std::string& key) { seen.push_back(key + "=" + store.stringValue("output.resolution")); });

    EXPECT_TRUE(store.set("output.customWidth", 800));
    EXPECT_FALSE(store.set("output.customWidth", 800));
    EXPECT_TRUE(store.set("output.customWidth", 1920));  // back to the default: removed
    EXPECT_TRUE(store.set("output.resolution", "custom"));
    EXPECT_EQ(seen.back(), "output.resolution=custom");
    ASSERT_TRUE(store.save());
    // The width is gone from the file because setting it to 1920, its default, erased the stored
    // 800.
    EXPECT_EQ(readJson(file)["values"], json({{"output.resolution", "custom"}}));
}

TEST(SettingsStore, ResetSectionRemovesOnlyThatSectionsKnownKeys) {
    TempDir dir;
    fs::path file = dir.path() / "preferences.json";
    writeText(file, R"({"values": {"output.resolution": "4k", "output.frameRate": "24", "midi.smoothing": true,
                                   "future.setting": 7}, "state": {}, "version": 1})");
    SettingsStore store;
    ASSERT_TRUE(store.load(file.string()));
    std::vector<std::string> notified;
    store.subscribe([&](const std::string& key) { notified.push_back(key); });

    store.resetSection("Output");
    // More settings belong to this section, but observers hear about the two that had a stored
    // value. They come in schema order; sorted by key, frameRate would be first.
    EXPECT_EQ(notified, (std::vector<std::string>{"output.resolution", "output.frameRate"}));
    EXPECT_EQ(store.numberValue("midi.smoothing"), 1);

    store.resetSection("");
    EXPECT_EQ(notified.back(), "midi.smoothing");
    ASSERT_TRUE(store.save());
    // No descriptor covers future.setting, so neither reset reaches it and it stays in the file.
    EXPECT_EQ(readJson(file)["values"], json({{"future.setting", 7}}));
}

TEST(SettingsStore, FileHasStateValuesVersionInKeyOrderWithTwoBlankIndent) {
    TempDir dir;
    fs::path file = dir.path() / "halcyra" / "preferences.json";
    SettingsStore store;
    EXPECT_FALSE(store.save());  // no path before load
    // load() reports false for a missing file but still remembers the path, which lets the next
    // save() succeed and create the missing halcyra folder.
    EXPECT_FALSE(store.load(file.string()));
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readText(file), "{\n  \"state\": {},\n  \"values\": {},\n  \"version\": 1\n}");

    store.setStateValue("audio.input", "mic-1");
    store.set("output.frameRate", "24");
    // The whole number 12 appears in the file as 12.0, because this setting is normalised to a
    // floating-point number before it is stored.
    store.set("audio.beatOffsetFile", 12);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readText(file), "{\n  \"state\": {\n    \"audio.input\": \"mic-1\"\n  },\n  \"values\": {\n"
                              "    \"audio.beatOffsetFile\": 12.0,\n    \"output.frameRate\": \"24\"\n  },\n"
                              "  \"version\": 1\n}");
    EXPECT_TRUE(temporaryFiles(file).empty());

    store.set("screenshots.folder", "/shots/\xff");  // an invalid UTF-8 byte is left out, the save goes on
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readJson(file)["values"]["screenshots.folder"], "/shots/");
}

TEST(SettingsStore, LoadCleansStoredValuesAndKeepsUnknownKeys) {
    TempDir dir;
    fs::path file = dir.path() / "preferences.json";
    // Four known keys take four paths: "60" is the default and is dropped, 99999 is clamped to
    // 7680, "8k" is not an option and "no" is not a boolean, so these two are dropped as well.
    writeText(file, R"({"values": {"output.frameRate": "60", "output.customWidth": 99999, "output.resolution": "8k",
                                   "display.nodeHints": "no", "future.setting": {"a": [1, 2]}},
                        "state": {"audio.input": "abc"}, "version": 9})");
    SettingsStore store;
    ASSERT_TRUE(store.load(file.string()));
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(store.numberValue("output.customWidth"), 7680);
    EXPECT_EQ(store.stringValue("output.resolution"), "720p");
    EXPECT_EQ(store.stateValue("audio.input"), "abc");
    EXPECT_TRUE(store.stateValue("missing").is_null());
    ASSERT_TRUE(store.save());
    json saved = readJson(file);
    EXPECT_EQ(saved["values"], json::parse(R"({"output.customWidth": 7680, "future.setting": {"a": [1, 2]}})"));
    // The version read from the file is not carried over; save() writes 1 in place of the 9.
    EXPECT_EQ(saved["version"], 1);
    EXPECT_TRUE(setAsideFiles(dir.path()).empty());
}

TEST(SettingsStore, SavesOnlyAfterHalfASecondOfQuiet) {
    TempDir dir;
    fs::path file = dir.path() / "preferences.json";
    SettingsStore store;
    store.load(file.string());
    EXPECT_FALSE(store.saveIfDue(SettingsStore::Clock::now() + std::chrono::hours(1)));  // nothing changed

    // The store takes its own time inside set(), somewhere between before and after. Counting 499
    // ms from before is certainly too early, and counting the full delay from after is certainly
    // late enough, however slowly the test runs.
    auto before = SettingsStore::Clock::now();
    store.set("output.frameRate", "30");
    auto after = SettingsStore::Clock::now();
    EXPECT_FALSE(store.saveIfDue(before + std::chrono::milliseconds(499)));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(store.saveIfDue(after + SettingsStore::saveDelay));
    EXPECT_EQ(readJson(file)["values"]["output.frameRate"], "30");
    EXPECT_FALSE(store.saveIfDue(after + std::chrono::hours(1)));  // saved: nothing pending
}

TEST(SettingsStore, UnusableFilesAreKeptAsideNotOverwritten) {
    // The four ways to be unusable are cut-off JSON, an array at the top, no values member, and
    // values that are not an object.
    const char* contents[] = {R"({"values": {"output.frameRate": "24"})",  // truncated
                              "[1, 2]", R"({"state": {"audio.input": "x"}})", R"({"values": [1]})"};
    for (const char* text : contents) {
        TempDir dir;
        fs::path file = dir.path() / "preferences.json";
        writeText(file, text);
        LogCapture log;
        SettingsStore store;
        EXPECT_FALSE(store.load(file.string())) << text;
        EXPECT_FALSE(store.isLoaded());
        std::vector<fs::path> kept = setAsideFiles(dir.path());
        ASSERT_EQ(kept.size(), 1u) << text;
        EXPECT_EQ(readText(kept[0]), text);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_NE(log.entries()[0].message.find(kept[0].string()), std::string::npos);

        // The store works on after a refused load, and writing the new file must leave the kept
        // copy alone.
        ASSERT_TRUE(store.save());
        EXPECT_EQ(readJson(file)["version"], 1);
        EXPECT_EQ(readText(kept[0]), text);
    }

    TempDir dir;  // an empty file holds nothing worth keeping
    fs::path file = dir.path() / "preferences.json";
    writeText(file, "");
    SettingsStore store;
    EXPECT_FALSE(store.load(file.string()));
    EXPECT_TRUE(setAsideFiles(dir.path()).empty());
}

TEST(SettingsStore, FailedWriteKeepsTheOldFileAndTheChangePending) {
    TempDir dir;
    // The target is a folder: the temporary file is written, the rename over it fails.
    fs::path blocked = dir.path() / "preferences.json";
    fs::create_directory(blocked);
    // The parent is a regular file: nothing can be created below it.
    writeText(dir.path() / "file", "x");
    fs::path unwritable = dir.path() / "file" / "preferences.json";

    for (const fs::path& path : {blocked, unwritable}) {
        SettingsStore store;
        store.load(path.string());
        store.set("output.frameRate", "24");
        // The capture starts after load(), so messages from loading an unusable path are not
        // counted.
        LogCapture log;
        EXPECT_FALSE(store.save()) << path;
        EXPECT_EQ(log.entries().size(), 1u);
        EXPECT_TRUE(temporaryFiles(path).empty());
        // Two seconds ahead is past the one-second wait after a first failure, so this call tries
        // the write again and does not just return early.
        EXPECT_FALSE(store.saveIfDue(SettingsStore::Clock::now() + std::chrono::seconds(2)));  // fails again
        EXPECT_EQ(log.entries().size(), 1u) << "the same failure is reported once";
    }
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(readText(dir.path() / "file"), "x");

    // A good file stays byte for byte what it was when the replacement cannot be written.
    fs::path good = dir.path() / "good" / "preferences.json";
    SettingsStore store;
    store.load(good.string());
    store.set("output.frameRate", "24");
    ASSERT_TRUE(store.save());
    std::string before = readText(good);
    store.set("output.frameRate", "30");
    {
        FullDisk full;
        EXPECT_FALSE(store.save());
    }
    EXPECT_EQ(readText(good), before);
    EXPECT_TRUE(temporaryFiles(good).empty());
    // The failed save left the change to "30" pending, so no further set() is needed.
    EXPECT_TRUE(store.saveIfDue(SettingsStore::Clock::now() + std::chrono::seconds(2)));
    EXPECT_EQ(readJson(good)["values"]["output.frameRate"], "30");
}

TEST(SettingsStore, RepeatedFailuresBackOffAndAreLoggedOncePerDistinctError) {
    TempDir dir;
    fs::path path = dir.path() / "preferences.json";
    SettingsStore store;
    store.load(path.string());
    store.set("output.frameRate", "24");
    using namespace std::chrono;
    LogCapture log;
    {
        FullDisk full;
        auto start = SettingsStore::Clock::now();
        EXPECT_FALSE(store.saveIfDue(start + seconds(1)));  // first failure: next try after 1 s
        // This call and the next pass a time 100 ms beyond the wait before them, 1100 for 1 s and
        // 2100 for 2 s, so both count as attempts.
        EXPECT_FALSE(store.saveIfDue(SettingsStore::Clock::now() + milliseconds(1100)));  // then after 2 s
        EXPECT_FALSE(store.saveIfDue(SettingsStore::Clock::now() + milliseconds(2100)));  // then after 4 s
    }
    ASSERT_EQ(log.entries().size(), 1u);
    // Searching backwards from position 0 can match only at the beginning, so this tests for a
    // prefix and leaves open what follows it.
    EXPECT_EQ(log.entries()[0].message.rfind("Failed to save settings to " + path.string() + ": cannot write " +
                                                 path.string(), 0),
              0u)
        << log.entries()[0].message;
    // The disk has room again, but the back-off holds the next attempt for 4 s.
    EXPECT_FALSE(store.saveIfDue(SettingsStore::Clock::now() + milliseconds(3500)));
    EXPECT_FALSE(fs::exists(path));
    // 4200 ms is past the 4 s wait, while the 3500 ms tried above was not.
    EXPECT_TRUE(store.saveIfDue(SettingsStore::Clock::now() + milliseconds(4200)));
    EXPECT_EQ(readJson(path)["values"]["output.frameRate"], "24");

    // After a success, a new failure is reported again.
    store.set("output.frameRate", "30");
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_FALSE(store.save());
    EXPECT_EQ(log.entries().size(), 2u);
}

TEST(SafeFile, TwoWritersOfOneFileNeverPublishABrokenFile) {
    TempDir dir;
    fs::path path = dir.path() / "config.json";
    // Texts of one repeated letter make a mixture or a cut-off version differ from both, and
    // 200000 characters give the writers time to overlap.
    const std::string texts[2] = {std::string(200000, 'a'), std::string(200000, 'b')};
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, broken{0};
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 60; ++i) {
            std::string error;
            if (!SafeFile::replaceContents(path.string(), text, error)) failures++;
        }
    };
    std::thread reader([&] {
        while (!done.load()) {
            std::string seen = readText(path);
            // An empty read is not counted, because the reader may run before the first
            // replacement has created the file.
            if (!seen.empty() && seen != texts[0] && seen != texts[1]) broken++;
        }
    });
    std::thread a(writer, texts[0]), b(writer, texts[1]);
    a.join();
    b.join();
    // Set after both joins, so the reader keeps watching for as long as either writer runs.
    done = true;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(broken.load(), 0);
    EXPECT_TRUE(temporaryFiles(path).empty());
}

TEST(SafeFile, TheNextSaveRemovesWhatAKilledSaveOfTheSameFileLeft) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    // A leftover is recognised by the target's own name, then .tmp- and six letters or digits:
    // a1B2c3 and ZZZZZZ match, abc is too short and a1B2c3d too long.
    const fs::path killed[] = {dir.path() / "config.json.tmp-a1B2c3", dir.path() / "config.json.tmp-ZZZZZZ"};
    const fs::path kept[] = {
        dir.path() / "other.json.tmp-a1B2c3",   // another file's
        dir.path() / "config.json.tmp-abc",     // not a name a save makes
        dir.path() / "config.json.tmp-a1B2c3d",
        dir.path() / "config.json.tmp-busy01",  // a save under way holds it
    };
    for (const fs::path& file : killed) writeText(file, "{\"half\": ");
    for (const fs::path& file : kept) writeText(file, "{}");
    // A flock() lock belongs to the open file description, so a second open of the same path
    // conflicts with this one even within one process. The name busy01 has the shape of a
    // leftover; the lock alone keeps the file from being removed.
    int busy = ::open(kept[3].c_str(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    std::string error;
    ASSERT_TRUE(SafeFile::replaceContents(path.string(), "{\"whole\": true}", error)) << error;
    for (const fs::path& file : killed) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(readText(path), "{\"whole\": true}");
    ::close(busy);
}
