#pragma once
// One short message at a time, a pill near the bottom of the canvas that fades in, stays and fades out.
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

class Toast : public QWidget {
    Q_OBJECT
public:
    explicit Toast(QWidget* parent);

    // Replaces any message shown; it stays durationMs, then fades out over 250 ms.
    void showMessage(const QString& text, int durationMs);
    const QString& message() const { return text; }
    qreal opacity() const;
    // Centred, 68 px above the parent's bottom edge.
    void reposition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QFont messageFont() const;
    void fadeOut();

    QString text;
    QTimer* hideTimer = nullptr;
    QGraphicsOpacityEffect* effect = nullptr;
    QPropertyAnimation* fade = nullptr;
};
