/*
 * Fetches a node's rendered frame from the engine as an image and scores pictures against each
 * other. Frames come through a C call made twice, once for the size and once for the pixels.
 * Failures travel as null images, which the scaling passes on and the comparison counts as a
 * complete mismatch.
 */
#include "app/stress/GoldenImages.h"

#include <cstdlib>

#include "engine/api/halcyra_engine.h"

QString goldenFileName(const QString& name) {
    QString file = name;
    for (QChar& c : file)
        if (!c.isLetterOrNumber() && c != '-') c = '_';
    return file + ".png";
}

QImage grabNodeFrame(const QString& nodeId) {
    const QByteArray id = nodeId.toUtf8();
    int width = 0, height = 0;
    // With no buffer this call only asks for the size; both values stay 0, and the result null, if
    // none is reported.
    hlc_debug_frame_rgba(id.constData(), &width, &height, nullptr, 0);
    if (width <= 0 || height <= 0) return {};
    QImage frame(width, height, QImage::Format_RGBA8888);
    if (!hlc_debug_frame_rgba(id.constData(), &width, &height, frame.bits(), int(frame.sizeInBytes()))) return {};
    // Flips top to bottom only, since the header promises an upright picture.
    return frame.mirrored(false, true);
}

QImage grabNodeImage(const QString& nodeId) {
    const QImage frame = grabNodeFrame(nodeId);
    return frame.isNull() ? frame : frame.scaled(128, 72, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

ImageDifference compareImages(const QImage& a, const QImage& b) {
    // The default result is fraction 1.0 and mean 255, so matches() is false.
    if (a.isNull() || b.isNull() || a.size() != b.size()) return {};
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    qint64 differing = 0;
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int column = 0; column < x.width(); ++column, p += 4, q += 4) {
            int largest = 0;
            for (int channel = 0; channel < 4; ++channel) {
                const int difference = std::abs(int(p[channel]) - int(q[channel]));
                largest = std::max(largest, difference);
                sum += difference;
            }
            // A pixel counts once however many channels are off: differences 30, 30, 0, 0 add 1
            // here and 60 to the sum.
            if (largest > 24) ++differing;
        }
    }
    const double pixels = double(x.width()) * x.height();
    // At 128 x 72 there are 9216 pixels, so 92 differing ones still match and 93 do not.
    return ImageDifference{double(differing) / pixels, sum / (4.0 * pixels)};
}

bool isBlank(const QImage& image) {
    // A null image has no rows and therefore counts as blank, while opaque black does not because
    // its alpha is 255.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* p = rgba.constScanLine(row);
        for (int byte = 0; byte < rgba.width() * 4; ++byte)
            if (p[byte] > 2) return false;
    }
    return true;
}
