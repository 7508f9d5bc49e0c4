#pragma once
// The guided tour: a first patch in eleven steps (a Source, an Effect, a connection, a second Source,
// a Blend, its settings, its Mode and strength, then three closing cards). It has no "next" button:
// every 33 ms it looks at the live graph, the node editor's selection and drag, and the inspector,
// derives the step the user has reached and shows that step's floating card; steps about one node
// show a pointer card with an animated arrow beside it. Steps can go back (delete the Blend: step 4).
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/Icons.h"

class NodeEditorView;
class QBoxLayout;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// What the tour needs of panels that live elsewhere: the inspector's row of a parameter (global
// coordinates, empty when not shown) and the browser's tab switch (0 Sources, 1 Effects).
struct HelpGuidePanels {
    std::function<QRect(const QString& paramId)> parameterRowRect;
    std::function<void(int tab)> setBrowserTab;
};

class HelpArrow : public QWidget {
public:
    HelpArrow(int direction, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int direction;
};

class HelpCard : public QWidget {
public:
    HelpCard(QWidget* parent, int bodyWidth = 320);

    HelpCard* addTitle(const QString& text, int pointSize);
    HelpCard* addLabel(const QString& text, const QColor& colour, int pointSize, bool bold = false);
    HelpCard* addBullet(const QString& text);
    HelpCard* addIconRow(IconKind kind, const QString& text);
    HelpCard* addButton(const QString& text, std::function<void()> callback, bool centred, bool large);
    HelpCard* addArrow(int direction);
    HelpCard* addLine();
    QWidget* bodyWidget() const { return body; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QBoxLayout* outer = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* bodyLayout = nullptr;
};

class HelpGuide : public QObject {
    Q_OBJECT
public:
    enum Step {
        Welcome,
        AddEffect,
        Connect,
        AddSecondSource,
        CreateBlend,
        OpenSettings,
        BlendMode,
        BlendStrength,
        CommonActions,
        Share,
        ThankYou
    };

    HelpGuide(QStackedWidget* stack, NodeEditorView* nodeEditor, const HelpGuidePanels& panels, QObject* parent);

    bool isEnabled() const { return enabled; }
    bool isCompleted() const { return completed; }
    void setOverlay(QWidget* welcome) { overlay = welcome; }
    void autoStart();
    void setEnabled(bool on);
    void restart();
    void setCompleted(bool on);
    void clearCards();
    void showCards(int step);

    // The step the graph and the editor are in now.
    int currentStep();
    int shownStep() const { return current; }
    HelpCard* stepCard() const { return stepCardWidget; }
    HelpCard* pointerCard() const { return pointerCardWidget; }
    const QString& pointerTarget() const { return target; }
    const QString& pointerTitle() const { return title; }
    int pointerSide() const { return side; }

public slots:
    void tick();

signals:
    void enabledChanged(bool on);
    void sidebarNeeded();

private:
    void updateArrowTarget(int step);
    void placeBesideParameter(int step);
    void updatePointerCard();
    void startTimer();

    QStackedWidget* stack;
    NodeEditorView* nodeEditor;
    HelpGuidePanels panels;
    QPointer<QWidget> overlay;
    QTimer* timer = nullptr;
    bool enabled = false;
    bool completed = false;
    bool modeChanged = false;
    bool strengthChanged = false;
    bool actionsSeen = false;
    bool shareSeen = false;
    int tickCount = 0;
    QString blendId;
    int modeBaseline = -1;
    float strengthBaseline = -1.0f;
    int current = -1;
    QSize lastStackSize;
    QString target;
    QString title;
    QString text;
    int side = 0;
    QPointer<HelpCard> stepCardWidget;
    QPointer<HelpCard> pointerCardWidget;
};
