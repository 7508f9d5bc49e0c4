#pragma once
// Owns every audio source, keeps one current, lists the sample tracks of the data folder's
// "audio" folder, and runs the current source's beat clock once per frame step: the "BPM" pulse
// and the "bpm" tempo that effects and parameter drivers read.
//
// When the sound server goes away under the current source (`isServerLost`), or the device list
// is missing (no server answered it), a watcher thread of the service ("hlc-audio") asks every
// second whether a server answers and then hands the reopening and a new listing to the engine
// thread, so no frame step waits for the server. The thread starts at the first need and is
// stopped and joined when the process exits.
//
// The device list is asked for at set-up, but set-up waits for it only briefly: a server that
// does not answer yet gets its inputs added once the listing ends, and the remembered input, when
// it is one of them, becomes current (and starts, when a start was wanted) then.
//
// Threads: engine thread (set-up runs on the thread that sets the engine up). The beat clock
// takes the tracker's snapshot lock only for the copy; the sources' settings and beat state are
// unguarded single values of the engine thread. The watcher touches only the members guarded by
// `watcherMutex` and reaches the sources through the engine task queue.
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTrack.h"
#include "engine/audio/SteadyClock.h"
#include "engine/core/ConfigurableService.h"
#include "engine/parameters/TapTempoEstimator.h"

class FileAudioSource;
class Parameter;
class PulseConnection;
struct ofSoundDevice;

class AudioSourceService : public ConfigurableService {
public:
    // Built on first use; setup runs before the service is returned.
    static AudioSourceService* getService();
    ~AudioSourceService();
    // Lists the sample tracks, then creates the sources (none started).
    void setup();
    void loadSampleTracks();
    void createSources();

    // The source with this id, or null (logged).
    std::shared_ptr<AudioSource> sourceForId(const std::string& id);
    // Every source in id order.
    std::vector<std::shared_ptr<AudioSource>> sources() const;
    // Stops the current source, makes `source` current and starts it, and remembers it in the
    // settings store's state (rememberInput). Selecting the current source restarts it.
    void selectSource(const std::shared_ptr<AudioSource>& source);
    // The performer's start button: stops the current source while it listens; one that is off, or
    // waits for a server that does not answer, starts again; one whose server went away, and an
    // awaited input, keep the wish and start once the server answers (or lists it).
    void toggleCurrentSource();
    // Records `source` in the settings store's state: its id under "audio.input" and its name under
    // "audio.inputName" (an input's device is found by that name once the numbers move).
    void rememberInput(const AudioSource& source);
    // The remembered input of these id and device name: an input by its device's name (the sound
    // server numbers its devices anew when one comes or goes), any other source (or an input with
    // no name remembered) by its id. Null, logged, when there is none.
    std::shared_ptr<AudioSource> sourceForInput(const std::string& id, const std::string& name);
    // The same without the log line.
    std::shared_ptr<AudioSource> findInput(const std::string& id, const std::string& name) const;
    // Stops the current input's capture (the engine's shutdown); it stays the current input.
    void stopListening();
    // Makes `source` current without stopping the old one or starting it (start-up, workspace load).
    void setCurrentSource(const std::shared_ptr<AudioSource>& source) { currentSource = source; }
    // The remembered input `id` (device `name`) names no source yet: true when it may be an input
    // the sound server has not listed yet, which then becomes current once listed, and is started
    // when `start` or when an earlier call for it wanted it started (the workspace's load comes
    // before the preferences' start-up step, which wants no start of its own by default).
    bool awaitInput(const std::string& id, const std::string& name, bool start);
    // The input awaited from a server that has not listed it yet (its id and name), or empty. It
    // stands for the current source in what is shown and saved until it is listed.
    const std::string& awaitedInput() const { return awaitedInputId; }
    const std::string& awaitedInputName() const { return awaitedInputDevice; }
    bool isAwaitedInputWanted() const { return isAwaitedInputStarted; }
    // The sound server has not answered the device listing yet (the inputs come when it does).
    // Only set-up's listing can be pending before the server has answered once.
    bool isDeviceListUnanswered() const { return deviceList == DeviceList::Pending && !hasListedAfterAnswer; }
    // Takes a device listing that has ended since set-up (or since the server answered again):
    // a source for each new input. Waits for nothing; update and the source list call it.
    void takeDeviceList();
    // Applies the "Sample Track" index: the current track, and when the file source is current
    // its tempo (unless "BPM Locked") and the new track.
    void applySampleTrack();
    // Checks the index, then selects that track as above; false for an index out of range.
    bool selectSampleTrack(int index);
    std::shared_ptr<AudioTrack> firstTrack() const;
    std::shared_ptr<FileAudioSource> fileSource() const;

    // The beat clock of the current source, once per frame step; also takes a device listing that
    // has ended, tells a current source that hears nothing from its server (its levels then read
    // silence), and asks the watcher to look for the sound server while one is needed.
    void update();

    // ---- Operations on the current source (none when there is none)
    void setBpmMode(int mode);
    // Keeps the manual phase across the change; a tempo that is not above 0 is refused (false).
    bool setTempo(float bpm);
    void nudge(float beats);
    void setLocked(bool isLocked);
    void setBpmRunning(bool isRunning);
    // One tap at `timeSeconds` on the beat clock's steady clock (nowSeconds); the resulting
    // tempo, or 0.
    float tap(double timeSeconds);
    double nowSeconds() const { return static_cast<double>(clock()) / 1e9; }

    // ---- Settings (applied by the settings store)
    // The range the automatic clock folds the tracker's tempo into; 0 and 0 for none.
    void setTempoRange(double minBpm, double maxBpm);
    // The beat offset in milliseconds of one kind of source.
    void setBeatOffsetMs(AudioSourceType type, double offsetMs);

    nlohmann::json config() override;
    // A value of the wrong type raises the JSON library's error; keys applied before it stay.
    void loadConfig(const nlohmann::json& section) override;

    // The steady clock of the beat clock and the taps (tests replace it).
    void setClock(SteadyClock clock);

    // How long set-up waits for the device list; a later answer adds the inputs then.
    static constexpr std::chrono::milliseconds kStartListingWait{500};
    // A started source that has heard nothing for this long has a server that does not answer.
    static constexpr int64_t kNoSoundNs = 2'000'000'000;
    // A start whose open the server has not answered for this long waits for the server.
    static constexpr int64_t kUnansweredOpenNs = 600'000'000;

    // Source ids of the file and system sources.
    static constexpr const char* kFileSourceId = "file-audio-source";
    static constexpr const char* kSystemSourceId = "system-audio-source";

    std::map<std::string, std::shared_ptr<AudioSource>> sourcesById;
    std::shared_ptr<AudioSource> currentSource;
    std::shared_ptr<AudioTrack> currentTrack;
    std::shared_ptr<Parameter> sampleTrackParameter;  // "Sample Track": index into `tracks`
    TapTempoEstimator tapTempo;
    double tempoRangeMin = 0.0;
    double tempoRangeMax = 0.0;
    std::array<double, 3> beatOffsetMs{};             // by AudioSourceType
    std::vector<std::shared_ptr<AudioTrack>> tracks;  // by title

private:
    AudioSourceService();
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    double offsetMsFor(const AudioSource& source) const;
    void runAutomaticClock(AudioSource& source, int64_t nowNs);
    void runManualClock(AudioSource& source, int64_t nowNs);
    // The manual clock's phase now, 0..1, from "bpm" and the beat anchor; -1 without a tempo.
    double manualPhase(const AudioSource& source, int64_t nowNs) const;
    // The workspace section's values of one source's analysis and clock settings, and back.
    static void writeSourceSettings(const AudioSource& source, nlohmann::json& section);
    static void readSourceSettings(AudioSource& source, const nlohmann::json& section);

    SteadyClock clock = steadyNowNs;

    // Adds a microphone source for each input device the service lacks; the default input's
    // source, or null.
    std::shared_ptr<AudioSource> addMicrophones(const std::vector<ofSoundDevice>& devices);
    // Engine thread: tells when the current source hears nothing from its server, and after.
    void watchForNoSound();

    // Engine thread: wakes the watcher (starting it the first time) to look for the server.
    void awaitSoundServer();
    // Engine thread: the server answers: lists the devices again when they are missing, and
    // starts the current source again when it is still waiting for the server.
    void onSoundServerAnswers();
    // Engine thread: no server answers there any more (refused, not merely silent): a current
    // source that hears nothing has lost it, though its stream may never say so.
    void onSoundServerGone(const std::string& reason);
    // The watcher thread's loop; returns when the process ends.
    void watchSoundServer();
    // Ends the watcher and joins it; run when the process exits.
    void stopWatcher();

    // The device list (engine thread): a listing still runs, none answered, or taken.
    enum class DeviceList { Pending, Missing, Complete };
    DeviceList deviceList = DeviceList::Complete;
    bool hasListedAfterAnswer = false;  // an empty list after the server answered is taken as it is
    std::string awaitedInputId;         // see awaitInput
    std::string awaitedInputDevice;     // its device's name, when remembered
    bool isAwaitedInputStarted = false;

    bool isReopenAsked = false;  // engine thread: a look for the server is under way
    std::thread watcher;         // started on the engine thread, joined by stopWatcher
    std::mutex watcherMutex;
    std::condition_variable watcherWake;
    bool isServerWanted = false;     // guarded by watcherMutex
    bool isWatcherStopping = false;  // guarded by watcherMutex
    // The watcher's connection to the server; stopWatcher wakes it from any thread.
    std::unique_ptr<PulseConnection> probe;

    // What the automatic clock last showed (engine thread).
    struct AutomaticBeat {
        std::weak_ptr<AudioSource> source;  // whose beats these are
        bool hasStarted = false;            // the clock has run on `source`
        bool isRunning = false;             // ... and on the previous update too
        double position = 0.0;              // tracker beats: whole beats and the phase shown
        int64_t count = 0;                  // beats shown, before the tempo range folds them
    };
    AutomaticBeat automaticBeat;
};
