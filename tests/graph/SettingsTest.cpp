/*
 * Checks how parameters and settings are written to JSON and read back. Single parameters come
 * first: number formats, limits, colour and members of the wrong type. The settings tests then use
 * ScaleSettings to follow whole objects, where "param" holds the parameters and "osc" the enabled
 * oscillators, both keyed by parameter name. The last test follows loaded ids into the parameter,
 * oscillation and MIDI services. Those services are shared, so settings that carry the same ids
 * must not be registered at the same time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/parameters/MidiService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/ParameterService.h"
#include "tests/graph/GraphTestSupport.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

TEST(ParameterJson, WritesSinglePrecisionValuesAndLeavesOutEmptyMembers) {
    Parameter gain("Gain", 0.1f, ParameterType_Float);
    gain.paramId = "Gain-abcd";
    // 0.1f widened to double is 0.10000000149011612, and that is what gets written. The keys are
    // in alphabetical order because the JSON library sorts them. The empty stringValue is left
    // out, but the empty midiDescriptor is not.
    EXPECT_EQ(gain.serialize().dump(),
              R"({"a":1.0,"b":0.0,"boolValue":true,"favorited":false,"g":0.0,"intValue":0,)"
              R"("midiDescriptor":"","name":"Gain","paramId":"Gain-abcd","r":0.0,"value":0.10000000149011612})");

    // Transparent black is written too: left out, it would read back as the opaque default.
    gain.setColor(0, 0, 0, 0);
    gain.stringValue = "text";
    json written = gain.serialize();
    EXPECT_EQ(written["a"], 0.0);
    EXPECT_EQ(written["stringValue"], "text");
    Parameter reread("Gain", 0.1f, ParameterType_Float);
    reread.load(written);
    EXPECT_EQ(*reread.color, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(ParameterJson, LoadAppliesMembersInOrderAndAcceptsTheOlderForms) {
    // Each case starts from value 0.25, intValue 0 and boolValue true, so an expected 0.25 means
    // that the stored text did not touch the value.
    struct Case {
        const char* stored;
        float value;
        int32_t intValue;
        bool boolValue;
    };
    const Case cases[] = {
        {"0.5", 0.5f, 0, true},  // bare number: value and mirrors
        {"2.75", 2.75f, 2, true},
        {R"({"value": 0.00005})", 0.00005f, 0, false},  // the threshold is strictly above 0.0001
        {R"({"value": -1.5})", -1.5f, -1, false},       // truncation toward zero
        {R"({"value": 3.5, "intValue": 7, "boolValue": false})", 3.5f, 7, false},  // stored mirrors win
        {R"({"value": true})", 1.0f, 1, true},                                     // a boolean counts as 0/1
        {R"({"intValue": 2.9})", 0.25f, 2, true},                                  // only what is present changes
        {R"({"intValue": 1e20})", 0.25f, 10, true},                                // beyond the range: its top
        {R"({"value": 1e300})", 0.25f, 0, true},                                   // no float holds it: kept
        {"null", 0.25f, 0, true},
        {R"("0.5")", 0.25f, 0, true},
        {"true", 0.25f, 0, true},
        {"[1, 2]", 0.25f, 0, true},
    };
    for (const Case& c : cases) {
        // A new parameter for each case keeps one result from leaking into the next. The range of
        // -10 to 10 is what turns an intValue of 1e20 into 10.
        Parameter p("Level", 0.25f, -10.0f, 10.0f, ParameterType_Float);
        // Captured only to keep messages about skipped members out of the test output.
        testing::internal::CaptureStdout();
        p.load(json::parse(c.stored));
        testing::internal::GetCapturedStdout();
        EXPECT_FLOAT_EQ(p.value, c.value) << c.stored;
        EXPECT_EQ(p.intValue, c.intValue) << c.stored;
        EXPECT_EQ(p.boolValue, c.boolValue) << c.stored;
    }
    // A range wider than int32: a huge integer saturates instead of overflowing.
    for (const auto& [stored, expected] : {std::pair{"1e20", INT32_MAX}, std::pair{"-1e20", INT32_MIN}}) {
        // The range ends at 1e12, which an int32 cannot hold, so the limit that applies is that of
        // the type, 2147483647, and not that of the range.
        Parameter wide("Wide", 0.0f, -1e12f, 1e12f, ParameterType_Float);
        wide.load(json{{"intValue", json::parse(stored)}});
        EXPECT_EQ(wide.intValue, expected) << stored;
    }
}

TEST(ParameterJson, ReadsTextColourAndIdentityAndSkipsWrongTypedMembersByName) {
    Parameter p("Tint", ParameterType_Color);
    // The stored name is not taken over, while the id is. The whole numbers 1 and 0 are accepted
    // as colour channels.
    p.load(json::parse(R"({"name": "ignored", "paramId": "Tint-1234", "midiDescriptor": "0:port:176:1:7",
                           "stringValue": "hello", "favorited": true, "r": 0.5, "g": 0.25, "b": 1, "a": 0})"));
    EXPECT_EQ(p.name, "Tint");
    EXPECT_EQ(p.paramId, "Tint-1234");
    EXPECT_EQ(p.midiDescriptor, "0:port:176:1:7");
    EXPECT_EQ(p.stringValue, "hello");
    EXPECT_TRUE(p.favorited);
    EXPECT_EQ(*p.color, (std::array<float, 4>{0.5f, 0.25f, 1.0f, 0.0f}));

    // Loaded over the values from above, so whatever is skipped has to keep its earlier state. The
    // text in "value" does not stop intValue from becoming 3.
    std::string log = captureStdout([&] {
        p.load(json::parse(R"({"value": "loud", "intValue": 3, "boolValue": 1, "r": 1, "b": 1, "a": 1,
                               "favorited": false})"));
    });
    EXPECT_FLOAT_EQ(p.value, 0.0f);  // the text was skipped
    EXPECT_EQ(p.intValue, 3);
    EXPECT_FALSE(p.favorited);
    // A colour is applied only when all four channels are present. Taking r and a alone would have
    // given 1, 0.25, 1, 1.
    EXPECT_EQ(*p.color, (std::array<float, 4>{0.5f, 0.25f, 1.0f, 0.0f}));  // no "g": the colour stays whole
    EXPECT_NE(log.find("Parameter Tint: skipping \"value\": [json.exception.type_error.302] type must be number, "
                       "but is string"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("skipping \"boolValue\""), std::string::npos) << log;
    EXPECT_NE(log.find("skipping \"r\""), std::string::npos) << log;
}

TEST(SettingsJson, RoundTripsByteExactWithEnabledOscillatorsOnly) {
    ScaleSettings written("effect-a", json(), "Scale");
    written.gain->setValue(0.1f);
    written.label->stringValue = "night";
    written.gainOscillator->frequency->setValue(2.0f);
    // Being enabled is what gets an oscillator written at all. The other one has a changed
    // maxOutput but stays off, so "osc" ends up with one entry.
    written.gainOscillator->enabled->setBoolValue(true);
    written.offsetOscillator->maxOutput->setValue(0.9f);  // changed but off: not written

    const json stored = written.serialize();
    ASSERT_EQ(stored["osc"].size(), 1u);
    // The entry holds Frequency alone, without a member for the enabled state: being listed under
    // "osc" is what switches the oscillator on when loading.
    EXPECT_EQ(stored["osc"]["Gain"].size(), 1u);  // only the changed Parameter
    EXPECT_TRUE(stored["osc"]["Gain"].contains("Frequency"));
    EXPECT_NE(stored.dump().find("\"value\":0.10000000149011612"), std::string::npos);

    // The stored ids belong to a live node: a second copy loaded beside it gets ids of its own.
    written.unregisterParameters();
    ScaleSettings loaded("effect-b", stored, "Scale");
    // Comparing the text also covers the parameter ids, which is why the first copy has to give up
    // its registration before the second one loads.
    EXPECT_EQ(loaded.serialize().dump(), stored.dump());
    EXPECT_TRUE(loaded.gainOscillator->enabled->boolValue);
    EXPECT_EQ(loaded.gainOscillator->enabled->intValue, 1);
    EXPECT_FALSE(loaded.offsetOscillator->enabled->boolValue);
    EXPECT_NE(loaded.settingsId, written.settingsId);  // never loaded
}

TEST(SettingsJson, MalformedObjectsApplyNothingAndUnknownMembersAreIgnored) {
    ScaleSettings settings("effect-a", json(), "Scale");
    const std::string gainId = settings.gain->paramId;
    struct Case {
        const char* stored;
        bool logsInvalid;
    };
    // An object needs both "param" and "osc", each an object itself, or it is reported and nothing
    // is applied. An array or a number is passed over without that message.
    const Case cases[] = {
        {"{}", true},
        {R"({"param": {"Gain": 2}})", true},
        {R"({"param": {"Gain": 2}, "osc": []})", true},
        {R"({"param": [], "osc": {}})", true},
        {R"({"param": {}, "osc": {}})", false},
        {"[1]", false},
        {"3", false},
        {R"({"param": {"Unknown": 2}, "osc": {"Offset": {}}})", false},  // "Offset" is not in "param"
    };
    for (const Case& c : cases) {
        // The same settings go through all cases, so a gain of 2 applied by one of them would also
        // show in those that follow.
        std::string log = captureStdout([&] { settings.load(json::parse(c.stored)); });
        EXPECT_EQ(log.find("Invalid JSON format for Settings") != std::string::npos, c.logsInvalid) << c.stored;
        EXPECT_FLOAT_EQ(settings.gain->value, 1.0f) << c.stored;
        EXPECT_FALSE(settings.offsetOscillator->enabled->boolValue) << c.stored;
        EXPECT_EQ(settings.gain->paramId, gainId);
    }

    // A node made from an object without "param" reports it from both constructors.
    std::string log = captureStdout([] { ScaleSettings broken("effect-b", json::parse(R"({"osc": {}})"), "Scale"); });
    // The second search starts one character after the first hit, so it can only succeed on
    // another report.
    size_t first = log.find("Invalid JSON format for Settings");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("Invalid JSON format for Settings", first + 1), std::string::npos);
}

TEST(SettingsJson, AWrongTypedValueSkipsOnlyThatMember) {
    ScaleSettings settings("effect-a", json(), "Scale");
    std::string log = captureStdout([&] {
        // Covers three forms in one object: a gain with one bad and one good member, a bare number
        // for the offset, and a text label.
        settings.load(json::parse(R"({"param": {"Gain": {"value": "x", "intValue": 2}, "Offset": 0.5,
                                                "Label": {"stringValue": "ok"}}, "osc": {}})"));
    });
    EXPECT_NE(log.find("Parameter Gain: skipping \"value\""), std::string::npos) << log;
    EXPECT_FLOAT_EQ(settings.gain->value, 1.0f);
    // The value keeps its 1.0 while intValue becomes 2, so the two are applied separately.
    EXPECT_EQ(settings.gain->intValue, 2);
    EXPECT_FLOAT_EQ(settings.offset->value, 0.5f);
    EXPECT_EQ(settings.label->stringValue, "ok");
}

TEST(SettingsJson, RegistrationAndLoadedIdsReachTheServices) {
    ScaleSettings settings("effect-a", json(), "Scale");
    ParameterService* parameters = ParameterService::getService();
    OscillationService* oscillation = OscillationService::getService();
    // Construction alone has registered the parameter and its oscillator, without a further call.
    EXPECT_EQ(parameters->parameterForId(settings.gain->paramId), settings.gain);
    EXPECT_EQ(settings.gain->settingsName, "Scale");
    EXPECT_EQ(settings.gain->settingsId, settings.settingsId);
    EXPECT_EQ(oscillation->oscillatorForParameter(settings.gain), settings.gainOscillator);

    // Kept to show that the old id no longer leads anywhere once the load has brought a new one.
    const std::string oldId = settings.gain->paramId;
    std::string log = captureStdout([&] {
        // The load replaces the id of a registered parameter, so both services have to move their
        // entries from the old key to the new one.
        settings.load(json::parse(R"({"param": {"Gain": {"paramId": "Gain-feed", "midiDescriptor": "0:pad:176:0:1"}},
                                      "osc": {"Gain": {"Max Output": {"value": 3}}}})"));
    });
    EXPECT_EQ(parameters->parameterForId("Gain-feed"), settings.gain);
    EXPECT_EQ(parameters->parameterForId(oldId), nullptr);
    EXPECT_EQ(oscillation->oscillators.count("Gain-feed"), 1u);
    EXPECT_EQ(oscillation->oscillators.count(oldId), 0u);
    EXPECT_NE(log.find("Saving Gain for 0:pad:176:0:1"), std::string::npos) << log;
    // The MIDI assignment is filed under the id that came with the same load, not under the one
    // the parameter had before.
    EXPECT_EQ(MidiService::getService()->assignmentsByParamId["Gain-feed"].descriptor, "0:pad:176:0:1");

    // Loaded into settings that are already registered, the oscillator ticks at once.
    EXPECT_FLOAT_EQ(settings.gainOscillator->maxOutput->value, 3.0f);
    // Exactly one entry: the load has to make the oscillator active, but must not list it twice.
    EXPECT_EQ(std::count(oscillation->activeOscillators.begin(), oscillation->activeOscillators.end(),
                         std::shared_ptr<Oscillator>(settings.gainOscillator)),
              1);
}

}  // namespace
}  // namespace halcyra::test
