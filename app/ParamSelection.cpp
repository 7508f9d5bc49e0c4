/*
 * A mouse press anywhere inside a tracked control makes its parameter the selected one. track
 * attaches a Tracker, which filters the events of the control and its descendants and passes a
 * press to select on the shared instance. select emits changed, and every tracker answers by
 * showing or hiding its own highlight, so several controls of one parameter light up together.
 */
#include "app/ParamSelection.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "app/Theme.h"

namespace {

// The frame over a selected control; it never takes the mouse.
class Highlight : public QWidget {
public:
    explicit Highlight(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("ParamHighlight");
        setStyleSheet("#ParamHighlight { background: transparent; }");
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the one-pixel stroke sharp and inside the widget: at a width
        // of 100 the path runs from 0.5 to 99.5, and the stroke covers 0 to 1 and 99 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        QColor fill = Theme::accent, edge = Theme::accent;
        fill.setAlphaF(0.08f);
        edge.setAlphaF(0.6f);
        painter.fillPath(path, fill);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(path);
    }
};

// Watches a control and its descendants: a press selects the parameter; the event still reaches its target.
class Tracker : public QObject {
public:
    // Tracker and highlight are both children of the control and are deleted with it.
    Tracker(QWidget* widget, const QString& paramId)
        : QObject(widget), widget(widget), paramId(paramId), highlight(new Highlight(widget)) {}

    void watch(QObject* object) {
        if (object == highlight) return;
        object->installEventFilter(this);
        // findChildren searches at every depth, so widgets that already exist are covered here;
        // later ones come in through ChildAdded.
        for (QWidget* child : object->findChildren<QWidget*>())
            if (child != highlight) child->installEventFilter(this);
    }

    void sync(const QString& selectedId) {
        const bool show = !paramId.isEmpty() && paramId == selectedId;
        highlight->setGeometry(widget->rect());
        highlight->setVisible(show);
        // Siblings added since the last sync would otherwise lie above the frame.
        if (show) highlight->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                ParamSelection::instance().select(paramId);
                break;
            case QEvent::Resize:
                if (watched == widget) highlight->setGeometry(widget->rect());
                break;
            case QEvent::ChildAdded: {
                // The child may still be under construction here, so only its QObject side is
                // used. Once it is watched, its own later children are reported too.
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType() && child != highlight) watch(child);
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    QWidget* widget;
    QString paramId;
    Highlight* highlight;
};

}  // namespace

ParamSelection& ParamSelection::instance() {
    static ParamSelection* selection = new ParamSelection();
    return *selection;
}

void ParamSelection::select(const QString& paramId) {
    // Without this return, each repeated press would make all trackers sync again.
    if (paramId == selected) return;
    selected = paramId;
    emit changed(paramId);
}

void ParamSelection::track(QWidget* widget, const QString& paramId) {
    if (!widget) return;
    auto* tracker = new Tracker(widget, paramId);
    tracker->watch(widget);
    // The tracker is the context, so the connection ends when the control is deleted.
    connect(&instance(), &ParamSelection::changed, tracker, [tracker](const QString& id) { tracker->sync(id); });
    // A control built after its parameter was selected shows the frame at once.
    tracker->sync(instance().selectedId());
}
