#pragma once
// Hardware MIDI controllers bound to Parameters: opens every MIDI port once, hands each incoming
// message to the engine thread, learns bindings ("the next message binds the waiting Parameter"),
// keeps them in two tables and owns the "midi" section of the workspace configuration.
//
// A descriptor names one control of one port: port number, port name, status (without channel
// bits), channel and control number, each followed by ":", then "$"; e.g. "0:Device:176:1:7:$".
//
// Ports are opened, watched and reopened on a thread of its own ("hlc-midi"), so no frame step
// waits for the MIDI system: it opens every port once the engine's first frame step asks, then
// checks every two seconds whether the JACK server went away (the inputs show as closed, their
// clients are closed on this thread, then "MIDI system lost"; the show goes on) and, once one
// answers again, opens the ports anew. No client of a new server is made before the lost server's
// are closed: JACK 2's library crashes closing them after that. The opened port objects reach the
// engine thread as queued tasks. The thread ends when the process exits, which waits for it a
// bounded time (a JACK server that does not answer holds it inside libjack).
//
// Threads: newMidiMessage runs on the MIDI layer's input thread and only queues a copy of the
// message on the engine task queue. The watcher thread touches only its own port objects and
// hands them over through the engine task queue. Everything else runs on the engine thread, or on
// the starting thread before the engine thread runs, and needs no lock.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/BoundedThread.h"
#include "engine/core/ConfigurableService.h"
#include "engine/kit/ofxMidi.h"

class Parameter;

struct MidiAssignment {
    std::string paramId;
    std::string descriptor;
};

// Engine service; created on first use by getService and never destroyed.
class MidiService : public ofxMidiListener, public ConfigurableService {
public:
    static MidiService* getService();

    // Once per frame step (end of the step): starts the watcher thread the first time.
    void update();
    // Opens every input and output port here and now; a failure logs one line and keeps what opened.
    void setup();
    // Forgets the waiting Parameter. The watcher, once started, keeps the ports for the process.
    void reset();

    // MIDI input thread: queues a copy of the message for handleMessage on the engine thread.
    void newMidiMessage(ofxMidiMessage& message) override;
    // Learns from the message when a Parameter waits, else drives the Parameter bound to it: the
    // binding of its exact descriptor, else one of the same port name and control on any port number.
    void handleMessage(const ofxMidiMessage& message);
    static std::string descriptorFor(const ofxMidiMessage& message);
    // Fills port number, port name, status, channel and control from a descriptor. Throws
    // std::invalid_argument / std::out_of_range for a field that is no number, and
    // std::invalid_argument for a text of fewer than five fields.
    static ofxMidiMessage parseDescriptor(const std::string& descriptor);
    // Bool Parameters toggle; others take min + (max - min) * value / 127 (pitch bend: / 16383),
    // directly or through the smoothing service.
    void applyMessage(const std::string& paramId, const ofxMidiMessage& message);

    void beginLearning(const std::shared_ptr<Parameter>& p);
    void stopLearning();
    bool isLearning() const { return static_cast<bool>(learningParameter); }

    // Binds `descriptor` to p: p's midiDescriptor becomes it, both tables take the binding, the
    // workspace configuration is flagged as changed, learnedCallback hears of it, learning ends.
    void saveAssignment(const std::shared_ptr<Parameter>& p, const std::string& descriptor);
    // A loaded Parameter that comes with a descriptor (its node's saved settings). One Parameter
    // follows one descriptor: when another registered Parameter holds it and shows it, the one the
    // loaded "midi" section names keeps it (else the one that held it first), and the other's
    // midiDescriptor is cleared, so that no control shows a binding it does not follow.
    void restoreAssignment(const std::shared_ptr<Parameter>& p, const std::string& descriptor);
    // Drops p's binding from both tables and its pending glide; p's midiDescriptor stays.
    void removeAssignment(const std::shared_ptr<Parameter>& p);
    bool hasAssignment(const std::string& paramId) const { return assignmentsByParamId.count(paramId) != 0; }
    MidiAssignment assignmentFor(const std::string& paramId) { return assignmentsByParamId[paramId]; }

    // "midi": paramId to descriptor.
    nlohmann::json config() override;
    // Binds every member whose Parameter is registered. A member that is no text or a descriptor
    // field that is no number skips that member alone, with a log line; a section that is no
    // object throws.
    void loadConfig(const nlohmann::json& section) override;

    // Engine thread only (see the file comment).
    std::map<std::string, MidiAssignment> assignmentsByDescriptor;
    std::map<std::string, MidiAssignment> assignmentsByParamId;
    std::vector<std::unique_ptr<ofxMidiIn>> openInputs;
    std::vector<std::unique_ptr<ofxMidiOut>> openOutputs;
    bool portsOpened = false;
    std::function<void(const std::string& paramId, const std::string& descriptor)> learnedCallback;
    std::shared_ptr<Parameter> learningParameter;

private:
    // Descriptor to paramId, as the last loaded "midi" section had them: who keeps a descriptor
    // that two loaded Parameters carry.
    std::map<std::string, std::string> loadedOwners;
    std::map<std::string, MidiAssignment>::iterator findByPortName(const ofxMidiMessage& message);
    struct Ports {
        std::vector<std::unique_ptr<ofxMidiIn>> inputs;
        std::vector<std::unique_ptr<ofxMidiOut>> outputs;
    };
    // Opens every port of the running MIDI system; throws std::runtime_error without one.
    Ports openPorts();
    // The watcher thread's loop (see the file comment); returns once the process ends (or, on ALSA,
    // once the ports are open).
    void watchPorts();
    // Waits `duration` on the watcher thread; true, at once, when the process is ending.
    bool isStoppedWithin(std::chrono::milliseconds duration);
    // Ends the watcher and waits for it, a bounded time; run when the process exits, before its
    // static objects go.
    void stopWatcher();

    // The watcher thread: set by the first update on the engine thread, ended by stopWatcher.
    std::unique_ptr<BoundedThread> watcher;
    std::mutex watcherMutex;
    std::condition_variable watcherWake;
    bool isWatcherStopping = false;  // guarded by watcherMutex

    MidiService() { reset(); }
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
