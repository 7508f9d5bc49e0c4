// The bridge's published reads: what panels poll, copied on the engine thread at the end of a frame
// step (see PublishedReads), so a poll on the GUI thread costs a lock and a copy, never a frame.
#include <QSet>

#include <algorithm>

#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {
// Prefixes ending in a colon are completed with a node id. The colon also keeps "optional:" from
// matching the start of an "optional-parameters:" key.
const QString kParameters = QStringLiteral("parameters:");
const QString kOptional = QStringLiteral("optional:");
const QString kOverride = QStringLiteral("override:");
const QString kBypassed = QStringLiteral("bypassed:");
const QString kTextSource = QStringLiteral("text-source:");
const QString kFileSource = QStringLiteral("file-source:");
const QString kIconSource = QStringLiteral("icon-source:");
// Keys without a colon are complete and name one value for the whole engine. Pin and getter share
// the constant, so both reach the same entry.
const QString kAudio = QStringLiteral("audio");
const QString kFileAudio = QStringLiteral("file-audio");
const QString kAudioSources = QStringLiteral("audio-sources");
const QString kAudioSourceId = QStringLiteral("audio-source-id");
const QString kSampleTracks = QStringLiteral("sample-tracks");
const QString kAudioRunning = QStringLiteral("audio-running");
}  // namespace

// Registered as a plain callback without a context argument, hence the way through instance(). It
// hands refresh the count of settled calls, whereas most patches below pass the count of queued
// ones.
void EngineBridge::onStepEnded() {
    EngineBridge& bridge = instance();
    if (bridge.isRunning()) bridge.published.refresh(hlc_settled_call_count());
}

// Pins the fixed keys once, while the keys of single nodes are pinned by the graph read itself,
// each time it runs. That way the set of published node values follows the graph without a
// separate notice when nodes come or go.
void EngineBridge::startPublishing() {
    // What the inspector shows of every node stays published, so selecting a node never waits.
    published.pin(QStringLiteral("graph"), [this] {
        QList<GraphNode> nodes = graphNodes();
        QSet<QString> keys;
        // Pins a key and also notes it in keys, which the clean-up after the loop needs. A node
        // key pinned without this wrapper would be dropped again by that clean-up if its prefix is
        // listed there.
        auto pin = [&](const QString& key, PublishedReads::Read read) {
            keys.insert(key);
            published.pin(key, std::move(read));
        };
        for (const GraphNode& node : nodes) {
            // The reads pinned below are kept after this loop has ended, so they capture their own
            // copy of the id and not a reference to the node.
            const QString id = node.id;
            // std::any gives its value back only as the exact type put in, so what a read returns
            // here must match the T its published getter names, here QList<ParameterInfo>.
            pin(kParameters + id, [this, id] { return std::any(parameters(id)); });
            pin(kOptional + id, [this, id] { return std::any(optionalShaders(id)); });
            pin(kOverride + id, [this, id] { return std::any(shaderHasSourceOverride(id)); });
            // An effect ends up with four keys, the three above and its bypass state. A source
            // gets six, as its text, file and icon states are all pinned whatever kind of source
            // it is. Two effects and one source make 14 keys.
            if (node.isShader) {
                pin(kBypassed + id, [this, id] { return std::any(isShaderBypassed(id)); });
                continue;
            }
            pin(kTextSource + id, [this, id] { return std::any(textSourceState(id)); });
            pin(kFileSource + id, [this, id] { return std::any(fileSourceState(id)); });
            pin(kIconSource + id, [this, id] { return std::any(iconSourceState(id)); });
        }
        // Drops the keys of nodes that have left the graph: they were not noted in this run. A new
        // kind of node key needs its prefix in this list as well, or its entries stay pinned after
        // their node is gone.
        for (const QString& prefix :
             {kParameters, kOptional, kOverride, kBypassed, kTextSource, kFileSource, kIconSource})
            published.unpinExcept(prefix, keys);
        return std::any(nodes);
    });
    // This key is spelled out again in publishedConnections and runEdit, and the next one in
    // publishedAudioDrivers. Change them together.
    published.pin(QStringLiteral("connections"), [this] { return std::any(connections()); });
    published.pin(QStringLiteral("audio-drivers"), [this] { return std::any(audioDrivers()); });
    // What the audio panel shows stays published too, so showing it never waits, however long it
    // was hidden.
    published.pin(kAudio, [this] { return std::any(audioState()); });
    published.pin(kFileAudio, [this] { return std::any(fileAudioState()); });
    published.pin(kAudioSources, [this] { return std::any(audioSources()); });
    published.pin(kAudioSourceId, [this] { return std::any(currentAudioSourceId()); });
    published.pin(kSampleTracks, [this] { return std::any(sampleTracks()); });
    // The editor polls it for as long as it is open: a poll after the window was held a while must
    // not find it forgotten and wait for the engine.
    published.pin(kAudioRunning, [this] { return std::any(isAudioRunning()); });
    // Registered last, so the first step that reports its end finds the keys above already pinned.
    hlc_register_step_ended_callback(onStepEnded);
}

// Takes the callback away before clearing, so that a later step end does not refresh entries that
// are being dropped.
void EngineBridge::stopPublishing() {
    hlc_register_step_ended_callback(nullptr);
    published.clear();
}

// Runs the edit and then reads graph and connections again within the same handed-over call, so a
// panel that polls after the edit finds its result in the published copies.
void EngineBridge::runEdit(const std::function<void()>& edit) {
    // Packs both pointers behind the single context argument. They point into this call's frame
    // and its caller's, so they are valid only until runEdit returns.
    struct Call {
        EngineBridge* bridge;
        const std::function<void()>* edit;
    } call{this, &edit};
    hlc_run_as_one_call(
        [](void* context) {
            const Call& call = *static_cast<Call*>(context);
            (*call.edit)();
            // Tested after the edit, not before it, because the edit itself may change whether the
            // engine runs.
            if (call.bridge->isRunning())
                call.bridge->published.renew({QStringLiteral("graph"), QStringLiteral("connections")},
                                             hlc_settled_call_count());
        },
        &call);
}

// The common path of the getters below: key and read go to the store together, so a getter also
// works for a key that was not pinned. The template body is in this file, so getters for further
// types belong here too.
template <class T>
T EngineBridge::publishedValue(const QString& key, const std::function<T()>& read) const {
    if (!isRunning()) return read();  // the plain getter's defaults, without asking the engine
    return published.value<T>(key, read);
}

// Returns the published list unless one of the ids in mustHold is absent from it, and then asks
// the engine directly. With a and b held and b and c required, c is missing and graphNodes()
// answers. That answer is not checked again, so an id the engine does not know is still absent
// from it.
QList<GraphNode> EngineBridge::publishedGraphNodes(const QStringList& mustHold) const {
    const QList<GraphNode> held = publishedValue<QList<GraphNode>>("graph", [this] { return graphNodes(); });
    for (const QString& id : mustHold)
        if (std::none_of(held.begin(), held.end(), [&id](const GraphNode& node) { return node.id == id; }))
            return graphNodes();
    return held;
}

QList<GraphConnection> EngineBridge::publishedConnections() const {
    return publishedValue<QList<GraphConnection>>("connections", [this] { return connections(); });
}

QList<ParameterInfo> EngineBridge::publishedParameters(const QString& id) const {
    return publishedValue<QList<ParameterInfo>>(kParameters + id, [this, id] { return parameters(id); });
}

// Owner and index both go into the key, since one owner can have several optional shaders: owner
// n4 with index 2 gives "optional-parameters:n4:2". startPublishing does not pin these keys.
QList<ParameterInfo> EngineBridge::publishedOptionalShaderParameters(const QString& ownerId, int index) const {
    return publishedValue<QList<ParameterInfo>>(QString("optional-parameters:%1:%2").arg(ownerId).arg(index),
                                                [this, ownerId, index] { return optionalShaderParameters(ownerId, index); });
}

QList<OptionalShaderInfo> EngineBridge::publishedOptionalShaders(const QString& ownerId) const {
    return publishedValue<QList<OptionalShaderInfo>>(kOptional + ownerId,
                                                     [this, ownerId] { return optionalShaders(ownerId); });
}

// The graph read pins this key for effects only, not for sources.
bool EngineBridge::publishedShaderBypassed(const QString& id) const {
    return publishedValue<bool>(kBypassed + id, [this, id] { return isShaderBypassed(id); });
}

bool EngineBridge::publishedSourceOverride(const QString& id) const {
    return publishedValue<bool>(kOverride + id, [this, id] { return shaderHasSourceOverride(id); });
}

AudioState EngineBridge::publishedAudioState() const {
    return publishedValue<AudioState>(kAudio, [this] { return audioState(); });
}

FileAudioState EngineBridge::publishedFileAudioState() const {
    return publishedValue<FileAudioState>(kFileAudio, [this] { return fileAudioState(); });
}

QList<AudioSourceInfo> EngineBridge::publishedAudioSources() const {
    return publishedValue<QList<AudioSourceInfo>>(kAudioSources, [this] { return audioSources(); });
}

QString EngineBridge::publishedAudioSourceId() const {
    return publishedValue<QString>(kAudioSourceId, [this] { return currentAudioSourceId(); });
}

bool EngineBridge::publishedAudioRunning() const {
    return publishedValue<bool>(kAudioRunning, [this] { return isAudioRunning(); });
}

// Pinned for every source node, not just files, so look at the state's valid flag before using the
// rest.
FileSourceState EngineBridge::publishedFileSourceState(const QString& id) const {
    return publishedValue<FileSourceState>(kFileSource + id, [this, id] { return fileSourceState(id); });
}

TextSourceState EngineBridge::publishedTextSourceState(const QString& id) const {
    return publishedValue<TextSourceState>(kTextSource + id, [this, id] { return textSourceState(id); });
}

LibrarySourceState EngineBridge::publishedLibrarySourceState(const QString& id) const {
    return publishedValue<LibrarySourceState>("library-source:" + id, [this, id] { return librarySourceState(id); });
}

QList<SampleTrackInfo> EngineBridge::publishedSampleTracks() const {
    return publishedValue<QList<SampleTrackInfo>>(kSampleTracks, [this] { return sampleTracks(); });
}

QStringList EngineBridge::publishedAudioDrivers() const {
    return publishedValue<QStringList>("audio-drivers", [this] { return audioDrivers(); });
}

IconSourceState EngineBridge::publishedIconSourceState(const QString& id) const {
    return publishedValue<IconSourceState>(kIconSource + id, [this, id] { return iconSourceState(id); });
}

// One entry for each shader id, created by asking: startPublishing pins neither this key nor the
// one for oscillators.
bool EngineBridge::publishedSwitcherPlaying(const QString& shaderId) const {
    return publishedValue<bool>("switcher-playing:" + shaderId, [this, shaderId] { return isSwitcherPlaying(shaderId); });
}

QList<OscillatorInfo> EngineBridge::publishedOscillators() const {
    return publishedValue<QList<OscillatorInfo>>("oscillators", [this] { return oscillators(); });
}

// Flips the held flag instead of setting it, so call it exactly once for each toggle sent to the
// engine; a second call would show the old state again. Entries are matched by their own index,
// not by their place in the list.
void EngineBridge::patchPublishedOptional(const QString& ownerId, int index) {
    published.patch<QList<OptionalShaderInfo>>(
        kOptional + ownerId,
        [index](QList<OptionalShaderInfo>& list) {
            for (OptionalShaderInfo& entry : list)
                if (entry.index == index) entry.enabled = !entry.enabled;
        },
        hlc_queued_call_count());
}

// Applies the caller's change to the held copy only. The engine has to be told separately.
void EngineBridge::patchPublishedFileSource(const QString& id, const std::function<void(FileSourceState&)>& change) {
    published.patch<FileSourceState>(kFileSource + id, change, hlc_queued_call_count());
}

void EngineBridge::patchPublishedTextSource(const QString& id, const std::function<void(TextSourceState&)>& change) {
    published.patch<TextSourceState>(kTextSource + id, change, hlc_queued_call_count());
}

// Assigns the given state, so unlike patchPublishedOptional it can be repeated without changing
// the outcome.
void EngineBridge::patchPublishedBypass(const QString& shaderId, bool bypassed) {
    published.patch<bool>(kBypassed + shaderId, [bypassed](bool& held) { held = bypassed; });
}

// Callers know the parameter's id but not its owner, so no "parameters:" key can be built here and
// the match is made on paramId inside the list.
void EngineBridge::patchPublishedParameter(const QString& paramId, const std::function<void(ParameterInfo&)>& change) {
    published.patch<QList<ParameterInfo>>(
        QString(),
        [&](QList<ParameterInfo>& list) {
            // Does not stop at the first match: change runs for each entry with this id, and a
            // list without it stays as it was.
            for (ParameterInfo& parameter : list)
                if (parameter.paramId == paramId) change(parameter);
        },
        hlc_queued_call_count());
}
