#include "app/views/PreviewWindow.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "app/Prefs.h"
#include "app/Screenshots.h"
#include "app/views/OutputPriority.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"

PreviewWindow::PreviewWindow(const QString& nodeId, const QString& nodeName, Grabber grabber, QWidget* parent)
    : QWidget(parent, Qt::Window), shownNodeId(nodeId), grabber(std::move(grabber)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("PreviewWindow");
    setStyleSheet("#PreviewWindow { background: black; }");
    setMinimumSize(240, 135);
    const QSize output = EngineBridge::instance().outputSize();
    resize(960, output.isEmpty() ? 540 : output.height() * 960 / output.width());

    stageView = new StageWidget(this, PreviewsAndTiles);
    stageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    stageView->setSource(nodeId);
    stageView->setRepaintsOnlyNewPictures(true);
    OutputPriority::instance().addOutput(stageView);
    connect(&EngineBridge::instance(), &EngineBridge::resolutionChanged, this, &PreviewWindow::layoutStage);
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

    setWindowTitle(QString("%1 — Halcyra Preview").arg(nodeName));
    layoutStage();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setSource(const QString& nodeId, const QString& nodeName) {
    shownNodeId = nodeId;
    stageView->setSource(nodeId);
    updateTitle(nodeName);
}

void PreviewWindow::updateTitle(const QString& nodeName) {
    const QString title = QString("%1 — Halcyra Preview").arg(nodeName);
    if (windowTitle() != title) setWindowTitle(title);
}

void PreviewWindow::advanceTo(const QString& nodeId, const QString& nodeName) {
    shownNodeId = nodeId;
    stageView->crossFadeTo(nodeId, int(Prefs::number("output.advanceFade") * 1000.0));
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
    message->raise();
    messageTimer->start();
}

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
            if (event->isAutoRepeat()) break;
            lastFrameCount = stageView->shownFrames();
            updateFrameRate(false);
            frameRate->show();
            frameRate->raise();
            frameRateTimer->start();
            return;
        case Qt::Key_F11:
            toggleFullScreen();
            return;
        case Qt::Key_Escape:
            if (isFullScreen())
                showNormal();
            else
                close();
            return;
        case Qt::Key_S:
            if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) break;
            takeScreenshot(modifiers.testFlag(Qt::ShiftModifier));
            return;
        case Qt::Key_C:
            if (modifiers != Qt::NoModifier) break;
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
    }
    QWidget::keyReleaseEvent(event);
}

void PreviewWindow::updateFrameRate(bool hasInterval) {
    const int engineFps = int(EngineBridge::instance().engineFps());
    const uint64_t frames = stageView->shownFrames();
    const QString preview = hasInterval ? QString::number(frames - lastFrameCount) : QString("--");
    lastFrameCount = frames;
    frameRate->setText(QString("Engine %1 FPS\nPreview %2 FPS").arg(engineFps).arg(preview));
    frameRate->adjustSize();
}

void PreviewWindow::takeScreenshot(bool chooseFolder) {
    if (chooseFolder && chooseScreenshotFolder(this).isEmpty()) return;
    const QImage image = grabber ? grabber(shownNodeId) : QImage();
    const QString path = saveScreenshot(image, this);
    if (!path.isEmpty()) flashWidget(this);
    showMessage(path.isEmpty() ? "Couldn't save the screenshot"
                               : "Saved to " + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}
