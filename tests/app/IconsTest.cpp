// The code-drawn icons: pixel-snapped pen widths, every kind inside its box, the icon engine's states.
#include <QApplication>
#include <QPainter>
#include <QtTest>

#include "app/Icons.h"
#include "app/Theme.h"
#include "tests/app/UiTestSupport.h"

namespace {

// A new QImage has undefined pixels, so the fill is what lets the helpers below treat any alpha
// above zero as ink.
QImage blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The stroke's thickness in device pixels: the coverage summed down one column.
double strokeThickness(const QImage& image, int column) {
    double sum = 0;
    // Partly covered edge rows count by their share: alphas 128, 255 and 128 in one column sum to
    // about 2.0.
    for (int y = 0; y < image.height(); ++y) sum += qAlpha(image.pixel(column, y)) / 255.0;
    return sum;
}

// A null QRect contains no point, so passing QRect() counts every inked pixel of the image.
int inkOutside(const QImage& image, const QRect& box) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!box.contains(x, y) && qAlpha(image.pixel(x, y)) > 0) ++count;
    return count;
}

}  // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Theme::selectPalette("midnight"); }

    // Thickness does not simply scale with the ratio: going from 1x to 2x at 16 px takes the pen
    // from 1 device pixel to 3, not 2.
    void penIsWholeDevicePixels_data() {
        QTest::addColumn<int>("logicalSize");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("pixels");
        QTest::newRow("16 px at 1x") << 16 << 1.0 << 1.0;
        QTest::newRow("16 px at 2x") << 16 << 2.0 << 3.0;
        QTest::newRow("24 px at 1x") << 24 << 1.0 << 2.0;
    }
    void penIsWholeDevicePixels() {
        QFETCH(int, logicalSize);
        QFETCH(qreal, ratio);
        QFETCH(double, pixels);
        // The image is sized in device pixels while the painter works in logical ones: 16 at ratio
        // 2 gives a 32-pixel image, still painted as a 16 by 16 rectangle.
        QImage image = blank(int(logicalSize * ratio));
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        Icons::paint(&painter, QRectF(0, 0, logicalSize, logicalSize), Minus, Qt::white);
        painter.end();
        // The middle column crosses the bar of the minus, so its summed coverage is the pen width.
        // The tolerance absorbs small rounding in the alpha.
        QVERIFY(qAbs(strokeThickness(image, image.width() / 2) - pixels) < 0.15);
    }

    void everyKindDrawsInsideItsBox() {
        // The box covers pixels 8 to 39 each way, leaving a margin of 8 in the 48-pixel image
        // where stray ink can be seen.
        const QRect box(8, 8, 32, 32);
        // Room for 44 cells, 11 to a row: kind 12 goes to column 1 of row 1, at (48, 48).
        QImage sheet(48 * 11, 48 * 4, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor("#131720"));
        for (int kind = 0; kind < kIconKindCount; ++kind) {
            QImage image = blank(48);
            QPainter painter(&image);
            Icons::paint(&painter, box, kind, Qt::white);
            painter.end();
            // Three limits: fewer than 128 inked pixels outside 8 to 38, which lets a stroke touch
            // the box's edge; none outside 6 to 40; and more than 20 in all, so an empty icon
            // fails.
            QVERIFY2(inkOutside(image, box.adjusted(0, 0, -1, -1)) < 4 * 32, qPrintable(QString::number(kind)));
            QVERIFY2(inkOutside(image, box.adjusted(-2, -2, 1, 1)) == 0, qPrintable(QString::number(kind)));
            QVERIFY2(inkOutside(image, QRect()) > 20, qPrintable(QString::number(kind)));
            QPainter(&sheet).drawImage(kind % 11 * 48, kind / 11 * 48, image);  // white on the dark panel
        }
        halcyra::uitest::saveForReview(sheet, "icons");
    }

    void kindsOutsideTheTableDrawNothing() {
        // Tries a negative kind and two large ones; the image must stay fully transparent.
        for (int kind : {-1, 43, 1000}) {
            QImage image = blank(32);
            QPainter painter(&image);
            Icons::paint(&painter, QRectF(0, 0, 32, 32), kind, Qt::white);
            painter.end();
            QCOMPARE(inkOutside(image, QRect()), 0);
        }
    }

    void nonSquareRectangleCentresTheGrid() {
        QImage image(64, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Icons::paint(&painter, QRectF(0, 0, 64, 16), Stop, Qt::white);
        painter.end();
        // The grid takes the shorter side, 16, and is centred: (64 - 16) / 2 = 24, so ink may only
        // fall in columns 24 to 39.
        QCOMPARE(inkOutside(image, QRect(24, 0, 16, 16)), 0);
        // Without this opaque centre pixel, an icon that drew nothing would pass the check above.
        QVERIFY(qAlpha(image.pixel(32, 8)) == 255);
    }

    void iconEngineStates() {
        // An icon made without a second kind must look the same whether On or Off.
        const QIcon plain = Icons::icon(Star, Qt::white);
        QCOMPARE(plain.pixmap(16, QIcon::Normal, QIcon::On).toImage(),
                 plain.pixmap(16, QIcon::Normal, QIcon::Off).toImage());

        const QIcon star = Icons::toggleIcon(Star, Qt::white, StarFilled, Qt::yellow);
        // Both states are sampled at (16, 17), just below the centre and inside the star's
        // outline, where only the filled kind leaves ink.
        const QImage off = star.pixmap(32, QIcon::Normal, QIcon::Off).toImage();
        const QImage on = star.pixmap(32, QIcon::Normal, QIcon::On).toImage();
        QCOMPARE(qAlpha(off.pixel(16, 17)), 0);  // hollow star
        QCOMPARE(on.pixelColor(16, 17).rgb(), QColor(Qt::yellow).rgb());

        const QImage disabled = plain.pixmap(32, QIcon::Disabled, QIcon::Off).toImage();
        const QImage normal = plain.pixmap(32, QIcon::Normal, QIcon::Off).toImage();
        // Compares the peak alpha of each picture, so the result does not depend on where the
        // strokes lie. Half of 255 is 127.5, and the tolerance accepts 127 to 129.
        int strongest = 0, strongestDisabled = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                strongest = qMax(strongest, qAlpha(normal.pixel(x, y)));
                strongestDisabled = qMax(strongestDisabled, qAlpha(disabled.pixel(x, y)));
            }
        QCOMPARE(strongest, 255);
        QVERIFY(qAbs(strongestDisabled - 128) <= 1);

        // At device pixel ratio 2 a 16 px icon is 32 device pixels with a 3-pixel pen.
        const QPixmap retina = Icons::icon(Minus, Qt::white).pixmap(QSize(16, 16), 2.0);
        // The pixmap's size counts device pixels; the ratio it carries is what makes it show at 16
        // logical pixels rather than 32.
        QCOMPARE(retina.size(), QSize(32, 32));
        QCOMPARE(retina.devicePixelRatio(), 2.0);
        QVERIFY(qAbs(strokeThickness(retina.toImage(), 16) - 3.0) < 0.15);
    }
};

QTEST_MAIN(IconsTest)
#include "IconsTest.moc"
