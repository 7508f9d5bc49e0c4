// The golden-image scenario: every generator scene and every effect is rendered once under fixed
// conditions (256 x 144 output, time frozen at 12.5 s, exactly 8 frames, the engine's random
// generator seeded with 1) and compared with its picture in HALCYRA_GOLDEN_DIR. HALCYRA_GOLDEN=record
// renders twice and keeps what came out the same; =stabilize moves entries that differ to
// unstable.txt; anything else checks. An entry whose program failed to load fails in every mode, by
// the engine's own report, whatever its picture shows. An unstable entry has no picture to match, so
// it must still show that it works: it renders something, an effect's picture differs from its
// input's, and a scene's frame changes from one moment to the next.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSet>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "app/Prefs.h"
#include "app/editor/NodeEditorView.h"
#include "app/stress/GoldenImages.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

// Effects that draw their input unchanged at their defaults, or, as mixers, with only one input.
// Such a picture equals Plasma's, and so would that of a broken effect that passes its input through:
// each is rendered with a parameter set off its defaults and, a mixer, with Color Wheel at input 2.
struct Setting {
    const char* parameter = nullptr;  // unused when null
    float value = 0.0f;
};
struct Variation {
    const char* effect;  // the catalogue name
    Setting settings[2];
    bool hasSecondInput;
    // 16bit: its coarsest pixels are under 1.5 px at the golden check's 256 x 144 and its dither
    // averages out at the comparison's 128 x 72, so its picture matches its input there; its frame at
    // full size must differ from its input's instead (time is frozen: the same input both times).
    bool mayMatchInput = false;
};
constexpr Variation kVariations[] = {
    {"HSB", {{"Hue", 0.5f}}, false},
    {"Retro Blur", {{"Amount", 5.0f}}, false},
    {"Transform", {{"Scale", 0.5f}}, false},
    {"Feedback", {{"Delay Amount", 0.0f}, {"Scale", 0.7f}}, false},  // the ring holds 8 frames here
    {"Rotate", {{"Rotate", 90.0f}}, false},
    {"16bit", {{"Pixel Factor", 100.0f}}, false, true},
    {"Chroma Compass", {{"Rotation Angle", 2.0f}}, false},
    {"Mix", {{"Mix Amount", 0.25f}}, true},
    {"Blend", {{"Mode", 2.0f}}, true},
    {"Overlay", {{"Alpha", 0.5f}}, true},
    {"Switcher", {{"Output", 1.0f}, {"Transition Duration", 0.0f}}, true},
    {"Stage", {{"Scale", 0.5f}}, true},
    {"Multi-Mix", {{"Mix 2", 0.8f}}, true},
    {"Pie Split", {{"Rotation", 45.0f}}, true},
    {"ColorSwap", {{"Main RGB", 1.0f}}, true},
    {"CircleMix", {{"radius", 0.3f}}, true},
    {"Match Blend", {{"Threshold", 0.6f}}, true},
};
const char* const kSecondInput = "ColorWheel";
constexpr double kSceneTime = 12.5;

const Variation* variationOf(const QString& effect) {
    for (const Variation& variation : kVariations)
        if (effect == variation.effect) return &variation;
    return nullptr;
}

// Sets the named parameter of a node by its kind; false when the node has no such parameter.
bool setParameterNamed(const QString& nodeId, const QString& name, float value) {
    EngineBridge& bridge = EngineBridge::instance();
    for (const ParameterInfo& parameter : bridge.parameters(nodeId)) {
        if (parameter.name != name) continue;
        if (parameter.type == 1)
            bridge.setParameterInt(parameter.paramId, int(value));
        else if (parameter.type == 2)
            bridge.setParameterBool(parameter.paramId, value != 0.0f);
        else
            bridge.setParameterValue(parameter.paramId, value);
        return true;
    }
    return false;
}

// The first line of the engine's log when the node's program failed to load; empty otherwise.
QString programError(const QString& nodeId) {
    char* log = hlc_get_shader_program_error(nodeId.toUtf8().constData());
    if (!log) return QString();
    const QString text = QString::fromUtf8(log).trimmed();
    std::free(log);
    return text.isEmpty() ? QString("no details") : text.section('\n', 0, 0).trimmed();
}

struct GoldenEntry {
    QString name;
    int type = 0;
    bool isSource = false;
    const Variation* variation = nullptr;  // effects drawn with a parameter set (kVariations)
};

// The expected pictures, decoded on a thread of their own while the GUI keeps handling events.
struct Expected {
    QHash<QString, QImage> images;
    std::atomic<bool> done{false};
    std::thread loader;
};

struct GoldenRun {
    QString plasmaId;
    QHash<QString, QImage> firstPass;
    QHash<QString, int> counts;
    QStringList failures;
    QStringList newUnstable;
    QSet<QString> knownUnstable;
};

const char* const kRecordedHeader =
    "# Rendered differently twice in one launch (found when recording): only checked for rendering something.";

QSet<QString> readUnstable(const QString& path) {
    QSet<QString> names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return names;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('#')) names.insert(line);
    }
    return names;
}

}  // namespace

void StressTest::golden() {
    const QString mode = qEnvironmentVariable("HALCYRA_GOLDEN");
    const bool record = mode == "record";
    const bool stabilize = mode == "stabilize";
    const QString folder = qEnvironmentVariable("HALCYRA_GOLDEN_DIR");
    if (folder.isEmpty()) {
        schedule([this] { fail("golden: HALCYRA_GOLDEN_DIR isn't set"); }, 15);
        return;
    }
    const QDir golden(folder);
    const QDir work(workDir);

    QList<GoldenEntry> entries;
    EngineBridge& bridge = EngineBridge::instance();
    int secondInputType = -1;
    for (const CatalogItem& item : bridge.sourceCatalog()) {
        if (item.isInput) continue;
        entries.append({QString("src-%1-%2").arg(item.name).arg(item.type), item.type, true});
        if (item.name == kSecondInput) secondInputType = item.type;
    }
    QSet<int> effectTypes;
    for (const CatalogItem& item : bridge.shaderCatalog()) {
        if (effectTypes.contains(item.type)) continue;  // an effect is listed once per category
        effectTypes.insert(item.type);
        entries.append({QString("fx-%1-%2").arg(item.name).arg(item.type), item.type, false, variationOf(item.name)});
    }

    QSet<QString> fileNames;
    for (const GoldenEntry& entry : entries) {
        const QString file = goldenFileName(entry.name);
        if (fileNames.contains(file))
            schedule([this, name = entry.name] { fail("golden: two entries share " + name); }, 15);
        fileNames.insert(file);
    }

    // The deleter joins the loader, so whichever step lets go of the table last waits for it.
    const std::shared_ptr<Expected> expected(new Expected, [](Expected* table) {
        if (table->loader.joinable()) table->loader.join();
        delete table;
    });
    QStringList names;
    for (const GoldenEntry& entry : entries) names << entry.name;
    Expected* table = expected.get();
    auto load = [table, golden, names] {
        for (const QString& name : names) table->images.insert(name, QImage(golden.filePath(goldenFileName(name))));
        table->done.exchange(true);
    };
    try {
        table->loader = std::thread(load);
    } catch (const std::system_error& error) {  // the process's thread limit: read here, before the run goes on
        log(QString("[stress] golden: no thread to read the images (%1): read here").arg(error.what()));
        load();
    }
    schedule(
        [expected] {
            while (!expected->done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        },
        15);

    const auto run = std::make_shared<GoldenRun>();
    if (!record) run->knownUnstable = readUnstable(golden.filePath("unstable.txt"));

    schedule(
        [this, run] {
            EngineBridge::instance().clearGraph();
            Prefs::setNumber("output.customWidth", 256);
            Prefs::setNumber("output.customHeight", 144);
            Prefs::setString("output.resolution", "custom");
            hlc_debug_freeze_time(kSceneTime);
            hlc_debug_suspend_rendering(true);
            for (const CatalogItem& item : EngineBridge::instance().sourceCatalog())
                if (item.name == "Plasma") run->plasmaId = editor()->addShader(item.type, true, QString(), nullptr);
        },
        500);

    for (int pass = 0; pass < (record ? 2 : 1); ++pass) {
        for (const GoldenEntry& entry : entries) {
            schedule(
                [this, run, expected, entry, pass, record, stabilize, golden, work, secondInputType] {
                    hlc_debug_render_frames(0, 1);
                    const QString id = entry.isSource ? editor()->addShader(entry.type, true, QString(), nullptr)
                                                      : editor()->addShader(entry.type, false, run->plasmaId, nullptr);
                    QString secondId;
                    if (const Variation* variation = entry.variation) {
                        for (const Setting& setting : variation->settings)
                            if (setting.parameter && !setParameterNamed(id, setting.parameter, setting.value))
                                run->failures << entry.name + QString(" (no parameter \"%1\")").arg(setting.parameter);
                        if (variation->hasSecondInput && secondInputType >= 0) {
                            secondId = editor()->addShader(secondInputType, true, QString(), nullptr);
                            EngineBridge::instance().makeConnection(secondId, id, 0, 1);
                        }
                    }
                    hlc_debug_render_frames(8, 1);
                    const QImage picture = grabNodeImage(id);
                    const QImage input = entry.isSource ? QImage() : grabNodeImage(run->plasmaId);
                    const bool unstable = !record && run->knownUnstable.contains(entry.name);
                    const bool mayMatchInput = entry.variation && entry.variation->mayMatchInput;
                    const bool isInputAtFullSize = mayMatchInput && grabNodeFrame(id) == grabNodeFrame(run->plasmaId);
                    // An unstable scene must still move: its frame a second of scene time later (and a
                    // little wall-clock time, which some scenes follow instead) must not be the same.
                    bool moves = true;
                    if (unstable && entry.isSource) {
                        const QImage before = grabNodeFrame(id);
                        hlc_debug_freeze_time(kSceneTime + 1.0);
                        hlc_debug_render_frames(8, 1);
                        moves = grabNodeFrame(id) != before;
                        hlc_debug_freeze_time(kSceneTime);
                    }
                    const QString error = programError(id);
                    EngineBridge::instance().removeConnectable(id);
                    if (!secondId.isEmpty()) {
                        // Switcher pauses the source it does not show; the next entries need Plasma.
                        EngineBridge::instance().removeConnectable(secondId);
                        EngineBridge::instance().setConnectableEnabled(run->plasmaId, true);
                    }
                    if (!error.isEmpty()) {
                        // Without its program an effect may still show a picture: its input, or black.
                        run->failures << entry.name + " (program failed to load: " + error + ")";
                        return;
                    }
                    if (picture.isNull()) {
                        run->failures << entry.name + " (no frame)";
                        return;
                    }
                    if (isInputAtFullSize) {
                        run->failures << entry.name + " (draws its input unchanged)";
                        return;
                    }
                    if (record && !input.isNull() && !mayMatchInput &&
                        compareImages(input, picture).matches()) {
                        // Its golden image could not tell it from an effect that does nothing.
                        run->failures << entry.name + " (draws its input unchanged: render it with a parameter set)";
                        return;
                    }
                    const QString path = golden.filePath(goldenFileName(entry.name));
                    if (record && pass == 0) {
                        run->firstPass.insert(entry.name, picture);
                    } else if (record) {
                        if (compareImages(run->firstPass.value(entry.name), picture).matches()) {
                            picture.save(path);
                            ++run->counts["stored"];
                        } else {
                            run->newUnstable << entry.name;
                            QFile::remove(path);
                        }
                    } else if (unstable) {
                        ++run->counts["unstable"];
                        const QImage image = expected->images.value(entry.name);
                        if (isBlank(picture) && (image.isNull() || !isBlank(image)))
                            run->failures << entry.name + " (renders nothing)";
                        else if (!entry.isSource && compareImages(input, picture).matches())
                            run->failures << entry.name + " (draws its input unchanged)";
                        else if (!moves)
                            run->failures << entry.name + " (does not move)";
                    } else {
                        const QImage image = expected->images.value(entry.name);
                        if (image.isNull()) {
                            run->failures << entry.name + " (no golden image: record them)";
                            return;
                        }
                        ++run->counts["checked"];
                        const ImageDifference difference = compareImages(image, picture);
                        if (difference.matches()) return;
                        if (stabilize) {
                            run->newUnstable << entry.name;
                            return;
                        }
                        run->failures << QString("%1 (%2% of pixels differ, mean %3)")
                                             .arg(entry.name)
                                             .arg(difference.fraction * 100.0, 0, 'f', 1)
                                             .arg(difference.mean, 0, 'f', 1);
                        QImage sideBySide(256, 72, QImage::Format_RGBA8888);
                        sideBySide.fill(Qt::black);
                        QPainter painter(&sideBySide);
                        painter.drawImage(0, 0, image);
                        painter.drawImage(128, 0, picture);
                        painter.end();
                        sideBySide.save(work.filePath("golden-" + goldenFileName(entry.name)));
                    }
                },
                15);
        }
    }

    const int total = int(entries.size());
    schedule(
        [this, run, record, stabilize, golden, total] {
            hlc_debug_suspend_rendering(false);
            hlc_debug_freeze_time(-1);
            EngineBridge::instance().clearGraph();
            EngineBridge::instance().resetSettings("Output");
            const QString unstablePath = golden.filePath("unstable.txt");
            if (record) {
                QFile old(unstablePath);
                const QString previous = old.open(QIODevice::ReadOnly) ? QString::fromUtf8(old.readAll()) : QString();
                old.close();
                const qsizetype kept = previous.indexOf("# Kept by hand");
                QFile file(unstablePath);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write((QString(kRecordedHeader) + "\n" + run->newUnstable.join('\n') + "\n" +
                                (kept >= 0 ? previous.mid(kept) : QString()))
                                   .toUtf8());
                log(QString("[stress] golden: recorded %1 of %2; unstable (not the same twice): %3")
                        .arg(run->counts.value("stored"))
                        .arg(total)
                        .arg(run->newUnstable.join(", ")));
            } else if (stabilize) {
                if (!run->newUnstable.isEmpty()) {
                    QFile file(unstablePath);
                    if (file.open(QIODevice::Append)) file.write((run->newUnstable.join('\n') + "\n").toUtf8());
                }
                log(QString("[stress] golden: stabilize: %1 differed from their images and are now unstable: %2")
                        .arg(run->newUnstable.size())
                        .arg(run->newUnstable.join(", ")));
            } else {
                log(QString("[stress] golden: checked %1 against their images, %2 unstable for rendering something; "
                            "%3 failed")
                        .arg(run->counts.value("checked"))
                        .arg(run->counts.value("unstable"))
                        .arg(run->failures.size()));
            }
            for (const QString& failure : run->failures) fail("golden: " + failure);
        },
        15);
}
