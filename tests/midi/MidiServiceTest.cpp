// The MIDI service without ports: messages as the input thread would deliver them, handled on the
// test's thread, which stands in for the engine thread.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/kit/ofUtils.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "tests/parameters/StdoutCapture.h"

namespace {
// Port number and name are set by hand because parse() gets the bytes alone, and both go into the
// descriptor. A failed parse is reported but does not stop the test: the message is returned all
// the same.
ofxMidiMessage message(std::vector<unsigned char> bytes, int port = 0, const std::string& portName = "Device") {
    ofxMidiMessage m;
    m.portNum = port;
    m.portName = portName;
    EXPECT_TRUE(m.parse(bytes.data(), bytes.size()));
    return m;
}

// The parameter starts at its minimum, since min is passed both as the value and as the lower
// bound. The id derives from the name, so "Gone" becomes "Gone-0000"; tests that need several
// parameters must give them different names.
std::shared_ptr<Parameter> registeredParameter(const std::string& name, float min, float max,
                                               ParameterType type = ParameterType_Float) {
    auto p = std::make_shared<Parameter>(name, min, min, max, type);
    p->paramId = name + "-0000";
    p->settingsName = "Owner";
    ParameterService::getService()->addParameter(p);
    return p;
}

class MidiServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // Setting the callback again before each test makes the pairs of id and descriptor land in
        // the fixture of the test now running.
        service->learnedCallback = [this](const std::string& id, const std::string& d) { learned.emplace_back(id, d); };
    }
    MidiService* service = MidiService::getService();
    std::vector<std::pair<std::string, std::string>> learned;
};
}  // namespace

TEST_F(MidiServiceTest, DescriptorsNamePortStatusChannelAndControlButNeverTheValueOrNote) {
    // 0xB0 splits into status 176 and channel nibble 0, written as channel 1; then comes control
    // 7. The value 100 is left out, so a knob keeps one descriptor wherever it stands.
    EXPECT_EQ(MidiService::descriptorFor(message({0xB0, 7, 100})), "0:Device:176:1:7:$");
    EXPECT_EQ(MidiService::descriptorFor(message({0xB0, 7, 5})), "0:Device:176:1:7:$");
    // Notes 60 and 72 on channel 2 share a descriptor, so a binding made with one key answers to
    // the other keys of that channel too.
    EXPECT_EQ(MidiService::descriptorFor(message({0x91, 60, 1})), MidiService::descriptorFor(message({0x91, 72, 99})));
    EXPECT_NE(MidiService::descriptorFor(message({0xB0, 7, 1}, 0)),
              MidiService::descriptorFor(message({0xB0, 7, 1}, 1)));
    // 0xFA is a system message without channel or control, and both fields come out as 0.
    EXPECT_EQ(MidiService::descriptorFor(message({0xFA})), "0:Device:250:0:0:$");

    // Parsing has to be the inverse of descriptorFor(), because stored text is turned back into a
    // message and must match what the device sends later.
    const ofxMidiMessage parsed = MidiService::parseDescriptor("2:Pad:176:3:74:$");
    EXPECT_EQ(MidiService::descriptorFor(parsed), "2:Pad:176:3:74:$");
    // Too few fields and a field that is no number raise the same exception type.
    EXPECT_THROW(MidiService::parseDescriptor("0:Pad:176"), std::invalid_argument);
    EXPECT_THROW(MidiService::parseDescriptor("0:Pad:cc:1:7:$"), std::invalid_argument);
}

// Each row binds one message kind and sends one message to a fresh Parameter.
TEST_F(MidiServiceTest, BoundMessagesDriveTheirParameterAcrossItsRange) {
    struct Row {
        const char* what;
        float min, max;
        std::vector<unsigned char> bytes;
        // A control change gives min + value * (max - min) / 127, so 64 on 0..2 is about 1.008.
        // Pitch bend joins two 7-bit halves, low one first: bytes 0 and 64 make 64 * 128 = 8192
        // out of 16383. Song position joins them likewise, so 0 and 2 make 256, which is held at
        // the top of the range.
        float expected;
    } rows[] = {
        {"control change 127 reaches the top", 0.0f, 2.0f, {0xB0, 7, 127}, 2.0f},
        {"control change 64", 0.0f, 2.0f, {0xB0, 7, 64}, 64.0f * 2.0f / 127.0f},
        {"control change 0 on an offset range", -1.0f, 1.0f, {0xB0, 7, 0}, -1.0f},
        {"pitch bend top", 0.0f, 4.0f, {0xE0, 127, 127}, 4.0f},
        {"pitch bend centre", 0.0f, 4.0f, {0xE0, 0, 64}, 4.0f * 8192.0f / 16383.0f},
        {"note on sets the minimum", 0.5f, 1.0f, {0x90, 60, 100}, 0.5f},
        {"song position beyond 127 stops at the top", 0.0f, 1.0f, {0xF2, 0, 2}, 1.0f},
    };
    // The number gives each row its own parameter id. The control change rows share one
    // descriptor, so saving the assignment for a new row has to take the control over from the row
    // before.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto p = registeredParameter("Driven" + std::to_string(n++), row.min, row.max);
        const ofxMidiMessage m = message(row.bytes);
        service->saveAssignment(p, MidiService::descriptorFor(m));
        service->handleMessage(m);
        EXPECT_FLOAT_EQ(p->value, row.expected);
        // The integer view cuts off the fraction: 1.008 reads as 1 and 0.5 as 0.
        EXPECT_EQ(p->intValue, static_cast<int>(row.expected));
    }
}

TEST_F(MidiServiceTest, EveryBoundMessageTogglesABoolParameter) {
    auto flag = registeredParameter("Flag", 0.0f, 1.0f, ParameterType_Bool);
    service->saveAssignment(flag, MidiService::descriptorFor(message({0x90, 60, 100})));
    const bool expected[] = {true, false, true};
    // Three different keys, one with velocity 0, all match the binding made with key 60. Neither
    // key nor velocity matters for a bool, so the flag flips from its initial false to true, false
    // and true.
    const std::vector<unsigned char> notes[] = {{0x90, 60, 100}, {0x90, 61, 0}, {0x90, 62, 1}};
    for (int i = 0; i < 3; ++i) {
        service->handleMessage(message(notes[i]));
        EXPECT_EQ(flag->boolValue, expected[i]) << i;
        EXPECT_FLOAT_EQ(flag->value, expected[i] ? 1.0f : 0.0f);
    }
}

TEST_F(MidiServiceTest, LearningBindsTheNextMessageWithoutMovingAndLaterMessagesMove) {
    auto p = registeredParameter("Gain", 0.0f, 1.0f);
    // A value away from both ends shows any movement: the message of 127 that is learned next
    // would otherwise take the parameter to 1.
    p->setValue(0.25f);
    service->beginLearning(p);
    EXPECT_TRUE(service->isLearning());
    service->handleMessage(message({0xB0, 7, 127}));
    EXPECT_FALSE(service->isLearning());
    EXPECT_FLOAT_EQ(p->value, 0.25f);
    EXPECT_EQ(p->midiDescriptor, "0:Device:176:1:7:$");
    // Fatal on purpose, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(learned[0], std::make_pair(p->paramId, std::string("0:Device:176:1:7:$")));

    // The same bytes a second time go through the new binding and set the value, where the first
    // time they were used up by learning.
    service->handleMessage(message({0xB0, 7, 127}));
    EXPECT_FLOAT_EQ(p->value, 1.0f);
    service->handleMessage(message({0xB0, 8, 0}));  // another control: not bound
    EXPECT_FLOAT_EQ(p->value, 1.0f);

    // Learning again drops the old binding first; stopping leaves the Parameter unbound.
    service->beginLearning(p);
    EXPECT_FALSE(service->hasAssignment(p->paramId));
    service->stopLearning();
    // A value of 0 would pull the parameter down to 0 if the old binding had survived, so staying
    // at 1 proves it is gone.
    service->handleMessage(message({0xB0, 7, 0}));
    EXPECT_FLOAT_EQ(p->value, 1.0f);
}

TEST_F(MidiServiceTest, AControlLearnedForASecondParameterMovesAndRemovingTheFirstSilencesIt) {
    auto a = registeredParameter("A", 0.0f, 1.0f), b = registeredParameter("B", 0.0f, 1.0f);
    const ofxMidiMessage knob = message({0xB0, 7, 127});
    service->saveAssignment(a, MidiService::descriptorFor(knob));
    service->beginLearning(b);
    service->handleMessage(knob);
    // The first call is consumed by learning and hands the knob from a to b; the second one drives
    // b to 1. The parameter a stays at 0 throughout, as a descriptor drives one parameter at a
    // time.
    service->handleMessage(knob);
    EXPECT_FLOAT_EQ(b->value, 1.0f);
    EXPECT_FLOAT_EQ(a->value, 0.0f);
    // The service still counts a as assigned although its knob now drives b: the lookup by
    // parameter id and the lookup by descriptor are separate.
    EXPECT_TRUE(service->hasAssignment(a->paramId));

    // Removing a also frees the descriptor they share, so b no longer follows the knob and stays
    // at the 0 set below.
    service->removeAssignment(a);
    EXPECT_EQ(a->midiDescriptor, MidiService::descriptorFor(knob));  // the entry clears it, not the service
    b->setValue(0.0f);
    service->handleMessage(knob);
    EXPECT_FLOAT_EQ(b->value, 0.0f);
    // A second removal finds no entry and just logs a line.
    EXPECT_NE(captureStdout([&] { service->removeAssignment(a); }).find("No need to remove A"), std::string::npos);
}

TEST_F(MidiServiceTest, ABindingWhoseParameterIsGoneLogsAndDropsTheMessage) {
    auto p = registeredParameter("Gone", 0.0f, 1.0f);
    service->saveAssignment(p, "0:Device:176:1:7:$");
    // The binding stays behind while the registry forgets the parameter, which the service looks
    // up by id when a message comes. The test's own pointer keeps the object alive, so its
    // untouched value can still be read.
    ParameterService::getService()->removeParameters({p});
    const std::string out = captureStdout([&] { service->handleMessage(message({0xB0, 7, 64})); });
    EXPECT_NE(out.find("Failed to get Parameter for MIDI message Gone-0000"), std::string::npos);
    EXPECT_FLOAT_EQ(p->value, 0.0f);
}

TEST_F(MidiServiceTest, TheMidiSectionRoundTripsAndKeepsBindingsOfAbsentPorts) {
    auto a = registeredParameter("A", 0.0f, 1.0f), b = registeredParameter("B", 0.0f, 10.0f);
    const nlohmann::json section = {
        {a->paramId, "0:Pad:176:1:7:$"},
        {b->paramId, "5:Absent Device:176:2:1:$"},  // no such port now: kept all the same
        {"Unknown-1234", "0:Pad:176:1:9:$"},
    };
    // Loading twice shows that a reload replaces bindings and does not pile them up: two
    // descriptors remain, yet the callback has run 2 * 2 = 4 times.
    std::string out = captureStdout([&] {
        service->loadConfig(section);
        service->loadConfig(section);
    });
    EXPECT_NE(out.find("Loaded MIDI config."), std::string::npos);
    EXPECT_NE(out.find("1 assignments name no registered parameter"), std::string::npos);
    EXPECT_EQ(learned.size(), 4u);  // once per known entry and load
    EXPECT_EQ(service->assignmentsByDescriptor.size(), 2u);
    // The entry with the unknown id is not written back.
    EXPECT_EQ(service->config(),
              (nlohmann::json{{a->paramId, "0:Pad:176:1:7:$"}, {b->paramId, "5:Absent Device:176:2:1:$"}}));

    // The absent device's control works once messages come from it.
    service->handleMessage(message({0xB1, 1, 127}, 5, "Absent Device"));
    EXPECT_FLOAT_EQ(b->value, 10.0f);
}

// A node and its copy both loaded with one descriptor (a file written before copies left their
// bindings behind): the Parameter the "midi" section names keeps the knob, whichever loads first,
// and the other shows no binding.
TEST_F(MidiServiceTest, OfTwoLoadedParametersWithOneDescriptorOnlyTheOneThatFollowsItShowsIt) {
    struct Case {
        const char* name;
        bool sectionNamesOriginal;
        bool copyLoadsFirst;
    } cases[] = {
        {"the section names the original, which loads first", true, false},
        {"the section names the original, which loads last", true, true},
        {"no section: the original held it before the copy came", false, false},
    };
    // One control number per case keeps the cases apart, in the parameter names as well as in the
    // descriptor.
    int control = 20;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto original = registeredParameter("Original" + std::to_string(control), 0.0f, 1.0f);
        auto copy = registeredParameter("Copy" + std::to_string(control), 0.0f, 1.0f);
        // The number is raised here, after both names were built from it, so names and knob of a
        // case agree.
        const ofxMidiMessage knob = message({0xB0, static_cast<unsigned char>(control++), 127});
        const std::string descriptor = MidiService::descriptorFor(knob);
        // A null section is accepted and binds nothing, which leaves the third case to be decided
        // by load order alone.
        service->loadConfig(k.sectionNamesOriginal ? nlohmann::json{{original->paramId, descriptor}} : nlohmann::json());
        for (const auto& p : k.copyLoadsFirst ? std::vector{copy, original} : std::vector{original, copy}) {
            p->midiDescriptor = descriptor;  // as its stored settings bring it
            // Restoring gives way to a holder that is already there. The parameter that loses has
            // its descriptor text emptied, so it does not show a binding it does not follow.
            service->restoreAssignment(p, descriptor);
        }
        service->handleMessage(knob);
        EXPECT_FLOAT_EQ(original->value, 1.0f);
        EXPECT_FLOAT_EQ(copy->value, 0.0f);
        EXPECT_EQ(original->midiDescriptor, descriptor);
        EXPECT_EQ(copy->midiDescriptor, "");
        EXPECT_FALSE(service->hasAssignment(copy->paramId));
        EXPECT_EQ(service->config().value(original->paramId, std::string()), descriptor);
        service->removeAssignment(original);  // the tables as the other cases expect them
    }
}

TEST_F(MidiServiceTest, BrokenMidiEntriesSkipOnlyThemselvesWithALine) {
    auto a = registeredParameter("A", 0.0f, 1.0f), b = registeredParameter("B", 0.0f, 1.0f),
         c = registeredParameter("C", 0.0f, 1.0f);
    // The null pointer becomes JSON null and counts as no section, while a section of the wrong
    // shape, such as an array, throws.
    EXPECT_NO_THROW(service->loadConfig(nullptr));
    EXPECT_THROW(service->loadConfig(nlohmann::json::array()), nlohmann::json::type_error);

    struct Case {
        const char* name;
        nlohmann::json bad;
        // Text expected in the log. A number too large for int, such as 99999999999, is reported
        // with the same line as a field of letters.
        const char* line;
    } cases[] = {
        {"too few fields", "0:Pad", "fewer than five fields"},
        {"a field that is no number", "0:Pad:x:1:7:$", "a field is no number"},
        {"a number beyond int", "0:Pad:99999999999:1:7:$", "a field is no number"},
        {"not a text", 7, "it is not a text"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Bindings of the previous case must go first, or a and c would pass the checks below
        // without having been loaded again.
        for (const auto& p : {a, b, c}) service->removeAssignment(p);
        // Key order A, B, C: the bad entry sits between two good ones.
        const std::string out = captureStdout([&] {
            // A list made up of pairs that start with a string turns into a JSON object, here with
            // the parameter ids as keys.
            EXPECT_NO_THROW(service->loadConfig(
                {{a->paramId, "0:Pad:176:1:7:$"}, {b->paramId, k.bad}, {c->paramId, "0:Pad:176:1:9:$"}}));
        });
        EXPECT_NE(out.find(k.line), std::string::npos) << out;
        EXPECT_TRUE(service->hasAssignment(a->paramId));
        EXPECT_FALSE(service->hasAssignment(b->paramId));
        EXPECT_TRUE(service->hasAssignment(c->paramId));
    }
}

TEST_F(MidiServiceTest, WithSmoothingOnMessagesSetTargetsAndRemovingABindingDropsItsGlide) {
    double now = 1.0;
    // The clock reads a local variable by reference, so it has to be put back before the test
    // returns, as the last line does.
    ofSetElapsedTimeSource([&] { return now; });
    MidiSmoothingService* smoothing = MidiSmoothingService::getService();
    smoothing->setEnabled(true);
    auto p = registeredParameter("Glide", 0.0f, 1.0f);
    service->saveAssignment(p, "0:Device:176:1:7:$");
    // With smoothing on, the message merely sets a target. No frame step runs here, so the value
    // is still 0 while the glide counts as moving.
    service->handleMessage(message({0xB0, 7, 127}));
    EXPECT_FLOAT_EQ(p->value, 0.0f);
    EXPECT_TRUE(smoothing->isMoving(p->paramId));
    // Without dropping the glide too, later frames would go on moving a parameter that is no
    // longer bound.
    service->removeAssignment(p);
    EXPECT_FALSE(smoothing->isMoving(p->paramId));

    // A time of 0 writes at once and starts no glide.
    smoothing->setDurationMs(0.0f);
    service->saveAssignment(p, "0:Device:176:1:7:$");
    service->handleMessage(message({0xB0, 7, 127}));
    EXPECT_FLOAT_EQ(p->value, 1.0f);
    EXPECT_FALSE(smoothing->isMoving(p->paramId));
    ofSetElapsedTimeSource(nullptr);
}
