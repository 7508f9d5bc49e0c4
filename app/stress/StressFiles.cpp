// Input and bad-file scenarios of the stress harness: text, icon and video sources driven with odd
// values, broken workspace, strand, video and image files, and text sources at extreme font sizes.
// Nothing is checked here: the program has to survive, and the memory lines show what is left.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include "app/editor/NodeEditorView.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

// Takes ownership of a C string from the engine: the text is copied before the buffer is freed, so
// the pointer must not be used afterwards. Null gives a null QString, and free accepts null.
QString takeId(char* id) {
    const QString text = id ? QString::fromUtf8(id) : QString();
    std::free(id);
    return text;
}

// A new input source of the given kind (5 text, 3 icon, 2 image, 1 video file) with an optional path.
QString addInputSource(int kind, const QString& path) {
    // Kept in a named variable so that the pointer from constData() stays valid during the engine
    // call.
    const QByteArray file = path.toUtf8();
    QString id;
    switch (kind) {
        case 1: id = takeId(hlc_add_file_video_source(nullptr, file.constData())); break;
        case 2: id = takeId(hlc_add_image_video_source(nullptr, file.constData())); break;
        case 3: id = takeId(hlc_add_icon_video_source(nullptr)); break;
        case 5: id = takeId(hlc_add_text_video_source(nullptr)); break;
        default: break;
    }
    EngineBridge::onGraphChanged();  // image and icon sources do not notify themselves
    return id;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
}

// A file that can't be opened reads as empty, so callers can't tell the two apart.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The node editor adds files through its input hook; where the window has not installed one yet, the
// harness adds the source itself so that the file still reaches the engine.
QString addFile(NodeEditorView* editor, const QString& path) {
    QString id = editor->addFileSource(path, nullptr);
    if (!id.isEmpty()) return id;
    // Lower-cased so that "CLIP.MP4" is matched as "mp4". A suffix in neither list adds nothing
    // and returns an empty id.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (NodeEditorView::videoSuffixes().contains(suffix)) return addInputSource(1, path);
    if (NodeEditorView::imageSuffixes().contains(suffix)) return addInputSource(2, path);
    return {};
}

// Each cycle queues three steps: create the sources, disturb the file sources, clear the graph.
// The middle step's delay is drawn while queueing, the values inside the steps only when they run.
void StressTest::inputs(int cycles) {
    const QString video = qEnvironmentVariable("HALCYRA_STRESS_VIDEO");
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this, video] {
                EngineBridge& bridge = EngineBridge::instance();
                const QString text = addInputSource(5, QString());
                // Lengths run from 0 to 199, so an empty text can occur; the font size below can
                // be 0 as well.
                bridge.setTextSourceText(text, QString(int(draw() % 200), 'W'));
                bridge.setTextSourceFontSize(text, int(draw() % 400));
                const QString icon = addInputSource(3, QString());
                // Gives -5 to 44, so negative indexes are tried too. The cast comes before the
                // subtraction to keep it signed: a remainder of 3 gives -2.
                bridge.setIconSourceIcon(icon, int(draw() % 50) - 5);
                if (!video.isEmpty()) addFile(editor(), video);
            },
            60);
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                for (const QString& id : nodeIds()) {
                    // After the short 50 ms delay a clip may not be open yet; it is then left
                    // alone for this cycle.
                    if (!bridge.fileSourceState(id).valid) continue;
                    bridge.setFileSourcePosition(id, float(draw() % 100) / 100.0f);
                    // Speeds run from 0.00 to 1.99, standstill included.
                    bridge.setFileSourceSpeed(id, float(draw() % 200) / 100.0f);
                    bridge.setFileSourceMute(id, (draw() & 1u) != 0);
                }
            },
            (draw() & 1u) ? 50 : 1500);
        schedule([] { EngineBridge::instance().clearGraph(); }, 60);
    }
}

// The broken files are written once, by the first step, and each cycle then loads the same set
// again.
void StressTest::badFiles(int cycles) {
    const QDir dir(workDir);
    schedule(
        [this, dir] {
            // The saved graph needs a source and an effect, so that the good file has positions
            // and a shader type for the replacements below to spoil.
            editor()->addShader(firstEffectType(), false, addRandomSource(), nullptr);
            EngineBridge::instance().saveWorkspace(dir.filePath("good.json"), "good");
            const QByteArray good = readFile(dir.filePath("good.json"));
            QByteArray wrongTypes = good;
            // The old value moves to a new key, which keeps the JSON well formed: "x": 0.5 becomes
            // "x":"left","_x": 0.5. Only the type is wrong, so the parser accepts the file and the
            // fault reaches the code that reads the fields.
            wrongTypes.replace("\"x\":", "\"x\":\"left\",\"_x\":");
            wrongTypes.replace("\"shaderType\":", "\"shaderType\":\"oops\",\"_t\":");
            QByteArray hugeNumbers = good;
            // The digits after the point join the exponent: 0.25 becomes 1e30825, far beyond the
            // range of a double.
            hugeNumbers.replace(": 0.", ": 1e308");
            hugeNumbers.replace(": 1,", ": -2147483648,");
            writeFile(dir.filePath("empty.json"), {});
            writeFile(dir.filePath("truncated.json"), good.left(good.size() / 2));
            // 0x9C can't start a UTF-8 character, so this isn't even valid text, whereas the next
            // two files are valid JSON without an object at the root.
            writeFile(dir.filePath("garbage.json"), QByteArray(4096, char(0x9C)));
            writeFile(dir.filePath("array.json"), "[1,2,3]");
            writeFile(dir.filePath("null.json"), "null");
            writeFile(dir.filePath("wrongtypes.json"), wrongTypes);
            writeFile(dir.filePath("hugenumbers.json"), hugeNumbers);
            // The suffix has to be a real video or image one, or addFile's fallback would drop the
            // file before the engine saw it.
            writeFile(dir.filePath("fake.mp4"), QByteArray("this is not a video\n").repeated(200));
            writeFile(dir.filePath("zero.mp4"), {});
            writeFile(dir.filePath("fake.png"), QByteArray(64, '\0'));
            writeFile(dir.filePath("zero.png"), {});
        },
        100);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [dir] {
                EngineBridge& bridge = EngineBridge::instance();
                // missing.json is deliberately never written, to cover a path that doesn't exist.
                for (const char* name : {"empty.json", "truncated.json", "garbage.json", "array.json", "null.json",
                                         "wrongtypes.json", "hugenumbers.json", "missing.json"})
                    bridge.loadWorkspace(dir.filePath(name));
                // A whole workspace with wrong types goes to the strand loader, followed by text
                // that isn't JSON and by valid JSON whose members have the wrong kinds.
                bridge.loadStrandFromJson(QString::fromUtf8(readFile(dir.filePath("wrongtypes.json"))));
                bridge.loadStrandFromJson("{not json");
                bridge.loadStrandFromJson(R"({"shaders": 5, "sources": "x", "connections": [null]})");
            },
            100);
        schedule(
            [this, dir] {
                for (const char* name : {"fake.mp4", "zero.mp4", "fake.png", "zero.png", "missing.mp4"})
                    addFile(editor(), dir.filePath(name));
                EngineBridge& bridge = EngineBridge::instance();
                const QString text = addInputSource(5, QString());
                const QStringList texts{QString(20000, 'W'), QString::fromUtf8("🔥漢字 مرحبا"), QString(), "\n\n\t\t",
                                        QString(500, QChar(0x200B))};
                // The 5 must match the length of the list above: a larger number would index past
                // its end, a smaller one would leave texts untried.
                bridge.setTextSourceText(text, texts[int(draw() % 5)]);
                bridge.setTextSourceFontSize(text, (draw() & 1u) ? 0 : 2000);
            },
            300);
        schedule([] { EngineBridge::instance().clearGraph(); }, 100);
    }
}

// The later steps read fontsSource when they run, so the step that creates the source has to stay
// first.
void StressTest::fonts() {
    schedule([this] { fontsSource = addInputSource(5, QString()); }, 15);
    for (const int size : {24, 72, 200, 400}) {
        schedule([this, size] { EngineBridge::instance().setTextSourceFontSize(fontsSource, size); }, 100);
        schedule([this, size] { logMemory(QString("fonts: size %1").arg(size)); }, 1500);
    }
    schedule([this] { log("[stress] fonts: drag start"); }, 15);
    // Imitates dragging a size slider: 99 sizes, 16 ms apart, take about 1.6 s, leaving each size
    // far less time than the 1500 ms allowed above.
    for (int size = 8; size <= 400; size += 4)
        schedule([this, size] { EngineBridge::instance().setTextSourceFontSize(fontsSource, size); }, 16);
    schedule([this] { logMemory("fonts: drag end"); }, 100);
}
