/*
 * Checks the list of setting descriptors that buildSettingsSchema() returns: which keys it holds,
 * in what order, and which kinds, ranges, options and defaults they carry. The first test walks
 * the whole list for rules the settings share, the second looks up single descriptors by key. The
 * resolution options are also compared with the output presets, which ties the two lists together.
 */
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/core/SettingsSchema.h"

using nlohmann::json;

TEST(SettingsSchema, ListsEverySettingOnceInDialogOrder) {
    std::vector<SettingDescriptor> schema = buildSettingsSchema();
    // A new setting has to be added here at its place in the schema, since the keys are compared
    // by position.
    const char* expectedKeys[] = {
        "appearance.theme",       "display.nodeHints",        "output.resolution",      "output.customWidth",
        "output.customHeight",    "output.frameRate",         "output.autoAdvance",     "output.advanceFade",
        "output.reopenWindows",   "output.stretchPreviews",   "audio.startOnLaunch",    "audio.tempoRange",
        "audio.beatOffsetFile",   "audio.beatOffsetInput",    "audio.beatOffsetSystem", "performance.frameCache",
        "performance.frameCacheBudget", "graph.clearOnDisconnect", "browser.livePreview", "midi.smoothing",
        "midi.smoothingMs",       "screenshots.format",       "screenshots.folder",     "updates.check",
        "advanced.copyDiagnostics", "advanced.openLogs",      "advanced.openData",      "advanced.resetAll",
    };
    // A size mismatch must stop the test, because the loop below indexes expectedKeys by the
    // schema's size and could read past its end.
    ASSERT_EQ(schema.size(), std::size(expectedKeys));
    for (size_t i = 0; i < schema.size(); ++i) EXPECT_EQ(schema[i].key, expectedKeys[i]);

    int outputSettings = 0;
    for (const SettingDescriptor& d : schema) {
        // The comparison adds 1 or 0, so this counts descriptors by their section text and not by
        // key prefix.
        outputSettings += d.section == "Output";
        EXPECT_EQ(d.restartFlags, d.key == "appearance.theme" ? SettingNeedsRestart : 0) << d.key;
        EXPECT_EQ(d.visibility, d.key == "updates.check" ? SettingListedInDialog : 3) << d.key;
        EXPECT_FALSE(d.description.empty()) << d.key;
        // An action has nothing to store, so its default is null.
        if (d.kind == SettingKind::Action) {
            EXPECT_TRUE(d.defaultValue().is_null()) << d.key;
        }
    }
    EXPECT_EQ(outputSettings, 8);
}

TEST(SettingsSchema, DescriptorsCarryKindsRangesOptionsAndTypedDefaults) {
    std::vector<SettingDescriptor> schema = buildSettingsSchema();
    // Returns a reference into schema, so schema must outlive the results. An unknown key throws,
    // which ends the test, as there is no descriptor to refer to.
    auto find = [&](const std::string& key) -> const SettingDescriptor& {
        for (const SettingDescriptor& d : schema)
            if (d.key == key) return d;
        throw std::runtime_error("no " + key);
    };

    const SettingDescriptor& frameRate = find("output.frameRate");
    EXPECT_EQ(frameRate.kind, SettingKind::Choice);
    // Choices hold text even where the options look numeric, so the default is "60" and not 60.
    EXPECT_EQ(frameRate.defaultValue(), "60");
    ASSERT_EQ(frameRate.options.size(), 4u);
    EXPECT_EQ(frameRate.options[3].value, "120");
    EXPECT_EQ(frameRate.options[3].label, "120 fps");
    // A choice without a range keeps the neutral numbers.
    EXPECT_EQ(frameRate.minimum, 0);
    EXPECT_EQ(frameRate.maximum, 1);
    EXPECT_EQ(frameRate.step, 0);
    EXPECT_EQ(frameRate.decimals, 0);

    const SettingDescriptor& width = find("output.customWidth");
    EXPECT_EQ(width.kind, SettingKind::Integer);
    EXPECT_TRUE(width.defaultValue().is_number_integer());
    EXPECT_EQ(width.defaultValue(), 1920);
    EXPECT_EQ(width.maximum, 7680);
    EXPECT_EQ(width.unit, "px");
    // A dependency has two forms: key=value asks for a given value, as here, while the one of
    // advanceFade below names a key alone.
    EXPECT_EQ(width.dependsOn, "output.resolution=custom");

    const SettingDescriptor& fade = find("output.advanceFade");
    EXPECT_TRUE(fade.defaultValue().is_number_float());
    EXPECT_DOUBLE_EQ(fade.defaultValue().get<double>(), 0.3);
    EXPECT_EQ(fade.decimals, 1);
    EXPECT_EQ(fade.dependsOn, "output.autoAdvance");
    EXPECT_EQ(fade.group, "Output Window");

    const SettingDescriptor& system = find("audio.beatOffsetSystem");
    EXPECT_EQ(system.kind, SettingKind::Number);
    EXPECT_EQ(system.minimum, -250);
    EXPECT_EQ(system.defaultValue(), 35.0);
    EXPECT_EQ(system.group, "Beat Timing");
    EXPECT_EQ(system.keywords, "latency delay sync nudge offset");

    EXPECT_EQ(find("screenshots.folder").defaultValue(), "");
    EXPECT_EQ(find("screenshots.folder").kind, SettingKind::Folder);
    EXPECT_EQ(find("output.resolution").options.size(), 8u);
    for (size_t i = 0; i < resolutionPresets.size(); ++i)  // the output presets' names, in index order
        EXPECT_EQ(find("output.resolution").options[i].value, resolutionPresets[i].name);
}
