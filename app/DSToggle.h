#pragma once
// A switch with an optional caption; a click anywhere on it flips it. Given less room than its
// caption needs, the caption ends in "…" and the switch stays whole.
#include <QWidget>

class DSToggle : public QWidget {
    Q_OBJECT
public:
    explicit DSToggle(const QString& label = QString(), QWidget* parent = nullptr);

    void setChecked(bool on);  // never emits
    bool isChecked() const { return checked; }
    void setCompact(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The caption as drawn at the current width.
    QString shownLabel() const;

signals:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Form {
        int trackWidth, trackHeight, knob;
    };
    Form form() const { return compact ? Form{28, 16, 12} : Form{36, 20, 16}; }
    int labelAdvance() const;

    QString label;
    bool checked = false;
    bool compact = false;
};
