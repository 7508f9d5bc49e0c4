/*
 * Checks how the layout state holds the output size, tells subscribers about changes and goes
 * through its JSON section. The tests reach one shared service through getService(), so what a
 * test writes stays there for the rest of the process, and expectations such as the first default
 * values need a service no other test has touched. State leaves through config() and returns
 * through loadConfig(), which applies the members one after another and notifies resolution
 * subscribers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/LayoutStateService.h"

namespace {

using nlohmann::json;

// Counts notifications while the object lives. The callback captures this, so the object must stay
// where it was built; notified is declared before subscription and therefore exists before the
// callback can run and outlives it.
struct Counted {
    int notified = 0;
    observable::scoped_subscription subscription;
    explicit Counted(LayoutStateService& layout)
        : subscription(layout.subscribeResolutionChanged([this] { ++notified; })) {}
};

TEST(LayoutStateServiceTest, StartsWithDefaults) {
    auto* layout = LayoutStateService::getService();
    EXPECT_EQ(layout->resolution, 3);
    EXPECT_EQ(layout->outputWidth, 1280.0f);
    EXPECT_EQ(layout->outputHeight, 720.0f);
    ASSERT_EQ(layout->colorHistory.size(), 1u);
    EXPECT_EQ(layout->colorHistory[0], (LayoutStateService::Color{0, 0, 0, 0}));
    EXPECT_EQ(layout->config().size(), 15u);
    // The height follows from the 1280 by 720 output: 1000 * 720 / 1280 = 562.5.
    EXPECT_EQ(layout->previewCanvasSize(2.0f), (std::pair<float, float>{1000.0f, 562.5f}));
}

TEST(LayoutStateServiceTest, PresetsAndFreeSize) {
    const float sizes[7][2] = {{426, 240},   {640, 360},   {854, 480},  {1280, 720},
                               {1920, 1080}, {2560, 1440}, {3840, 2160}};
    auto* layout = LayoutStateService::getService();
    Counted counted(*layout);
    for (int index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        layout->setResolutionIndex(index);
        EXPECT_EQ(layout->resolution, index);
        EXPECT_EQ(layout->outputWidth, sizes[index][0]);
        EXPECT_EQ(layout->outputHeight, sizes[index][1]);
        EXPECT_EQ(counted.notified, index + 1);
    }

    layout->setResolutionIndex(4);
    counted.notified = 0;
    // The presets run from 0 to 6, so 7 is the first index past the end. A refused index leaves
    // size and index alone and sends no notification.
    for (int ignored : {7, 8, -1}) layout->setResolutionIndex(ignored);
    EXPECT_EQ(counted.notified, 0);
    EXPECT_EQ(layout->resolution, 4);
    EXPECT_EQ(layout->outputWidth, 1920.0f);

    // A free size replaces width and height but leaves the preset index at 4, so the index alone
    // does not tell the current output size.
    layout->setResolution(1000.0f, 1000.0f);
    EXPECT_EQ(counted.notified, 1);
    EXPECT_EQ(layout->resolution, 4);
    EXPECT_EQ(layout->outputWidth, 1000.0f);
    layout->setResolution(1000.0f, 1000.0f);  // fires even when nothing changed
    EXPECT_EQ(counted.notified, 2);
}

TEST(LayoutStateServiceTest, SubscriberMayChangeResolutionAgain) {
    auto* layout = LayoutStateService::getService();
    std::vector<float> seenWidths;
    // The width is recorded before the nested call, which gives 2560 first and 640 second. The
    // nested notification sees index 1, so the condition fails and the recursion ends after one
    // level.
    observable::scoped_subscription sub = layout->subscribeResolutionChanged([&] {
        seenWidths.push_back(layout->outputWidth);
        if (layout->resolution == 5) layout->setResolutionIndex(1);
    });
    layout->setResolutionIndex(5);
    EXPECT_EQ(seenWidths, (std::vector<float>{2560.0f, 640.0f}));
    EXPECT_EQ(layout->outputWidth, 640.0f);
}

TEST(LayoutStateServiceTest, SectionRoundTripsInKeyOrder) {
    auto* layout = LayoutStateService::getService();
    layout->showAudioSettings = true;
    layout->midiEnabled = true;
    layout->oscillationEnabled = false;
    layout->portrait = true;
    layout->OutputWindowUpdatesAutomatically = false;
    layout->allParametersInStageMode = false;
    layout->helpEnabled = false;
    layout->welcomeScreenEnabled = true;
    layout->abletonBPMEnabled = true;
    layout->actionBarExpanded = false;
    layout->flowEnabled = false;
    layout->libraryPath = "/videos";
    layout->addColorToHistory({0.25f, 0.5f, 0.75f, 1.0f});
    layout->addColorToHistory({0.25f, 0.5f, 0.75f, 1.0f});
    layout->setResolutionIndex(5);
    json written = layout->config();

    std::string text = written.dump();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"OutputWindowUpdatesAutomatically", "abletonBPMEnabled", "actionBarExpanded",
                                        "allParametersInStageMode", "colorHistory", "flowEnabled", "helpEnabled",
                                        "libraryPath", "midiEnabled", "oscillationEnabled", "portrait", "resolution",
                                        "showAudioSettings", "stageModeEnabled", "welcomeScreenEnabled"}));
    // Keys sort by byte value, so the capital O comes before the small a.
    EXPECT_LT(text.find("\"OutputWindowUpdatesAutomatically\""), text.find("\"abletonBPMEnabled\""));
    EXPECT_TRUE(written["colorHistory"][1][0].is_number_float());
    EXPECT_EQ(written["resolution"], 5);

    // A second service state to load into: reset what the section carries.
    json defaults = written;
    // Flipping each flag makes the state differ from written, so a member that loadConfig()
    // skipped would show up in the comparison below.
    for (auto& [key, value] : defaults.items()) {
        if (value.is_boolean()) value = !value.get<bool>();
    }
    defaults["colorHistory"] = json::array();
    defaults["libraryPath"] = "";
    defaults["resolution"] = 0;
    layout->loadConfig(defaults);
    EXPECT_EQ(layout->resolution, 0);

    // Subscribing after the first load keeps its notification out of the count.
    Counted counted(*layout);
    layout->loadConfig(written);
    EXPECT_EQ(counted.notified, 1);
    json reread = layout->config();
    EXPECT_EQ(reread, written);  // stage mode too: a relaunch returns to it
    // Files from before it was read back may lack it: the flag stays as it was.
    json withoutStage = written;
    withoutStage.erase("stageModeEnabled");
    layout->stageModeEnabled = !written["stageModeEnabled"].get<bool>();
    layout->loadConfig(withoutStage);
    EXPECT_NE(layout->stageModeEnabled, written["stageModeEnabled"].get<bool>());
    EXPECT_EQ(layout->outputWidth, 2560.0f);
}

// Returns the service's current section after selecting preset 3. This changes the service too, so
// a later refused resolution shows up as 3, while other members carry over from earlier loads.
json fullSection() {
    LayoutStateService::getService()->setResolutionIndex(3);
    return LayoutStateService::getService()->config();
}

TEST(LayoutStateServiceTest, LoadStopsAtTheFirstBadMember) {
    auto* layout = LayoutStateService::getService();
    json section = fullSection();
    section.erase("libraryPath");
    section["showAudioSettings"] = true;
    section["midiEnabled"] = true;
    // The reading order decides the outcome: showAudioSettings comes before libraryPath and is
    // applied, midiEnabled comes after it and is not. There is no rollback, so a throw leaves a
    // half-loaded state.
    EXPECT_THROW(layout->loadConfig(section), json::type_error);
    EXPECT_TRUE(layout->showAudioSettings);
    EXPECT_FALSE(layout->midiEnabled);  // after the missing "libraryPath": untouched

    section = fullSection();
    section["colorHistory"] = json::parse("[[1, 1, 1, 1], [0.5, 0.5, 0.5]]");
    section["resolution"] = 6;
    section["flowEnabled"] = false;
    section["portrait"] = true;
    // The second colour has three components, and reading its fourth raises out_of_range. By then
    // portrait has been applied, while resolution 6 and flowEnabled have not.
    EXPECT_THROW(layout->loadConfig(section), json::out_of_range);
    EXPECT_TRUE(layout->portrait);
    EXPECT_EQ(layout->colorHistory.size(), 1u);
    EXPECT_EQ(layout->resolution, 3);
    EXPECT_TRUE(layout->flowEnabled);

    section = fullSection();
    section["colorHistory"] = "red";
    try {
        layout->loadConfig(section);
        ADD_FAILURE() << "no type error";
    } catch (const json::type_error& error) {
        EXPECT_NE(std::string(error.what()).find("type must be array, but is string"), std::string::npos);
    }
    EXPECT_THROW(layout->loadConfig(json::array()), json::type_error);
}

TEST(LayoutStateServiceTest, LoadReadsResolutionAsANumber) {
    struct Case {
        json value;
        int32_t expected;
    };
    // Values outside 0 to 6 leave the 3 that fullSection() selected. 4.9 is cut to 4 and true
    // counts as 1. 4294967300 is 2^32 + 4, so a plain narrowing to 32 bits would select 4; the
    // expected 3 requires a range check on the wide value.
    const Case cases[] = {{9, 3}, {7, 3}, {-1, 3}, {5, 5}, {4.9, 4}, {true, 1}, {1e300, 3}, {4294967300LL, 3}};
    auto* layout = LayoutStateService::getService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        json section = fullSection();
        section["resolution"] = c.value;
        section.erase("oscillationEnabled");  // optional member
        layout->loadConfig(section);
        EXPECT_EQ(layout->resolution, c.expected);
    }
    json section = fullSection();
    section["resolution"] = "4";
    EXPECT_THROW(layout->loadConfig(section), json::type_error);
}

}  // namespace
