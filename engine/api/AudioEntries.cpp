// Audio and tempo entries of the flat interface. They run on the engine thread, which owns the
// audio service's current source, its settings and its beat clock; the sample threads write only
// the analysis values, which are read here as single stores (see AudioFeatures).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/audio/FileAudioSource.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/FileSource.h"
#include "engine/sources/VideoSourceService.h"

namespace {
AudioSourceService* audio() { return AudioSourceService::getService(); }

// The fallback stands in for a parameter that does not exist, not for one whose value is 0.
float valueOf(const std::shared_ptr<Parameter>& parameter, float fallback = 0.0f) {
    return parameter ? parameter->value : fallback;
}

// Runs `work` with the current source on the engine thread; nothing without one.
template <class Work>
void withCurrentSource(Work work) {
    // The source is looked up inside the work, so it is the one current when the engine thread
    // gets there, and the shared pointer keeps it alive until the work is done.
    runOnEngineThread([work] {
        if (std::shared_ptr<AudioSource> source = audio()->currentSource) work(*source);
    });
}

// Runs `work` with the sample-track player when it is the current source.
template <class Work>
void withCurrentPlayer(Work work) {
    // Posted rather than run, so the caller gets no result and the work has to carry its own
    // copies of what it uses. With another kind of source current the cast gives null and nothing
    // happens.
    postToEngineThread([work] {
        if (auto player = std::dynamic_pointer_cast<FileAudioSource>(audio()->currentSource)) work(*player);
    });
}

// An input awaited from a sound server that has not listed it yet stands for the current source:
// the source standing in meanwhile is not what the performer chose.
char* currentSourceText(std::string AudioSource::*member, const std::string& (AudioSourceService::*awaited)() const) {
    // The two arguments select the same property twice: the member is read from the current
    // source, the getter from the service while an input is awaited. The result is a copy for the
    // caller to free, or null when there is neither an awaited input nor a source.
    return runOnEngineThread([member, awaited]() -> char* {
        if (!audio()->awaitedInput().empty()) return copyCString((audio()->*awaited)());
        std::shared_ptr<AudioSource> source = audio()->currentSource;
        return source ? copyCString((*source).*member) : nullptr;
    });
}
}  // namespace

HLCAudioSourceInfo* hlc_get_audio_sources(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count] {
        // Has to come before sources() is read, so that inputs listed late are already part of
        // this answer.
        audio()->takeDeviceList();  // inputs a late sound server has listed since
        std::vector<std::shared_ptr<AudioSource>> sources = audio()->sources();
        // The input awaited from a server that has not listed it yet is the current one: it is
        // listed too, by its device's name, so a picker can name it (picking it changes nothing).
        const std::string& awaited = audio()->awaitedInput();
        // With three sources and an awaited input the total is 4, and the awaited one fills
        // records[3] after the loop has filled 0 to 2.
        const size_t total = sources.size() + (awaited.empty() ? 0 : 1);
        if (count) *count = static_cast<int>(total);
        auto* records = allocateRecords<HLCAudioSourceInfo>(total);
        for (size_t i = 0; records && i < sources.size(); ++i) {
            records[i].id = copyCString(sources[i]->id);
            records[i].name = copyCString(sources[i]->name);
            records[i].type = sources[i]->type();
        }
        // Until the server lists the device there is no AudioSource object to ask, so the type is
        // set by hand and the id serves as the name when no name is known.
        if (records && !awaited.empty()) {
            const std::string& name = audio()->awaitedInputName();
            records[total - 1].id = copyCString(awaited);
            records[total - 1].name = copyCString(name.empty() ? awaited : name);
            records[total - 1].type = AudioSourceType_Microphone;
        }
        return records;
    });
}

// The count has to be the one returned with the list, since the strings of each record are freed
// one by one before the array itself.
void hlc_free_audio_sources(HLCAudioSourceInfo* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        std::free(records[i].id);
        std::free(records[i].name);
    }
    std::free(records);
}

void hlc_select_audio_source(const char* audioSourceId) {
    if (!audioSourceId) return;
    // The id is copied into a string before the hand-over, so the work does not depend on the
    // caller's buffer. An id that matches no source leaves the selection as it is.
    runOnEngineThread([id = std::string(audioSourceId)] {
        // With nothing awaited awaitedInput() is empty, so an empty id also ends here and selects
        // nothing.
        if (id == audio()->awaitedInput()) return;  // already the choice
        if (auto source = audio()->sourceForId(id)) audio()->selectSource(source);
    });
}

void hlc_toggle_audio_source(void) {
    runOnEngineThread([] { audio()->toggleCurrentSource(); });
}

char* hlc_get_audio_source_id(void) {
    return currentSourceText(&AudioSource::id, &AudioSourceService::awaitedInput);
}

char* hlc_get_audio_source_name(void) {
    return currentSourceText(&AudioSource::name, &AudioSourceService::awaitedInputName);
}

// Answers for the actual current source, even while hlc_get_audio_source_id names an awaited input
// in its place.
bool hlc_is_audio_running(void) {
    return runOnEngineThread([] {
        std::shared_ptr<AudioSource> source = audio()->currentSource;
        return source && source->active;
    });
}

HLCAudioState hlc_get_audio_state(void) {
    return runOnEngineThread([] {
        HLCAudioState state{};
        std::shared_ptr<AudioSource> source = audio()->currentSource;
        // Without a source every field stays zero, bpm included. The 120 below applies only when a
        // source exists but has no bpm parameter.
        if (!source) return state;
        const AudioFeatures& f = source->features;
        state.loudness = valueOf(f.loudness);
        state.lows = valueOf(f.lows);
        state.mids = valueOf(f.mids);
        state.highs = valueOf(f.highs);
        state.bpm = valueOf(f.bpm, 120.0f);
        state.beatPulse = valueOf(f.pulse);
        state.bpmMode = f.bpmMode;
        state.bpmLocked = f.bpmLocked && f.bpmLocked->boolValue;
        state.bpmNudge = valueOf(f.bpmNudge);
        state.beatClockRunning = f.bpmRunning;
        state.smoothingMode = f.smoothingMode;
        state.frequencyRelease = valueOf(f.release);
        state.frequencyScale = valueOf(f.scale);
        state.loudnessRelease = valueOf(f.loudnessDetector.release);
        state.loudnessScale = valueOf(f.loudnessScale);
        state.beatCount = f.beatCount;
        state.running = source->active;
        state.lost = source->isServerLost;
        // Either cause is enough: the current source's own server is silent, or the request for
        // the device list has had no answer.
        state.notAnswering = source->isServerNotAnswering || audio()->isDeviceListUnanswered();
        state.sourceType = source->type();
        // The rows live in the fixed audio block, so no vector the sample thread resizes is read.
        constexpr int bandCount = std::min<int>(AudioFeatures::kMelRowLength, 13);
        // Row 1 holds the bands and row 2 the waveform. At most 13 bands are copied; if the row
        // were shorter, bandCount would say how many are filled and the rest would stay zero.
        std::copy_n(f.row(1), bandCount, state.bands);
        state.bandCount = bandCount;
        std::copy_n(f.row(2), AudioFeatures::kRowLength, state.waveform);
        state.waveformCount = AudioFeatures::kRowLength;
        return state;
    });
}

HLCSampleTrackInfo* hlc_get_sample_tracks(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count] {
        const auto& tracks = audio()->tracks;
        if (count) *count = static_cast<int>(tracks.size());
        auto* records = allocateRecords<HLCSampleTrackInfo>(tracks.size());
        for (size_t i = 0; records && i < tracks.size(); ++i) {
            records[i].name = copyCString(tracks[i]->title);
            records[i].path = copyCString(tracks[i]->path);
            records[i].bpm = tracks[i]->bpm;
            // The index is the position in the service's track list, the same numbering
            // hlc_get_file_audio_state uses for selectedTrack.
            records[i].index = static_cast<int>(i);
        }
        return records;
    });
}

void hlc_free_sample_tracks(HLCSampleTrackInfo* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        std::free(records[i].name);
        std::free(records[i].path);
    }
    std::free(records);
}

void hlc_select_sample_track(int index) {
    runOnEngineThread([index] {
        // An index the service turns down only leaves a warning in the log; the caller is not
        // told.
        if (!audio()->selectSampleTrack(index)) ofLogWarning("Bridge") << "No sample track " << index;
    });
}

HLCFileAudioState hlc_get_file_audio_state(void) {
    return runOnEngineThread([] {
        HLCFileAudioState state{};
        auto player = std::dynamic_pointer_cast<FileAudioSource>(audio()->currentSource);
        // While an input is awaited the player is only standing in, so it is not reported. The
        // zeroed state has selectedTrack 0, not -1, so isFileSource must be checked before the
        // other fields are used.
        if (!player || !audio()->awaitedInput().empty()) return state;
        state.volume = player->currentVolume();
        state.paused = player->isPaused();
        state.position = player->position();
        state.duration = player->duration();
        state.isFileSource = true;
        const auto& tracks = audio()->tracks;
        // The track is found by pointer, not by title or path: the third entry of the list gives
        // 2, and a track that is not in the list gives -1.
        auto found = std::find(tracks.begin(), tracks.end(), player->track);
        state.selectedTrack =
            player->track && found != tracks.end() ? static_cast<int>(found - tracks.begin()) : -1;
        return state;
    });
}

void hlc_set_file_audio_position(float fraction) {
    withCurrentPlayer([fraction](FileAudioSource& player) { player.setPosition(fraction); });
}

void hlc_set_file_audio_volume(float volume) {
    withCurrentPlayer([volume](FileAudioSource& player) { player.setVolume(volume); });
}

void hlc_toggle_file_audio_playback(void) {
    // The pause state is read in the same work that changes it, so two quick calls each act on
    // what the engine finds at that moment, not on a state the caller saw earlier.
    withCurrentPlayer([](FileAudioSource& player) {
        if (player.isPaused())
            player.play();
        else
            player.pause();
    });
}

float hlc_get_bpm(void) {
    return runOnEngineThread([] {
        std::shared_ptr<AudioSource> source = audio()->currentSource;
        // Gives 120 without a source too, unlike hlc_get_audio_state, which then reports 0.
        return source ? valueOf(source->features.bpm, 120.0f) : 120.0f;
    });
}

void hlc_set_bpm_value(float bpm) {
    runOnEngineThread([bpm] { audio()->setTempo(bpm); });
}

void hlc_set_bpm_mode(int mode) {
    runOnEngineThread([mode] { audio()->setBpmMode(mode); });
}

// The lock and the nudge write only the part of the Parameter they name; the other mirrors stay.
void hlc_set_bpm_locked(bool locked) {
    withCurrentSource([locked](AudioSource& source) { source.features.bpmLocked->boolValue = locked; });
}

void hlc_set_bpm_running(bool running) {
    runOnEngineThread([running] { audio()->setBpmRunning(running); });
}

// Another name for hlc_set_bpm_running, with the same effect.
void hlc_set_bpm_active(bool active) { hlc_set_bpm_running(active); }

void hlc_nudge_bpm(float delta) {
    // A NaN would pass through std::clamp unchanged and then stay, because every later sum with it
    // is NaN again.
    if (!std::isfinite(delta)) return;
    withCurrentSource([delta](AudioSource& source) {
        Parameter& nudge = *source.features.bpmNudge;
        // The nudge adds up over calls and stops at the limits: 0.9 plus 0.3 is stored as 1.0, and
        // a following -0.3 gives 0.7.
        nudge.value = std::clamp(nudge.value + delta, -1.0f, 1.0f);
    });
}

float hlc_tap_bpm_at(double timeSeconds) {
    // Waits for the engine thread, because the tempo that results from the tap is the return
    // value.
    return runOnEngineThread([timeSeconds] { return audio()->tap(timeSeconds); });
}

void hlc_post_tap_bpm_at(double timeSeconds, void (*done)(float bpm, void* context), void* context) {
    // The tap carries its own time, so a delay before the engine thread runs it does not shift the
    // beat. The callback runs on the engine thread, so context must stay valid until then; a null
    // callback just drops the tempo.
    postToEngineThread([timeSeconds, done, context] {
        const float bpm = audio()->tap(timeSeconds);
        if (done) done(bpm, context);
    });
}

HLCBeatProbe hlc_get_beat_probe(const char* fileSourceId) {
    // A position of -1 means there is none to report, which keeps it apart from a real position of
    // 0 at the start of a file.
    HLCBeatProbe empty{0.0, 0.0, -1.0, -1.0};
    // A null id becomes an empty string, which skips the video lookup below. Audio and video are
    // probed in one run on the engine thread, so their positions can be compared.
    return runOnEngineThread([empty, id = std::string(fileSourceId ? fileSourceId : "")]() -> HLCBeatProbe {
        HLCBeatProbe probe = empty;
        std::shared_ptr<AudioSource> source = audio()->currentSource;
        if (!source) return probe;
        probe.beatPhase = source->features.lastPhase;
        // No fallback tempo here: a missing parameter reads as 0, where hlc_get_bpm would answer
        // 120.
        probe.bpm = valueOf(source->features.bpm);
        if (auto player = std::dynamic_pointer_cast<FileAudioSource>(source)) {
            float rate = player->sampleRate();
            // Frames divided by the rate give seconds: frame 88200 at 44100 is 2.0. A rate of 0
            // leaves the position at -1 instead of dividing by it.
            if (rate != 0.0f) probe.audioPositionSeconds = static_cast<double>(player->currentFrame()) / rate;
        }
        if (!id.empty()) {
            auto video = std::dynamic_pointer_cast<FileSource>(VideoSourceService::getService()->videoSourceForId(id));
            // An id that is unknown or belongs to a source other than a file leaves the position
            // at -1.
            if (video) probe.videoPositionSeconds = video->player.getPositionSeconds();
        }
        return probe;
    });
}

void hlc_set_frequency_release(float value) {
    // This setter and those below change only the source that is current when the work runs;
    // without one the value is dropped.
    withCurrentSource([value](AudioSource& source) { source.features.release->value = value; });
}

void hlc_set_frequency_scale(float value) {
    withCurrentSource([value](AudioSource& source) { source.features.scale->value = value; });
}

void hlc_set_loudness_release(float value) {
    // The loudness release lives in the detector, while the loudness scale sits directly in the
    // features; hlc_get_audio_state reads both from the same places.
    withCurrentSource([value](AudioSource& source) { source.features.loudnessDetector.release->value = value; });
}

void hlc_set_loudness_scale(float value) {
    withCurrentSource([value](AudioSource& source) { source.features.loudnessScale->value = value; });
}

void hlc_set_smoothing_mode(int mode) {
    withCurrentSource([mode](AudioSource& source) { source.features.smoothingMode = mode; });
}
