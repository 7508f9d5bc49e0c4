#pragma once
// Pictures of the stress harness: a node's frame read back at 128 x 72, the golden file name of an
// entry, and the comparison that decides whether two pictures match.
#include <QImage>
#include <QString>

struct ImageDifference {
    double fraction = 1.0;  // share of pixels whose largest channel difference is above 24
    double mean = 255.0;    // mean absolute channel difference over R, G, B and A
    // Fewer than 1% of the pixels differ and the mean difference is below 2.
    bool matches() const { return fraction < 0.01 && mean < 2.0; }
};

// Every character that is neither a letter, a digit nor "-" becomes "_"; then ".png".
QString goldenFileName(const QString& name);
// The node's current frame at its own size, upright; null when it cannot be read.
QImage grabNodeFrame(const QString& nodeId);
// The same scaled to 128 x 72.
QImage grabNodeImage(const QString& nodeId);
// Null or differently sized pictures differ completely.
ImageDifference compareImages(const QImage& a, const QImage& b);
// True when no byte of any pixel (alpha included) is above 2.
bool isBlank(const QImage& image);
