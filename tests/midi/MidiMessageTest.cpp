// Raw MIDI bytes into the message fields the MIDI service reads, and what the layer refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kit/ofxMidi.h"

namespace {
struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool accepted;
    // A channel message carries its kind in the upper half of the status byte and its channel,
    // counted from 0, in the lower: 0x93 becomes status 144 and channel 4. System messages keep
    // the whole byte and have channel 0.
    int status, channel, control, value;
};

// The two data bytes of a pitch bend or song position join as low + 128 * high: 0 and 64 give
// 8192, 127 and 127 give 16383, 1 and 2 give 257. Notes leave control and value at 0, so their key
// and velocity are checked only through bytes.
const Case cases[] = {
    {"note off", {0x80, 60, 64}, true, 128, 1, 0, 0},
    {"note on", {0x93, 60, 100}, true, 144, 4, 0, 0},
    {"note on, velocity 0", {0x90, 60, 0}, true, 144, 1, 0, 0},
    {"polyphonic aftertouch", {0xA0, 60, 33}, true, 160, 1, 0, 33},
    {"control change 7 on channel 1", {0xB0, 7, 100}, true, 176, 1, 7, 100},
    {"control change on channel 16", {0xBF, 74, 127}, true, 176, 16, 74, 127},
    {"program change", {0xC2, 5}, true, 192, 3, 0, 5},
    {"channel aftertouch", {0xD0, 90}, true, 208, 1, 0, 90},
    {"pitch bend centre", {0xE0, 0, 64}, true, 224, 1, 0, 8192},
    {"pitch bend top", {0xE0, 127, 127}, true, 224, 1, 0, 16383},
    {"song position", {0xF2, 1, 2}, true, 242, 0, 0, 257},
    {"song select", {0xF3, 4}, true, 243, 0, 0, 0},
    {"tune request", {0xF6}, true, 246, 0, 0, 0},
    {"start", {0xFA}, true, 250, 0, 0, 0},
    {"reset", {0xFF}, true, 255, 0, 0, 0},
    {"empty", {}, false, 0, 0, 0, 0},
    {"control change without its value", {0xB0, 7}, false, 0, 0, 0, 0},
    {"status byte alone", {0xB0}, false, 0, 0, 0, 0},
    {"program change without data", {0xC0}, false, 0, 0, 0, 0},
    {"data byte without status", {7, 100}, false, 0, 0, 0, 0},
    {"data byte above 127", {0xB0, 0x87, 1}, false, 0, 0, 0, 0},
    {"system exclusive", {0xF0, 1, 2, 0xF7}, false, 0, 0, 0, 0},
    {"timing clock", {0xF8}, false, 0, 0, 0, 0},
    {"time code", {0xF1, 3}, false, 0, 0, 0, 0},
    {"active sensing", {0xFE}, false, 0, 0, 0, 0},
    {"undefined system status", {0xF4}, false, 0, 0, 0, 0},
};
}  // namespace

TEST(MidiMessage, ParsesEveryDeliveredKindAndRefusesShortOrMalformedBytes) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ofxMidiMessage m;
        // Set before parsing, since parse must leave the port fields alone whether it accepts or
        // refuses.
        m.portNum = 3;
        m.portName = "Pad";
        ASSERT_EQ(m.parse(c.bytes.data(), c.bytes.size()), c.accepted);
        EXPECT_EQ(m.portNum, 3);
        EXPECT_EQ(m.portName, "Pad");
        if (!c.accepted) {
            // A refused message stays empty, and the expected numbers of its row are not compared.
            EXPECT_EQ(m.status, 0);
            EXPECT_TRUE(m.bytes.empty());
            continue;
        }
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.control, c.control);
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.bytes, c.bytes);
    }
}

// A descriptor separates its fields with colons, so a colon inside the port name would add a
// field. Each one becomes a slash.
TEST(MidiMessage, PortNamesLoseTheirColonsSoDescriptorsSplitCleanly) {
    EXPECT_EQ(ofxMidi::portNameFor("system:midi_capture_1"), "system/midi_capture_1");
    EXPECT_EQ(ofxMidi::portNameFor("nanoKONTROL2"), "nanoKONTROL2");
    EXPECT_EQ(ofxMidi::portNameFor("a:b:c"), "a/b/c");
}
