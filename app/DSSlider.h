#pragma once
// A horizontal slider with an optional caption and an editable value box at the top right.
#include <QWidget>

class InlineEditor;
class QLineEdit;

class DSSlider : public QWidget {
    Q_OBJECT
public:
    explicit DSSlider(QWidget* parent = nullptr);

    // Clamps the value into the interval (either order of the bounds). Never emits.
    void setRange(float minimum, float maximum);
    // Ignored while the user drags; stored as given otherwise. Never emits.
    void setValue(float value);
    void setStep(float step);  // 0 or less: continuous
    void setDecimals(int decimals);
    void setLabel(const QString& label);
    void setShowValue(bool show);
    // Opens the value box editor: Enter commits the typed number as it is, Escape cancels.
    void editValue();

    float value() const { return current; }
    float minimum() const { return minValue; }
    float maximum() const { return maxValue; }
    bool isDragging() const { return dragging; }
    // The open value box editor, or null.
    QLineEdit* editor() const;
    QRectF trackRect() const;
    QRect valueBoxRect() const { return {width() - 60, 0, 60, 16}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void valueChanged(float value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool hasHeader() const { return !label.isEmpty() || showValue; }
    void setValueFromX(qreal x);
    void finishEditing(bool commit, const QString& text);

    float minValue = 0;
    float maxValue = 1;
    float current = 0;
    float step = 0;
    int decimals = 2;
    QString label;
    bool showValue = false;
    bool dragging = false;
    InlineEditor* openEditor = nullptr;
};
