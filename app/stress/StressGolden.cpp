// The golden-image scenario: every generator scene and every effect is rendered once under fixed
// conditions (256 x 144 output, time frozen at 12.5 s, exactly 8 frames, the engine's random
// generator seeded with 1) and compared with its picture in HALCYRA_GOLDEN_DIR. HALCYRA_GOLDEN=record
// renders twice and keeps what came out the same; =stabilize moves entries that differ to
// unstable.txt; anything else checks.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSet>

#include <atomic>
#include <memory>
#include <thread>

#include "app/Prefs.h"
#include "app/editor/NodeEditorView.h"
#include "app/stress/GoldenImages.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

struct GoldenEntry {
    QString name;
    int type = 0;
    bool isSource = false;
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
    for (const CatalogItem& item : bridge.sourceCatalog())
        if (!item.isInput) entries.append({QString("src-%1-%2").arg(item.name).arg(item.type), item.type, true});
    QSet<int> effectTypes;
    for (const CatalogItem& item : bridge.shaderCatalog()) {
        if (effectTypes.contains(item.type)) continue;  // an effect is listed once per category
        effectTypes.insert(item.type);
        entries.append({QString("fx-%1-%2").arg(item.name).arg(item.type), item.type, false});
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
    table->loader = std::thread([table, golden, names] {
        for (const QString& name : names) table->images.insert(name, QImage(golden.filePath(goldenFileName(name))));
        table->done.exchange(true);
    });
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
            hlc_debug_freeze_time(12.5);
            hlc_debug_suspend_rendering(true);
            for (const CatalogItem& item : EngineBridge::instance().sourceCatalog())
                if (item.name == "Plasma") run->plasmaId = editor()->addShader(item.type, true, QString(), nullptr);
        },
        500);

    for (int pass = 0; pass < (record ? 2 : 1); ++pass) {
        for (const GoldenEntry& entry : entries) {
            schedule(
                [this, run, expected, entry, pass, record, stabilize, golden, work] {
                    hlc_debug_render_frames(0, 1);
                    const QString id = entry.isSource ? editor()->addShader(entry.type, true, QString(), nullptr)
                                                      : editor()->addShader(entry.type, false, run->plasmaId, nullptr);
                    hlc_debug_render_frames(8, 1);
                    const QImage picture = grabNodeImage(id);
                    EngineBridge::instance().removeConnectable(id);
                    if (picture.isNull()) {
                        run->failures << entry.name + " (no frame)";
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
                    } else if (run->knownUnstable.contains(entry.name)) {
                        ++run->counts["unstable"];
                        const QImage image = expected->images.value(entry.name);
                        if (isBlank(picture) && (image.isNull() || !isBlank(image)))
                            run->failures << entry.name + " (renders nothing)";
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
