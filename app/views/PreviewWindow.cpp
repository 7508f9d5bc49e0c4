/*
 * Surrounds one node's live picture with a black window and paints its labels into that picture.
 * The picture is a window of its own inside a container widget, so the labels are ordinary child
 * widgets that refreshOverlay renders to an image for the surface. Code that shows a label calls
 * refreshOverlay afterwards, and overlayTimer repeats it until none is visible. setSource and
 * advanceTo change shownNodeId along with the surface, because screenshots and copies ask the
 * grabber for that id.
 */
#include "app/views/PreviewWindow.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "app/Prefs.h"
#include "app/Screenshots.h"
#include "app/views/OutputSurface.h"
#include "bridge/EngineBridge.h"

PreviewWindow::PreviewWindow(const QString& nodeId, const QString& nodeName, Grabber grabber, QWidget* parent)
    : QWidget(parent, Qt::Window), shownNodeId(nodeId), grabber(std::move(grabber)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("PreviewWindow");
    setStyleSheet("#PreviewWindow { background: black; }");
    setMinimumSize(240, 135);
    const QSize output = EngineBridge::instance().outputSize();
    // A 1280 x 1024 output opens at 960 x 768; the empty check also keeps a width of 0 out of the
    // division.
    resize(960, output.isEmpty() ? 540 : output.height() * 960 / output.width());

    surface = new OutputSurface;
    surface->setSource(nodeId);
    stageView = QWidget::createWindowContainer(surface, this);  // owns the surface
    stageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    stageView->setFocusPolicy(Qt::NoFocus);
    connect(&EngineBridge::instance(), &EngineBridge::resolutionChanged, this, &PreviewWindow::layoutStage);
    // setStretchPreviews is static and touches no window, so an open one learns of the new value
    // here.
    connect(&Prefs::instance(), &Prefs::changed, this, [this](const QString& id) {
        if (id == "output.stretchPreviews") layoutStage();
    });

    message = new QLabel(this);
    message->setStyleSheet(
        "QLabel { background: rgba(0,0,0,170); color: white; border-radius: 6px; padding: 6px 10px; }");
    message->hide();
    messageTimer = new QTimer(this);
    messageTimer->setSingleShot(true);
    messageTimer->setInterval(1800);
    connect(messageTimer, &QTimer::timeout, message, &QWidget::hide);

    frameRate = new QLabel(this);
    frameRate->setStyleSheet(
        "QLabel { background: rgba(30,36,51,220); color: white; border-radius: 6px; "
        "padding: 4px 8px; font-family: Consolas; font-size: 8pt; }");
    frameRate->move(8, 8);
    frameRate->hide();
    frameRateTimer = new QTimer(this);
    frameRateTimer->setInterval(1000);
    connect(frameRateTimer, &QTimer::timeout, this, [this] { updateFrameRate(true); });
    // updateFrameRate calls restart(), which needs a timer that has been started.
    sinceFrameCount.start();
    overlayTimer = new QTimer(this);
    overlayTimer->setInterval(30);  // the flash's fade runs smoothly
    connect(overlayTimer, &QTimer::timeout, this, &PreviewWindow::refreshOverlay);

    setWindowTitle(QString("%1 — Halcyra Preview").arg(nodeName));
    layoutStage();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setSource(const QString& nodeId, const QString& nodeName) {
    shownNodeId = nodeId;
    surface->setSource(nodeId);
    updateTitle(nodeName);
}

void PreviewWindow::updateTitle(const QString& nodeName) {
    const QString title = QString("%1 — Halcyra Preview").arg(nodeName);
    if (windowTitle() != title) setWindowTitle(title);
}

void PreviewWindow::advanceTo(const QString& nodeId, const QString& nodeName) {
    shownNodeId = nodeId;
    // Seconds become whole milliseconds: 0.25 gives 250, and 0 makes the surface switch without a
    // fade.
    surface->crossFadeTo(nodeId, int(Prefs::number("output.advanceFade") * 1000.0));
    setWindowTitle(QString("%1 — Halcyra Preview").arg(nodeName));
}

bool PreviewWindow::stretchPreviews() {
    return Prefs::number("output.stretchPreviews") != 0.0;
}

void PreviewWindow::setStretchPreviews(bool on) {
    Prefs::setNumber("output.stretchPreviews", on ? 1 : 0);
}

void PreviewWindow::showMessage(const QString& text) {
    message->setText(text);
    message->adjustSize();
    message->move(12, height() - message->height() - 12);
    message->show();
    // Raising also moves the label to the end of children(), the order in which refreshOverlay
    // paints.
    message->raise();
    // Restarting gives a message that replaces another its full time.
    messageTimer->start();
    refreshOverlay();
}

// Letter-boxing centres the largest rectangle of the output's aspect: a 1600 x 1200 window with a
// 16:9 output gets 1600 x 900 at y = 150. While the output size is unknown, 16:9 stands in.
void PreviewWindow::layoutStage() {
    if (stretchPreviews()) {
        stageView->setGeometry(rect());
        return;
    }
    QSize aspect = EngineBridge::instance().outputSize();
    if (aspect.isEmpty()) aspect = QSize(16, 9);
    const QSize fitted = aspect.scaled(size(), Qt::KeepAspectRatio);
    stageView->setGeometry((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutStage();
}

void PreviewWindow::toggleFullScreen() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void PreviewWindow::mouseDoubleClickEvent(QMouseEvent*) {
    toggleFullScreen();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
        case Qt::Key_Shift:
            // Held Shift repeats its press; taking each one would reset the count and restart the
            // one-second timer, so the rate would stay at "--".
            if (event->isAutoRepeat()) break;
            updateFrameRate(false);
            frameRate->show();
            frameRate->raise();
            frameRateTimer->start();
            refreshOverlay();
            return;
        case Qt::Key_F11:
            toggleFullScreen();
            return;
        case Qt::Key_Escape:
            // The first Escape leaves full screen, the next one closes and thereby deletes the
            // window.
            if (isFullScreen())
                showNormal();
            else
                close();
            return;
        case Qt::Key_S:
            // Ctrl+S and Alt+S go on to the base class; Shift is let through as the request for a
            // folder.
            if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) break;
            takeScreenshot(modifiers.testFlag(Qt::ShiftModifier));
            return;
        case Qt::Key_C:
            if (modifiers != Qt::NoModifier) break;
            // Without a grabber or a frame the clipboard keeps its content and no message appears.
            if (const QImage image = grabber ? grabber(shownNodeId) : QImage(); !image.isNull()) {
                QGuiApplication::clipboard()->setImage(image);
                showMessage("Copied");
            }
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) {
        frameRate->hide();
        frameRateTimer->stop();
        refreshOverlay();
    }
    QWidget::keyReleaseEvent(event);
}

// The call on the Shift press passes false: the time since the last read may reach back to an
// earlier press, so it only sets the new starting point and shows "--". Later calls come from the
// timer; 66 frames in 1100 ms read as 60 FPS.
void PreviewWindow::updateFrameRate(bool hasInterval) {
    const int engineFps = int(EngineBridge::instance().engineFps());
    const uint64_t frames = surface->shownFrames();
    // A busy GUI thread reads late: the frames are divided by the time they were counted over.
    const qint64 intervalMs = sinceFrameCount.restart();
    const QString preview = hasInterval && intervalMs > 0
                                ? QString::number(qRound(double(frames - lastFrameCount) * 1000.0 / double(intervalMs)))
                                : QString("--");
    lastFrameCount = frames;
    frameRate->setText(QString("Engine %1 FPS\nPreview %2 FPS").arg(engineFps).arg(preview));
    frameRate->adjustSize();
    refreshOverlay();
}

void PreviewWindow::refreshOverlay() {
    QList<QWidget*> shown;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget != stageView && widget->isVisible()) shown.append(widget);
    }
    if (shown.isEmpty()) {
        overlayTimer->stop();
        // A null image takes the last overlay off the picture, and with the timer stopped nothing
        // more is rendered until a label shows again.
        surface->setOverlay({});
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels, 960 x 540 at a ratio of 1.5 giving 1440 x 810; the ratio set on the
    // image lets the painter go on in the widgets' own units.
    QImage overlay(stageView->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    overlay.setDevicePixelRatio(ratio);
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    // Labels are placed in window coordinates but the image starts at the stage's corner, hence
    // the subtraction. DrawChildren without DrawWindowBackground keeps the window's background
    // from covering the picture.
    for (QWidget* widget : std::as_const(shown))
        widget->render(&painter, widget->pos() - stageView->pos(), QRegion(), QWidget::DrawChildren);
    // Ended before the image is handed on, since copying a QImage under an active painter forces a
    // deep copy.
    painter.end();
    surface->setOverlay(overlay);
    overlayTimer->start();  // a message may hide, or the flash fade, without telling
}

void PreviewWindow::takeScreenshot(bool chooseFolder) {
    if (chooseFolder && chooseScreenshotFolder(this).isEmpty()) return;
    // Grabbed after the folder dialog, so the file holds the frame of that moment. A null image is
    // passed on too, and an empty path from the save leads to the failure message.
    const QImage image = grabber ? grabber(shownNodeId) : QImage();
    const QString path = saveScreenshot(image, this);
    // Comes before showMessage, whose refreshOverlay then already finds the flash.
    if (!path.isEmpty()) flashWidget(this);
    showMessage(path.isEmpty() ? "Couldn't save the screenshot"
                               : "Saved to " + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}
