/*
 * Connects the kit to MIDI ports through RtMidi, on JACK or ALSA. Both port constructors settle
 * the API before they create a client. Incoming bytes go from RtMidi to received, which parses
 * them, adds the port's number and name and calls the listeners under a lock. Outputs only list,
 * open and close ports here. ServerWatch keeps a separate JACK client to notice the server ending,
 * and markLost gives up a port object's client, after which its port count is 0 and opening is
 * refused.
 */
#include "engine/kit/ofxMidi.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "engine/kit/ofLog.h"

// ---- Messages ----------------------------------------------------------------------------------

bool ofxMidiMessage::parse(const unsigned char* raw, size_t size) {
    // The first byte must be a status byte; data bytes relying on an earlier message's status are
    // refused.
    if (!raw || size == 0 || raw[0] < 0x80) return false;
    const int statusByte = raw[0];
    int dataBytes = 0;
    if (statusByte < 0xF0) {
        const int kind = statusByte & 0xF0;
        dataBytes = (kind == MIDI_PROGRAM_CHANGE || kind == MIDI_AFTERTOUCH) ? 1 : 2;
    } else {
        switch (statusByte) {
            case 0xF2:
                dataBytes = 2;
                break;  // song position
            case 0xF3:
                dataBytes = 1;
                break;  // song select
            case 0xF6:
            case 0xFA:
            case 0xFB:
            case 0xFC:
            case 0xFF:
                dataBytes = 0;
                break;
            default:
                return false;  // system exclusive, time code, clock, active sensing, undefined
        }
    }
    // Only too few bytes fail. Surplus bytes pass unchecked and are kept in the bytes field.
    if (size < static_cast<size_t>(1 + dataBytes)) return false;
    // The last check that can fail comes before the first field is written, which is what keeps
    // the fields intact on false.
    for (int i = 1; i <= dataBytes; ++i)
        if (raw[i] > 0x7F) return false;
    const int b1 = dataBytes >= 1 ? raw[1] : 0;
    const int b2 = dataBytes >= 2 ? raw[2] : 0;

    control = 0;
    value = 0;
    if (statusByte < 0xF0) {
        status = statusByte & 0xF0;
        // The low four bits count channels from 0: status byte 0x93 gives status 0x90 and channel
        // 4.
        channel = (statusByte & 0x0F) + 1;
        switch (status) {
            case MIDI_POLY_AFTERTOUCH:
                value = b2;
                break;
            case MIDI_CONTROL_CHANGE:
                control = b1;
                value = b2;
                break;
            case MIDI_PROGRAM_CHANGE:
            case MIDI_AFTERTOUCH:
                value = b1;
                break;
            case MIDI_PITCH_BEND:
                // Two 7-bit halves, low half first: data bytes 0x00 0x40 give 64 * 128 + 0 = 8192,
                // the centre position of the wheel.
                value = b2 * 128 + b1;
                break;
            default:
                break;  // notes carry neither control nor value
        }
    } else {
        status = statusByte;
        channel = 0;
        if (status == MIDI_SONG_POS_POINTER) value = b2 * 128 + b1;
    }
    bytes.assign(raw, raw + size);
    return true;
}

// ---- The system's API --------------------------------------------------------------------------

namespace {
void quietJack(const char*) {}

// Passes on the exception from defaultApi, so without a MIDI system no RtMidi client is
// constructed.
RtMidi::Api rtApi() {
    return ofxMidi::defaultApi() == ofxMidi::Api::JACK ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// With this callback installed RtMidi reports errors here instead of throwing, so callers must
// check the outcome themselves, as openPort does with isPortOpen.
void reportError(RtMidiError::Type type, const std::string& text, void*) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        ofLogWarning("ofxMidi") << text;
    else
        ofLogError("ofxMidi") << text;
}

// Compares in the "/" form, so the name must come from portNameFor. Among ports of equal name the
// first wins; index is untouched when none matches.
template <class Midi>
bool findPort(Midi& midi, const std::string& name, int& index) {
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (ofxMidi::portNameFor(midi.getPortName(i)) == name) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}
}  // namespace

// libjack's error and information hooks are process-wide.
static std::mutex jackHookMutex;

bool ofxMidi::isJackServerRunning() {
    ignoreBrokenPipes();
    // Held across the hook changes and the connection attempt, so that a probe and
    // ServerWatch::open do not interleave.
    std::lock_guard lock(jackHookMutex);
    jack_set_error_function(quietJack);
    jack_set_info_function(quietJack);
    jack_status_t status{};
    jack_client_t* client = jack_client_open("halcyra-probe", JackNoStartServer, &status);
    if (client) jack_client_close(client);
    return client != nullptr;
}

// The first answer holds for the process: ports are opened once, and a probe costs a JACK client.
ofxMidi::Api ofxMidi::defaultApi() {
    ignoreBrokenPipes();  // before any client of the chosen API exists
    static std::mutex choiceMutex;
    static std::optional<Api> chosen;
    // Held during the probe too, so simultaneous first callers probe once. If the choice throws,
    // chosen stays empty and the next call tries again.
    std::lock_guard lock(choiceMutex);
    if (!chosen) {
        if (isJackServerRunning())
            chosen = Api::JACK;
        else if (access("/dev/snd/seq", R_OK | W_OK) == 0)
            chosen = Api::ALSA;
        else
            throw std::runtime_error("no MIDI system (no JACK server and no ALSA sequencer)");
    }
    return *chosen;
}

void ofxMidi::ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

ofxMidi::ServerWatch::~ServerWatch() {
    if (client) jack_client_close(static_cast<jack_client_t*>(client));
}

bool ofxMidi::ServerWatch::open(const std::string& clientName) {
    ignoreBrokenPipes();
    std::lock_guard lock(jackHookMutex);
    jack_set_error_function(quietJack);
    jack_set_info_function(quietJack);
    jack_status_t status{};
    auto* opened = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!opened) return false;
    // JACK wants the shutdown callback registered before the client is activated. It receives this
    // object's address, so the object must stay in place while the client lives.
    jack_on_shutdown(opened, onShutdown, this);
    if (jack_activate(opened) != 0) {
        jack_client_close(opened);
        return false;
    }
    // Stored only once activation has succeeded, so a failed open leaves nothing for the
    // destructor to close.
    client = opened;
    return true;
}

int ofxMidi::ServerWatch::countSourcePorts(const std::string& ownPrefix) {
    if (!client || lost) return -1;
    // Ports an input can read from are outputs in JACK's terms. The result is null when there are
    // none, which counts as 0.
    const char** names =
        jack_get_ports(static_cast<jack_client_t*>(client), nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    int count = 0;
    for (const char** name = names; name && *name; ++name)
        if (std::string(*name).rfind(ownPrefix, 0) != 0) ++count;
    if (names) jack_free(names);
    return count;
}

// Runs on libjack's thread and therefore does no more than set the atomic flag.
void ofxMidi::ServerWatch::onShutdown(void* self) { static_cast<ServerWatch*>(self)->lost = true; }

// For example, "synth:out 1" becomes "synth/out 1".
std::string ofxMidi::portNameFor(const std::string& apiName) {
    std::string name = apiName;
    std::replace(name.begin(), name.end(), ':', '/');
    return name;
}

// ---- Inputs ------------------------------------------------------------------------------------

ofxMidiIn::ofxMidiIn(const std::string& clientName) : midi(std::make_unique<RtMidiIn>(rtApi(), clientName)) {
    midi->setErrorCallback(reportError);
    midi->ignoreTypes(true, true, true);  // system exclusive, clock and time code, active sensing
    // Set before a port can be opened, so messages reach received rather than RtMidi's own queue.
    midi->setCallback(received, this);
}

ofxMidiIn::~ofxMidiIn() {
    // The mutex and the listener list are destroyed before midi, so input has to stop here while
    // they still exist.
    closePort();
}

void ofxMidiIn::listInPorts() {
    const int count = getNumInPorts();
    ofLogNotice("ofxMidiIn") << count << " ports available";
    for (int i = 0; i < count; ++i) ofLogNotice("ofxMidiIn") << i << ": " << getInPortName(i);
}

int ofxMidiIn::getNumInPorts() {
    return midi ? static_cast<int>(midi->getPortCount()) : 0;
}

std::string ofxMidiIn::getInPortName(int index) {
    if (index < 0 || index >= getNumInPorts()) return "";
    return ofxMidi::portNameFor(midi->getPortName(static_cast<unsigned>(index)));
}

bool ofxMidiIn::openPort(int index, int number) {
    if (index < 0 || index >= getNumInPorts()) {
        ofLogError("ofxMidiIn") << "port " << index << " out of range";
        return false;
    }
    // Must precede the two assignments below: the input thread reads portName and portNum without
    // a lock while the port is open.
    closePort();
    portName = getInPortName(index);
    portNum = number < 0 ? index : number;
    midi->openPort(static_cast<unsigned>(index), "in");
    // Asked back because a failure to connect is logged by the error callback, not thrown.
    return midi->isPortOpen();
}

bool ofxMidiIn::openPort(const std::string& name) {
    int index = -1;
    if (!midi || !findPort(*midi, name, index)) {
        ofLogError("ofxMidiIn") << "no port named \"" << name << "\"";
        return false;
    }
    return openPort(index);
}

void ofxMidiIn::closePort() {
    if (midi && midi->isPortOpen()) midi->closePort();
}

void ofxMidiIn::addListener(ofxMidiListener* listener) {
    std::lock_guard lock(listenerMutex);
    // Adding a listener twice has no effect, so it gets each message once.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void ofxMidiIn::removeListener(ofxMidiListener* listener) {
    // received holds this lock while delivering, so once this returns the listener is not called
    // again. A listener must not add or remove listeners from within newMidiMessage, as the mutex
    // is not recursive.
    std::lock_guard lock(listenerMutex);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool ofxMidiIn::isOpen() const {
    return !lost && midi && midi->isPortOpen();
}

ofxMidiLostClient ofxMidiIn::markLost() {
    lost = true;
    // The shared pointer keeps the RtMidiIn deleter even as a void pointer, so dropping the last
    // copy destroys the client properly.
    return std::shared_ptr<RtMidiIn>(std::move(midi));
}

void ofxMidiIn::received(double deltatime, std::vector<unsigned char>* raw, void* self) {
    auto* in = static_cast<ofxMidiIn*>(self);
    ofxMidiMessage message;
    if (!raw || !message.parse(raw->data(), raw->size())) return;
    message.deltatime = deltatime;
    message.portNum = in->portNum;
    message.portName = in->portName;
    std::lock_guard lock(in->listenerMutex);
    // Listeners run in the order they were added and share one message object, so a change made by
    // one is seen by the next.
    for (ofxMidiListener* listener : in->listeners) listener->newMidiMessage(message);
}

// ---- Outputs -----------------------------------------------------------------------------------

ofxMidiOut::ofxMidiOut(const std::string& clientName) : midi(std::make_unique<RtMidiOut>(rtApi(), clientName)) {
    midi->setErrorCallback(reportError);
}

ofxMidiOut::~ofxMidiOut() {
    closePort();
}

void ofxMidiOut::listOutPorts() {
    const int count = getNumOutPorts();
    ofLogNotice("ofxMidiOut") << count << " ports available";
    for (int i = 0; i < count; ++i) ofLogNotice("ofxMidiOut") << i << ": " << getOutPortName(i);
}

int ofxMidiOut::getNumOutPorts() {
    return midi ? static_cast<int>(midi->getPortCount()) : 0;
}

std::string ofxMidiOut::getOutPortName(int index) {
    if (index < 0 || index >= getNumOutPorts()) return "";
    return ofxMidi::portNameFor(midi->getPortName(static_cast<unsigned>(index)));
}

bool ofxMidiOut::openPort(int index) {
    if (index < 0 || index >= getNumOutPorts()) {
        ofLogError("ofxMidiOut") << "port " << index << " out of range";
        return false;
    }
    closePort();
    portName = getOutPortName(index);
    portNum = index;
    midi->openPort(static_cast<unsigned>(index), "out");
    return midi->isPortOpen();
}

bool ofxMidiOut::openPort(const std::string& name) {
    int index = -1;
    if (!midi || !findPort(*midi, name, index)) {
        ofLogError("ofxMidiOut") << "no port named \"" << name << "\"";
        return false;
    }
    return openPort(index);
}

void ofxMidiOut::closePort() {
    if (midi && midi->isPortOpen()) midi->closePort();
}

bool ofxMidiOut::isOpen() const {
    return midi && midi->isPortOpen();
}

ofxMidiLostClient ofxMidiOut::markLost() {
    // No flag is needed as for inputs: the emptied pointer alone makes isOpen false.
    return std::shared_ptr<RtMidiOut>(std::move(midi));
}
