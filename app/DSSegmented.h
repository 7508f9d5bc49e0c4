/*
 * Holds the segment texts, given at construction, and the selected index, which a mouse release
 * changes with a signal and setCurrentIndex changes silently.
 */
#pragma once
// A row of mutually exclusive segments.
#include <QStringList>
#include <QWidget>

class DSSegmented : public QWidget {
    Q_OBJECT
public:
    explicit DSSegmented(const QStringList& segments, QWidget* parent = nullptr);

    void setCurrentIndex(int index);  // never emits
    int currentIndex() const { return current; }
    QSize sizeHint() const override;

signals:
    // Only when a release moves the selection to another segment.
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList segments;
    int current = 0;
};
