// The engine bridge over the real engine, started with the Qt application's own GL share context.
// epoxy must come before any header that pulls in the system GL declarations.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTest>
#include <QThread>
#include <QtGui/qopenglcontext_platform.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using halcyra::test::TempDir;

namespace {
constexpr int hsbType = 1;
constexpr int plasmaSource = 12;

// Qt's warnings while alive.
class QtLog {
public:
    QtLog() {
        active = this;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard lock(active->mutex);
            active->lines << text;
        });
    }
    ~QtLog() {
        qInstallMessageHandler(previous);
        active = nullptr;
    }
    bool contains(const QString& text) {
        std::lock_guard lock(mutex);
        for (const QString& line : lines)
            if (line.contains(text)) return true;
        return false;
    }

private:
    static inline QtLog* active = nullptr;
    QtMessageHandler previous = nullptr;
    std::mutex mutex;
    QStringList lines;
};

class Bridge : public testing::Test {
protected:
    void SetUp() override {
        HALCYRA_NEEDS_SERVICE("display", std::getenv("DISPLAY"), "no X display");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        // The program's recipe: a 3.3 core default format and one share group, set before the app.
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        QSurfaceFormat::setDefaultFormat(format);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "halcyra-bridge-test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override {
        if (app) bridge().stop();
    }

    static EngineBridge& bridge() { return EngineBridge::instance(); }
    static QString dataPath() { return QString::fromStdString(halcyra::test::dataDir().string()); }
    static uint64_t shareContext() {
        auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
        return glx ? reinterpret_cast<uintptr_t>(glx->nativeContext()) : 0;
    }
    void startEngine() {
        ASSERT_NE(shareContext(), 0u) << "Qt made no GLX context";
        ASSERT_TRUE(bridge().start(shareContext(), dataPath()));
    }

    TempDir appData;
    std::unique_ptr<QGuiApplication> app;
};

// Runs `work` on a thread of its own and joins it.
template <class F>
void onWorker(F work) {
    std::thread(work).join();
}
}  // namespace

TEST_F(Bridge, StoppedBridgeGivesTheDefaultsWithoutAskingTheEngine) {
    EngineBridge& b = bridge();
    ASSERT_FALSE(b.isRunning());
    b.stop();  // does nothing, in particular saves nothing
    EXPECT_FALSE(std::filesystem::exists(appData.path() / "config.json"));

    AudioState audio = b.audioState();
    EXPECT_FLOAT_EQ(audio.bpm, 120.0f);
    EXPECT_TRUE(audio.bpmActive);
    EXPECT_FLOAT_EQ(audio.frequencyScale, 1.0f);
    EXPECT_FLOAT_EQ(audio.loudnessScale, 1.0f);
    EXPECT_FLOAT_EQ(audio.frequencyRelease, 0.0f) << "the engine's default would be 0.25";
    EXPECT_TRUE(audio.bands.isEmpty());
    EXPECT_TRUE(audio.waveform.isEmpty()) << "the engine would give 256 samples";
    FileAudioState file = b.fileAudioState();
    EXPECT_FLOAT_EQ(file.volume, 1.0f);
    EXPECT_EQ(file.trackIndex, -1);
    BeatProbe probe = b.beatProbe(QString());
    EXPECT_EQ(probe.bpm, 0.0);
    EXPECT_EQ(probe.audioPositionSeconds, -1.0);
    EXPECT_EQ(probe.videoPositionSeconds, -1.0);
    EXPECT_EQ(b.outputResolution(), 3);
    EXPECT_FALSE(b.canUndo());
    EXPECT_FALSE(b.canRedo());
    EXPECT_EQ(b.bpm(), 0.0f);
    EXPECT_EQ(b.engineFps(), 0.0f);
    EXPECT_FALSE(b.isAudioRunning());
    EXPECT_TRUE(b.settingString("output.resolution").isEmpty());
    EXPECT_TRUE(b.parameters("anything").isEmpty());
    EXPECT_TRUE(b.oscillators().isEmpty());
    EXPECT_TRUE(b.sampleTracks().isEmpty());
    EXPECT_FALSE(b.fileSourceState("x").valid);
    EXPECT_FLOAT_EQ(b.fileSourceState("x").volume, 0.5f);
    EXPECT_EQ(b.iconSourceState("x").currentIcon, -1);
    EXPECT_FLOAT_EQ(b.textSourceState("x").x, 0.5f);

    QSignalSpy tapped(&b, &EngineBridge::tapped);
    b.tapBpm(1.0);
    EXPECT_EQ(tapped.count(), 0) << "no tap while stopped";
    EXPECT_FALSE(hlc_engine_is_running());
}

TEST_F(Bridge, StartsOnceRegistersTheCallbacksOnceAndStartsAgainAfterStop) {
    startEngine();
    EXPECT_TRUE(bridge().isRunning());
    EXPECT_TRUE(hlc_engine_is_running());
    EXPECT_EQ(bridge().callbackRegistrations(), 6);
    EXPECT_TRUE(bridge().start(shareContext(), dataPath()));
    EXPECT_EQ(bridge().callbackRegistrations(), 6) << "a second start does nothing";

    bridge().stop();
    EXPECT_FALSE(bridge().isRunning());
    EXPECT_FALSE(hlc_engine_is_running());
    EXPECT_TRUE(std::filesystem::exists(appData.path() / "config.json")) << "stop saves the configuration";

    startEngine();
    EXPECT_EQ(bridge().callbackRegistrations(), 12);
    EXPECT_GT(bridge().outputSize().width(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return bridge().engineFps() > 0.0f; }, 5000));
}

TEST_F(Bridge, FailedSetUpLeavesTheBridgeStopped) {
    QSignalSpy changed(&bridge(), &EngineBridge::graphChanged);
    EXPECT_FALSE(bridge().start(0xdead0000, dataPath()));
    EXPECT_FALSE(bridge().isRunning());
    EXPECT_EQ(bridge().callbackRegistrations(), 0);
    QTest::qWait(50);
    EXPECT_EQ(changed.count(), 0);
}

// Every callback, from the engine thread or a worker, reaches its signal on the GUI thread.
TEST_F(Bridge, CallbacksFromOtherThreadsArriveOnTheGuiThread) {
    startEngine();
    EngineBridge& b = bridge();
    QThread* gui = QThread::currentThread();
    std::atomic<int> wrongThread{0};
    QStringList arrived;
    auto note = [&](const QString& what) {
        if (QThread::currentThread() != gui) wrongThread++;
        arrived << what;
    };
    QObject receiver;  // lives on the GUI thread: its slots run there
    QObject::connect(&b, &EngineBridge::graphChanged, &receiver, [&] { note("graph"); });
    QObject::connect(&b, &EngineBridge::strandsChanged, &receiver, [&] { note("strands"); });
    QObject::connect(&b, &EngineBridge::libraryChanged, &receiver, [&] { note("library"); });
    QObject::connect(&b, &EngineBridge::resolutionChanged, &receiver, [&] { note("resolution"); });
    QObject::connect(&b, &EngineBridge::midiLearned, &receiver,
                     [&](const QString& id, const QString& descriptor) { note("midi " + id + " " + descriptor); });
    QObject::connect(&b, &EngineBridge::settingChanged, &receiver, [&](const QString& id) { note("setting " + id); });

    onWorker([] {
        free(hlc_add_shader(hsbType));                        // the graph callback, on this worker
        hlc_set_setting_number("audio.beatOffsetFile", 12);  // the settings callback, on the engine thread
        hlc_set_resolution(1);                                // the resolution callback, on the engine thread
        EngineBridge::onStrandsUpdated();
        EngineBridge::onLibraryChanged();
        EngineBridge::onMidiLearned("Hue-1", "cc 1 7");
    });
    EXPECT_TRUE(arrived.isEmpty()) << "nothing is emitted until the GUI loop turns";
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= 7; }, 5000)) << arrived.join(", ").toStdString();
    EXPECT_EQ(wrongThread.load(), 0);
    for (const char* expected : {"graph", "strands", "library", "resolution", "midi Hue-1 cc 1 7",
                                 "setting audio.beatOffsetFile", "setting output.resolution"})
        EXPECT_TRUE(arrived.contains(expected)) << expected;
    EXPECT_LT(arrived.indexOf("strands"), arrived.indexOf("library")) << "in the order they were made";
    EXPECT_EQ(b.outputResolution(), 1);
}

TEST_F(Bridge, AGraphChangeMadeOnTheGuiThreadIsEmittedOnALaterTurn) {
    startEngine();
    bool insideCall = false;
    int emittedInside = 0, emitted = 0;
    QObject receiver;
    QObject::connect(&bridge(), &EngineBridge::graphChanged, &receiver, [&] {
        emitted++;
        if (insideCall) emittedInside++;
    });
    insideCall = true;
    QString id = bridge().addShader(hsbType, QString());
    EngineBridge::onGraphChanged();  // a callback made right here, on the GUI thread
    insideCall = false;
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return emitted >= 2; }, 2000));
    EXPECT_EQ(emittedInside, 0);

    // One undo takes back the effect added inside its own undo group.
    EXPECT_TRUE(bridge().canUndo());
    bridge().undo();
    EXPECT_TRUE(bridge().graphNodes().isEmpty());
}

// Input sources by kind: named as the user sees them, one undo step each, and every kind pastes as an
// independent copy with the same settings. A pause is announced like any other change of the graph.
TEST_F(Bridge, InputSourcesAddUndoPasteAndPauseAnnounces) {
    startEngine();
    EngineBridge& b = bridge();
    TempDir media;
    const std::string clip = (media.path() / "a.mp4").string();
    const std::string make = "ffmpeg -v error -y -f lavfi -i color=c=red:s=160x90:r=25:d=2 -c:v libx264 -pix_fmt yuv420p '" + clip + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    QImage picture(32, 18, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString png = QString::fromStdString((media.path() / "b.png").string());
    ASSERT_TRUE(picture.save(png));

    EXPECT_EQ(b.addInputSource(1, QString()), QString()) << "a file kind needs a path";
    EXPECT_EQ(b.addInputSource(2, QString()), QString());
    EXPECT_EQ(b.addInputSource(4, QString()), QString()) << "no input kind";
    EXPECT_TRUE(b.graphNodes().isEmpty());

    struct Case {
        int kind;
        QString path, name;
    };
    QStringList ids;
    for (const Case& c : {Case{5, {}, "Text"}, Case{3, {}, "Icon"}, Case{2, png, "b.png"},
                          Case{1, QString::fromStdString(clip), "a"}}) {
        const QString id = b.addInputSource(c.kind, c.path);
        ASSERT_FALSE(id.isEmpty()) << c.kind;
        const QList<GraphNode> nodes = b.graphNodes();
        ASSERT_EQ(nodes.size(), ids.size() + 1);
        GraphNode added;
        for (const GraphNode& node : nodes)
            if (node.id == id) added = node;
        EXPECT_EQ(added.type, c.kind);
        EXPECT_EQ(added.name, c.name) << "kind " << c.kind;
        b.undo();
        EXPECT_EQ(b.graphNodes().size(), ids.size()) << "one undo removes kind " << c.kind;
        b.redo();
        ASSERT_EQ(b.graphNodes().size(), ids.size() + 1);
        ids.append(id);
    }

    // Copies keep the text, the font size, the icon and the clip, and change apart from the originals.
    b.setTextSourceText(ids[0], "copied words");
    b.setTextSourceFontSize(ids[0], 91);
    b.setIconSourceIcon(ids[1], 7);
    b.copyConnectables(ids);
    const QStringList copies = b.pasteConnectables();
    ASSERT_EQ(copies.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(ids.contains(copies[k]));
        GraphNode original, copy;
        for (const GraphNode& node : b.graphNodes()) {
            if (node.id == ids[k]) original = node;
            if (node.id == copies[k]) copy = node;
        }
        EXPECT_EQ(copy.type, original.type);
        EXPECT_EQ(copy.name, original.name);
    }
    EXPECT_EQ(b.textSourceState(copies[0]).text, QString("copied words"));
    EXPECT_EQ(b.textSourceState(copies[0]).fontSize, 91);
    b.setTextSourceText(copies[0], "changed");
    EXPECT_EQ(b.textSourceState(ids[0]).text, QString("copied words"));
    EXPECT_EQ(b.iconSourceState(copies[1]).currentIcon, 7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.fileSourceState(copies[3]).duration > 1.5f; }, 10000));

    // Pausing announces the change, so every view can show it; the same flag again changes nothing.
    QSignalSpy changes(&b, &EngineBridge::graphChanged);
    QTest::qWait(100);
    changes.clear();
    b.setConnectableEnabled(ids[0], false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() == 1; }, 2000));
    for (const GraphNode& node : b.graphNodes())
        if (node.id == ids[0]) { EXPECT_FALSE(node.enabled); }
    b.setConnectableEnabled(ids[0], false);
    QTest::qWait(200);
    EXPECT_EQ(changes.count(), 1);
    b.setConnectableEnabled(ids[0], true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() == 2; }, 2000));
}

// Strand templates come in name order whatever order the engine's folder gives.
TEST_F(Bridge, StrandTemplatesAreListedByNameWithoutRegardToCase) {
    startEngine();
    const QList<StrandInfo> templates = bridge().strandTemplates();
    ASSERT_GE(templates.size(), 2);
    for (int k = 1; k < templates.size(); ++k)
        EXPECT_LE(templates[k - 1].name.compare(templates[k].name, Qt::CaseInsensitive), 0)
            << templates[k - 1].name.toStdString() << " before " << templates[k].name.toStdString();
}

TEST_F(Bridge, FrameSharingFollowsTheFirstAndTheLastView) {
    startEngine();
    const QString id = bridge().addShaderSource(plasmaSource);
    const std::string key = id.toStdString();
    IOSurfaceTextureManager& manager = IOSurfaceTextureManager::instance();

    bridge().acquireFrames(id);
    bridge().acquireFrames(id);
    EXPECT_TRUE(manager.hasEntry(key));
    EXPECT_EQ(bridge().frameShareCount(id), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bridge().frameExchange(id) != nullptr; }, 5000));
    bridge().releaseFrames(id);
    EXPECT_TRUE(manager.hasEntry(key)) << "one view still shows it";
    bridge().releaseFrames(id);
    EXPECT_FALSE(manager.hasEntry(key));
    EXPECT_EQ(bridge().frameShareCount(id), 0);
    bridge().releaseFrames(id);  // more releases than acquisitions: nothing
    bridge().releaseFrames("never-acquired");
    EXPECT_EQ(bridge().frameShareCount(id), 0);

    // After stop the count still drops, but the stopped engine is not told.
    bridge().acquireFrames(id);
    bridge().stop();
    bridge().releaseFrames(id);
    EXPECT_EQ(bridge().frameShareCount(id), 0);
    EXPECT_TRUE(manager.hasEntry(key));
}

// A tap returns at once, even while the engine is inside a long step; the engine's estimate follows
// on a later turn of the event loop, once the engine has run the tap.
TEST_F(Bridge, TapsReturnAtOnceAndTheEnginesEstimateFollows) {
    startEngine();
    bridge().setBpmMode(1);
    QSignalSpy tapped(&bridge(), &EngineBridge::tapped);
    auto seconds = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    const double now = seconds();
    hlc_debug_stall_engine(1000);
    const double waitedBefore = hlc_debug_thread_waited_ms();
    bridge().tapBpm(now - 0.5);
    const double before = seconds();
    bridge().tapBpm(-1.0);  // now, by the steady clock
    const double after = seconds();
    EXPECT_EQ(hlc_debug_thread_waited_ms(), waitedBefore) << "a tap waited for the engine";
    EXPECT_EQ(tapped.count(), 0) << "emitted inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tapped.count() == 2; }, 10000));
    EXPECT_EQ(tapped.at(0).at(0).toFloat(), 0.0f);
    const float tempo = tapped.at(1).at(0).toFloat();
    EXPECT_LE(tempo, 60.0 / (before - (now - 0.5)) + 1e-3);
    EXPECT_GE(tempo, 60.0 / (after - (now - 0.5)) - 1e-3);
    EXPECT_FLOAT_EQ(bridge().bpm(), tempo);
}

TEST_F(Bridge, ChainEndIsTheDeepestUnconnectedEffectElseTheFirstFreeSource) {
    startEngine();
    EngineBridge& b = bridge();
    EXPECT_EQ(b.chainEndFor(), QString()) << "empty graph";

    const QString s1 = b.addShaderSource(plasmaSource);
    const QString s2 = b.addShaderSource(plasmaSource);
    EXPECT_EQ(b.chainEndFor(), b.graphNodes().at(0).id) << "only sources: the first one listed";

    const QString a = b.addShader(hsbType, s1);
    const QString bb = b.addShader(hsbType, a);
    const QString c = b.addShader(hsbType, s2);
    EXPECT_EQ(b.chainEndFor(), bb) << "S1-A-B beats S2-C";

    b.removeConnectable(bb);
    EXPECT_EQ(b.chainEndFor(), a) << "equal depths: the effect listed first wins";

    const QList<GraphConnection> edges = b.connections();
    ASSERT_EQ(edges.size(), 2);
    EXPECT_EQ(edges.at(0).type, 1) << "source to effect";
    EXPECT_EQ(edges.at(0).outputSlot, 0);
}

TEST_F(Bridge, RecordsCarryTheEnginesParametersSettingsAndNodes) {
    startEngine();
    EngineBridge& b = bridge();
    const QString source = b.addShaderSource(plasmaSource);
    const QString effect = b.addShader(hsbType, source);
    const QString second = b.addShader(hsbType, QString());
    const QString link = b.makeConnection(effect, second, 0, 0);
    for (const GraphConnection& connection : b.connections()) {
        const int expected = connection.id == link ? 0 : 1;  // effect to effect; source to effect
        EXPECT_EQ(connection.type, expected) << connection.from.toStdString();
    }
    EXPECT_TRUE(b.makeConnection("no-such-node", second, 0, 0).isEmpty());

    QList<GraphNode> nodes = b.graphNodes();
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_TRUE(nodes.at(0).isShader);
    EXPECT_FALSE(nodes.at(2).isShader);
    EXPECT_FALSE(nodes.at(2).hasAuxOutput);
    b.setConnectableEnabled(effect, false);
    b.setConnectablePosition(effect, QPointF(40, 80));
    nodes = b.graphNodes();
    EXPECT_FALSE(nodes.at(0).enabled);
    EXPECT_EQ(nodes.at(0).pos, QPointF(40, 80));

    QList<ParameterInfo> parameters = b.parameters(effect);
    ASSERT_EQ(parameters.size(), 4);
    const ParameterInfo& hue = parameters.at(0);
    EXPECT_EQ(hue.name, "Hue");
    EXPECT_TRUE(hue.hasOscillator);
    EXPECT_FLOAT_EQ(hue.driverShift, 0.5f);
    EXPECT_TRUE(hue.color.isValid());
    EXPECT_TRUE(hue.stringValue.isEmpty());
    const QString saturation = parameters.at(1).paramId;
    b.setParameterValue(saturation, -3.7f);
    b.setParameterColor(hue.paramId, QColor::fromRgbF(0.25f, 0.5f, 0.75f, 1.0f));
    b.setParameterDriver(hue.paramId, "Loudness");
    b.setOscillatorRange(hue.paramId, 0.1f, 0.9f);
    b.setOscillatorEnabled(hue.paramId, true);
    const ParameterInfo set = b.parameters(effect).at(1);
    EXPECT_FLOAT_EQ(set.value, 0.0f) << "clamped to the range 0 to 2";
    EXPECT_EQ(set.intValue, 0);
    EXPECT_FALSE(set.boolValue);
    ParameterInfo after = b.parameters(effect).at(0);
    EXPECT_NEAR(after.color.greenF(), 0.5, 1e-4);
    EXPECT_EQ(after.driverName, "Loudness");
    EXPECT_FLOAT_EQ(after.oscillatorMin, 0.1f);
    EXPECT_FLOAT_EQ(after.oscillatorMax, 0.9f);
    QList<OscillatorInfo> oscillators = b.oscillators();
    ASSERT_EQ(oscillators.size(), 1);
    EXPECT_EQ(oscillators.at(0).connectableId, effect);
    EXPECT_TRUE(b.parameters("no-such-node").isEmpty());

    QList<OptionalShaderInfo> optional = b.optionalShaders(effect);
    ASSERT_FALSE(optional.isEmpty());
    EXPECT_FALSE(b.optionalShaderParameters(effect, 0).isEmpty());
    b.toggleOptionalShader(effect, 0);
    EXPECT_TRUE(b.optionalShaders(effect).at(0).enabled);

    for (const SettingInfo& setting : b.settingSchema()) {
        SCOPED_TRACE(setting.id.toStdString());
        EXPECT_EQ(setting.optionValues.size(), setting.optionLabels.size());
        if (setting.id == "output.resolution") {
            EXPECT_EQ(setting.kind, 3);
            EXPECT_EQ(setting.platforms, 3);
        }
        if (setting.id == "updates.check") {
            EXPECT_EQ(setting.platforms, 2) << "offered on one platform only";
        }
    }

    CatalogItem text{"Text", "Input", 5, true, true, false};
    CatalogItem generator{"Plasma", "Generators", 30, true, false, false};
    CatalogItem filter{"HSB", "Basic", 12, false, false, false};
    EXPECT_EQ(text.key(), "input:5");
    EXPECT_EQ(generator.key(), "source:30");
    EXPECT_EQ(filter.key(), "shader:12");
}

// Needs the sound server of the test script.
TEST_F(Bridge, AudioSnapshotsFollowTheCurrentSource) {
    startEngine();
    EngineBridge& b = bridge();
    QList<AudioSourceInfo> sources = b.audioSources();
    HALCYRA_NEEDS_SERVICE("pulseaudio", sources.size() >= 3, "no sound server");
    b.selectAudioSource("file-audio-source");
    EXPECT_TRUE(b.isAudioRunning());
    EXPECT_EQ(b.audioSourceName(), "Sample Track");
    EXPECT_EQ(b.sampleTracks().size(), 3);
    EXPECT_EQ(b.audioDrivers(), (QStringList{"BPM", "Loudness", "Highs", "Mids", "Lows"}));

    b.selectSampleTrack(0);
    b.setBpmMode(1);
    b.setBpmValue(120.0f);
    b.nudgeBpm(0.7f);
    b.nudgeBpm(0.7f);
    AudioState state = b.audioState();
    EXPECT_EQ(state.sourceType, 1);
    EXPECT_TRUE(state.sourceRunning);
    EXPECT_FLOAT_EQ(state.bpm, 120.0f);
    EXPECT_FLOAT_EQ(state.bpmNudge, 1.0f);
    EXPECT_EQ(state.bands.size(), 11);
    EXPECT_EQ(state.waveform.size(), 256);
    FileAudioState file = b.fileAudioState();
    EXPECT_TRUE(file.valid);
    EXPECT_EQ(file.trackIndex, 0);
    EXPECT_GT(file.duration, 1.0f);

    // The sample track is heard: its analysis moves the meters.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.audioState().loudness > 0.0f; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.beatProbe(QString()).audioPositionSeconds > 0.5; }, 5000));
    b.toggleFileAudioPlayback();
    EXPECT_TRUE(b.fileAudioState().paused);
    EXPECT_FALSE(b.audioState().bpmActive);

    b.setBpmActive(true);
    b.selectAudioSource("system-audio-source");
    EXPECT_EQ(b.audioState().sourceType, 2);
    EXPECT_FALSE(b.fileAudioState().valid);
}

// The copies panels read show the bridge's own writes at once, as the engine took them: a graph edit
// and a tempo the engine clamped, read right after the write that waited for it. Needs the sound
// server of the test script (a tempo needs a current audio source).
TEST_F(Bridge, PublishedCopiesShowTheBridgesOwnWritesAsTheEngineTookThem) {
    startEngine();
    EngineBridge& b = bridge();
    HALCYRA_NEEDS_SERVICE("pulseaudio", b.audioSources().size() >= 3, "no sound server");
    b.selectAudioSource("file-audio-source");
    b.setBpmMode(1);
    const QString source = b.addShaderSource(plasmaSource);
    // Read once, so every later step publishes them.
    const qsizetype nodesBefore = b.publishedGraphNodes().size();
    const qsizetype linksBefore = b.publishedConnections().size();
    b.publishedAudioState();
    QTest::qWait(300);

    const QString effect = b.addShader(hsbType, source);
    const QList<GraphNode> nodes = b.publishedGraphNodes();
    EXPECT_EQ(nodes.size(), nodesBefore + 1);
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [&](const GraphNode& node) { return node.id == effect; }));
    const QList<GraphConnection> links = b.publishedConnections();
    ASSERT_EQ(links.size(), linksBefore + 1);
    EXPECT_TRUE(std::any_of(links.begin(), links.end(),
                            [&](const GraphConnection& link) { return link.from == source && link.to == effect; }));
    b.removeConnectable(effect);
    EXPECT_EQ(b.publishedGraphNodes().size(), nodesBefore);
    EXPECT_EQ(b.publishedConnections().size(), linksBefore);

    for (float tempo : {133.0f, 90.0f, 100000.0f}) {
        b.setBpmValue(tempo);
        const float held = b.audioState().bpm;
        EXPECT_FLOAT_EQ(b.publishedAudioState().bpm, held) << tempo;
        EXPECT_FLOAT_EQ(held, std::min(tempo, 300.0f)) << "the engine clamps a tempo above its range";
    }
    b.setBpmLocked(true);
    EXPECT_TRUE(b.publishedAudioState().bpmLocked);
    b.setBpmLocked(false);
    EXPECT_FALSE(b.publishedAudioState().bpmLocked);
    b.removeConnectable(source);
}

// A frame step that hangs: stop gives up after its bound with a log line, and a later start waits
// for the old engine thread before it starts a new one.
TEST_F(Bridge, StopWaitsABoundedTimeForAHungEngine) {
    startEngine();
    QtLog log;
    bridge().setStopWaitMs(300);
    hlc_debug_stall_engine(1500);
    ASSERT_TRUE(QTest::qWaitFor([] { return hlc_engine_frame_elapsed_ms() > 0; }, 5000)) << "the stall has begun";
    auto before = std::chrono::steady_clock::now();
    bridge().stop();
    auto took = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(bridge().isRunning());
    EXPECT_LT(took, std::chrono::milliseconds(1200)) << "stop did not wait for the whole stall";
    EXPECT_TRUE(log.contains("Bridge: the engine thread did not stop within 300 ms"));

    // The engine's late callbacks still come through while the application lives.
    QSignalSpy changed(&bridge(), &EngineBridge::graphChanged);
    onWorker([] { EngineBridge::onGraphChanged(); });
    EXPECT_TRUE(changed.wait(1000));

    bridge().setStopWaitMs(5000);
    startEngine();
    EXPECT_TRUE(hlc_engine_is_running());
}

// Run by the test below in a process of its own (a process's user and limits are its own for
// good): a frame step that hangs, and no thread to be had for the stop. The stop waits on this
// (the GUI) thread no longer than the engine's own bound for its thread, and the save handed to
// the hung step is refused with a line instead of waited for.
TEST_F(Bridge, DISABLED_AStopWithoutAThreadOfItsOwn) {
    startEngine();
    QtLog log;
    hlc_debug_stall_engine(12000);
    ASSERT_TRUE(QTest::qWaitFor([] { return hlc_engine_frame_elapsed_ms() > 0; }, 5000)) << "the stall has begun";
    // Not root, for whom the limit does not count; this user has more threads than the limit allows.
    ASSERT_EQ(setresuid(54321, 54321, 0), 0);
    rlimit before{};
    getrlimit(RLIMIT_NPROC, &before);
    const rlimit limit{1, 1};
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &limit), 0);
    const auto start = std::chrono::steady_clock::now();
    bridge().stop();
    const double stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the stop took %.2f s\n", stopSeconds);
    EXPECT_LT(stopSeconds, 6.0) << "the stop waited for the hung step";  // the engine's bound is 3 s
    EXPECT_FALSE(bridge().isRunning());
    EXPECT_TRUE(log.contains("Bridge: can't start the stopping thread"));
    setrlimit(RLIMIT_NPROC, &before);
    EXPECT_EQ(setresuid(0, 0, 0), 0);
    // The hung step ends on its own; the thread that stopped collects it before the process ends.
    EXPECT_TRUE(QTest::qWaitFor([] { return hlc_engine_frame_elapsed_ms() == 0; }, 20000));
    hlc_engine_stop();
}

// A stop without a thread of its own, in a process of its own.
TEST_F(Bridge, AStopWithoutAThreadOfItsOwnKeepsTheWindowAnswering) {
    const halcyra::test::AloneRun run = halcyra::test::runTestAlone(
        "Bridge.DISABLED_AStopWithoutAThreadOfItsOwn", (appData.path() / "child.txt").string(),
        std::chrono::milliseconds(60000));
    EXPECT_TRUE(run.hasEnded) << "the child hung";
    EXPECT_TRUE(run.hasPassed) << run.printed;
}

// Callbacks made after the application has gone are dropped, from any thread; a new application
// receives the callbacks made in its own lifetime only.
TEST_F(Bridge, CallbacksAfterTheApplicationIsGoneAreDropped) {
    startEngine();
    bridge().stop();
    app.reset();
    onWorker([] {
        EngineBridge::onGraphChanged();
        EngineBridge::onMidiLearned("a", "b");
        EngineBridge::onSettingChanged("x");
    });
    EngineBridge::onResolutionChanged();

    static int argc = 1;
    static char name[] = "halcyra-bridge-test-again";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
    QSignalSpy graph(&bridge(), &EngineBridge::graphChanged);
    QSignalSpy resolution(&bridge(), &EngineBridge::resolutionChanged);
    QTest::qWait(100);
    EXPECT_EQ(graph.count(), 0) << "news from before the application never arrives";
    EXPECT_EQ(resolution.count(), 0);
    onWorker([] { EngineBridge::onGraphChanged(); });
    EXPECT_TRUE(graph.wait(1000));
    EXPECT_EQ(graph.count(), 1);
}

// ---- Strands, video library and community ----------------------------------------------------

#include "tests/support/WebTestServer.h"

TEST_F(Bridge, NoPublishAnswersSharingAndSendsNothing) {
    halcyra::test::WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    startEngine();
    setenv("HALCYRA_NO_PUBLISH", "1", 1);
    QSignalSpy shared(&bridge(), &EngineBridge::strandShared);
    QSignalSpy voted(&bridge(), &EngineBridge::strandVoted);
    bridge().shareStrand("any", "Title", "", "", QByteArray("png"));
    bridge().voteStrand("s1", "voter", "up");
    EXPECT_EQ(shared.count(), 0);  // on a later turn, as a real answer
    EXPECT_TRUE(QTest::qWaitFor([&] { return shared.count() >= 1; }, 2000));
    QTest::qWait(100);
    ASSERT_EQ(shared.count(), 1);
    EXPECT_EQ(shared.at(0).at(0).toBool(), false);
    EXPECT_EQ(shared.at(0).at(1).toString(), "Sharing is disabled in test runs");
    EXPECT_EQ(voted.count(), 0);
    EXPECT_TRUE(server.requests().empty());
    unsetenv("HALCYRA_NO_PUBLISH");
}

TEST_F(Bridge, CommunityAnswersCarryTheirOwnPageAndSlug) {
    halcyra::test::WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    startEngine();
    server.setRoute("/api/strands/feed?page=1&limit=20", 200, R"({"strands": [{"slug": "one"}]})");
    server.setRoute("/api/strands/feed?page=2&limit=20",
                    200, R"({"strands": [{"slug": "two"}, {"slug": "three"}], "pagination": {"total_pages": 2}})");
    server.setRoute("/api/strands/shared/a", 200, R"({"strand": "{\"name\": \"A\"}"})");
    server.setRoute("/api/strands/shared/b", 200, R"({"strand": "{\"name\": \"B\"}"})");
    QSignalSpy feed(&bridge(), &EngineBridge::communityFeedFetched);
    QSignalSpy strands(&bridge(), &EngineBridge::sharedStrandFetched);
    bridge().fetchCommunityFeed(1, 20, "");
    bridge().fetchCommunityFeed(2, 20, "");
    bridge().fetchSharedStrand("a");
    bridge().fetchSharedStrand("b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.count() >= 2 && strands.count() >= 2; }, 10000));
    for (const auto& answer : feed) {
        auto list = answer.at(1).value<QList<SharedStrand>>();
        EXPECT_EQ(list.size(), answer.at(2).toInt()) << "page " << answer.at(2).toInt();
    }
    for (const auto& answer : strands)
        EXPECT_EQ(QString("{\"name\": \"%1\"}").arg(answer.at(0).toString().toUpper()), answer.at(2).toString());
}

TEST_F(Bridge, ANewerFeedPageSupersedesAStalledOne) {
    halcyra::test::WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    server.setRoute("/api/strands/feed?page=1&limit=20", 200, R"({"strands": [{"slug": "late"}]})", 60);
    server.setRoute("/api/strands/feed?page=2&limit=20", 200, R"({"strands": [{"slug": "two"}]})");
    QSignalSpy feed(&bridge(), &EngineBridge::communityFeedFetched);
    bridge().fetchCommunityFeed(1, 20, "");
    QTest::qWait(6000);  // page 1 has stalled for longer than the bridge waits
    bridge().fetchCommunityFeed(2, 20, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.count() >= 1; }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(feed.count(), 1);  // the superseded page never answers
    EXPECT_TRUE(feed.at(0).at(0).toBool());
    EXPECT_EQ(feed.at(0).at(2).toInt(), 2);
    // And the lane is free: the next page goes out and answers.
    bridge().fetchCommunityFeed(2, 20, "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return feed.count() >= 2; }, 10000));
}

TEST_F(Bridge, LibrarySourceDownloadsThenPlaysAndPlaysAtOnceWhenOnDisk) {
    halcyra::test::WebTestServer server;
    HALCYRA_REQUIRE_SERVER(server);
    const std::string clip = (server.root() / "files" / "red.mp4").string();
    std::string make = "ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=160x90:r=10 -t 1 -pix_fmt yuv420p '" +
                       clip + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    server.setRoute("/api/media", 200,
                    "[{\"id\": \"red\", \"name\": \"Red\", \"filename\": \"red.mp4\", \"url\": \"" +
                        server.url("/files/red.mp4") + "\", \"thumbnailUrl\": \"" + server.url("/files/none.jpg") +
                        "\", \"thumbnailFilename\": \"red.jpg\", \"category\": \"Colour\"}]");
    startEngine();
    QSignalSpy changed(&bridge(), &EngineBridge::libraryChanged);
    bridge().fetchLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 1; }, 10000));
    auto files = bridge().libraryFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].name, "Red");
    EXPECT_FALSE(files[0].onDisk);

    QString first = bridge().addLibraryVideoSource("red");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bridge().librarySourceState(first).state == 2; }, 10000));
    EXPECT_TRUE(bridge().libraryFiles().at(0).onDisk);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (hlc_debug_frame_pixel(first.toUtf8().constData(), 0.5f, 0.5f) & 0x00ff0000) > 0x00c00000; },
        5000));
    const size_t requestsBefore = server.requests().size();
    QString second = bridge().addLibraryVideoSource("red");
    EXPECT_EQ(bridge().librarySourceState(second).state, 2);  // on disk: no download
    EXPECT_EQ(bridge().librarySourceState(second).fileId, "red");
    EXPECT_EQ(server.requests().size(), requestsBefore);
    EXPECT_TRUE(bridge().addLibraryVideoSource("unknown").isEmpty());
}

// A knob turned and a text typed while the engine is held: the setters return with their work still
// queued, and the published copies the panels poll show the new values at once.
TEST_F(Bridge, SettersWhileTheEngineIsHeldReturnAtOnceAndShowTheirValue) {
    startEngine();
    EngineBridge& b = bridge();
    const QString effect = b.addShader(hsbType, QString());
    const QString text = b.addInputSource(5, QString());
    ASSERT_FALSE(effect.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    const QString hue = b.parameters(effect).value(0).paramId;
    ASSERT_FALSE(hue.isEmpty());
    b.publishedParameters(effect);  // read once, so the steps publish them
    ASSERT_TRUE(b.publishedTextSourceState(text).valid);

    hlc_debug_stall_engine(3000);
    ASSERT_TRUE(QTest::qWaitFor([] { return hlc_engine_frame_elapsed_ms() > 0; }, 5000)) << "the stall has begun";
    for (float value : {0.2f, 0.5f, 0.8f}) b.setParameterValue(hue, value);
    b.setTextSourceText(text, "typed while held");
    EXPECT_LT(hlc_settled_call_count(), hlc_queued_call_count()) << "a setter waited for the engine";
    EXPECT_FLOAT_EQ(b.publishedParameters(effect).value(0).value, 0.8f);
    EXPECT_EQ(b.publishedTextSourceState(text).text, "typed while held");

    // Once the engine has run them, its own reads agree.
    EXPECT_FLOAT_EQ(b.parameters(effect).value(0).value, 0.8f);
    EXPECT_EQ(b.textSourceState(text).text, "typed while held");
    EXPECT_EQ(hlc_settled_call_count(), hlc_queued_call_count());
    b.removeConnectable(effect);
    b.removeConnectable(text);
}

// A round that ends before the engine ran a queued write keeps the copy patched for it.
TEST(PublishedCopies, APatchForAQueuedWriteOutlivesRoundsUntilTheEngineRanIt) {
    PublishedReads reads;
    int engineValue = 1;
    reads.pin("knob", [&] { return std::any(engineValue); });
    reads.refresh(0);
    ASSERT_EQ(reads.value<int>("knob", [] { return -1; }), 1);
    reads.patch<int>("knob", [](int& held) { held = 7; }, 5);
    for (quint64 settled : {quint64(4), quint64(5)}) {
        // A round runs at most every kRefreshMs.
        std::this_thread::sleep_for(std::chrono::milliseconds(PublishedReads::kRefreshMs + 10));
        reads.refresh(settled);
        EXPECT_EQ(reads.value<int>("knob", [] { return -1; }), settled < 5 ? 7 : 1) << settled;
    }
}
