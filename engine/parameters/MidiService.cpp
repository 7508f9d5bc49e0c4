#include "engine/parameters/MidiService.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/ConfigService.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/kit/ofLog.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"

namespace {
const char* const inputClient = "ofxMidiIn Client";
const char* const outputClient = "ofxMidiOut Client";
}  // namespace

MidiService* MidiService::getService() {
    return serviceInstance<MidiService>();
}

// ---- Ports -------------------------------------------------------------------------------------

void MidiService::update() {
    if (portsOpened) return;
    setup();
    portsOpened = true;  // no retry: a failed opening stays failed until reset
}

void MidiService::setup() {
    learningParameter.reset();
    try {
        auto probeIn = std::make_unique<ofxMidiIn>(inputClient);
        auto probeOut = std::make_unique<ofxMidiOut>(outputClient);
        probeIn->listInPorts();
        probeOut->listOutPorts();
        for (int i = 0; i < probeIn->getNumInPorts(); ++i) {
            openInputs.push_back(std::make_unique<ofxMidiIn>(inputClient));
            openInputs.back()->addListener(this);
            openInputs.back()->openPort(i);
        }
        // Outputs are opened like the inputs but never sent to.
        for (int i = 0; i < probeOut->getNumOutPorts(); ++i) {
            openOutputs.push_back(std::make_unique<ofxMidiOut>(outputClient));
            openOutputs.back()->openPort(i);
        }
    } catch (const std::exception& error) {
        ofLogError("MidiService") << "MIDI port initialization failed: " << error.what();
    } catch (...) {
        ofLogError("MidiService") << "MIDI port initialization failed (unknown error)";
    }
}

void MidiService::reset() {
    learningParameter.reset();
    portsOpened = false;
}

// ---- Messages ----------------------------------------------------------------------------------

void MidiService::newMidiMessage(ofxMidiMessage& message) {
    EngineLoop::instance().enqueue([this, copy = message] { handleMessage(copy); });
}

void MidiService::handleMessage(const ofxMidiMessage& message) {
    const std::string descriptor = descriptorFor(message);
    if (learningParameter) {
        saveAssignment(learningParameter, descriptor);
        return;
    }
    auto found = assignmentsByDescriptor.find(descriptor);
    if (found != assignmentsByDescriptor.end()) applyMessage(found->second.paramId, message);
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
    p->setValue(p->min + (p->max - p->min) * x);
}

// ---- Learning and bindings ---------------------------------------------------------------------

void MidiService::beginLearning(const std::shared_ptr<Parameter>& p) {
    if (!p) return;
    logMessage("Starting to learn for %s", p->name.c_str());
    removeAssignment(p);
    learningParameter = p;
}

void MidiService::stopLearning() { learningParameter.reset(); }

void MidiService::saveAssignment(const std::shared_ptr<Parameter>& p, const std::string& descriptor) {
    if (!p) return;
    logMessage("Saving %s for %s", p->name.c_str(), descriptor.c_str());
    p->midiDescriptor = descriptor;
    const MidiAssignment assignment{p->paramId, descriptor};
    assignmentsByDescriptor[descriptor] = assignment;
    assignmentsByParamId[p->paramId] = assignment;
    ConfigService::getService()->markDirty();
    if (learnedCallback) learnedCallback(assignment.paramId, assignment.descriptor);
    learningParameter.reset();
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
    if (section.is_null()) return;
    const auto entries = section.get<std::map<std::string, std::string>>();
    ParameterService* parameters = ParameterService::getService();
    int waiting = 0;
    for (const auto& [paramId, descriptor] : entries) {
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
        // A field that is no number throws out of here (std::stoi), as the section's error.
        const ofxMidiMessage fields = parseDescriptor(descriptor);
        saveAssignment(p, descriptorFor(fields));
    }
    // Assignments of nodes not loaded yet come back with the nodes' own settings.
    if (waiting > 0) logMessage("MIDI config: %d assignments name no registered parameter", waiting);
    logMessage("Loaded MIDI config.");
}
