#pragma once
// The page of stage mode: on the left one channel strip per graph node in chain order (or the
// performer's saved order, changed by dragging strips), on the right a large monitor of one node's
// output at the engine's aspect ratio with the monitor choice, the solo badge, a pop-out button, the
// list of open output windows, and a bottom bar with the tempo, undo and redo. It polls the engine every
// 250 ms while shown and lets go of every strip and the monitor's node when hidden.
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/stage/StageChains.h"

class ChannelStrip;
class NodeEditorView;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StageWidget;
class Toast;

// Keeps its one child as large as fits at the engine's output aspect (16 : 9 while the size is empty),
// centred.
class AspectBox : public QWidget {
public:
    explicit AspectBox(QWidget* parent = nullptr);
    void fitChild();
    // The child's rectangle for a box and an output size.
    static QRect fittedRect(QSize box, QSize output);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// What the stage needs of the output windows and of frame capture that the node editor does not offer
// yet; the main window connects them. Without them the windows list stays empty and a capture reads
// the monitor's own picture, scaled to the output size.
struct StageViewHooks {
    std::function<QStringList()> openWindowIds;
    std::function<void(const QString& nodeId)> closeWindow;
    std::function<QImage(const QString& nodeId, QSize size)> grabFrame;
};

// What one read of the published copies brings back for the strips and the bottom bar.
struct StageReading {
    QHash<QString, QList<ParameterInfo>> parameters;
    QHash<QString, bool> bypassed;
    float bpm = 0;
};

class StageView : public QWidget {
    Q_OBJECT
public:
    StageView(NodeEditorView* editor, QWidget* parent = nullptr);

    void setHooks(StageViewHooks replacement) { hooks = std::move(replacement); }

    // Derives the channels again and lays out the strips when their list changed; nothing while hidden.
    void rebuild();
    // Updates the strips and the bars from the copies the engine published after its last step (a
    // click's refresh and the 250 ms timer's), so the GUI thread never waits for the engine's frames.
    void refresh();
    void applyReading(const StageReading& reading);
    void updateMonitor();
    void toggleSolo(const QString& id);
    void resetOrder();
    // The parameters of every strip in screen order, for the window's keys.
    QList<ParameterInfo> visibleParameters() const;
    QString monitorNodeId() const;
    void revealParameter(const QString& paramId);
    // The window's C (copy) and S (save, Shift+S chooses the folder first) keys: false when the monitor
    // shows no node, so the key goes on.
    bool captureKey(QKeyEvent* event, Toast* toast);
    QImage grabMonitoredFrame() const;
    // The number of strips whose centre lies above the point (view coordinates): the insertion index.
    int dropIndexAt(QPoint position) const;
    // Moves a strip (the drop's work); false when no channel has that id.
    bool moveStrip(const QString& id, int index);
    void showMonitorMenu();

    const QList<StageChannel>& channelList() const { return channels; }
    const QHash<QString, ChannelStrip*>& stripMap() const { return strips; }
    const QStringList& savedOrder() const { return order; }
    const QString& solo() const { return soloId; }
    const QString& monitorSelection() const { return monitorChoice; }
    void setMonitorChoice(const QString& id);
    bool showsAll() const { return showAll; }

    QWidget* emptyPage() const { return emptyPanel; }
    QWidget* mainPage() const { return mainPanel; }
    QToolButton* filterButton() const { return filter; }
    QLabel* filterLabelWidget() const { return filterLabel; }
    QToolButton* resetButton() const { return reset; }
    QPushButton* exitButton() const { return exit; }
    QScrollArea* scrollArea() const { return scroll; }
    QWidget* stripContent() const { return content; }
    QFrame* dropIndicator() const { return indicator; }
    QToolButton* monitorButton() const { return monitorMenuButton; }
    QToolButton* soloBadge() const { return badge; }
    QToolButton* popOutButton() const { return popOut; }
    StageWidget* monitor() const { return monitorView; }
    QLabel* overlayLabel() const { return overlay; }
    QWidget* windowsBox() const { return windows; }
    QLabel* bpmLabel() const { return bpm; }
    QToolButton* undoButton() const { return undo; }
    QToolButton* redoButton() const { return redo; }
    QTimer& refreshTimer() { return timer; }

signals:
    void exitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString channelName(const QString& id) const;
    void refreshWindows();
    // The nodes whose strips a read covers: id and whether it is an effect.
    QList<QPair<QString, bool>> stripNodes() const;
    static StageReading readPublished(const QList<QPair<QString, bool>>& nodes);

    NodeEditorView* editor;
    StageViewHooks hooks;
    QWidget* emptyPanel = nullptr;
    QWidget* mainPanel = nullptr;
    QToolButton* filter = nullptr;
    QLabel* filterLabel = nullptr;
    QToolButton* reset = nullptr;
    QPushButton* exit = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* stripLayout = nullptr;
    QFrame* indicator = nullptr;
    QToolButton* monitorMenuButton = nullptr;
    QToolButton* badge = nullptr;
    QToolButton* popOut = nullptr;
    AspectBox* aspect = nullptr;
    StageWidget* monitorView = nullptr;
    QLabel* overlay = nullptr;
    QWidget* windows = nullptr;
    QVBoxLayout* windowsLayout = nullptr;
    QLabel* bpm = nullptr;
    QToolButton* undo = nullptr;
    QToolButton* redo = nullptr;
    QTimer timer;
    QList<StageChannel> channels;
    QHash<QString, ChannelStrip*> strips;
    QString soloId;
    QString monitorChoice;
    bool showAll = true;
    QStringList order;
    QString stripSignature;
    QString windowsSignature;
};
