#include "engine/audio/AudioSourceService.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/audio/FileAudioSource.h"
#include "engine/audio/MicrophoneAudioSource.h"
#include "engine/audio/SystemAudioSource.h"
#include "engine/core/EngineHooks.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/core/SettingsStore.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofSoundStream.h"
#include "engine/kit/ofUtils.h"
#include "engine/core/JsonMember.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"
#include "engine/parameters/DriverLookup.h"
#include "engine/platform/PulseConnection.h"
#include "engine/platform/ThreadName.h"

namespace {
// The pulse is held at its peak from this long before a manual beat...
constexpr double kBeatLeadMs = 17.0;
// ...until this fraction of the period after it, so no beat falls between two frames.
constexpr double kBeatTrail = 0.017;
// "BPM" crossing above this counts a manual beat; falling below the second re-arms the count.
constexpr float kBeatCountLevel = 0.9f;
constexpr float kBeatRearmLevel = 0.3f;
// Halvings or doublings the tempo range may apply.
constexpr int kMaxFolds = 4;
// The automatic clock holds its pulse on a beat it has shown when the tracker's next snapshot
// lands up to this far (in beats) before it; anything further back is a new start.
constexpr double kBeatHoldBeats = 0.5;
// A beat crossed between two updates whose phase is already this far on would show no peak.
constexpr double kMissedPeakBeats = 0.25;
// How often the watcher asks for a lost sound server, and the least time between two reopenings.
constexpr auto kServerLookInterval = std::chrono::milliseconds(1000);
}  // namespace

AudioSourceService* AudioSourceService::getService() {
    return serviceInstance<AudioSourceService>([](AudioSourceService& service) { service.setup(); });
}

AudioSourceService::AudioSourceService()
    : sampleTrackParameter(std::make_shared<Parameter>("Sample Track", 0.0f, 0.0f, 1.0f, ParameterType_Int)),
      probe(std::make_unique<PulseConnection>()) {}

AudioSourceService::~AudioSourceService() = default;

void AudioSourceService::setup() {
    loadSampleTracks();
    createSources();
}

void AudioSourceService::setClock(SteadyClock steadyClock) {
    clock = steadyClock ? std::move(steadyClock) : SteadyClock(steadyNowNs);
}

// ---- Sample tracks and sources ---------------------------------------------------------------

void AudioSourceService::loadSampleTracks() {
    const std::string folder = ofToDataPath("audio/");
    ofDirectory directory(folder);
    directory.listDir();
    tracks.clear();
    for (size_t i = 0; i < directory.size(); ++i) {
        std::string fileName = directory.getName(i);
        if (auto track = AudioTrack::fromFileName(folder, fileName))
            tracks.push_back(std::move(track));
        else
            ofLogWarning("AudioSourceService") << "Skipped sample track without a leading tempo: " << fileName;
    }
    std::stable_sort(tracks.begin(), tracks.end(), [](const auto& a, const auto& b) { return a->title < b->title; });
    if (tracks.empty()) ofLogWarning("AudioSourceService") << "No sample tracks in " << folder;
    currentTrack = firstTrack();
}

namespace {
// A driver names its source through the feature's settings id, so a saved driver finds the same
// input's feature again.
void nameDrivers(AudioSource& source) {
    for (const auto& feature : source.features.drivers) {
        if (!feature) continue;
        feature->settingsId = source.id;
        feature->settingsName = source.name;
    }
}

// The service's sources belong to the thread that runs the service (the engine's), which publishes
// their settings every frame. Published once from the start, a source's analysis never reads the
// Parameters that thread writes meanwhile (a workspace's settings loading while its capture runs).
void takeSource(AudioSource& source) {
    nameDrivers(source);
    source.features.publish();
}
}  // namespace

std::shared_ptr<AudioSource> AudioSourceService::addMicrophones(const std::vector<ofSoundDevice>& devices) {
    std::shared_ptr<AudioSource> defaultInput;
    for (const ofSoundDevice& device : devices) {
        if (device.inputChannels < 1) continue;
        auto microphone = std::make_shared<MicrophoneAudioSource>(device);
        microphone->id = formatString("mic-%s", microphone->deviceText.c_str());
        microphone->name = device.name;
        // A source the service has keeps its device: it may be current and running.
        auto [entry, isNew] = sourcesById.try_emplace(microphone->id, microphone);
        if (!isNew) continue;
        takeSource(*microphone);
        if (device.isDefaultInput) defaultInput = microphone;
    }
    return defaultInput;
}

void AudioSourceService::createSources() {
    // A server that does not answer at once holds no start: its inputs come when it answers.
    bool hasEnded = false;
    std::vector<ofSoundDevice> devices =
        ofSoundStream::getDeviceList(ofSoundDevice::Api::DEFAULT, kStartListingWait, hasEnded);
    deviceList = !hasEnded ? DeviceList::Pending : devices.empty() ? DeviceList::Missing : DeviceList::Complete;
    std::shared_ptr<AudioSource> defaultInput = addMicrophones(devices);

    auto file = std::make_shared<FileAudioSource>();
    file->id = kFileSourceId;
    file->name = "Sample Track";
    file->track = firstTrack();
    sourcesById[file->id] = file;

    auto system = std::make_shared<SystemAudioSource>();
    system->id = kSystemSourceId;
    system->name = "System Audio";
    sourcesById[system->id] = system;

    currentSource = defaultInput;
    if (!currentSource) {
        for (const auto& [id, source] : sourcesById) {
            if (source->type() == AudioSourceType_Microphone) {
                currentSource = source;
                break;
            }
        }
    }
    if (!currentSource) currentSource = file;

    takeSource(*file);
    takeSource(*system);
    // A source this computer lacks (another machine's microphone) falls back to the current one.
    setDriverLookup([this](const std::string& sourceId, const std::string& name) -> std::shared_ptr<Parameter> {
        auto found = sourcesById.find(sourceId);
        const std::shared_ptr<AudioSource>& source = found != sourcesById.end() ? found->second : currentSource;
        if (!source) return nullptr;
        for (const auto& feature : source->features.drivers)
            if (feature && feature->name == name) return feature;
        return nullptr;
    });
}

std::shared_ptr<AudioSource> AudioSourceService::sourceForId(const std::string& id) {
    auto found = sourcesById.find(id);
    if (found != sourcesById.end()) return found->second;
    logMessage("Tried to get AudioSource %s, but it doesn't exist", id.c_str());
    return nullptr;
}

std::vector<std::shared_ptr<AudioSource>> AudioSourceService::sources() const {
    std::vector<std::shared_ptr<AudioSource>> list;
    for (const auto& entry : sourcesById) list.push_back(entry.second);
    return list;
}

void AudioSourceService::selectSource(const std::shared_ptr<AudioSource>& source) {
    if (!source) return;
    awaitedInputId.clear();  // the performer's choice replaces one still awaited
    awaitedInputDevice.clear();
    if (currentSource) currentSource->stop();
    currentSource = source;
    source->setup();
    rememberInput(*source);
}

void AudioSourceService::toggleCurrentSource() {
    if (!awaitedInputId.empty()) {
        isAwaitedInputStarted = true;  // it does not listen yet: the button reads "Start"
        return;
    }
    std::shared_ptr<AudioSource> source = currentSource;
    if (!source) return;
    // One whose server went away listens again once a server answers: a press keeps that wish. A
    // start now would fail while the server is gone, and a stop would end the wait for good.
    if (source->isServerLost) return;
    if (!source->isServerNotAnswering) {
        source->toggle();
        return;
    }
    // One that waits for a server that does not answer starts again at once, and keeps waiting
    // when that start fails.
    source->stop();
    source->isServerLost = true;
    source->setup();
}

void AudioSourceService::rememberInput(const AudioSource& source) {
    SettingsStore& store = SettingsStore::instance();
    store.setStateValue("audio.input", source.id);
    store.setStateValue("audio.inputName", source.name);
}

std::shared_ptr<AudioSource> AudioSourceService::findInput(const std::string& id, const std::string& name) const {
    if (name.empty() || !id.starts_with("mic-")) {
        auto found = sourcesById.find(id);
        return found != sourcesById.end() ? found->second : nullptr;
    }
    auto found = sourcesById.find(id);
    if (found != sourcesById.end() && found->second->name == name) return found->second;
    for (const auto& [sourceId, source] : sourcesById)
        if (source->type() == AudioSourceType_Microphone && source->name == name) return source;
    return nullptr;
}

std::shared_ptr<AudioSource> AudioSourceService::sourceForInput(const std::string& id, const std::string& name) {
    std::shared_ptr<AudioSource> source = findInput(id, name);
    if (!source) logMessage("Tried to get AudioSource %s, but it doesn't exist", id.c_str());
    return source;
}

void AudioSourceService::stopListening() {
    if (currentSource) currentSource->stop();
}

std::shared_ptr<AudioTrack> AudioSourceService::firstTrack() const {
    return tracks.empty() ? nullptr : tracks.front();
}

std::shared_ptr<FileAudioSource> AudioSourceService::fileSource() const {
    auto found = sourcesById.find(kFileSourceId);
    return found == sourcesById.end() ? nullptr : std::dynamic_pointer_cast<FileAudioSource>(found->second);
}

bool AudioSourceService::selectSampleTrack(int index) {
    if (index < 0 || index >= static_cast<int>(tracks.size())) return false;
    currentTrack = tracks[static_cast<size_t>(index)];
    sampleTrackParameter->setIntValue(index);
    applySampleTrack();
    return true;
}

void AudioSourceService::applySampleTrack() {
    int index = sampleTrackParameter->intValue;
    if (index < 0 || index >= static_cast<int>(tracks.size())) {
        ofLogWarning("AudioSourceService") << "No sample track " << index;
        return;
    }
    currentTrack = tracks[static_cast<size_t>(index)];
    auto file = std::dynamic_pointer_cast<FileAudioSource>(currentSource);
    if (!file) return;
    if (!file->features.bpmLocked->boolValue) file->features.bpm->setValue(static_cast<float>(currentTrack->bpm));
    file->loadTrack(currentTrack);
}

// ---- Beat clock --------------------------------------------------------------------------------

double AudioSourceService::offsetMsFor(const AudioSource& source) const {
    int type = source.type();
    return type >= 0 && type < static_cast<int>(beatOffsetMs.size()) ? beatOffsetMs[static_cast<size_t>(type)] : 0.0;
}

void AudioSourceService::update() {
    takeDeviceList();
    watchForNoSound();
    if ((currentSource && currentSource->isServerLost) || deviceList == DeviceList::Missing) awaitSoundServer();
    AudioSource* source = currentSource.get();
    bool isAutomatic =
        source && source->features.bpmMode == BpmMode_Automatic && !source->features.bpmLocked->boolValue;
    if (!source || !source->active || !source->features.bpmRunning) {
        automaticBeat.isRunning = false;
        return;
    }
    int64_t nowNs = clock();
    if (isAutomatic) {
        if (automaticBeat.source.lock() != currentSource) automaticBeat = {currentSource};
        runAutomaticClock(*source, nowNs);
    } else {
        automaticBeat.isRunning = false;
        runManualClock(*source, nowNs);
    }
}

// The tracker publishes its beat position once per sound buffer, and the clock carries it on to
// the frame's time. The next snapshot may land a little before what the clock has already shown
// (buffers arrive unevenly; the tracker corrects its phase): carried on naively, the clock would
// cross that beat again, pulsing twice and counting it twice. So the clock keeps the position it
// showed: a beat is counted when the shown position crosses it, and a snapshot that falls back
// across a shown beat holds the pulse on that beat until the tracker is past it.
void AudioSourceService::runAutomaticClock(AudioSource& source, int64_t nowNs) {
    BeatTrackerSnapshot snapshot = source.tracker.snapshot();
    double tempo = snapshot.bpm;
    int64_t offsetNs = static_cast<int64_t>(std::trunc(offsetMsFor(source) * 1000.0)) * 1000;
    double elapsed = static_cast<double>(offsetNs + nowNs - snapshot.timestamp) / 1e9;
    const auto trackerBeats = static_cast<double>(snapshot.beatCount);
    double sinceBeat = std::max(elapsed, 0.0) * tempo / 60.0 + snapshot.phase;
    double position = trackerBeats + sinceBeat;

    AutomaticBeat& shown = automaticBeat;
    bool hasCrossedBeat = false;
    if (!shown.hasStarted) {
        shown.hasStarted = true;
        shown.count = static_cast<int64_t>(std::floor(position));
    } else if (!shown.isRunning) {
        // After a pause: the count goes on from where it stood, the position from the tracker.
    } else {
        double shownBeat = std::floor(shown.position);
        if (position < shownBeat) {
            // Further back than a hold can bridge is a new start (a reset tracker): go with it.
            if (shownBeat - position <= kBeatHoldBeats) position = shownBeat;
        } else if (std::floor(position) > shownBeat) {
            shown.count += static_cast<int64_t>(std::floor(position) - shownBeat);
            hasCrossedBeat = true;
        }
    }
    shown.position = position;
    shown.isRunning = true;
    double phase = position - std::floor(position);
    // A beat jumped over (a buffer that came late, then all at once) still shows its peak.
    if (hasCrossedBeat && phase >= kMissedPeakBeats) phase = 0.0;
    int64_t count = shown.count;

    if (tempoRangeMin > 0.0 && tempoRangeMax > tempoRangeMin) {
        for (int i = 0; i < kMaxFolds && tempo > tempoRangeMax; ++i) {
            phase = (phase + static_cast<double>(count % 2)) * 0.5;
            count /= 2;
            tempo *= 0.5;
        }
        for (int i = 0; i < kMaxFolds && tempo < tempoRangeMin; ++i) {
            count = 2 * count + (phase >= 0.5 ? 1 : 0);
            phase = 2.0 * phase - std::floor(2.0 * phase);
            tempo *= 2.0;
        }
    }
    if (snapshot.locked) source.features.bpm->setValue(static_cast<float>(tempo));
    source.features.applyBeatPhase(static_cast<float>(phase));
    source.features.beatCount = static_cast<int>(count);
}

double AudioSourceService::manualPhase(const AudioSource& source, int64_t nowNs) const {
    float periodSeconds = 60.0f / source.features.bpm->value;
    if (!(periodSeconds > 0.0f) || !std::isfinite(periodSeconds)) return -1.0;
    const double period = periodSeconds;
    // Signed, so an anchor a few milliseconds ahead (a fitted tap beat) gives the phase before it.
    double sinceAnchorSeconds =
        static_cast<double>(nowNs / 1'000'000 - static_cast<int64_t>(source.features.beatAnchorMs)) / 1000.0;
    double x = std::fmod(sinceAnchorSeconds, period);
    if (x < 0.0) x += period;
    x /= period;
    if ((1.0 - x) * period * 1000.0 < kBeatLeadMs)
        x = 1.0;
    else if (x < kBeatTrail)
        x = 0.0;
    return x;
}

void AudioSourceService::runManualClock(AudioSource& source, int64_t nowNs) {
    double x = manualPhase(source, nowNs);
    if (x < 0.0) return;  // no tempo to run at
    AudioFeatures& features = source.features;
    features.applyBeatPhase(static_cast<float>(x));
    float pulse = features.pulse->value;
    if (pulse > kBeatCountLevel && !features.beatArmed) {
        features.beatCount += 1;
        features.beatArmed = true;
    } else if (pulse < kBeatRearmLevel) {
        features.beatArmed = false;
    }
}

// ---- Operations on the current source --------------------------------------------------------

void AudioSourceService::setBpmMode(int mode) {
    if (!currentSource) return;
    currentSource->features.bpmMode = mode;
    currentSource->features.bpmModeParameter->setIntValue(mode);
}

bool AudioSourceService::setTempo(float bpm) {
    if (!currentSource) return false;
    if (!(bpm > 0.0f) || !std::isfinite(bpm)) {
        ofLogWarning("AudioSourceService") << "Refused tempo " << bpm << ": a tempo must be above 0";
        return false;
    }
    AudioFeatures& features = currentSource->features;
    // Beyond the "bpm" parameter's range the beat clock and every effect reading it misbehave.
    if (float clamped = std::clamp(bpm, features.bpm->min, features.bpm->max); clamped != bpm) {
        ofLogWarning("AudioSourceService") << "Tempo " << bpm << " is out of range; using " << clamped;
        bpm = clamped;
    }
    int64_t nowNs = clock();
    double x = std::max(manualPhase(*currentSource, nowNs), 0.0);
    features.bpm->setValue(bpm);
    auto phaseMs = static_cast<int64_t>(std::trunc(60.0 / bpm * x * 1000.0));
    features.beatAnchorMs = static_cast<uint64_t>(nowNs / 1'000'000 - phaseMs);
    tapTempo.clear();
    return true;
}

void AudioSourceService::nudge(float beats) {
    if (!currentSource) return;
    Parameter& nudgeParameter = *currentSource->features.bpmNudge;
    nudgeParameter.setValue(std::clamp(nudgeParameter.value + beats, -1.0f, 1.0f));
}

void AudioSourceService::setLocked(bool isLocked) {
    if (currentSource) currentSource->features.bpmLocked->setBoolValue(isLocked);
}

void AudioSourceService::setBpmRunning(bool isRunning) {
    if (currentSource) currentSource->features.bpmRunning = isRunning;
}

float AudioSourceService::tap(double timeSeconds) {
    AudioSource* source = currentSource.get();
    if (!source || source->features.bpmMode == BpmMode_External) return 0.0f;
    tapTempo.addTap(timeSeconds);
    double beatTime = tapTempo.valid ? tapTempo.lastBeatTime : timeSeconds;
    if (!std::isfinite(beatTime)) return 0.0f;
    auto beatTimeNs = static_cast<int64_t>(std::trunc(beatTime * 1e9));
    AudioFeatures& features = source->features;
    if (features.bpmMode == BpmMode_Automatic && !features.bpmLocked->boolValue) {
        if (!tapTempo.valid) return 0.0f;
        if (tapTempo.tapCount >= 3) {
            int64_t offsetNs = static_cast<int64_t>(std::trunc(offsetMsFor(*source) * 1000.0)) * 1000;
            source->tracker.setTempoHint(tapTempo.bpm, beatTimeNs - offsetNs);
        }
        return static_cast<float>(tapTempo.bpm);
    }
    if (tapTempo.valid) features.bpm->setValue(static_cast<float>(tapTempo.bpm));
    features.beatAnchorMs = static_cast<uint64_t>(beatTimeNs / 1'000'000);
    return tapTempo.valid ? static_cast<float>(tapTempo.bpm) : 0.0f;
}

// ---- Settings --------------------------------------------------------------------------------

void AudioSourceService::setTempoRange(double minBpm, double maxBpm) {
    tempoRangeMin = minBpm;
    tempoRangeMax = maxBpm;
}

void AudioSourceService::setBeatOffsetMs(AudioSourceType type, double offsetMs) {
    if (type >= 0 && type < static_cast<int>(beatOffsetMs.size()))
        beatOffsetMs[static_cast<size_t>(type)] = std::isfinite(offsetMs) ? offsetMs : 0.0;
}

// ---- Workspace section "audio" ---------------------------------------------------------------

nlohmann::json AudioSourceService::config() {
    nlohmann::json section = nlohmann::json::object();
    if (!currentSource) return section;
    // What the show holds is what the performer chose: an input the server has not listed yet, and
    // a source that waits for its server to answer (again), are saved as they were chosen.
    const AudioSource& source = *currentSource;
    section["selectedAudioSourceId"] = awaitedInputId.empty() ? source.id : awaitedInputId;
    section["active"] = awaitedInputId.empty() ? source.active || source.isServerLost : isAwaitedInputStarted;
    writeSourceSettings(source, section);
    return section;
}

void AudioSourceService::writeSourceSettings(const AudioSource& source, nlohmann::json& section) {
    const AudioFeatures& features = source.features;
    section["frequencyRelease"] = static_cast<double>(features.release->value);
    section["frequencyScale"] = static_cast<double>(features.scale->value);
    section["bpmNudge"] = static_cast<double>(features.bpmNudge->value);
    section["bpmLocked"] = features.bpmLocked->boolValue;
    section["smoothingMode"] = features.smoothingMode.load();
    section["loudnessRelease"] = static_cast<double>(features.loudnessDetector.release->value);
}

void AudioSourceService::loadConfig(const nlohmann::json& section) {
    if (!section.is_object()) return;
    if (section.contains("selectedAudioSourceId") && !SettingsStore::instance().stateValue("audio.input").is_string()) {
        const nlohmann::json& id = section["selectedAudioSourceId"];
        auto found = id.is_string() ? sourcesById.find(id.get<std::string>()) : sourcesById.end();
        if (found != sourcesById.end()) currentSource = found->second;
    }
    // A workspace saved while an input ran starts that input again, so a relaunch or an opened
    // show has its sound back. The remembered input of the settings store wins over the file's,
    // as it does for the choice above; a running input is left as it is.
    if (auto active = section.find("active"); active != section.end() && active->is_boolean() && active->get<bool>()) {
        SettingsStore& store = SettingsStore::instance();
        nlohmann::json remembered = store.stateValue("audio.input");
        std::shared_ptr<AudioSource> input = currentSource;
        if (remembered.is_string()) {
            nlohmann::json name = store.stateValue("audio.inputName");
            const std::string id = remembered.get<std::string>();
            const std::string deviceName = name.is_string() ? name.get<std::string>() : std::string();
            if (awaitInput(id, deviceName, true))
                input = nullptr;  // started once the server lists it
            else if (auto found = sourceForInput(id, deviceName))
                input = found;
        }
        if (input && !input->active) selectSource(input);
    }
    if (currentSource) readSourceSettings(*currentSource, section);
}

void AudioSourceService::readSourceSettings(AudioSource& source, const nlohmann::json& section) {
    AudioFeatures& features = source.features;
    auto number = [&](const char* key, Parameter& parameter) {
        if (section.contains(key)) setValueInRange(parameter, jsonFloat32(section[key], key, parameter.value));
    };
    number("frequencyRelease", *features.release);
    number("frequencyScale", *features.scale);
    number("bpmNudge", *features.bpmNudge);
    if (section.contains("bpmLocked")) features.bpmLocked->setBoolValue(section["bpmLocked"].get<bool>());
    if (section.contains("smoothingMode")) {
        const nlohmann::json& mode = section["smoothingMode"];
        if (!mode.is_number()) mode.get<double>();  // raises "type must be number, but is ..."
        features.smoothingMode =
            mode.is_number_float()
                ? static_cast<int>(std::clamp(std::trunc(mode.get<double>()), double(INT_MIN), double(INT_MAX)))
                : mode.get<int>();
    }
    number("loudnessRelease", *features.loudnessDetector.release);
}

// ---- Devices and a sound server that does not answer ---------------------------------------------

bool AudioSourceService::awaitInput(const std::string& id, const std::string& name, bool start) {
    if (deviceList == DeviceList::Complete || id.rfind("mic-", 0) != 0) return false;
    if (findInput(id, name)) return false;
    isAwaitedInputStarted = start || (isAwaitedInputStarted && awaitedInputId == id);
    awaitedInputId = id;
    awaitedInputDevice = name;
    ofLogNotice("AudioSourceService") << "Input \"" << id << "\" is taken once the sound server lists it";
    return true;
}

void AudioSourceService::takeDeviceList() {
    if (deviceList != DeviceList::Pending) return;
    bool hasEnded = false;
    std::vector<ofSoundDevice> devices =
        ofSoundStream::getDeviceList(ofSoundDevice::Api::DEFAULT, std::chrono::milliseconds(0), hasEnded);
    if (!hasEnded) return;
    deviceList = devices.empty() && !hasListedAfterAnswer ? DeviceList::Missing : DeviceList::Complete;
    const size_t before = sourcesById.size();
    addMicrophones(devices);
    if (sourcesById.size() != before)
        ofLogNotice("AudioSourceService")
            << "The sound server lists " << sourcesById.size() - before << " more input(s)";
    if (awaitedInputId.empty() || deviceList != DeviceList::Complete) return;
    const std::string id = std::exchange(awaitedInputId, {});
    std::shared_ptr<AudioSource> standIn = currentSource;
    std::shared_ptr<AudioSource> input = sourceForInput(id, std::exchange(awaitedInputDevice, {}));
    if (!input) input = standIn;
    // The settings the workspace loaded while the input was awaited went to the source standing in.
    if (input && standIn && input != standIn) {
        nlohmann::json settings = nlohmann::json::object();
        writeSourceSettings(*standIn, settings);
        readSourceSettings(*input, settings);
    }
    if (isAwaitedInputStarted && input && !input->active)
        selectSource(input);
    else
        currentSource = input;
    if (input) ofLogNotice("AudioSourceService") << "The remembered input is \"" << input->name << "\" again";
}

void AudioSourceService::watchForNoSound() {
    AudioSource* source = currentSource.get();
    // A source never stamped has no stream of its own (one fed by hand): nothing to wait for. One
    // whose server went away is told as lost.
    if (!source || !source->active || source->isServerLost || source->lastDeliveryNs.load() == 0) return;
    const int64_t lastDelivery = source->lastDeliveryNs.load();
    // The start stamps the source too: an open the server has not answered is told sooner.
    const int64_t limitNs = source->isOpening() ? kUnansweredOpenNs : kNoSoundNs;
    if (!source->isServerNotAnswering && steadyNowNs() - lastDelivery > limitNs) {
        source->markNotAnswering();
        ofLogWarning("AudioSourceService")
            << "The sound server does not answer: \"" << source->name << "\" hears nothing";
        awaitSoundServer();  // a server that went away is told as lost (onSoundServerGone)
    } else if (source->isServerNotAnswering && lastDelivery > source->notAnsweringSinceNs) {
        source->isServerNotAnswering = false;
        ofLogNotice("AudioSourceService") << "The sound server answers again: \"" << source->name << "\" listens again";
    }
    if (source->isServerNotAnswering) source->features.silence();
}

void AudioSourceService::awaitSoundServer() {
    if (isReopenAsked) return;
    if (!watcher.joinable()) {
        try {
            watcher = std::thread([this] {
                setCurrentThreadName("hlc-audio");
                watchSoundServer();
            });
        } catch (const std::exception& error) {
            ofLogError("AudioSourceService") << "cannot watch for the sound server: " << error.what();
            return;
        }
        // Registered after the engine loop and the log exist, so it runs before they are destroyed.
        std::atexit([] { AudioSourceService::getService()->stopWatcher(); });
    }
    isReopenAsked = true;
    {
        std::lock_guard lock(watcherMutex);
        isServerWanted = true;
    }
    watcherWake.notify_all();
}

void AudioSourceService::watchSoundServer() {
    std::unique_lock lock(watcherMutex);
    while (true) {
        watcherWake.wait(lock, [this] { return isWatcherStopping || isServerWanted; });
        if (isWatcherStopping) return;
        lock.unlock();
        std::string error;
        // A look that timed out goes on with the same connection: a new one at every look would
        // fill the frozen server's queue, which then refuses us (and every other client) as if gone.
        const bool isAnswering = probe->isConnecting() ? probe->awaitReady(error) : probe->connect(error);
        const bool isGone = !isAnswering && !probe->hasTimedOut();  // refused, not frozen
        if (!probe->isConnecting()) probe->close();
        lock.lock();
        if (isWatcherStopping) return;  // a wake-up for the exit also ends the look
        if (isAnswering) {
            isServerWanted = false;
            enqueueEngineTask([this] { onSoundServerAnswers(); });
        } else if (isGone) {
            enqueueEngineTask([this, error] { onSoundServerGone(error); });
        }
        // Modest either way: a server that comes and goes is not hammered.
        if (watcherWake.wait_for(lock, kServerLookInterval, [this] { return isWatcherStopping; })) return;
    }
}

void AudioSourceService::onSoundServerAnswers() {
    isReopenAsked = false;
    if (deviceList == DeviceList::Missing) {
        deviceList = DeviceList::Pending;  // the next update asks for a new listing and takes it
        hasListedAfterAnswer = true;
    }
    std::shared_ptr<AudioSource> source = currentSource;
    if (!source || !source->isServerLost) return;  // stopped or replaced meanwhile
    source->setup();
    if (!source->isServerLost)
        ofLogNotice("AudioSourceService") << "Sound server back: \"" << source->name << "\" listens again";
}

void AudioSourceService::onSoundServerGone(const std::string& reason) {
    std::shared_ptr<AudioSource> source = currentSource;
    if (source && source->active && source->isServerNotAnswering && !source->isServerLost)
        source->loseServer("the sound server is gone (" + reason + ")");
}

void AudioSourceService::stopWatcher() {
    {
        std::lock_guard lock(watcherMutex);
        isWatcherStopping = true;
    }
    probe->wakeUp();  // a look at a server that does not answer ends at once
    watcherWake.notify_all();
    if (watcher.joinable()) watcher.join();
}
