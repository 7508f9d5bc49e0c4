// The bridge's operation wrappers: thin ones pass their arguments through; a few compose entries.
// Unguarded wrappers rely on the flat interface running its work inline while the engine is stopped.
#include <vector>

#include <QFileInfo>

#include "bridge/BridgeConversions.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

using bridge::takeString;
using bridge::utf8;

namespace {
// Copies every text before the array is freed, so the returned list owns its strings. A null array
// gives an empty list whatever `count` says.
QStringList takeStringArray(char** texts, int count) {
    QStringList list;
    for (int i = 0; texts && i < count; ++i) list.append(QString::fromUtf8(texts[i]));
    // The array is released only after the loop has copied from it. The null check keeps a call
    // that returned no array from reaching the free entry.
    if (texts) hlc_free_string_array(texts, count);
    return list;
}

// Calls `entry` with the id's UTF-8 bytes and the further arguments.
template <class Entry, class... Args>
auto withId(Entry entry, const QString& id, Args... args) {
    // The named array owns the bytes that `entry` receives, so the pointer holds until the call is
    // over. Further pointer arguments are not covered: a caller that passes a second text keeps
    // its own byte array alive.
    const QByteArray bytes = utf8(id);
    // The entry's result is passed on untouched. Where that is a string from the engine, the
    // caller still has to hand it to takeString.
    return entry(bytes.constData(), args...);
}
}  // namespace

// ---- Graph -------------------------------------------------------------------------------------

// The graph edits run through runEdit: one engine call each, after which the graph they left is
// published. Several entries inside one edit run back to back on the engine thread.
QString EngineBridge::addShader(int shaderType, const QString& upstreamId, int upstreamOutputSlot) {
    // The edit fills this local through a reference capture, so the returned id depends on runEdit
    // having run the lambda before it returns. The other wrappers that return an id from an edit
    // work the same way.
    QString id;
    runEdit([&] {
        // The group spans the addition and the connection, so that one undo takes back both. Begin
        // and end must stay paired on every path, which is why nothing returns from between them.
        hlc_begin_undo_group();
        id = takeString(hlc_add_shader(shaderType));
        // The new node is always fed through its input slot 0. With an empty `upstreamId` it is
        // added unconnected, and a refused connection still leaves the node in the graph with its
        // id returned.
        if (!id.isEmpty() && !upstreamId.isEmpty()) connectNodes(upstreamId, id, upstreamOutputSlot, 0);
        hlc_end_undo_group();
    });
    return id;
}

// Puts a new shader in the middle of an existing wire. A wire from A's output 2 to B's input 1
// becomes A's output 2 to the new node's input 0, then the new node's output 0 to B's input 1. An
// empty result means that no shader was added.
QString EngineBridge::insertShader(int shaderType, const GraphConnection& wire) {
    QString id;
    runEdit([&] {
        // Added and wired in before the old wire goes: a failed addition leaves the wire.
        hlc_begin_undo_group();
        id = takeString(hlc_add_shader(shaderType));
        if (!id.isEmpty()) {
            connectNodes(wire.from, id, wire.outputSlot, 0);
            // The old wire is removed before the new node is connected onward, so `wire.to` is not
            // asked to take a second wire on the input slot that the old one still holds.
            withId(hlc_remove_connection, wire.id);
            connectNodes(id, wire.to, 0, wire.inputSlot);
        }
        // Reached whether or not the addition worked, so a failed insertion closes its undo group
        // too.
        hlc_end_undo_group();
    });
    return id;
}

// A single engine call needs no undo group of its own, unlike the additions that also connect.
QString EngineBridge::addShaderSource(int generatorType) {
    QString id;
    runEdit([&] { id = takeString(hlc_add_shader_video_source(generatorType)); });
    return id;
}

// Accepts kinds 0, 1, 2, 3 and 5; an empty id means that the kind was refused or the engine added
// nothing. Only kinds 1 and 2 use `path`.
QString EngineBridge::addInputSource(int kind, const QString& path) {
    const bool needsFile = kind == 1 || kind == 2;
    // Refused input returns before runEdit, so it neither touches the graph nor causes a publish.
    // Kind 1 with an empty path stops here, while kind 0 with an empty path goes on.
    if ((needsFile && path.isEmpty()) || kind < 0 || kind > 5 || kind == 4) return {};
    // Both arrays are made outside the edit and outlive it, as the lambda holds them by reference.
    // For "/clips/a.mp4" the source is named "a.mp4" and the file argument keeps the whole path.
    const QByteArray name = utf8(QFileInfo(path).fileName()), file = utf8(path);
    QString id;
    runEdit([&] {
        // There is no default branch: the check at the top has already turned away every kind that
        // is not listed. A new kind has to be added in both places, and in the notification test
        // below if its entry notifies by itself.
        switch (kind) {
            case 0: id = takeString(hlc_add_webcam_video_source("Webcam", 0)); break;
            case 1: id = takeString(hlc_add_file_video_source(name.constData(), file.constData())); break;
            case 2: id = takeString(hlc_add_image_video_source(name.constData(), file.constData())); break;
            case 3: id = takeString(hlc_add_icon_video_source("Icon")); break;
            case 5: id = takeString(hlc_add_text_video_source("Text")); break;
        }
        // Webcam, image and icon additions do not notify by themselves; every view hears of the new node.
        if (!id.isEmpty() && kind != 1 && kind != 5) onGraphChanged();
    });
    return id;
}

// withId serves here for a path instead of an id, as it only turns its string into UTF-8 bytes for
// the call.
bool EngineBridge::probeVideoFile(const QString& path) const { return withId(hlc_probe_video_file, path) != 0; }
bool EngineBridge::probeImageFile(const QString& path) const { return withId(hlc_probe_image_file, path) != 0; }

int EngineBridge::cameraCount() const { return hlc_get_camera_count(); }

// Returns the new connection's id, or an empty string when it was refused. `closesCycle` may be
// null when the caller does not need the reason.
QString EngineBridge::makeConnection(const QString& startId, const QString& endId, int outputSlot, int inputSlot,
                                     bool* closesCycle) {
    QString id;
    runEdit([&] {
        id = connectNodes(startId, endId, outputSlot, inputSlot);
        // The reason comes back with the refusal, not with a second wait.
        if (closesCycle) {
            // The flag is written on success as well, as false, so the caller need not set it
            // beforehand. The engine is asked about a cycle only after a refusal, because a
            // non-empty id ends the test early.
            const QByteArray start = utf8(startId), end = utf8(endId);
            *closesCycle = id.isEmpty() && hlc_connection_would_close_cycle(start.constData(), end.constData());
        }
    });
    return id;
}

// Does not open an edit itself: addShader, insertShader and makeConnection call it from inside
// theirs, so that its engine calls belong to the same edit and its result can be used there.
QString EngineBridge::connectNodes(const QString& startId, const QString& endId, int outputSlot, int inputSlot) {
    // A node's kind never changes: the published copy tells it (a node newer than the copy is read
    // afresh, at once on the engine thread).
    int type = 1;
    // The connection entry wants 0 for a shader as the start and 1 for anything else. A start id
    // that is not found among the nodes keeps the 1 set above.
    for (const GraphNode& node : publishedGraphNodes({startId})) {
        if (node.id == startId) {
            type = node.isShader ? 0 : 1;
            break;
        }
    }
    // A wire from output slot 10 first turns on the start node's parameter with exactly this name,
    // spelling included. If the node has no such parameter, the connection is still attempted.
    // This comes before the connection call, so the parameter is already set when the engine
    // handles the wire.
    if (outputSlot == 10 && isRunning()) {
        for (const ParameterInfo& parameter : publishedParameters(startId))
            if (parameter.name == "Allow Auxillary") setParameterBool(parameter.paramId, true);
    }
    const QByteArray start = utf8(startId), end = utf8(endId);
    return takeString(hlc_make_connection(start.constData(), end.constData(), type, outputSlot, inputSlot));
}

QString EngineBridge::createBlendBetween(const QString& fromId, const QString& toId) {
    const QByteArray from = utf8(fromId), to = utf8(toId);
    QString id;
    runEdit([&] { id = takeString(hlc_create_blend_between(from.constData(), to.constData())); });
    return id;
}

// `type` is read as a source type or a shader type depending on `isSource`. Both entries must keep
// the same signature, or the conditional could not choose between them.
QString EngineBridge::replaceConnectable(const QString& id, int type, bool isSource) {
    QString newId;
    runEdit([&] { newId = takeString(withId(isSource ? hlc_replace_video_source : hlc_replace_shader, id, type)); });
    return newId;
}

// Builds the plain pointer array that the C entry expects from a list of ids.
void EngineBridge::copyConnectables(const QStringList& ids) {
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    for (const QString& id : ids) bytes.push_back(utf8(id));
    // Pointers are taken in a second pass, once `bytes` has stopped growing, and `bytes` must
    // outlive the call because it owns the text behind them.
    for (const QByteArray& text : bytes) pointers.push_back(text.constData());
    // With no ids the entry gets a null pointer and a count of 0.
    hlc_copy_connectables(pointers.empty() ? nullptr : pointers.data(), static_cast<int>(pointers.size()));
}

QStringList EngineBridge::pasteConnectables() {
    QStringList pasted;
    runEdit([&] {
        int count = 0;
        char** ids = hlc_paste_connectables(&count);
        // takeStringArray both copies the ids and releases the engine's array, so `ids` must not
        // be used after this.
        pasted = takeStringArray(ids, count);
    });
    return pasted;
}

void EngineBridge::clearGraph() { runEdit([] { hlc_clear_graph(); }); }
void EngineBridge::removeConnection(const QString& connectionId) {
    runEdit([&] { withId(hlc_remove_connection, connectionId); });
}
void EngineBridge::removeConnectable(const QString& id) {
    runEdit([&] { withId(hlc_remove_connectable, id); });
}
void EngineBridge::undo() { runEdit([] { hlc_undo(); }); }
void EngineBridge::redo() { runEdit([] { hlc_redo(); }); }
// While the engine is stopped the answer is false and the entry is not called. The other
// `isRunning() &&` queries below behave alike.
bool EngineBridge::canUndo() const { return isRunning() && hlc_can_undo(); }
bool EngineBridge::canRedo() const { return isRunning() && hlc_can_redo(); }

void EngineBridge::selectConnectable(const QString& id) {
    // Queued without waiting: a click on a card never waits for a slow frame. Later calls still
    // run after it, in order.
    withId(hlc_post_select_connectable, id);
}

void EngineBridge::setConnectablePosition(const QString& id, QPointF pos) {
    // The queued-call count given to the patch is read after this call has been issued, so the two
    // statements must keep their order. Both use the same cast to float, so the published position
    // equals the one that the engine was sent.
    withId(hlc_set_connectable_position, id, static_cast<float>(pos.x()), static_cast<float>(pos.y()));
    // The card stands where it was put at once, not one step later.
    published.patch<QList<GraphNode>>(
        QStringLiteral("graph"),
        [&](QList<GraphNode>& nodes) {
            // An id that is not in the published list changes nothing here, though the engine has
            // still been sent the position.
            for (GraphNode& node : nodes)
                if (node.id == id) node.pos = QPointF(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
        },
        hlc_queued_call_count());
}

// Goes through runEdit and so publishes the graph afterwards, whereas the optional-shader and
// bypass switches below call the engine and then patch the published copy.
void EngineBridge::setConnectableEnabled(const QString& id, bool enabled) {
    runEdit([&] { withId(hlc_set_connectable_enabled, id, enabled); });
}

void EngineBridge::toggleOptionalShader(const QString& ownerId, int index) {
    withId(hlc_toggle_optional_shader, ownerId, index);
    patchPublishedOptional(ownerId, index);
}

void EngineBridge::setShaderBypassed(const QString& shaderId, bool bypassed) {
    // The C entry takes the flag as an int, hence 1 or 0, while the patch keeps the bool.
    withId(hlc_set_shader_bypassed, shaderId, bypassed ? 1 : 0);
    patchPublishedBypass(shaderId, bypassed);
}

void EngineBridge::clearFeedbackBuffer(const QString& shaderId) { withId(hlc_clear_feedback_buffer, shaderId); }

void EngineBridge::resetBouncePosition(const QString& shaderId) { withId(hlc_reset_bounce_position, shaderId); }

void EngineBridge::clearPaint(const QString& shaderId) { withId(hlc_clear_paint, shaderId); }

void EngineBridge::setSwitcherPlaying(const QString& shaderId, bool playing) {
    withId(hlc_set_switcher_playing, shaderId, playing ? 1 : 0);
    // The key contains the shader's id, so each switcher has its own held value: shader "s1" is
    // held under "switcher-playing:s1".
    published.patch<bool>("switcher-playing:" + shaderId, [playing](bool& held) { held = playing; });
}

// Asks the engine directly and does not look at the value that setSwitcherPlaying patches.
bool EngineBridge::isSwitcherPlaying(const QString& shaderId) const {
    return isRunning() && withId(hlc_is_switcher_playing, shaderId);
}

bool EngineBridge::isShaderBypassed(const QString& shaderId) const {
    return isRunning() && withId(hlc_is_shader_bypassed, shaderId);
}

// Inputs share the source-type entry with the other sources and are kept apart by an offset of
// 1000: input type 3 is sent as 1003, source type 3 as 3. `isInput` is tested first, so an item
// with both flags set counts as an input.
void EngineBridge::toggleFavorite(const CatalogItem& item) {
    if (item.isInput)
        hlc_toggle_favorite_source_type(item.type + 1000);
    else if (item.isSource)
        hlc_toggle_favorite_source_type(item.type);
    else
        hlc_toggle_favorite_shader_type(item.type);
}

// ---- Parameters, oscillators, drivers ----------------------------------------------------------

void EngineBridge::setParameterValue(const QString& paramId, float value) {
    // The setters here send the value to the engine and then write it into the published copy, so
    // a view reading that copy sees the change without waiting. The patch holds the value as
    // requested; it is not read back from the engine.
    withId(hlc_set_parameter_value, paramId, value);
    patchPublishedParameter(paramId, [value](ParameterInfo& p) { p.value = value; });
}

void EngineBridge::setParameterInt(const QString& paramId, int value) {
    withId(hlc_set_parameter_int, paramId, value);
    // A whole number is held in two fields, and both are patched so that they agree: 3 gives
    // `intValue` 3 and `value` 3.0.
    patchPublishedParameter(paramId, [value](ParameterInfo& p) {
        p.intValue = value;
        p.value = static_cast<float>(value);
    });
}

void EngineBridge::setParameterBool(const QString& paramId, bool value) {
    withId(hlc_set_parameter_bool, paramId, value);
    // Views may read the switch as a bool or as a number, so true is also stored as 1.0 and false
    // as 0.0.
    patchPublishedParameter(paramId, [value](ParameterInfo& p) {
        p.boolValue = value;
        p.value = value ? 1.0f : 0.0f;
    });
}

void EngineBridge::setParameterString(const QString& paramId, const QString& text) {
    // withId keeps only the id's bytes alive; this local does the same for the text until the call
    // returns.
    const QByteArray bytes = utf8(text);
    withId(hlc_set_parameter_string, paramId, bytes.constData());
    // The text is captured by reference, unlike the numbers above, so this patch must be applied
    // before the method returns and not stored for later.
    patchPublishedParameter(paramId, [&text](ParameterInfo& p) { p.stringValue = text; });
}

void EngineBridge::setParameterColor(const QString& paramId, const QColor& color) {
    // The colour travels as four separate floats in the order red, green, blue, alpha: opaque pure
    // red is sent as 1, 0, 0, 1.
    withId(hlc_set_parameter_color, paramId, static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
           static_cast<float>(color.blueF()), static_cast<float>(color.alphaF()));
    patchPublishedParameter(paramId, [&color](ParameterInfo& p) { p.color = color; });
}

// Nothing is patched after a reset, since this wrapper does not know which value the parameter
// ends up with.
void EngineBridge::resetParameter(const QString& paramId) { withId(hlc_reset_parameter, paramId); }
void EngineBridge::resetConnectableParameters(const QString& id) { withId(hlc_reset_connectable_parameters, id); }
void EngineBridge::toggleParameterFavorite(const QString& paramId) {
    withId(hlc_toggle_parameter_favorite, paramId);
    // The entry only flips the mark, so the copy is flipped as well. The two agree as long as each
    // engine call is matched by exactly one patch.
    patchPublishedParameter(paramId, [](ParameterInfo& p) { p.favorited = !p.favorited; });
}

void EngineBridge::setParameterDriver(const QString& paramId, const QString& driverName) {
    const QByteArray name = utf8(driverName);
    withId(hlc_set_parameter_driver, paramId, name.constData());
}

void EngineBridge::removeParameterDriver(const QString& paramId) { withId(hlc_remove_parameter_driver, paramId); }
void EngineBridge::setParameterDriverShift(const QString& paramId, float value) {
    withId(hlc_set_parameter_driver_shift, paramId, value);
}
void EngineBridge::setParameterDriverScale(const QString& paramId, float value) {
    withId(hlc_set_parameter_driver_scale, paramId, value);
}
void EngineBridge::setOscillatorEnabled(const QString& paramId, bool enabled) {
    withId(hlc_set_oscillator_enabled, paramId, enabled);
}
void EngineBridge::setOscillatorFrequency(const QString& paramId, float value) {
    withId(hlc_set_oscillator_frequency, paramId, value);
}
void EngineBridge::setOscillatorWaveShape(const QString& paramId, int shape) {
    withId(hlc_set_oscillator_wave_shape, paramId, shape);
}

// The two ends go to the engine as separate calls, minimum first, and are passed on as given,
// without a check of their order.
void EngineBridge::setOscillatorRange(const QString& paramId, float minimum, float maximum) {
    const QByteArray id = utf8(paramId);
    hlc_set_oscillator_min_output(id.constData(), minimum);
    hlc_set_oscillator_max_output(id.constData(), maximum);
}

// ---- MIDI --------------------------------------------------------------------------------------

void EngineBridge::beginMidiLearning(const QString& paramId) { withId(hlc_begin_midi_learning, paramId); }
void EngineBridge::stopMidiLearning() { hlc_stop_midi_learning(); }
void EngineBridge::removeMidiBinding(const QString& paramId) { withId(hlc_remove_midi_binding, paramId); }

// ---- Audio and tempo ---------------------------------------------------------------------------
// Commands do nothing while stopped: run inline, they would set up the engine's audio before it
// knows its data folder, and it would never find the sample tracks.

void EngineBridge::toggleAudioSource() { if (isRunning()) hlc_toggle_audio_source(); }
void EngineBridge::selectAudioSource(const QString& audioSourceId) {
    if (isRunning()) withId(hlc_select_audio_source, audioSourceId);
}
void EngineBridge::selectSampleTrack(int index) { if (isRunning()) hlc_select_sample_track(index); }
void EngineBridge::toggleFileAudioPlayback() { if (isRunning()) hlc_toggle_file_audio_playback(); }
void EngineBridge::setFileAudioPosition(float fraction) { if (isRunning()) hlc_set_file_audio_position(fraction); }
void EngineBridge::setFileAudioVolume(float volume) { if (isRunning()) hlc_set_file_audio_volume(volume); }
// The tempo commands: the audio panel's next read shows the engine's tempo after the command (which
// may have clamped or refused it) rather than the copy published before it.
void EngineBridge::setTempoWith(const std::function<void()>& command) {
    // While stopped the command is not run and the audio copy is not marked, so the five tempo
    // setters that go through here need no check of their own.
    if (!isRunning()) return;
    command();
    // The mark has to follow the command. Set earlier, it would let a read in between refresh the
    // copy with the old tempo and clear the need for another read.
    published.markStale({QStringLiteral("audio")});
}
void EngineBridge::setBpmValue(float bpm) { setTempoWith([bpm] { hlc_set_bpm_value(bpm); }); }
void EngineBridge::setBpmMode(int mode) { setTempoWith([mode] { hlc_set_bpm_mode(mode); }); }
void EngineBridge::setBpmLocked(bool locked) { setTempoWith([locked] { hlc_set_bpm_locked(locked); }); }
void EngineBridge::setBpmActive(bool active) { setTempoWith([active] { hlc_set_bpm_active(active); }); }
void EngineBridge::nudgeBpm(float delta) { setTempoWith([delta] { hlc_nudge_bpm(delta); }); }
void EngineBridge::setSmoothingMode(int mode) { if (isRunning()) hlc_set_smoothing_mode(mode); }
void EngineBridge::setFrequencyRelease(float value) { if (isRunning()) hlc_set_frequency_release(value); }
void EngineBridge::setFrequencyScale(float value) { if (isRunning()) hlc_set_frequency_scale(value); }
void EngineBridge::setLoudnessRelease(float value) { if (isRunning()) hlc_set_loudness_release(value); }
void EngineBridge::setLoudnessScale(float value) { if (isRunning()) hlc_set_loudness_scale(value); }
// A stopped engine reads as 0 here and as an empty string in the two name and id queries, so
// callers cannot tell "stopped" from an engine that reports the same.
float EngineBridge::bpm() const { return isRunning() ? hlc_get_bpm() : 0.0f; }
bool EngineBridge::isAudioRunning() const { return isRunning() && hlc_is_audio_running(); }
QString EngineBridge::audioSourceName() const { return isRunning() ? takeString(hlc_get_audio_source_name()) : QString(); }
QString EngineBridge::currentAudioSourceId() const { return isRunning() ? takeString(hlc_get_audio_source_id()) : QString(); }

// ---- Video-file, text and icon sources ---------------------------------------------------------

// The setters are queued (no wait); the published state shows their value at once.
void EngineBridge::setFileSourcePlaying(const QString& id, bool playing) {
    // The early return skips the patch along with the call, so the published state does not claim
    // a value that the engine was not sent. The other patching setters of this section do
    // likewise.
    if (!isRunning()) return;
    withId(hlc_set_file_source_playing, id, playing ? 1 : 0);
    patchPublishedFileSource(id, [playing](FileSourceState& s) { s.playing = playing; });
}
void EngineBridge::setFileSourcePosition(const QString& id, float fraction) {
    if (!isRunning()) return;
    withId(hlc_set_file_source_position, id, fraction);
    patchPublishedFileSource(id, [fraction](FileSourceState& s) { s.position = fraction; });
}
void EngineBridge::setFileSourceMute(const QString& id, bool muted) {
    if (!isRunning()) return;
    withId(hlc_set_file_source_mute, id, muted ? 1 : 0);
    patchPublishedFileSource(id, [muted](FileSourceState& s) { s.muted = muted; });
}
void EngineBridge::setFileSourceVolume(const QString& id, float volume) {
    if (!isRunning()) return;
    withId(hlc_set_file_source_volume, id, volume);
    patchPublishedFileSource(id, [volume](FileSourceState& s) { s.volume = volume; });
}
void EngineBridge::setFileSourceSpeed(const QString& id, float speed) {
    if (!isRunning()) return;
    withId(hlc_set_file_source_speed, id, speed);
    patchPublishedFileSource(id, [speed](FileSourceState& s) { s.speed = speed; });
}
// Only the engine is told; the published file state is not patched for this switch.
void EngineBridge::setFileSourceUseFrameCache(const QString& id, bool on) {
    if (isRunning()) withId(hlc_set_file_source_use_frame_cache, id, on ? 1 : 0);
}
void EngineBridge::setTextSourceText(const QString& id, const QString& text) {
    if (!isRunning()) return;
    const QByteArray bytes = utf8(text);
    withId(hlc_set_text_source_text, id, bytes.constData());
    // Of the text setters only this one patches the published state; font, size and position
    // changes are passed to the engine alone.
    patchPublishedTextSource(id, [&text](TextSourceState& s) { s.text = text; });
}
void EngineBridge::setTextSourceFontIndex(const QString& id, int index) {
    if (isRunning()) withId(hlc_set_text_source_font_index, id, index);
}
void EngineBridge::setTextSourceFontSize(const QString& id, int size) {
    if (isRunning()) withId(hlc_set_text_source_font_size, id, size);
}
void EngineBridge::setTextSourcePosition(const QString& id, float x, float y) {
    if (isRunning()) withId(hlc_set_text_source_position, id, x, y);
}
void EngineBridge::centerTextSource(const QString& id) {
    if (isRunning()) withId(hlc_center_text_source, id);
}
void EngineBridge::setIconSourceIcon(const QString& id, int index) {
    if (isRunning()) withId(hlc_set_icon_source_icon, id, index);
}

// ---- Settings, output, workspaces --------------------------------------------------------------

float EngineBridge::engineFps() const { return isRunning() ? hlc_engine_fps() : 0.0f; }
// Stopped gives index 3, which a caller cannot distinguish from a running engine set to that
// index.
int EngineBridge::outputResolution() const { return isRunning() ? hlc_get_output_resolution() : 3; }

// Not guarded by isRunning, so the engine is asked for the size even while stopped.
QSize EngineBridge::outputSize() const {
    return QSize(static_cast<int>(hlc_get_output_width()), static_cast<int>(hlc_get_output_height()));
}

void EngineBridge::setResolution(int index) {
    if (isRunning()) hlc_set_resolution(index);
}

double EngineBridge::settingNumber(const QString& id) const {
    return isRunning() ? withId(hlc_get_setting_number, id) : 0.0;
}

QString EngineBridge::settingString(const QString& id) const {
    // The string that the entry returns passes through withId to takeString, which takes it over.
    return isRunning() ? takeString(withId(hlc_get_setting_string, id)) : QString();
}

void EngineBridge::setSettingNumber(const QString& id, double value) {
    if (isRunning()) withId(hlc_set_setting_number, id, value);
}

void EngineBridge::setSettingString(const QString& id, const QString& value) {
    const QByteArray bytes = utf8(value);
    if (isRunning()) withId(hlc_set_setting_string, id, bytes.constData());
}

void EngineBridge::resetSettings(const QString& section) {
    if (!isRunning()) return;
    const QByteArray bytes = utf8(section);
    // An empty section is sent as a null pointer, so the entry can tell "no section named" from a
    // section's name.
    hlc_reset_settings(section.isEmpty() ? nullptr : bytes.constData());
}

// Can be called while the engine is stopped, unlike saveWorkspace, which then returns false
// without calling the engine.
bool EngineBridge::loadWorkspace(const QString& path) { return withId(hlc_load_workspace, path); }

bool EngineBridge::saveWorkspace(const QString& path, const QString& name) {
    if (!isRunning()) return false;
    const QByteArray bytes = utf8(name);
    return withId(hlc_save_workspace_to_path, path, bytes.constData());
}

// The key is handed over as it is, without the UTF-8 conversion used for ids, so it must be a
// null-terminated string that stays valid during the call.
void EngineBridge::setLayoutFlag(const char* key, bool on) {
    if (isRunning()) hlc_set_layout_flag(key, on);
}
bool EngineBridge::layoutFlag(const char* key) const { return isRunning() && hlc_get_layout_flag(key); }
