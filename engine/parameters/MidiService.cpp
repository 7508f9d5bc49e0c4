#include "engine/parameters/MidiService.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <future>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "common/BoundedThread.h"
#include "engine/core/EngineHooks.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/kit/ofLog.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"
#include "engine/parameters/ParameterService.h"

namespace {
const char* const inputClient = "ofxMidiIn Client";
const char* const outputClient = "ofxMidiOut Client";
// The start of the names of the clients above (JACK may add a number to repeated names).
const char* const ownClientPrefix = "ofxMidi";
// How often the watcher looks for a lost or returned server.
constexpr auto watchInterval = std::chrono::milliseconds(2000);
// How often the watcher looks whether the engine took the ports it opened (for at most 50 looks).
constexpr auto watchPoll = std::chrono::milliseconds(100);
// How long the process's end waits for the watcher: it ends within a poll unless libjack holds it.
constexpr auto watcherEndWait = std::chrono::seconds(2);
}  // namespace

MidiService* MidiService::getService() {
    return serviceInstance<MidiService>();
}

// ---- Ports -------------------------------------------------------------------------------------

void MidiService::update() {
    if (portsOpened) return;
    portsOpened = true;
    if (watcher) return;  // one watcher for the process: it reopens the ports itself
    std::string error;
    watcher = BoundedThread::start("hlc-midi", [this] { watchPorts(); }, error);
    if (!watcher) {
        ofLogError("MidiService") << "MIDI port initialization failed: " << error;
        return;
    }
    // Registered after the engine loop and the log exist, so it runs before they are destroyed.
    std::atexit([] { MidiService::getService()->stopWatcher(); });
}

void MidiService::setup() {
    learningParameter.reset();
    try {
        Ports ports = openPorts();
        for (auto& input : ports.inputs) openInputs.push_back(std::move(input));
        for (auto& output : ports.outputs) openOutputs.push_back(std::move(output));
    } catch (const std::exception& error) {
        ofLogError("MidiService") << "MIDI port initialization failed: " << error.what();
    } catch (...) {
        ofLogError("MidiService") << "MIDI port initialization failed (unknown error)";
    }
}

MidiService::Ports MidiService::openPorts() {
    // RtMidi's JACK clients crash without a server, and the API choice outlives a server.
    if (ofxMidi::defaultApi() == ofxMidi::Api::JACK && !ofxMidi::isJackServerRunning())
        throw std::runtime_error("no MIDI system (the JACK server is gone)");
    Ports ports;
    auto probeIn = std::make_unique<ofxMidiIn>(inputClient);
    auto probeOut = std::make_unique<ofxMidiOut>(outputClient);
    probeIn->listInPorts();
    probeOut->listOutPorts();
    // Inputs are numbered among themselves: the program's own output ports, listed by the system
    // after a reconnection, neither become inputs nor shift the controllers' numbers.
    for (int i = 0; i < probeIn->getNumInPorts(); ++i) {
        if (probeIn->getInPortName(i).rfind(ownClientPrefix, 0) == 0) continue;  // our own outputs
        const int number = static_cast<int>(ports.inputs.size());
        ports.inputs.push_back(std::make_unique<ofxMidiIn>(inputClient));
        ports.inputs.back()->addListener(this);
        ports.inputs.back()->openPort(i, number);
    }
    // Outputs are opened like the inputs but never sent to.
    for (int i = 0; i < probeOut->getNumOutPorts(); ++i) {
        ports.outputs.push_back(std::make_unique<ofxMidiOut>(outputClient));
        ports.outputs.back()->openPort(i);
    }
    return ports;
}

void MidiService::watchPorts() {
    bool isFailureLogged = false;
    bool wasLost = false;
    std::unique_ptr<ofxMidi::ServerWatch> watch;
    int openSources = 0;  // controllers' ports the open inputs were made for
    // The clients of a server that went away, once the engine has handed them over.
    std::future<std::vector<ofxMidiLostClient>> lostClients;
    // Waits for the engine thread to run a handed-over task: at most 50 looks, or until the process ends.
    auto isTakenByEngine = [this](const auto& done) {
        bool isTaken = false;
        for (int look = 0; look < 50 && !isTaken && !isStoppedWithin({}); ++look)
            isTaken = done.wait_for(watchPoll) == std::future_status::ready;
        return isTaken;
    };
    for (bool isFirst = true; isFirst || !isStoppedWithin(watchInterval); isFirst = false) {
        if (watch && watch->isLost()) {
            watch.reset();
            wasLost = true;
            isFailureLogged = true;  // the loss is the line; the checks for its return stay quiet
            auto handedOver = std::make_shared<std::promise<std::vector<ofxMidiLostClient>>>();
            lostClients = handedOver->get_future();
            enqueueEngineTask([this, handedOver] {
                std::vector<ofxMidiLostClient> clients;
                for (auto& input : openInputs) clients.push_back(input->markLost());
                for (auto& output : openOutputs) clients.push_back(output->markLost());
                handedOver->set_value(std::move(clients));
            });
        }
        // The lost server's clients close here, before any client of a new server is made; the line
        // comes once they are closed.
        if (lostClients.valid()) {
            if (!isTakenByEngine(lostClients)) continue;
            try {
                lostClients.get();
            } catch (const std::future_error&) {
                // The engine ended without running the task: its ports went with it.
            }
            ofLogError("MidiService") << "MIDI system lost";
            continue;
        }
        // A controller plugged in or out: the ports are opened anew.
        if (watch && watch->countSourcePorts(ownClientPrefix) == openSources) continue;
        // The watch comes first, so a server that ends while the ports open is noticed too.
        auto fresh = std::make_unique<ofxMidi::ServerWatch>();
        auto ports = std::make_shared<Ports>();
        int sources = 0;
        try {
            if (ofxMidi::defaultApi() == ofxMidi::Api::JACK) {
                if (!fresh->open("halcyra-watch")) throw std::runtime_error("no MIDI system (the JACK server is gone)");
                sources = fresh->countSourcePorts(ownClientPrefix);  // before opening: a later one is news
            }
            *ports = openPorts();
        } catch (const std::exception& error) {
            if (!isFailureLogged) ofLogError("MidiService") << "MIDI port initialization failed: " << error.what();
            isFailureLogged = true;
            continue;
        }
        if (ofxMidi::defaultApi() == ofxMidi::Api::JACK) watch = std::move(fresh);
        else watch.reset();
        openSources = sources;
        if (wasLost)
            ofLogNotice("MidiService") << "MIDI system back: " << ports->inputs.size() << " inputs open again";
        wasLost = false;
        // The engine takes the new ports and gives back the old, which close here, off its thread.
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> done = taken->get_future();
        enqueueEngineTask([this, ports, taken] {
            std::swap(openInputs, ports->inputs);
            std::swap(openOutputs, ports->outputs);
            taken->set_value();
        });
        // Once taken, `ports` holds the old ports; a stopped engine takes them later and closes them.
        if (isTakenByEngine(done)) {
            ports->inputs.clear();
            ports->outputs.clear();
        }
        if (ofxMidi::defaultApi() != ofxMidi::Api::JACK) return;  // ALSA: nothing to watch
    }
}

bool MidiService::isStoppedWithin(std::chrono::milliseconds duration) {
    std::unique_lock lock(watcherMutex);
    return watcherWake.wait_for(lock, duration, [this] { return isWatcherStopping; });
}

void MidiService::stopWatcher() {
    {
        std::lock_guard lock(watcherMutex);
        isWatcherStopping = true;
    }
    watcherWake.notify_all();
    // A JACK server that stopped answering (frozen) holds the watcher inside libjack: the process
    // ends without it rather than never.
    if (watcher && !watcher->waitFor(watcherEndWait))
        ofLogError("MidiService") << "the MIDI watcher is held by a JACK server that does not answer: left behind";
    watcher.reset();
}

void MidiService::reset() {
    learningParameter.reset();
    portsOpened = false;
}

// ---- Messages ----------------------------------------------------------------------------------

void MidiService::newMidiMessage(ofxMidiMessage& message) {
    enqueueEngineTask([this, copy = message] { handleMessage(copy); });
}

void MidiService::handleMessage(const ofxMidiMessage& message) {
    const std::string descriptor = descriptorFor(message);
    if (learningParameter) {
        saveAssignment(learningParameter, descriptor);
        return;
    }
    auto found = assignmentsByDescriptor.find(descriptor);
    if (found == assignmentsByDescriptor.end()) found = findByPortName(message);
    if (found != assignmentsByDescriptor.end()) applyMessage(found->second.paramId, message);
}

// A controller that came back at another place in the port list is still the one its bindings name.
std::map<std::string, MidiAssignment>::iterator MidiService::findByPortName(const ofxMidiMessage& message) {
    const std::string unnumbered = descriptorFor(message).substr(std::to_string(message.portNum).size());
    for (auto it = assignmentsByDescriptor.begin(); it != assignmentsByDescriptor.end(); ++it) {
        const std::string& known = it->first;
        const size_t colon = known.find(':');
        if (colon != std::string::npos && known.compare(colon, std::string::npos, unnumbered) == 0) return it;
    }
    return assignmentsByDescriptor.end();
}

std::string MidiService::descriptorFor(const ofxMidiMessage& m) {
    return std::to_string(m.portNum) + ":" + m.portName + ":" + std::to_string(m.status) + ":" +
           std::to_string(m.channel) + ":" + std::to_string(m.control) + ":$";
}

ofxMidiMessage MidiService::parseDescriptor(const std::string& descriptor) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t colon; (colon = descriptor.find(':', start)) != std::string::npos; start = colon + 1)
        pieces.push_back(descriptor.substr(start, colon - start));
    pieces.push_back(descriptor.substr(start));
    if (pieces.size() < 5) throw std::invalid_argument("MIDI descriptor with fewer than five fields");
    ofxMidiMessage m;
    m.portNum = std::stoi(pieces[0]);
    m.portName = pieces[1];
    m.status = std::stoi(pieces[2]);
    m.channel = std::stoi(pieces[3]);
    m.control = std::stoi(pieces[4]);
    return m;
}

void MidiService::applyMessage(const std::string& paramId, const ofxMidiMessage& message) {
    auto p = ParameterService::getService()->parameterForId(paramId);
    if (!p) {
        logMessage("Failed to get Parameter for MIDI message %s", paramId.c_str());
        return;
    }
    if (p->type == ParameterType_Bool) {
        p->setBoolValue(!p->boolValue);
        return;
    }
    const double range = message.status == MIDI_PITCH_BEND ? 16383.0 : 127.0;
    const float x = static_cast<float>(message.value / range);
    MidiSmoothingService* smoothing = MidiSmoothingService::getService();
    if (smoothing->enabled && smoothing->durationMs > 0.0f) {
        smoothing->setTarget(p, x);
        return;
    }
    setValueInRange(*p, p->min + (p->max - p->min) * x);
}

// ---- Learning and bindings ---------------------------------------------------------------------

void MidiService::beginLearning(const std::shared_ptr<Parameter>& p) {
    if (!p) return;
    logMessage("Starting to learn for %s", p->name.c_str());
    removeAssignment(p);
    learningParameter = p;
}

void MidiService::stopLearning() {
    learningParameter.reset();
}

void MidiService::saveAssignment(const std::shared_ptr<Parameter>& p, const std::string& descriptor) {
    if (!p) return;
    logMessage("Saving %s for %s", p->name.c_str(), descriptor.c_str());
    p->midiDescriptor = descriptor;
    const MidiAssignment assignment{p->paramId, descriptor};
    assignmentsByDescriptor[descriptor] = assignment;
    assignmentsByParamId[p->paramId] = assignment;
    markWorkspaceDirty();
    if (learnedCallback) learnedCallback(assignment.paramId, assignment.descriptor);
    learningParameter.reset();
}

void MidiService::restoreAssignment(const std::shared_ptr<Parameter>& p, const std::string& descriptor) {
    if (!p || descriptor.empty()) return;
    auto bound = assignmentsByDescriptor.find(descriptor);
    std::shared_ptr<Parameter> holder;
    if (bound != assignmentsByDescriptor.end() && bound->second.paramId != p->paramId)
        holder = ParameterService::getService()->parameterForId(bound->second.paramId);
    if (holder && holder->midiDescriptor == descriptor) {
        auto owner = loadedOwners.find(descriptor);
        if (owner == loadedOwners.end() || owner->second != p->paramId) {
            logMessage("Not binding %s to %s: %s follows it", p->name.c_str(), descriptor.c_str(), holder->paramId.c_str());
            p->midiDescriptor.clear();
            return;
        }
        removeAssignment(holder);
        holder->midiDescriptor.clear();
    }
    saveAssignment(p, descriptor);
}

void MidiService::removeAssignment(const std::shared_ptr<Parameter>& p) {
    if (!p) return;
    auto found = assignmentsByParamId.find(p->paramId);
    if (found == assignmentsByParamId.end()) {
        logMessage("No need to remove %s", p->name.c_str());
        return;
    }
    const std::string descriptor = found->second.descriptor;
    logMessage("Removing %s for %s", p->name.c_str(), descriptor.c_str());
    assignmentsByDescriptor.erase(descriptor);
    assignmentsByParamId.erase(found);
    MidiSmoothingService::getService()->remove(p->paramId);
}

// ---- Workspace section "midi" ------------------------------------------------------------------

nlohmann::json MidiService::config() {
    nlohmann::json section = nlohmann::json::object();
    for (const auto& [descriptor, assignment] : assignmentsByDescriptor) section[assignment.paramId] = descriptor;
    return section;
}

void MidiService::loadConfig(const nlohmann::json& section) {
    loadedOwners.clear();
    if (section.is_null()) return;
    (void)section.get_ref<const nlohmann::json::object_t&>();  // another kind throws type_error
    ParameterService* parameters = ParameterService::getService();
    int waiting = 0;
    for (const auto& [paramId, stored] : section.items()) {
        if (!stored.is_string()) {
            logMessage("Skipping MIDI assignment of %s: it is not a text", paramId.c_str());
            continue;
        }
        const std::string& descriptor = stored.get_ref<const std::string&>();
        loadedOwners[descriptor] = paramId;
        auto p = parameters->parameterForId(paramId);
        if (!p) {
            ++waiting;
            continue;
        }
        if (std::count(descriptor.begin(), descriptor.end(), ':') < 4) {
            logMessage("Skipping MIDI assignment \"%s\" of %s: fewer than five fields", descriptor.c_str(),
                       paramId.c_str());
            continue;
        }
        ofxMidiMessage fields;
        try {
            fields = parseDescriptor(descriptor);
        } catch (const std::exception&) {  // std::stoi: a field that is no number or out of range
            logMessage("Skipping MIDI assignment \"%s\" of %s: a field is no number", descriptor.c_str(),
                       paramId.c_str());
            continue;
        }
        saveAssignment(p, descriptorFor(fields));
    }
    // Assignments of nodes not loaded yet come back with the nodes' own settings.
    if (waiting > 0) logMessage("MIDI config: %d assignments name no registered parameter", waiting);
    logMessage("Loaded MIDI config.");
}
