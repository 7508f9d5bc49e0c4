#pragma once
// The plain Qt value records the engine bridge fills from the flat interface's C records. Each is
// copyable and can travel in QLists and queued signals; the member defaults are those of a record
// the bridge hands out while the engine is stopped.
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QStringList>

// ---- Graph, catalogues, settings, parameters --------------------------------------------------

struct GraphNode {
    QString id;
    QString name;
    bool isShader = false;  // an effect; false for a video source
    int type = 0;           // ShaderType of an effect, VideoSourceType of a source
    int inputCount = 0;
    QPointF pos;
    bool enabled = true;
    bool hasAuxOutput = false;  // offers output slot 10
    bool needsAudio = false;
};

struct GraphConnection {
    QString id;
    QString from;  // empty when the engine has no start node
    QString to;
    int type = 0;  // 0 effect to effect, 1 video source to effect
    int outputSlot = 0;
    int inputSlot = 0;
};

struct CatalogItem {
    QString name;
    QString category;
    int type = 0;
    bool isSource = false;  // generators and inputs
    bool isInput = false;   // inputs only
    bool favorite = false;

    // "input:5", "source:30", "shader:12": how the user interface names a catalogue item.
    QString key() const {
        return QString("%1:%2").arg(isInput ? "input" : isSource ? "source" : "shader").arg(type);
    }
};

struct SettingInfo {
    QString id;
    QString section;
    QString label;
    QString description;
    QString unit;
    QString group;
    QString keywords;
    QString dependsOn;
    int kind = 0;  // 0 toggle, 1 integer, 2 real, 3 choice, 4 text, 5 folder, 6 action
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.0;
    int decimals = 0;
    double defaultNumber = 0.0;
    QString defaultString;
    QStringList optionValues;
    QStringList optionLabels;
    int restartOn = 0;
    int platforms = 3;
};

struct ParameterInfo {
    QString paramId;
    QString name;
    int type = 0;  // 0 Float, 1 Int, 2 Bool, 3 Color, 4 Internal, 5 Text
    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    int intValue = 0;
    bool boolValue = false;
    QString stringValue;
    QStringList options;
    bool favorited = false;
    QColor color;
    bool hidden = false;
    bool hasOscillator = false;
    bool oscillatorEnabled = false;
    float oscillatorFrequency = 0.0f;
    float oscillatorMin = 0.0f;
    float oscillatorMax = 1.0f;
    int oscillatorWaveShape = 0;
    bool hasDriver = false;
    QString driverName;
    float driverShift = 0.0f;
    float driverScale = 1.0f;
    bool hasMidi = false;
    QString midiDescriptor;
};

// The outcome of compiling an edited fragment program.
struct ShaderCompileResult {
    bool ok = false;
    QString log;        // the compiler's text when the compile failed
    int errorLine = 0;  // the 1-based line the log names, 0 when none
};

// One strand of the community feed.
struct SharedStrand {
    QString slug;
    QString title;
    QString description;
    QString previewUrl;
    QString author;
    int upvotes = 0;
    int downvotes = 0;
    int score = 0;
    int views = 0;
    int opens = 0;
    QString createdAt;
    QString userVote;
};

// One strand of the catalogue (a saved strand or a template).
struct StrandInfo {
    QString id;
    QString name;
    QString previewPath;  // "" when none
};

// One clip of the video library.
struct LibraryFileInfo {
    QString id;
    QString name;
    QString category;
    QString thumbnailPath;
    bool onDisk = false;  // the whole clip is in the library folder
    bool downloading = false;
    bool paused = false;
    float progress = 0.0f;  // 0 to 1
};

// ---- Snapshots --------------------------------------------------------------------------------

struct AudioState {
    float loudness = 0.0f;
    float lows = 0.0f;
    float mids = 0.0f;
    float highs = 0.0f;
    float bpm = 120.0f;
    float beat = 0.0f;  // the beat pulse, 0 to 1
    int bpmMode = 0;    // 0 automatic, 1 manual, 2 linked
    bool bpmLocked = false;
    bool bpmActive = true;
    float bpmNudge = 0.0f;
    int smoothingMode = 0;
    float frequencyRelease = 0.0f;
    float frequencyScale = 1.0f;
    float loudnessRelease = 0.0f;
    float loudnessScale = 1.0f;
    int beatCount = 0;
    bool sourceRunning = false;
    bool sourceLost = false;  // its sound server went away; it listens again once the server answers
    bool serverNotAnswering = false;  // its sound server does not answer: it hears nothing until it does
    int sourceType = 0;
    QList<float> bands;     // at most 13
    QList<float> waveform;  // at most 256
};

struct FileAudioState {
    float volume = 1.0f;
    float position = 0.0f;
    float duration = 0.0f;
    bool paused = false;
    bool valid = false;  // the current audio source is the sample-track player
    int trackIndex = -1;
};

struct BeatProbe {
    double beatPhase = 0.0;
    double bpm = 0.0;
    double audioPositionSeconds = -1.0;
    double videoPositionSeconds = -1.0;
};

struct FileSourceState {
    bool valid = false;
    float speed = 1.0f;
    float position = 0.0f;
    float duration = 0.0f;
    bool playing = false;
    float volume = 0.5f;
    bool muted = true;
    bool cacheReady = false;    // the whole clip sits in the RAM frame cache
    bool useFrameCache = true;
    int cachedFrames = 0;       // frames cached so far
};

struct IconEntry {
    QString name;      // the image's file name; also the search key
    QString path;      // the image file
    QString category;  // the icon's folder in the library
};

struct IconSourceState {
    bool valid = false;
    int currentIcon = -1;
    QList<IconEntry> icons;
};

struct LibrarySourceState {
    bool downloading = false;
    bool failed = false;  // the download ended without the clip; adding the clip again tries again
    bool paused = false;
    float progress = 0.0f;
    int state = 2;   // 0 not started, 1 downloading, 2 ready (also for an id that is no library source), 3 failed
    QString fileId;  // the library file it plays, "" when none
};

struct TextSourceState {
    bool valid = false;
    QString text;
    int fontSize = 0;
    float x = 0.5f;
    float y = 0.5f;
    int fontIndex = 0;
    QStringList fonts;
};

struct OscillatorInfo {
    QString paramId;
    QString parameterName;
    QString ownerName;
    QString connectableId;
    bool enabled = false;
    float frequency = 0.0f;
    float minOutput = 0.0f;
    float maxOutput = 1.0f;
    int waveShape = 0;
    float targetMinimum = 0.0f;
    float targetMaximum = 1.0f;
    float targetValue = 0.0f;
};

struct AudioSourceInfo {
    QString name;
    QString id;
};

struct SampleTrackInfo {
    QString name;
    int index = 0;
};

struct OptionalShaderInfo {
    QString name;
    bool enabled = false;
    int index = 0;
};

// One MIDI binding; the names are "Unknown" when the bound parameter no longer exists.
struct MidiAssignmentInfo {
    QString paramId;
    QString parameterName;
    QString ownerName;
    QString descriptor;
};

// One MIDI input port of the engine.
struct MidiInputInfo {
    QString name;
    int port = 0;
    bool open = false;
};

Q_DECLARE_METATYPE(CatalogItem)
Q_DECLARE_METATYPE(SharedStrand)
