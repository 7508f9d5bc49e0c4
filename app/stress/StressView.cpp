// View scenarios of the stress harness: output windows opened, closed and left without their node while
// the graph changes, stage mode switched during graph edits, the output resolution changed under an open
// window, and an output window that has to come back where it was after a restart ("outputwindows" ends
// one launch, "outputwindowslaunch" checks in the next launch on the same app-data folder). Only the
// second half of the restart check reports failures; the others pass by surviving.
#include <QApplication>
#include <QToolButton>

#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "app/stress/StressTest.h"
#include "app/views/PreviewWindow.h"
#include "bridge/EngineBridge.h"

namespace {

const QRect kOutputWindowGeometry(220, 180, 640, 360);

QList<PreviewWindow*> previewWindows() {
    QList<PreviewWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<PreviewWindow*>(widget)) windows.append(preview);
    return windows;
}

}  // namespace

void StressTest::closeAllPreviews() {
    for (const QString& id : editor()->openPreviewIds()) editor()->closePreview(id);
}

void StressTest::previews(int cycles) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                const auto [source, effect] = addSourceWithEffect();
                editor()->openPreview(effect);
                editor()->openPreview(source);
            },
            60);
        schedule(
            [this] {
                const QStringList ids = nodeIds();
                if (draw() & 1u) EngineBridge::instance().removeConnectable(randomIdOf(ids));
            },
            150);
        schedule(
            [this] {
                for (const QString& id : editor()->openPreviewIds())
                    if (draw() & 1u) editor()->closePreview(id);
                if (draw() & 1u) EngineBridge::instance().clearGraph();
            },
            120);
    }
    schedule([this] { closeAllPreviews(); }, 15);
}

void StressTest::stage(int cycles) {
    schedule(
        [this] {
            addSourceWithEffect();
            addSourceWithEffect();
        },
        15);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule([this] { window->stageModeButton()->click(); }, 200);
        schedule(
            [this] {
                if (draw() & 1u)
                    addRandomSource();
                else
                    EngineBridge::instance().removeConnectable(randomIdOf(nodeIds()));
            },
            200);
        schedule([this] { window->stageModeButton()->click(); }, 200);
    }
}

void StressTest::resolution(int cycles) {
    schedule([this] { editor()->openPreview(addSourceWithEffect().second); }, 15);
    for (int cycle = 0; cycle < cycles; ++cycle)
        schedule([this] { EngineBridge::instance().setResolution(int(draw() % 5)); }, 300);
    schedule(
        [this] {
            EngineBridge::instance().setResolution(3);
            closeAllPreviews();
        },
        15);
}

void StressTest::outputWindows() {
    schedule(
        [this] {
            EngineBridge::instance().clearGraph();
            const QString source = addRandomSource();
            editor()->openPreview(source);
            for (PreviewWindow* preview : previewWindows()) preview->setGeometry(kOutputWindowGeometry);
            log("[stress] outputwindows: left open on " + source);
        },
        500);
    // Closing stores the open output windows and ends the program: nothing after this step runs.
    schedule([this] { window->close(); }, 1000);
}

void StressTest::outputWindowsLaunch() {
    schedule(
        [this] {
            const QStringList ids = editor()->openPreviewIds();
            QRect geometry;
            for (PreviewWindow* preview : previewWindows())
                if (preview->isVisible()) geometry = preview->geometry();
            log(QString("[stress] outputwindowslaunch: reopened %1 at %2,%3 %4x%5")
                    .arg(ids.join(','))
                    .arg(geometry.x())
                    .arg(geometry.y())
                    .arg(geometry.width())
                    .arg(geometry.height()));
            if (ids.size() != 1)
                fail("outputwindowslaunch: expected one reopened output window");
            else if (geometry != kOutputWindowGeometry)
                fail("outputwindowslaunch: not where it was");
        },
        1500);
}
