#include "engine/runtime/ConfigService.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSourceService.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/JsonText.h"
#include "engine/core/Logging.h"
#include "engine/core/SafeFile.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/core/SettingsStore.h"
#include "engine/graph/Command.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/StrandService.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/ParameterService.h"
#include "engine/platform/ThreadName.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/sources/IOSurfaceVideoPlayer.h"
#include "engine/sources/VideoSourceService.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {
int64_t elapsedMs(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The effect catalogue's six category lists, list after list (4 is in two of them).
constexpr ShaderType shaderFolderTypes[] = {
    1,  50, 101, 2,   3,   5,   49,  55,  73,  92,  102,                                              //
    80, 78, 77,  76,  71,  11,  74,  52,  53,  7,   151, 156, 162,                                    //
    62, 6,  75,  58,  59,  13,  56,  35,  10,  9,   166, 167, 14,  31, 90, 159,                       //
    68, 61, 129, 131, 125, 54,  4,   143, 22,  12,  8,   21,  33,  34, 38, 39, 158, 60, 86, 157, 87,  //
    160, 161, 170, 171,                                                                               //
    40, 63, 41,  45,  181, 182,                                                                       //
    4,  95, 89,  94,  100, 128, 118, 120,
};

// One section of the workspace document: its key, how its service writes and reads it, and the
// label of its load errors. Listed in load order: later sections refer to what earlier ones made.
struct Section {
    const char* key;
    const char* label;
    ConfigurableService* (*service)();
    void (*clearBeforeLoad)() = nullptr;  // a loaded section replaces what the service holds
};

// The graph service writes and reads its connections apart from its effects.
class ConnectionsSection final : public ConfigurableService {
public:
    json config() override { return ShaderChainerService::getService()->connectionsConfig(); }
    void loadConfig(const json& section) override { ShaderChainerService::getService()->loadConnections(section); }
};

const Section loadOrder[] = {
    {"layout", "Layout", []() -> ConfigurableService* { return LayoutStateService::getService(); }},
    {"midi", "MIDI", []() -> ConfigurableService* { return MidiService::getService(); }},
    {"midiSmoothing", "MIDI Smoothing", []() -> ConfigurableService* { return MidiSmoothingService::getService(); }},
    {"sources", "Sources", []() -> ConfigurableService* { return VideoSourceService::getService(); },
     [] { VideoSourceService::getService()->clear(); }},
    {"shaders", "Shaders", []() -> ConfigurableService* { return ShaderChainerService::getService(); },
     [] { ShaderChainerService::getService()->clear(); }},
    {"connections", "Connections",
     []() -> ConfigurableService* {
         static ConnectionsSection section;
         return &section;
     }},
    {"osc", "OSC", []() -> ConfigurableService* { return OscillationService::getService(); }},
    {"strands", "Strands", []() -> ConfigurableService* { return StrandService::getService(); }},
    {"parameters", "Parameters", []() -> ConfigurableService* { return ParameterService::getService(); }},
    {"audio", "Audio", []() -> ConfigurableService* { return AudioSourceService::getService(); }},
};

// Gathering order; it never reaches the file, whose members are sorted.
const char* const gatherOrder[] = {"midi",    "midiSmoothing", "osc",     "shaders",    "layout",
                                   "sources", "connections",   "strands", "parameters", "audio"};

ConfigurableService* sectionService(const std::string& key) {
    for (const Section& section : loadOrder)
        if (key == section.key) return section.service();
    return nullptr;
}

// Runs one section's load; an error is reported and the load goes on. Every error is caught, not
// only the JSON library's: the sections before it are already applied, so the load must finish.
template <class F>
void guardedLoad(const char* label, F load) {
    try {
        load();
    } catch (const std::exception& error) {
        std::cerr << "Error loading " << label << " config: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Error loading " << label << " config: unknown error" << std::endl;
    }
}

enum class ReadResult { Missing, Empty, Unusable, Read };

// Reads and parses a file; `document` is what it holds when it is read.
ReadResult readJsonFile(const std::string& path, json& document) {
    std::string text;
    switch (SafeFile::readAll(path, text)) {
    case SafeFile::ReadResult::Missing: return ReadResult::Missing;
    case SafeFile::ReadResult::Unreadable: return ReadResult::Unusable;
    case SafeFile::ReadResult::Read: break;
    }
    if (text.empty()) return ReadResult::Empty;
    document = JsonText::parse(text);
    return document.is_discarded() ? ReadResult::Unusable : ReadResult::Read;
}

// Leading decimal digits as a number; none give 0.
int64_t leadingInteger(const std::string& text) {
    int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        number = std::min<int64_t>(number * 10 + (c - '0'), INT32_MAX);
    }
    return number;
}
}  // namespace

// ---- The writer thread -------------------------------------------------------------------------

// Queued saves and their outcomes, guarded by `mutex`. The thread is detached: it holds the writer
// by a shared pointer, so neither outlives what it uses, and it never keeps the process from ending.
struct ConfigService::Writer {
    struct Job {
        std::string path;
        std::string text;
        std::shared_ptr<json> document;
        int buildMs = 0, dumpMs = 0;
        std::string slowSections;
        std::promise<bool> written;
    };
    struct Outcome {
        std::string path;
        bool isWritten = false;
        std::string error;
        std::shared_ptr<json> document;
        int buildMs = 0, dumpMs = 0, writeMs = 0;
        size_t bytes = 0;
        std::string slowSections;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<Outcome> outcomes;
    bool isWriting = false;
    // Set when the thread started; without it (the process's thread limit) each save is written by
    // the thread that queues it.
    bool hasThread = false;

    static void run(const std::shared_ptr<Writer>& self) {
        setCurrentThreadName("hlc-config-save");
        std::unique_lock lock(self->mutex);
        for (;;) {
            self->changed.wait(lock, [&] { return !self->jobs.empty(); });
            Job job = std::move(self->jobs.front());
            self->jobs.pop_front();
            write(*self, std::move(job), lock);
        }
    }
    // Writes `job` and records its outcome; `lock` holds `mutex`, except while the file is written.
    static void write(Writer& self, Job job, std::unique_lock<std::mutex>& lock) {
        self.isWriting = true;
        lock.unlock();
        Outcome outcome{job.path,        false,           {}, job.document, job.buildMs, job.dumpMs, 0,
                        job.text.size(), job.slowSections};
        auto start = std::chrono::steady_clock::now();
        outcome.isWritten = SafeFile::replaceContents(job.path, job.text, outcome.error);
        outcome.writeMs = static_cast<int>(elapsedMs(start, std::chrono::steady_clock::now()));
        const bool isWritten = outcome.isWritten;
        lock.lock();
        self.outcomes.push_back(std::move(outcome));
        self.isWriting = false;
        self.changed.notify_all();
        job.written.set_value(isWritten);
    }
};

ConfigService::ConfigService() : writer(std::make_shared<Writer>()), lastSavedConfig(std::make_unique<json>(0)) {
    try {
        std::thread([writer = writer] { Writer::run(writer); }).detach();
        writer->hasThread = true;
    } catch (const std::system_error& error) {
        ofLogWarning("ConfigService") << "no thread for saving (" << error.what()
                                      << "): saves are written as they are asked for";
    }
}
ConfigService::~ConfigService() = default;

ConfigService* ConfigService::getService() { return serviceInstance<ConfigService>(); }

// ---- Folders ---------------------------------------------------------------------------------

std::string ConfigService::shaderFolder(ShaderType type) {
    return userDataFolder() + formatString("/shaders/%s", shaderTypeName(type).c_str());
}

std::vector<std::string> ConfigService::shaderFolders() const {
    std::vector<std::string> folders;
    for (ShaderType type : shaderFolderTypes) folders.push_back(shaderFolder(type));
    return folders;
}

// ---- Saving ----------------------------------------------------------------------------------

json ConfigService::currentConfig() {
    slowSections.clear();
    json document = json::object();
    for (const char* key : gatherOrder) {
        auto start = std::chrono::steady_clock::now();
        ConfigurableService* service = sectionService(key);
        document[key] = service ? service->config() : json();
        int64_t ms = elapsedMs(start, std::chrono::steady_clock::now());
        if (ms >= 20) slowSections += (slowSections.empty() ? "" : ", ") + std::string(key) + " " + std::to_string(ms);
    }
    if (openWorkspaceRecord)
        document["workspace"] = {{"name", openWorkspaceRecord->name}, {"path", openWorkspaceRecord->path}};
    document["configType"] = "full";
    return document;
}

bool ConfigService::isSaveRefused(const std::string& path) {
    if (isLoading) return true;
    if (isConfigPathBlocked && path == configPath()) {
        reportSaveFailure("Failed to save config to: " + path + " (an unreadable file there could not be kept aside)");
        return true;
    }
    return false;
}

std::shared_future<bool> ConfigService::queueSave(const std::string& path) {
    takeFinishedSaves();
    if (isSaveRefused(path)) return {};
    auto start = std::chrono::steady_clock::now();
    auto document = std::make_shared<json>(currentConfig());
    return queueBuiltSave(path, std::move(document), static_cast<int>(elapsedMs(start, std::chrono::steady_clock::now())));
}

std::shared_future<bool> ConfigService::queueBuiltSave(const std::string& path, std::shared_ptr<json> document,
                                                       int buildMs) {
    auto start = std::chrono::steady_clock::now();
    std::string text = document->dump(4, ' ', false, json::error_handler_t::ignore);
    const int dumpMs = static_cast<int>(elapsedMs(start, std::chrono::steady_clock::now()));

    Writer::Job job{path, std::move(text), std::move(document), buildMs, dumpMs, slowSections, {}};
    std::shared_future<bool> written = job.written.get_future().share();
    std::unique_lock lock(writer->mutex);
    if (!writer->hasThread) {
        Writer::write(*writer, std::move(job), lock);
        return written;
    }
    writer->jobs.push_back(std::move(job));
    writer->changed.notify_all();
    return written;
}

bool ConfigService::save(const std::string& path) {
    std::shared_future<bool> written = queueSave(path);
    if (!written.valid()) return false;
    const bool isWritten = written.get();
    takeFinishedSaves();
    return isWritten;
}

void ConfigService::waitForSaves() {
    {
        std::unique_lock lock(writer->mutex);
        writer->changed.wait(lock, [this] { return writer->jobs.empty() && !writer->isWriting; });
    }
    takeFinishedSaves();
}

void ConfigService::takeFinishedSaves() {
    std::vector<Writer::Outcome> outcomes;
    {
        std::lock_guard lock(writer->mutex);
        outcomes.swap(writer->outcomes);
    }
    const std::string config = outcomes.empty() ? std::string() : configPath();
    for (Writer::Outcome& outcome : outcomes) {
        if (outcome.path == config) {
            // A failed config.json keeps its change pending and is tried again shortly, not only at
            // the next change or comparison: a disk that was full for a moment loses nothing.
            failedConfigSaves = outcome.isWritten ? 0 : failedConfigSaves + 1;
            if (!outcome.isWritten) {
                isDirty = true;
                retryAt = ofGetElapsedTimef() +
                          std::chrono::duration<float>(SafeFile::retryDelay(failedConfigSaves)).count();
            }
        }
        if (int total = outcome.buildMs + outcome.dumpMs + outcome.writeMs; total > 250) {
            logMessage("[engine] slow save %d ms: build %d (%s), dump %d, write %d (%zu bytes)", total, outcome.buildMs,
                       outcome.slowSections.empty() ? "no slow section" : outcome.slowSections.c_str(), outcome.dumpMs,
                       outcome.writeMs, outcome.bytes);
        }
        if (outcome.isWritten) {
            *lastSavedConfig = std::move(*outcome.document);
            lastSaveError.clear();
        } else {
            reportSaveFailure("Failed to save config to: " + outcome.path + " (" + outcome.error + ")");
        }
    }
}

void ConfigService::reportSaveFailure(const std::string& line) {
    if (line == lastSaveError) return;
    lastSaveError = line;
    ofLogError("ConfigService") << line;
}

void ConfigService::saveNow() {
    std::shared_future<bool> written = queueSaveNow();
    if (written.valid()) written.wait();
    takeFinishedSaves();
}

std::shared_future<bool> ConfigService::queueSaveNow() {
    isDirty = false;  // set again when the write fails (takeFinishedSaves)
    return queueSave(configPath());
}

void ConfigService::markDirty() {
    dirtySince = ofGetElapsedTimef();
    isDirty = true;
}

void ConfigService::update() {
    SettingsStore::instance().saveIfDue(SettingsStore::Clock::now());
    takeFinishedSaves();
    const float now = ofGetElapsedTimef();
    if (isDirty && now - dirtySince >= 1.0f && (failedConfigSaves == 0 || now >= retryAt)) queueSaveNow();
}

std::shared_future<bool> ConfigService::checkForChanges() {
    takeFinishedSaves();
    // A save still on its way is compared once it is written: compared now, the same document
    // would be queued a second time.
    {
        std::lock_guard lock(writer->mutex);
        if (!writer->jobs.empty() || writer->isWriting || !writer->outcomes.empty()) return {};
    }
    // The document built for the comparison is the one saved.
    auto start = std::chrono::steady_clock::now();
    auto document = std::make_shared<json>(currentConfig());
    const int buildMs = static_cast<int>(elapsedMs(start, std::chrono::steady_clock::now()));
    if (*document == *lastSavedConfig) return {};
    isDirty = false;
    if (isSaveRefused(configPath())) return {};
    return queueBuiltSave(configPath(), std::move(document), buildMs);
}

// ---- Loading ---------------------------------------------------------------------------------

void ConfigService::load(const std::string& path) {
    json document;
    ReadResult result = readJsonFile(path, document);
    if (result == ReadResult::Missing) {
        // A first start: nothing saved yet, which is no failure.
        ofLogNotice("ConfigService") << "no saved workspace at " << path << " yet: starting with an empty graph";
        return;
    }
    if (result == ReadResult::Empty) return;
    if (result == ReadResult::Unusable || (result == ReadResult::Read && !document.is_object())) {
        // The next save would replace it: keep what the user had under another name first.
        std::error_code ec;
        bool isRegular = fs::is_regular_file(path, ec);
        if (!isRegular && fs::exists(path, ec))
            ofLogError("ConfigService") << "Unreadable file " << path << " (not a regular file)";
        if ((!isRegular || SafeFile::setAside(path, "ConfigService").empty()) && path == configPath())
            isConfigPathBlocked = true;
        if (result == ReadResult::Unusable) return;  // not JSON: nothing loaded
    }
    if (!document.is_object()) {
        logMessage("%s holds no workspace (its JSON is not an object): nothing loaded", path.c_str());
        return;
    }
    loadDocument(document);
}

void ConfigService::loadDocument(const json& document) {
    struct LoadingScope {
        bool& flag;
        explicit LoadingScope(bool& f) : flag(f) { flag = true; }
        ~LoadingScope() { flag = false; }  // also when a loader throws something that is not a JSON error
    } scope(isLoading);

    for (const Section& section : loadOrder) {
        auto member = document.find(section.key);
        if (member == document.end() || !member->is_object()) continue;
        guardedLoad(section.label, [&] {
            if (section.clearBeforeLoad) {
                section.clearBeforeLoad();
                // Undo steps hold nodes and connections of the graph that is gone.
                CommandStack::instance().clear();
            }
            section.service()->loadConfig(*member);
        });
    }
    auto member = document.find("workspace");
    if (member != document.end() && member->is_object()) {
        guardedLoad("Workspace", [&] {
            const json& record = *member;
            json name = record.contains("name") ? record["name"] : json();
            json path = record.contains("path") ? record["path"] : json();
            openWorkspaceRecord = std::make_shared<Workspace>(Workspace{name.get<std::string>(), path.get<std::string>()});
        });
    }
    guardedLoad("Settings", [this] { applySettings(); });
}

void ConfigService::loadDefault() { load(configPath()); }

// ---- Workspace files -------------------------------------------------------------------------

bool ConfigService::saveWorkspace(const std::string& path, const std::string& name) {
    std::shared_future<bool> written = queueWorkspaceSave(path);
    const bool isSaved = written.valid() && written.get();
    takeFinishedSaves();
    finishWorkspaceSave(path, name, isSaved);
    return isSaved;
}

std::shared_future<bool> ConfigService::queueWorkspaceSave(const std::string& path) {
    // A workspace file never names itself: only config.json records which workspace is open.
    std::shared_ptr<const Workspace> previous = std::move(openWorkspaceRecord);
    openWorkspaceRecord.reset();
    std::shared_future<bool> written = queueSave(path);
    openWorkspaceRecord = std::move(previous);
    return written;
}

void ConfigService::finishWorkspaceSave(const std::string& path, const std::string& name, bool isSaved) {
    takeFinishedSaves();
    if (!isSaved) return;
    openWorkspaceRecord = std::make_shared<Workspace>(Workspace{name, path});
    markDirty();  // so the next config.json names it
}

bool ConfigService::openWorkspace(const std::string& path) {
    std::string text;
    if (SafeFile::readAll(path, text) != SafeFile::ReadResult::Read) {
        ofLogError("Bridge") << "hlc_load_workspace: failed to open " << path;
        return false;
    }
    json document = JsonText::parse(text);
    if (document.is_discarded() || !document.is_object()) {
        ofLogError("Bridge") << "hlc_load_workspace: failed to parse JSON";
        return false;
    }
    document.erase("workspace");
    // An empty graph is saved as null sections; opening it must still replace the current graph.
    for (const char* key : {"sources", "shaders", "connections"})
        if (document.contains(key) && document[key].is_null()) document[key] = json::object();
    // From here on the open cannot fail: every section's load is guarded, so the graph that was open
    // is only replaced once the new document is known to be a workspace.
    loadDocument(document);
    CommandStack::instance().clear();
    openWorkspaceRecord = std::make_shared<Workspace>(Workspace{fs::path(path).stem().string(), path});
    markDirty();  // so the next config.json names it
    return true;
}

// ---- Engine settings -------------------------------------------------------------------------

void ConfigService::applySettings() {
    SettingsStore& store = SettingsStore::instance();
    if (!store.isLoaded()) return;

    LayoutStateService* layout = LayoutStateService::getService();
    std::string resolution = store.stringValue("output.resolution");
    for (size_t i = 0; i < resolutionPresets.size(); ++i)
        if (resolution == resolutionPresets[i].name && layout->resolution != static_cast<int32_t>(i))
            layout->setResolutionIndex(static_cast<int32_t>(i));
    if (resolution == "custom") {
        auto widthPx = static_cast<float>(store.numberValue("output.customWidth"));
        auto heightPx = static_cast<float>(store.numberValue("output.customHeight"));
        layout->resolution = customResolutionIndex;
        layout->sharedResolution = customResolutionIndex;
        if (widthPx != layout->outputWidth || heightPx != layout->outputHeight) layout->setResolution(widthPx, heightPx);
    }

    int64_t frameRate = leadingInteger(store.stringValue("output.frameRate"));
    targetFrameRate.store(static_cast<int32_t>(frameRate < 2 ? 1 : frameRate));
    AudioSourceService* audio = AudioSourceService::getService();
    std::string tempoRange = store.stringValue("audio.tempoRange");
    double minimumBpm = tempoRange == "auto" ? 0.0 : static_cast<double>(leadingInteger(tempoRange));
    audio->setTempoRange(minimumBpm, minimumBpm * 2.0);
    audio->setBeatOffsetMs(AudioSourceType_File, store.numberValue("audio.beatOffsetFile"));
    audio->setBeatOffsetMs(AudioSourceType_Microphone, store.numberValue("audio.beatOffsetInput"));
    audio->setBeatOffsetMs(AudioSourceType_System, store.numberValue("audio.beatOffsetSystem"));

    MidiSmoothingService* smoothing = MidiSmoothingService::getService();
    smoothing->setEnabled(store.numberValue("midi.smoothing") != 0.0);
    smoothing->setDurationMs(static_cast<float>(store.numberValue("midi.smoothingMs")));

    ShaderChainerService::getService()->clearOnDisconnect = store.numberValue("graph.clearOnDisconnect") != 0.0;
    // The clip frame cache: "auto", 0 and anything that is no positive number of MB is the default.
    auto cacheMegabytes = static_cast<uint64_t>(leadingInteger(store.stringValue("performance.frameCacheBudget")));
    halcyra::IOSurfaceVideoPlayer::configureFrameCache(store.numberValue("performance.frameCache") != 0.0,
                                                       cacheMegabytes * 1048576u);
}
