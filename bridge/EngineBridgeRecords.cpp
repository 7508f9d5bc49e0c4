// The bridge's records (graph, settings schema, parameters, chain end) and state snapshots.
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

#include "bridge/BridgeConversions.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

using bridge::takeList;
using bridge::takeString;
using bridge::utf8;

namespace {
// Effect types whose nodes offer the auxiliary output (slot 10).
bool hasAuxiliaryOutput(int shaderType) { return shaderType == 7 || shaderType == 41 || shaderType == 45; }

// Copies the texts and leaves the array to its owner, so it has to run before the engine record is
// freed. A null array gives an empty list, whatever count says.
QStringList stringList(char** texts, int count) {
    QStringList list;
    for (int i = 0; texts && i < count; ++i) list.append(QString::fromUtf8(texts[i]));
    return list;
}
}  // namespace

// ---- Records -----------------------------------------------------------------------------------

QList<GraphNode> EngineBridge::graphNodes() const {
    // Effects come first in the result and sources after them. chainEndFor goes through the list
    // in this order and settles ties by it.
    QList<GraphNode> nodes = takeList(hlc_get_shaders, hlc_free_shaders, [&](const HLCShaderNodeInfo& info) {
        GraphNode node;
        node.id = QString::fromUtf8(info.id);
        node.name = QString::fromUtf8(info.name);
        node.isShader = true;
        node.type = info.shaderType;
        node.inputCount = info.inputCount;
        node.pos = QPointF(info.x, info.y);
        node.hasAuxOutput = hasAuxiliaryOutput(info.shaderType);
        return node;
    });
    // isShader and hasAuxOutput are not set for sources and keep the defaults of GraphNode.
    nodes += takeList(hlc_get_video_sources, hlc_free_video_sources, [&](const HLCSourceNodeInfo& info) {
        GraphNode node;
        node.id = QString::fromUtf8(info.id);
        node.name = QString::fromUtf8(info.name);
        node.type = info.videoSourceType;
        node.inputCount = info.inputCount;
        node.pos = QPointF(info.x, info.y);
        return node;
    });
    // The states of all nodes in one engine call: asking node by node would wait for the engine
    // thread twice per node.
    QHash<QString, std::pair<bool, bool>> states;
    // The id is copied into a QString here, so the pairs remain usable once the engine's records
    // have been freed.
    const auto stateOf = [](const HLCNodeState& state) {
        return std::pair(QString::fromUtf8(state.id), std::pair(state.enabled != 0, state.audioReactive != 0));
    };
    for (const auto& [id, state] : takeList(hlc_get_node_states, hlc_free_node_states, stateOf)) states.insert(id, state);
    for (GraphNode& node : nodes) {
        // A node for which the engine returned no state counts as disabled and without need of
        // audio.
        const auto state = states.value(node.id, {false, false});
        node.enabled = state.first;
        node.needsAudio = state.second;
    }
    return nodes;
}

// The engine's start and end become from and to, in the direction of the signal. chainEndFor
// relies on this, and on input slot 0 being the main input.
QList<GraphConnection> EngineBridge::connections() const {
    return takeList(hlc_get_connections, hlc_free_connections, [](const HLCConnectionInfo& info) {
        GraphConnection connection;
        connection.id = QString::fromUtf8(info.id);
        connection.from = QString::fromUtf8(info.startId);
        connection.to = QString::fromUtf8(info.endId);
        connection.type = info.type;
        connection.outputSlot = info.outputSlot;
        connection.inputSlot = info.inputSlot;
        return connection;
    });
}

// Does not test isRunning, so the schema is requested from the engine even while it is stopped.
QList<SettingInfo> EngineBridge::settingSchema() const {
    return takeList(hlc_get_setting_schema, hlc_free_setting_schema, [](const HLCSettingInfo& info) {
        SettingInfo setting;
        setting.id = QString::fromUtf8(info.id);
        setting.section = QString::fromUtf8(info.section);
        setting.label = QString::fromUtf8(info.label);
        setting.description = QString::fromUtf8(info.description);
        setting.unit = QString::fromUtf8(info.unit);
        setting.group = QString::fromUtf8(info.group);
        setting.keywords = QString::fromUtf8(info.tags);
        setting.dependsOn = QString::fromUtf8(info.dependsOn);
        setting.kind = info.kind;
        setting.minimum = info.min;
        setting.maximum = info.max;
        setting.step = info.step;
        setting.decimals = info.decimals;
        setting.defaultNumber = info.defaultNumber;
        setting.defaultString = QString::fromUtf8(info.defaultString);
        // Values and labels share one count and belong together by position: the third label
        // describes the third value.
        setting.optionValues = stringList(info.optionValues, info.optionCount);
        setting.optionLabels = stringList(info.optionLabels, info.optionCount);
        setting.restartOn = info.restart;
        setting.platforms = info.flags;
        return setting;
    });
}

// Takes over the engine's array and frees it before returning, so callers must not touch records
// afterwards. Shared by parameters and optionalShaderParameters, which differ only in the engine
// call that fills the array.
QList<ParameterInfo> EngineBridge::toParameterList(HLCParameterInfo* records, int count) {
    QList<ParameterInfo> list;
    // A null array skips the loop and gives an empty list, but still reaches the free call below
    // with its count.
    for (int i = 0; records && i < count; ++i) {
        const HLCParameterInfo& in = records[i];
        ParameterInfo out;
        out.paramId = QString::fromUtf8(in.paramId);
        out.name = QString::fromUtf8(in.name);
        out.type = in.type;
        out.value = in.value;
        out.minimum = in.min;
        out.maximum = in.max;
        out.intValue = in.intValue;
        // The engine's flags arrive as numbers, and anything other than 0 counts as true.
        out.boolValue = in.boolValue != 0;
        out.stringValue = QString::fromUtf8(in.stringValue);
        out.options = stringList(in.options, in.optionCount);
        out.favorited = in.favorited != 0;
        // fromRgbF takes channels as fractions of 1: 1, 0.5, 0, 1 is an opaque orange. The color
        // is filled in whatever the parameter's type, just like the number, bool and text values.
        out.color = QColor::fromRgbF(in.r, in.g, in.b, in.a);
        out.hidden = in.hidden != 0;
        out.hasOscillator = in.hasOscillator != 0;
        out.oscillatorEnabled = in.oscillatorEnabled != 0;
        out.oscillatorFrequency = in.oscillatorFrequency;
        out.oscillatorMin = in.oscillatorMinOutput;
        out.oscillatorMax = in.oscillatorMaxOutput;
        out.oscillatorWaveShape = in.oscillatorWaveShape;
        out.hasDriver = in.hasDriver != 0;
        out.driverName = QString::fromUtf8(in.driverName);
        out.driverShift = in.driverShift;
        out.driverScale = in.driverScale;
        out.hasMidi = in.hasMidiBinding != 0;
        out.midiDescriptor = QString::fromUtf8(in.midiDescriptor);
        list.append(out);
    }
    // Comes after the loop because the texts are read from these records until the last one is
    // converted.
    hlc_free_parameter_infos(records, count);
    return list;
}

QList<ParameterInfo> EngineBridge::parameters(const QString& connectableId) const {
    if (!isRunning()) return {};
    int count = 0;
    // The temporary from utf8 lives until the end of this statement, which covers the engine call.
    // Don't split its constData() off into a pointer variable: that would dangle.
    HLCParameterInfo* records = hlc_get_parameters(utf8(connectableId).constData(), &count);
    return toParameterList(records, count);
}

QList<ParameterInfo> EngineBridge::optionalShaderParameters(const QString& ownerId, int index) const {
    if (!isRunning()) return {};
    // Starts at 0, so the count is defined even if the call leaves it alone.
    int count = 0;
    HLCParameterInfo* records = hlc_get_optional_shader_parameters(utf8(ownerId).constData(), index, &count);
    return toParameterList(records, count);
}

// Finds the node a new effect should follow. Among nodes that feed nothing, the effect with the
// longest chain above its main input wins; without such an effect it is the first unconnected
// source. The result is empty if there is neither, for example in an empty graph.
QString EngineBridge::chainEndFor() const {
    // From the published copies: adding from the catalogue never waits for the engine to find where.
    const QList<GraphNode> nodes = publishedGraphNodes();
    QSet<QString> feeding, effects;
    QHash<QString, QString> mainInputOf;
    // A wire into any slot marks its start as feeding, but only a wire into slot 0 is remembered
    // as a way upstream. A source wired to slot 1 therefore can't be the chain end, and yet adds
    // nothing to the depth.
    for (const GraphConnection& connection : publishedConnections()) {
        feeding.insert(connection.from);
        if (connection.inputSlot == 0) mainInputOf.insert(connection.to, connection.from);
    }
    for (const GraphNode& node : nodes)
        if (node.isShader) effects.insert(node.id);
    // Wires followed up through input 0 while they come from effects, plus the one from the source.
    const auto upstreamDepth = [&](QString id) {
        // For source S into effect A into effect B, starting at B: the wire from A makes 1, the
        // wire from S makes 2, and S ends the walk as it is no effect. An effect with nothing on
        // input 0 has depth 0.
        int depth = 0;
        for (QSet<QString> seen{id}; mainInputOf.contains(id); seen.insert(id)) {
            ++depth;
            id = mainInputOf.value(id);
            // The test on seen ends the walk when effects feed each other in a circle. With C fed
            // by A, and A and B feeding each other, it goes C, A, B, A and stops at depth 3;
            // without the test it would not end.
            if (!effects.contains(id) || seen.contains(id)) break;
        }
        return depth;
    };
    QString best, fallback;
    // Starts below 0 so that an unwired effect, with depth 0, can still be chosen ahead of a
    // source.
    int bestDepth = -1;
    for (const GraphNode& node : nodes) {
        if (feeding.contains(node.id)) continue;
        if (node.isShader) {
            // Only a greater depth replaces the best so far, so on a tie the earlier node stays:
            // of depths 2, 3 and 3 the second node is taken.
            if (const int depth = upstreamDepth(node.id); depth > bestDepth) {
                bestDepth = depth;
                best = node.id;
            }
        } else if (fallback.isEmpty()) {
            // Kept only as a reserve: a source is returned when no effect is free, however many
            // effects come later in the list.
            fallback = node.id;
        }
    }
    return !best.isEmpty() ? best : fallback;
}

// ---- Snapshots ---------------------------------------------------------------------------------

AudioState EngineBridge::audioState() const {
    // A stopped engine is not asked, and the caller gets the default state. The other snapshots
    // below do the same.
    AudioState state;
    if (!isRunning()) return state;
    const HLCAudioState in = hlc_get_audio_state();
    state.loudness = in.loudness;
    state.lows = in.lows;
    state.mids = in.mids;
    state.highs = in.highs;
    state.bpm = in.bpm;
    state.beat = in.beatPulse;
    state.bpmMode = in.bpmMode;
    state.bpmLocked = in.bpmLocked;
    state.bpmActive = in.beatClockRunning;
    state.bpmNudge = in.bpmNudge;
    state.smoothingMode = in.smoothingMode;
    state.frequencyRelease = in.frequencyRelease;
    state.frequencyScale = in.frequencyScale;
    state.loudnessRelease = in.loudnessRelease;
    state.loudnessScale = in.loudnessScale;
    state.beatCount = in.beatCount;
    state.sourceRunning = in.running;
    state.sourceLost = in.lost;
    state.serverNotAnswering = in.notAnswering;
    state.sourceType = in.sourceType;
    // Copies no more than 13 bands and 256 waveform points, whatever the engine reports: a
    // bandCount of 20 gives 13 entries, 5 gives 5, and 0 leaves the list empty. Readers should go
    // by the list's size.
    for (int i = 0; i < std::min(in.bandCount, 13); ++i) state.bands.append(in.bands[i]);
    for (int i = 0; i < std::min(in.waveformCount, 256); ++i) state.waveform.append(in.waveform[i]);
    return state;
}

FileAudioState EngineBridge::fileAudioState() const {
    FileAudioState state;
    if (!isRunning()) return state;
    const HLCFileAudioState in = hlc_get_file_audio_state();
    state.volume = in.volume;
    state.position = in.position;
    state.duration = in.duration;
    state.paused = in.paused;
    // Says whether the current audio source is a file at all; read it before volume, position and
    // duration.
    state.valid = in.isFileSource;
    state.trackIndex = in.selectedTrack;
    return state;
}

BeatProbe EngineBridge::beatProbe(const QString& fileSourceId) const {
    BeatProbe probe;
    if (!isRunning()) return probe;
    const QByteArray id = utf8(fileSourceId);
    // An empty id is sent as null. The bytes are held in a named variable because the pointer must
    // stay valid during the call.
    const HLCBeatProbe in = hlc_get_beat_probe(fileSourceId.isEmpty() ? nullptr : id.constData());
    probe.beatPhase = in.beatPhase;
    probe.bpm = in.bpm;
    probe.audioPositionSeconds = in.audioPositionSeconds;
    probe.videoPositionSeconds = in.videoPositionSeconds;
    return probe;
}

// Two ranges are carried side by side: minOutput and maxOutput are the oscillator's own, while
// targetMinimum and targetMaximum are those of the parameter it moves.
QList<OscillatorInfo> EngineBridge::oscillators() const {
    if (!isRunning()) return {};
    return takeList(hlc_get_oscillators, hlc_free_oscillators, [](const HLCOscillatorInfo& in) {
        OscillatorInfo out;
        out.paramId = QString::fromUtf8(in.paramId);
        out.parameterName = QString::fromUtf8(in.name);
        out.ownerName = QString::fromUtf8(in.settingsName);
        out.connectableId = QString::fromUtf8(in.ownerId);
        out.enabled = in.enabled != 0;
        out.frequency = in.frequency;
        out.minOutput = in.minOutput;
        out.maxOutput = in.maxOutput;
        out.waveShape = in.waveShape;
        out.targetMinimum = in.paramMin;
        out.targetMaximum = in.paramMax;
        out.targetValue = in.paramValue;
        return out;
    });
}

// Not asked while stopped: the first question would set up the engine's audio before it knows its
// data folder, and it would never find the sample tracks.
QList<AudioSourceInfo> EngineBridge::audioSources() const {
    if (!isRunning()) return {};
    return takeList(hlc_get_audio_sources, hlc_free_audio_sources, [](const HLCAudioSourceInfo& in) {
        // Filled by position, so swapping the two string members of AudioSourceInfo would still
        // compile and exchange names and ids.
        return AudioSourceInfo{QString::fromUtf8(in.name), QString::fromUtf8(in.id)};
    });
}

// Asks the engine without testing isRunning, unlike audioSources. hlc_free_name_list also serves
// optional shaders and MIDI inputs, and the lambda around it fixes the record type for takeList.
QStringList EngineBridge::audioDrivers() const {
    return takeList(
        hlc_get_audio_drivers, [](HLCNamedIndex* records, int count) { hlc_free_name_list(records, count); },
        [](const HLCNamedIndex& in) { return QString::fromUtf8(in.name); });
}

QList<SampleTrackInfo> EngineBridge::sampleTracks() const {
    if (!isRunning()) return {};
    return takeList(hlc_get_sample_tracks, hlc_free_sample_tracks, [](const HLCSampleTrackInfo& in) {
        // Carries the engine's own index along, so a track can be named to the engine without
        // relying on its place in this list.
        return SampleTrackInfo{QString::fromUtf8(in.name), in.index};
    });
}

QList<OptionalShaderInfo> EngineBridge::optionalShaders(const QString& ownerId) const {
    if (!isRunning()) return {};
    const QByteArray id = utf8(ownerId);
    // The lambda borrows id by reference, which holds because takeList uses it before this
    // function returns.
    return takeList(
        [&](int* count) { return hlc_get_optional_shaders(id.constData(), count); },
        [](HLCOptionalShaderInfo* records, int count) { hlc_free_name_list(records, count); },
        [](const HLCOptionalShaderInfo& in) {
            // The index kept here is what patchPublishedOptional later compares to find the entry
            // to flip.
            return OptionalShaderInfo{QString::fromUtf8(in.name), in.enabled, in.index};
        });
}

QList<MidiAssignmentInfo> EngineBridge::midiAssignments() const {
    if (!isRunning()) return {};
    return takeList(hlc_get_midi_assignments, hlc_free_midi_assignments, [](const HLCMidiAssignmentInfo& in) {
        // All four members are strings filled by position, so the compiler won't notice a changed
        // order in MidiAssignmentInfo.
        return MidiAssignmentInfo{QString::fromUtf8(in.paramId), QString::fromUtf8(in.name),
                                  QString::fromUtf8(in.ownerName), QString::fromUtf8(in.midiDescriptor)};
    });
}

QList<MidiInputInfo> EngineBridge::midiInputs() const {
    if (!isRunning()) return {};
    return takeList(
        hlc_get_midi_inputs, [](HLCMidiInputInfo* records, int count) { hlc_free_name_list(records, count); },
        [](const HLCMidiInputInfo& in) { return MidiInputInfo{QString::fromUtf8(in.name), in.port, in.open != 0}; });
}

// Also called for sources that are not files, since the graph read pins it for every source; valid
// tells whether the other fields mean anything.
FileSourceState EngineBridge::fileSourceState(const QString& id) const {
    FileSourceState state;
    if (!isRunning()) return state;
    const QByteArray bytes = utf8(id);
    const HLCFileSourceState in = hlc_get_file_source_state(bytes.constData());
    state.valid = in.valid != 0;
    state.speed = in.speed;
    state.position = in.position;
    state.duration = in.duration;
    state.playing = in.playing != 0;
    state.volume = in.volume;
    state.muted = in.mute != 0;
    state.cacheReady = in.cacheReady != 0;
    // Whether the cache is switched on is separate from whether it is ready, so both flags are
    // passed on.
    state.useFrameCache = in.cacheEnabled != 0;
    state.cachedFrames = in.cachedFrames;
    return state;
}

IconSourceState EngineBridge::iconSourceState(const QString& id) const {
    IconSourceState state;
    if (!isRunning()) return state;
    const QByteArray bytes = utf8(id);
    // Not const, because the record owns arrays and the free call at the end needs its address.
    HLCIconSourceState in = hlc_get_icon_source_state(bytes.constData());
    state.valid = in.valid != 0;
    state.currentIcon = in.iconIndex;
    // The three arrays run in parallel. If one is null, its text is left empty but the icon is
    // still added, so positions in the list keep matching the engine's icon index.
    for (int i = 0; i < in.iconCount; ++i) {
        auto text = [&](char** texts) { return texts ? QString::fromUtf8(texts[i]) : QString(); };
        state.icons.append(IconEntry{text(in.iconNames), text(in.iconPaths), text(in.iconCategories)});
    }
    // Has to follow the loop, as the arrays are read there; the QStrings made from them are copies
    // and stay valid.
    hlc_free_icon_source_state(&in);
    return state;
}

// Unlike the icon state, this record has no free call of its own: its texts are taken one at a
// time, and the array that held the font names is freed last.
TextSourceState EngineBridge::textSourceState(const QString& id) const {
    TextSourceState state;
    if (!isRunning()) return state;
    const QByteArray bytes = utf8(id);
    HLCTextSourceState in = hlc_get_text_source_state(bytes.constData());
    state.valid = in.valid != 0;
    state.text = takeString(in.text);
    state.fontSize = in.fontSize;
    state.x = in.x;
    state.y = in.y;
    state.fontIndex = in.fontIndex;
    // Keeps the engine's order, so fontIndex can be used on the resulting list. A null array gives
    // no fonts.
    for (int i = 0; in.fontNames && i < in.fontCount; ++i) state.fonts.append(takeString(in.fontNames[i]));
    // Frees only the array of pointers, and only after each name has been taken out of it. With a
    // null array this does nothing.
    std::free(in.fontNames);
    return state;
}
