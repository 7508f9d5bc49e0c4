#pragma once
// The kit's MIDI layer on RtMidi: input and output port objects, the message record that inputs
// hand to their listeners, and the choice of the system's MIDI API.
//
// The default API is JACK while a JACK server answers, else the ALSA sequencer when the kernel
// offers one; with neither, creating a port object throws std::runtime_error (RtMidi itself would
// crash on a JACK client without a server).
//
// Port names are the API's names with every ":" replaced by "/": a port name is a field of the
// colon-separated MIDI descriptor, and JACK and ALSA both put colons into theirs.
//
// Threads: everything runs on the caller's thread except the listeners' newMidiMessage, which runs
// on the MIDI layer's own input thread (JACK's process thread or RtMidi's ALSA thread).
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

// Status values as the descriptor writes them: channel messages without their channel bits.
enum MidiStatus : int {
    MIDI_NOTE_OFF = 0x80,
    MIDI_NOTE_ON = 0x90,
    MIDI_POLY_AFTERTOUCH = 0xA0,
    MIDI_CONTROL_CHANGE = 0xB0,
    MIDI_PROGRAM_CHANGE = 0xC0,
    MIDI_AFTERTOUCH = 0xD0,
    MIDI_PITCH_BEND = 0xE0,
    MIDI_SONG_POS_POINTER = 0xF2,
};

// One incoming message. Channel messages: channel 1 to 16; system messages: channel 0.
struct ofxMidiMessage {
    int status = 0;
    int channel = 0;
    int control = 0;
    int value = 0;  // 0..127, pitch bend and song position 0..16383
    double deltatime = 0.0;
    int portNum = -1;
    std::string portName;
    std::vector<unsigned char> bytes;

    // Fills the fields from raw bytes (the port fields stay). False, leaving the fields as they
    // were, for a message too short, without a status byte, with a data byte above 127, or of a
    // kind that is never delivered (system exclusive, clock, time code, active sensing, undefined).
    bool parse(const unsigned char* raw, size_t size);
};

// What a port object held of a MIDI system that went away (its RtMidi client); dropping the last
// copy closes that client. JACK 2's library crashes closing a client of a server that ended once the
// process has made a client of a newer server, so these are dropped before any new client is made.
using ofxMidiLostClient = std::shared_ptr<void>;

class ofxMidiListener {
public:
    virtual ~ofxMidiListener() = default;
    virtual void newMidiMessage(ofxMidiMessage& message) = 0;
};

namespace ofxMidi {
enum class Api { JACK, ALSA };
// The API port objects use by default, chosen once per process; throws std::runtime_error while
// no MIDI system is there.
Api defaultApi();
// True when a JACK server answers (a short-lived probe client).
bool isJackServerRunning();
// The ":"-free form of an API port name.
std::string portNameFor(const std::string& apiName);
// Ignores SIGPIPE in the whole process (once): libjack writes to the server's socket, and a
// server that went away would end the program with that signal instead of a failed write.
void ignoreBrokenPipes();

// A JACK client of its own whose shutdown callback notices the server going away (the clients
// RtMidi makes have none). Any thread; the flag is set on libjack's thread.
class ServerWatch {
public:
    ServerWatch() = default;
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;
    // Connects to the running server; false when there is none.
    bool open(const std::string& clientName);
    // The server ended (or dropped this client) since open.
    bool isLost() const { return lost.load(); }
    // MIDI ports an input could connect to, leaving out those of clients whose names start with
    // `ownPrefix` (the program's own); -1 when not connected.
    int countSourcePorts(const std::string& ownPrefix);

private:
    static void onShutdown(void* self);
    void* client = nullptr;  // jack_client_t
    std::atomic<bool> lost{false};
};
}  // namespace ofxMidi

class ofxMidiIn {
public:
    // Creates the client (no port yet); throws std::runtime_error without a MIDI system.
    explicit ofxMidiIn(const std::string& clientName);
    ~ofxMidiIn();
    ofxMidiIn(const ofxMidiIn&) = delete;
    ofxMidiIn& operator=(const ofxMidiIn&) = delete;

    // Logs the ports the client sees, one line each.
    void listInPorts();
    int getNumInPorts();
    std::string getInPortName(int index);
    // Connects to the port; false (and a log line) for an index or name that names none. Messages
    // carry `number` as their port number (the index when it is negative).
    bool openPort(int index, int number = -1);
    bool openPort(const std::string& name);
    void closePort();

    void addListener(ofxMidiListener* listener);
    void removeListener(ofxMidiListener* listener);

    int getPort() const { return portNum; }
    std::string getName() const { return portName; }
    // Open, and its MIDI system has not been reported lost.
    bool isOpen() const;
    // The MIDI system behind the port went away: it counts as closed from now on, keeps its name
    // and number, and hands over its client (empty when it was handed over before).
    ofxMidiLostClient markLost();

private:
    static void received(double deltatime, std::vector<unsigned char>* raw, void* self);

    std::unique_ptr<RtMidiIn> midi;  // null once handed over by markLost
    std::atomic<bool> lost{false};
    // Set while the port is closed, read by the input thread while it is open.
    int portNum = -1;
    std::string portName;
    // Guards listeners, which the input thread reads.
    std::mutex listenerMutex;
    std::vector<ofxMidiListener*> listeners;
};

class ofxMidiOut {
public:
    explicit ofxMidiOut(const std::string& clientName);
    ~ofxMidiOut();
    ofxMidiOut(const ofxMidiOut&) = delete;
    ofxMidiOut& operator=(const ofxMidiOut&) = delete;

    void listOutPorts();
    int getNumOutPorts();
    std::string getOutPortName(int index);
    bool openPort(int index);
    bool openPort(const std::string& name);
    void closePort();

    int getPort() const { return portNum; }
    std::string getName() const { return portName; }
    bool isOpen() const;
    // As ofxMidiIn::markLost.
    ofxMidiLostClient markLost();

private:
    std::unique_ptr<RtMidiOut> midi;  // null once handed over by markLost
    int portNum = -1;
    std::string portName;
};
