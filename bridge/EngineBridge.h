#pragma once
// The Qt user interface's one gateway to the engine: starts and stops it, turns the engine's C
// callbacks into signals on the GUI thread, counts which node outputs the views want shared, and
// wraps the flat interface in methods with Qt types and records (BridgeRecords.h).
//
// Threads: one process-wide object living on the GUI thread, whose methods run there (the preview
// pool's worker may read isRunning). The C callbacks run on engine and worker threads; they touch
// no bridge state and post their news, by value, to the GUI thread, where the signal is emitted on
// a later turn of the event loop, never inside the call that caused it.
//
// Strings cross to the engine as UTF-8 and come back with QString::fromUtf8; a null engine string
// is an empty QString. Engine copies are released as soon as they are converted.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "bridge/BridgeRecords.h"
#include "bridge/PublishedReads.h"

class BoundedThread;
class FrameExchange;
struct HLCParameterInfo;
struct HLCSharedStrandInfo;

class EngineBridge : public QObject {
    Q_OBJECT

public:
    // The one bridge, made on first use; the first call must come from the GUI thread.
    static EngineBridge& instance();
    ~EngineBridge() override;

    // ---- Lifecycle (GUI thread)
    bool isRunning() const { return running.load(); }
    // Hands the data folder and the native GL context (the GUI's global share context) to the
    // engine, sets it up, registers the six callbacks in order and starts the engine thread.
    // True at once while running; false when the engine could not be set up (nothing else done).
    bool start(uint64_t nativeContext, const QString& dataPath);
    // Saves the configuration and stops the engine thread, waiting at most stopWaitMs() for it
    // (a log line when it takes longer; the next start waits for it again). Nothing when stopped.
    void stop();
    // The program begins to shut down: the engine renders no more frames, so that the releases
    // before shutdown are served at once rather than a frame step each. The next start renders again.
    void stopRendering();
    // As stop, then empties the engine's graph (players and cameras closed, their threads ended) so
    // that no engine work outlives the program; the saved workspace keeps the graph.
    void shutdown();
    // Whether the last stop has ended (true when none was made); false while its thread still
    // runs after its wait ran out (a frame step that hangs).
    bool hasStopEnded() { return joinStopper(0); }
    int stopWaitMs() const { return stopWait; }
    void setStopWaitMs(int ms) { stopWait = ms; }
    // How many callback registrations start has made over the bridge's life (six per start).
    int callbackRegistrations() const { return registrations; }

    // ---- Frame sharing: the engine is told when the first view arrives and the last one leaves.
    void acquireFrames(const QString& id);
    void releaseFrames(const QString& id);
    int frameShareCount(const QString& id) const { return frameShareCounts.value(id, 0); }
    // The node's exchange once the engine has published a frame; owned by the engine.
    FrameExchange* frameExchange(const QString& id) const;

    // One tap of tap tempo at `timeSeconds` of the steady clock (a negative time: now); returns at
    // once, and tapped follows with the engine's estimate once the engine has run the tap. Nothing
    // while stopped.
    void tapBpm(double timeSeconds = -1.0);

    // ---- Records (BridgeRecords.h)
    QList<GraphNode> graphNodes() const;
    QList<GraphConnection> connections() const;
    QList<SettingInfo> settingSchema() const;
    QList<ParameterInfo> parameters(const QString& connectableId) const;
    QList<ParameterInfo> optionalShaderParameters(const QString& ownerId, int index) const;
    static QList<ParameterInfo> toParameterList(HLCParameterInfo* records, int count);
    // Where a new catalogue item is attached when nothing is selected: the deepest chain end,
    // else the first unconnected source, else "".
    QString chainEndFor() const;

    // ---- Snapshots (defaults while stopped, without asking the engine)
    AudioState audioState() const;
    FileAudioState fileAudioState() const;
    BeatProbe beatProbe(const QString& fileSourceId) const;
    QList<OscillatorInfo> oscillators() const;
    QList<AudioSourceInfo> audioSources() const;
    QStringList audioDrivers() const;
    QList<SampleTrackInfo> sampleTracks() const;
    QList<OptionalShaderInfo> optionalShaders(const QString& ownerId) const;
    // MIDI bindings by parameter id, and the input ports in the engine's order.
    QList<MidiAssignmentInfo> midiAssignments() const;
    QList<MidiInputInfo> midiInputs() const;
    // Video-file, icon, library and text sources: valid false (and the defaults) for an id naming
    // none of that kind.
    FileSourceState fileSourceState(const QString& id) const;
    IconSourceState iconSourceState(const QString& id) const;
    LibrarySourceState librarySourceState(const QString& id) const;
    TextSourceState textSourceState(const QString& id) const;

    // ---- Published copies, for what panels poll on timers and on selection: the state as the engine
    // copied it at the end of a recent frame step (some tens of milliseconds old at most), read
    // without waiting for the engine. The first read of a key waits once, as the plain getter does;
    // parameter values set through this bridge show at once. Defaults while stopped.
    // Also waits, for a fresh list, when one of `mustHold` is missing (made since the last step).
    QList<GraphNode> publishedGraphNodes(const QStringList& mustHold = {}) const;
    QList<GraphConnection> publishedConnections() const;
    QList<ParameterInfo> publishedParameters(const QString& id) const;
    QList<ParameterInfo> publishedOptionalShaderParameters(const QString& ownerId, int index) const;
    QList<OptionalShaderInfo> publishedOptionalShaders(const QString& ownerId) const;
    bool publishedShaderBypassed(const QString& id) const;
    bool publishedSourceOverride(const QString& id) const;
    AudioState publishedAudioState() const;
    FileAudioState publishedFileAudioState() const;
    QList<AudioSourceInfo> publishedAudioSources() const;
    QString publishedAudioSourceId() const;
    bool publishedAudioRunning() const;
    FileSourceState publishedFileSourceState(const QString& id) const;
    TextSourceState publishedTextSourceState(const QString& id) const;
    LibrarySourceState publishedLibrarySourceState(const QString& id) const;
    QList<SampleTrackInfo> publishedSampleTracks() const;
    QList<OscillatorInfo> publishedOscillators() const;
    QStringList publishedAudioDrivers() const;
    IconSourceState publishedIconSourceState(const QString& id) const;
    bool publishedSwitcherPlaying(const QString& shaderId) const;

    // ---- Graph
    // An effect wired from `upstreamId`'s output `upstreamOutputSlot` (unwired for an empty id), in
    // one undo step.
    QString addShader(int shaderType, const QString& upstreamId, int upstreamOutputSlot = 0);
    // An effect dropped onto `wire`: wired from its start and into its end, the wire gone, in one undo
    // step. The wire stays when the effect cannot be made.
    QString insertShader(int shaderType, const GraphConnection& wire);
    QString addShaderSource(int generatorType);
    // An input source of an input kind: 0 webcam, 1 video file and 2 image (both for `path`, named
    // after its file name; nothing for an empty path), 3 icon, 5 text. Undoable; "" when none.
    QString addInputSource(int kind, const QString& path);
    // Whether the file holds a playable video stream, or a picture an image source can show; how
    // many cameras the engine can open now.
    bool probeVideoFile(const QString& path) const;
    bool probeImageFile(const QString& path) const;
    int cameraCount() const;
    // The new connection's id, or "" when refused; then `closesCycle`, when given, tells whether the
    // refusal is because the connection would close a cycle.
    QString makeConnection(const QString& startId, const QString& endId, int outputSlot, int inputSlot,
                           bool* closesCycle = nullptr);
    QString createBlendBetween(const QString& fromId, const QString& toId);
    QString replaceConnectable(const QString& id, int type, bool isSource);
    void copyConnectables(const QStringList& ids);
    QStringList pasteConnectables();
    void clearGraph();
    void removeConnection(const QString& connectionId);
    void removeConnectable(const QString& id);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void selectConnectable(const QString& id);
    void setConnectablePosition(const QString& id, QPointF pos);
    void setConnectableEnabled(const QString& id, bool enabled);
    void toggleOptionalShader(const QString& ownerId, int index);
    void setShaderBypassed(const QString& shaderId, bool bypassed);
    // A Feedback effect's ring starts again empty; a Bounce effect's copy starts again at the corner.
    void clearFeedbackBuffer(const QString& shaderId);
    void resetBouncePosition(const QString& shaderId);
    // A Paint effect starts a new painting from its next input frame.
    void clearPaint(const QString& shaderId);
    // A Switcher effect stops or resumes switching between its inputs; false for no Switcher.
    void setSwitcherPlaying(const QString& shaderId, bool playing);
    bool isSwitcherPlaying(const QString& shaderId) const;
    bool isShaderBypassed(const QString& shaderId) const;
    void toggleFavorite(const CatalogItem& item);

    // ---- Parameters, oscillators, drivers
    void setParameterValue(const QString& paramId, float value);
    void setParameterInt(const QString& paramId, int value);
    void setParameterBool(const QString& paramId, bool value);
    void setParameterString(const QString& paramId, const QString& text);
    void setParameterColor(const QString& paramId, const QColor& color);
    void resetParameter(const QString& paramId);
    void resetConnectableParameters(const QString& id);
    void toggleParameterFavorite(const QString& paramId);
    void setParameterDriver(const QString& paramId, const QString& driverName);
    void removeParameterDriver(const QString& paramId);
    void setParameterDriverShift(const QString& paramId, float value);
    void setParameterDriverScale(const QString& paramId, float value);
    void setOscillatorEnabled(const QString& paramId, bool enabled);
    void setOscillatorFrequency(const QString& paramId, float value);
    void setOscillatorWaveShape(const QString& paramId, int shape);
    void setOscillatorRange(const QString& paramId, float minimum, float maximum);

    // ---- MIDI: the next controller message binds the learning parameter; midiLearned follows.
    void beginMidiLearning(const QString& paramId);
    void stopMidiLearning();
    void removeMidiBinding(const QString& paramId);

    // ---- Audio and tempo
    void toggleAudioSource();
    void selectAudioSource(const QString& audioSourceId);
    void selectSampleTrack(int index);
    void toggleFileAudioPlayback();
    void setFileAudioPosition(float fraction);
    void setFileAudioVolume(float volume);
    void setBpmValue(float bpm);
    void setBpmMode(int mode);
    void setBpmLocked(bool locked);
    void setBpmActive(bool active);
    void nudgeBpm(float delta);
    void setSmoothingMode(int mode);
    void setFrequencyRelease(float value);
    void setFrequencyScale(float value);
    void setLoudnessRelease(float value);
    void setLoudnessScale(float value);
    float bpm() const;
    // The current audio source's id (as audioSources lists it); "" when there is none.
    QString currentAudioSourceId() const;
    bool isAudioRunning() const;
    QString audioSourceName() const;

    // ---- Video-file, text and icon sources, by node id (nothing while stopped)
    void setFileSourcePlaying(const QString& id, bool playing);
    void setFileSourcePosition(const QString& id, float fraction);
    void setFileSourceMute(const QString& id, bool muted);
    void setFileSourceVolume(const QString& id, float volume);
    void setFileSourceSpeed(const QString& id, float speed);
    void setFileSourceUseFrameCache(const QString& id, bool on);
    void setTextSourceText(const QString& id, const QString& text);
    void setTextSourceFontIndex(const QString& id, int index);
    void setTextSourceFontSize(const QString& id, int size);
    void setTextSourcePosition(const QString& id, float x, float y);
    void centerTextSource(const QString& id);
    void setIconSourceIcon(const QString& id, int index);

    // ---- Settings, output, workspaces
    float engineFps() const;
    int outputResolution() const;
    QSize outputSize() const;
    void setResolution(int index);
    double settingNumber(const QString& id) const;
    QString settingString(const QString& id) const;
    void setSettingNumber(const QString& id, double value);
    void setSettingString(const QString& id, const QString& value);
    void resetSettings(const QString& section);
    bool loadWorkspace(const QString& path);
    // True once the engine has written the file; false while stopped or when the write failed.
    bool saveWorkspace(const QString& path, const QString& name);
    // The workspace's layout flags (stage mode, the audio panel): false and nothing while stopped.
    void setLayoutFlag(const char* key, bool on);
    bool layoutFlag(const char* key) const;

    // ---- Shader code of an effect or a generator source's generator
    QString shaderSourcePath(const QString& shaderId) const;
    // The source in use (the override, else the file); a file that is not UTF-8 is read as Latin-1.
    QString shaderSource(const QString& shaderId) const;
    bool shaderHasSourceOverride(const QString& shaderId) const;
    ShaderCompileResult setShaderFragmentSource(const QString& shaderId, const QString& source);
    void revertShaderSource(const QString& shaderId);

    // ---- Strands, video library and community (EngineBridgeWeb.cpp). The lists and the folder are
    // read on the GUI thread without waiting for a frame; the others hand their work to the engine.
    QList<StrandInfo> strands() const;
    QList<StrandInfo> strandTemplates() const;
    QString strandsFolder() const;
    // Ids of the nodes the strand added (effects first); empty when nothing was loaded.
    QStringList loadStrand(const QString& strandId);
    QStringList loadStrandFromJson(const QString& json);
    // Saves the whole graph as a strand at `path`; the caller writes the preview image first.
    bool saveStrand(const QString& nodeId, const QString& path, const QString& name, const QString& previewPath);
    void renameStrand(const QString& strandId, const QString& newName);
    void deleteStrand(const QString& strandId);
    // Fetches the library's catalogue (nothing while stopped); libraryChanged follows.
    void fetchLibrary();
    QList<LibraryFileInfo> libraryFiles() const;
    // Why the last catalogue fetch failed; "" once one succeeded or while none has ended.
    QString libraryFetchError() const;
    void pauseLibraryDownload(const QString& libraryFileId);
    QString addLibraryVideoSource(const QString& libraryFileId);
    // Community requests. One request of each kind is in flight at a time; later ones wait their
    // turn, so every answer carries the page or slug of its own request. With HALCYRA_NO_PUBLISH
    // set, voteStrand does nothing and shareStrand answers "Sharing is disabled in test runs".
    void fetchCommunityFeed(int page, int pageSize, const QString& voterId);
    void fetchSharedStrand(const QString& slug);
    void voteStrand(const QString& slug, const QString& voterId, const QString& vote);
    void shareStrand(const QString& nodeId, const QString& title, const QString& description, const QString& author,
                     const QByteArray& png);

    // ---- Catalogues and catalogue previews. The lists are empty while the engine is stopped.
    // Generator scenes (type: ShaderSourceType, category: their browsing category), in catalogue order.
    QList<CatalogItem> sourceCatalog() const;
    // Effects of categories 1..6, each under its label ("Basic", "Mix", "Transform", "Filter", "Mask",
    // "Glitch"); an effect in two categories is listed in both.
    QList<CatalogItem> shaderCatalog() const;
    // The input kinds Text, Icon, Image and Webcam (type: VideoSourceType).
    QList<CatalogItem> inputCatalog() const;
    static const QStringList& effectCategoryLabels();
    // Any thread (the preview pool's worker): the new preview id, or "" (engine stopped, unknown type).
    QString createPreview(int shaderType, bool asSource);
    void destroyPreview(const QString& previewId);
    void destroyAllPreviews();
    // The source that feeds effect previews; "" forgets it.
    void setPreferredPreviewSource(const QString& sourceId);

    // ---- The engine's callbacks. Registered by start; public so a test can fire them from any
    // thread as the engine would.
    static void onGraphChanged();
    static void onStrandsUpdated();
    static void onLibraryChanged();
    static void onResolutionChanged();
    static void onMidiLearned(const char* paramId, const char* descriptor);
    static void onSettingChanged(const char* key);
    // Engine thread, at the end of every frame step: refreshes the published copies.
    static void onStepEnded();
    static void onCommunityFeed(bool ok, HLCSharedStrandInfo* items, int count, int totalPages);
    static void onSharedStrand(bool ok, char* jsonOrError);
    static void onStrandVoted(bool ok, int upvotes, int downvotes, int score, char* userVote);
    static void onStrandShared(bool ok, char* slugOrError);

signals:
    void graphChanged();
    void strandsChanged();
    void libraryChanged();
    void resolutionChanged();
    void midiLearned(QString paramId, QString descriptor);
    void communityFeedFetched(bool ok, QList<SharedStrand> strands, int page, int totalPages);
    void strandVoted(QString slug, bool ok, int upvotes, int downvotes, int score, QString userVote);
    void sharedStrandFetched(QString slug, bool ok, QString jsonOrError);
    void strandShared(bool ok, QString slugOrError);
    void tapped(float bpm);
    void settingChanged(QString id);

private:
    EngineBridge();
    // Waits at most `ms` for the thread running hlc_engine_stop; true once it has ended.
    bool joinStopper(int ms);
    // Saves, then runs `stopCall` (hlc_engine_stop or hlc_engine_shutdown) on a thread of its own.
    void stopWith(void (*stopCall)());

    void startPublishing();
    void stopPublishing();
    template <class T>
    T publishedValue(const QString& key, const std::function<T()>& read) const;
    void patchPublishedParameter(const QString& paramId, const std::function<void(ParameterInfo&)>& change);
    void patchPublishedOptional(const QString& ownerId, int index);
    void patchPublishedFileSource(const QString& id, const std::function<void(FileSourceState&)>& change);
    void patchPublishedTextSource(const QString& id, const std::function<void(TextSourceState&)>& change);
    void patchPublishedBypass(const QString& shaderId, bool bypassed);
    // Runs `edit` as one engine call (one wait for the whole gesture) that also publishes the graph
    // as the edit left it, so the views and the inspector read the new card and wire without a wait.
    void runEdit(const std::function<void()>& edit);
    // makeConnection's work, inside an edit.
    QString connectNodes(const QString& startId, const QString& endId, int outputSlot, int inputSlot);
    // Runs a tempo command while running, then lets the published audio state go stale.
    void setTempoWith(const std::function<void()>& command);

    std::atomic<bool> running{false};
    mutable PublishedReads published;
    QHash<QString, int> frameShareCounts;  // GUI thread only; an id is present while its count >= 1
    int registrations = 0;
    int stopWait = 5000;
    std::unique_ptr<BoundedThread> stopper;  // the last stop's thread, until it is joined
};
