#pragma once
// A painted graph of the audio analysis: value lists as lines over time, as bars, or as a centred
// waveform. It paints only what it is given; the audio panel feeds it.
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QWidget>

enum class AudioGraphView { Lines, Bars, Waveform };

// The background shape of the audio panel's painted widgets: one rounded rectangle, radius 6.
QPainterPath roundedPanelPath(const QRectF& rect);

class AudioGraph : public QWidget {
public:
    explicit AudioGraph(AudioGraphView view, QWidget* parent = nullptr);

    // Replaces the series and their colours (by position; a series without one gets a fallback).
    void setSeries(const QList<QList<float>>& series, const QList<QColor>& colours);
    void setValues(const QList<float>& values, const QColor& colour);
    void setView(AudioGraphView view);

    AudioGraphView currentView() const { return view; }
    const QList<QList<float>>& currentSeries() const { return series; }
    const QList<QColor>& currentColours() const { return colours; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintLines(QPainter& painter, qreal w, qreal h);
    void paintWaveform(QPainter& painter, qreal w, qreal h);
    void paintBars(QPainter& painter, qreal w, qreal h);

    AudioGraphView view;
    QList<QList<float>> series;
    QList<QColor> colours;
};
