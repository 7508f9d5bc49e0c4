#pragma once
// Shared by the tests that drive the program's own main window.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QSize>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <optional>

#include "app/MainWindow.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/TileGridView.h"
#include "app/editor/NodeEditorView.h"
#include "app/editor/NodeItems.h"
#include "app/inspector/InspectorPanel.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

#include <cstdlib>
#include <optional>

namespace halcyra::uitest {

// Catalogue numbers of the generator and the effects the tests build solid colours from: a plasma
// lightened fully is white, darkened fully is black.
constexpr int kPlasmaSource = 12;
constexpr int kLighten = 172;
constexpr int kDarken = 173;

// The tool tip of the main window's button that shows and hides the audio panel.
inline constexpr const char* kAudioPanelButton = "Toggle Audio Panel (Ctrl+Shift+A)";

// The main window's tool button with this tool tip, as the user finds it by hovering; null when none.
inline QToolButton* toolButton(MainWindow& window, const QString& toolTip) {
    for (QToolButton* button : window.findChildren<QToolButton*>())
        if (button->toolTip() == toolTip) return button;
    return nullptr;
}

inline EngineBridge& bridge() {
    return EngineBridge::instance();
}

// The node's parameter of that name; an empty record when it has none.
inline ParameterInfo parameterNamed(const QString& nodeId, const QString& name) {
    for (const ParameterInfo& parameter : bridge().parameters(nodeId))
        if (parameter.name == name) return parameter;
    return {};
}

// An effect of `type` after `upstream` with its Amount at `amount`.
inline QString addFilter(int type, const QString& upstream, float amount) {
    const QString id = bridge().addShader(type, upstream);
    bridge().setParameterValue(parameterNamed(id, "Amount").paramId, amount);
    return id;
}

// The engine's count of catalogue previews; -1 when it does not answer.
inline int enginePreviewCount() {
    char* dump = hlc_dump_registry_sizes();
    if (!dump) return -1;
    const QJsonObject sizes = QJsonDocument::fromJson(dump).object();
    std::free(dump);
    return sizes.value("previews").toInt(-1);
}

// Whether a pixel is the grey `level` on every channel, within `tolerance`.
inline bool near(QRgb pixel, int level, int tolerance = 3) {
    return qAbs(qRed(pixel) - level) <= tolerance && qAbs(qGreen(pixel) - level) <= tolerance &&
           qAbs(qBlue(pixel) - level) <= tolerance;
}

// The program's main window at `size`, shown, with the engine it starts running: the welcome screen
// and the tour stay away and no scripted additions run. Null when the engine did not start.
inline MainWindow* openMainWindow(QSize size) {
    QSettings().setValue("welcome/enabled", false);
    QSettings().setValue("help/autostarted", true);
    qunsetenv("HALCYRA_ADD");
    auto* window = new MainWindow(HALCYRA_DATA_DIR);
    window->resize(size);
    window->show();
    const bool started = QTest::qWaitForWindowExposed(window) &&
                         QTest::qWaitFor([] { return EngineBridge::instance().isRunning(); }, 15000);
    if (!started) {
        delete window;
        return nullptr;
    }
    return window;
}

// Double-clicks the browser's tile of the catalogue key ("source:12", "shader:55", "input:5"), as a
// user adds a node, on the sources or the effects tab; the tile is scrolled into view first. False
// when the browser shows no such tile.
inline bool doubleClickTile(MainWindow* window, const QString& key) {
    auto* browser = window->findChild<BrowserPanel*>();
    if (!browser) return false;
    browser->setTab(key.startsWith("shader:") ? 1 : 0);
    TileGridView* grid = browser->tileGrid();
    if (!QTest::qWaitFor([grid] { return !grid->tileRects().isEmpty(); }, 5000)) return false;
    for (const TileGridView::TileRect& tile : grid->tileRects()) {
        if (grid->tileGroups()[tile.group].items[tile.item].key != key) continue;
        grid->verticalScrollBar()->setValue(tile.rect.top() - 40);
        const QPoint at = tile.rect.center() - QPoint(0, grid->verticalScrollBar()->value());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        return true;
    }
    return false;
}

// Drops local files on the node editor's canvas at `at` as a desktop file manager does; false when
// the canvas refuses the drag (nothing is dropped then).
inline bool dropFiles(MainWindow* window, const QStringList& paths, QPoint at = QPoint(300, 300)) {
    QWidget* canvas = window->nodeEditorView()->viewport();
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drop);
    return true;
}

// Where a click on the title of node `id`'s card lands in the window's node editor, with the card
// centred in view, once the window's own refresh shows the card; nothing when it never does.
inline std::optional<QPoint> cardTitleAt(MainWindow* window, const QString& id) {
    NodeEditorView* editor = window->nodeEditorView();
    if (!QTest::qWaitFor([&] { return editor->cards().contains(id); }, 5000)) return std::nullopt;
    NodeItem* card = editor->cards().value(id);
    editor->centerOn(card);
    return editor->mapFromScene(card->pos() + NodeItem::cardRect.topLeft() + QPointF(40, 12));
}

// Clicks the card's title, as a user selects a node; true once the inspector shows the node.
inline bool clickCard(MainWindow* window, const QString& id) {
    const std::optional<QPoint> at = cardTitleAt(window, id);
    if (!at) return false;
    QTest::mouseClick(window->nodeEditorView()->viewport(), Qt::LeftButton, {}, *at);
    return QTest::qWaitFor([&] { return window->inspectorPanel()->shownNodeId() == id; }, 5000);
}

}  // namespace halcyra::uitest
