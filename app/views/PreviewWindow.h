#pragma once
// A top-level window showing one node's live output for a projector or a second screen: stretched or
// letter-boxed to the output's aspect ("output.stretchPreviews"), full screen on F11 or a double-click,
// S saves a screenshot (Shift+S picks the folder first), C copies the frame, Shift held shows the
// engine's and the window's frame rates. Closing deletes it, which releases the node's frames.
// The picture is an OutputSurface, presented off the GUI thread; the messages and the flash over it
// reach the screen as its overlay, drawn from the child widgets that hold them.
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QTimer;
class OutputSurface;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    using Grabber = std::function<QImage(const QString& nodeId)>;

    PreviewWindow(const QString& nodeId, const QString& nodeName, Grabber grabber, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void setSource(const QString& nodeId, const QString& nodeName);
    // The title names the shown node; a renamed node renames its window.
    void updateTitle(const QString& nodeName);
    // Moves to another node with a cross-fade of "output.advanceFade" seconds.
    void advanceTo(const QString& nodeId, const QString& nodeName);
    static bool stretchPreviews();
    static void setStretchPreviews(bool on);
    // A short confirmation at the bottom left for 1800 ms.
    void showMessage(const QString& text);

    OutputSurface* stage() const { return surface; }
    // The widget that holds the picture in the window's layout.
    QWidget* stageArea() const { return stageView; }
    const QString& nodeId() const { return shownNodeId; }
    QLabel* messageLabel() const { return message; }
    QLabel* frameRateLabel() const { return frameRate; }
    void layoutStage();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggleFullScreen();
    void takeScreenshot(bool chooseFolder);
    void updateFrameRate(bool hasInterval);
    // Hands the visible messages and the flash to the surface and keeps doing so while any shows.
    void refreshOverlay();

    OutputSurface* surface = nullptr;
    QWidget* stageView = nullptr;
    QTimer* overlayTimer = nullptr;
    QLabel* message = nullptr;
    QLabel* frameRate = nullptr;
    QTimer* frameRateTimer = nullptr;
    QTimer* messageTimer = nullptr;
    uint64_t lastFrameCount = 0;
    QElapsedTimer sinceFrameCount;  // since lastFrameCount was read
    QString shownNodeId;
    Grabber grabber;
};
