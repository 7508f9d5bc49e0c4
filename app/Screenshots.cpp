/*
 * Finds a folder and a free file name for a captured image and writes it there. saveScreenshot
 * uses the stored folder while it exists and otherwise opens a dialog, whose answer is kept
 * through Prefs for the next capture. The flash is independent of saving: a short-lived child
 * widget fades out over its parent and removes itself.
 */
#include "app/Screenshots.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QVariantAnimation>
#include <QWidget>

#include "app/Prefs.h"

namespace {

class FlashWidget : public QWidget {
public:
    explicit FlashWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("Flash");
        setStyleSheet("#Flash { background: transparent; }");
        setGeometry(parent->rect());
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.6);
        animation->setEndValue(0.0);
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity = value.toDouble();
            update();
        });
        // The signal comes from an animation this widget owns, so deletion waits for the event
        // loop instead of happening inside the emission.
        connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        // A child added to a visible parent stays hidden until it is shown explicitly.
        show();
        raise();
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.fillRect(rect(), Qt::white);
    }

private:
    double opacity = 0.6;
};

QString askForFolder(QWidget* parent) {
    QString start = screenshotFolder();
    if (start.isEmpty()) start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString choice =
        QFileDialog::getExistingDirectory(parent, "Choose a folder for screenshots", start, QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string and leaves the stored folder alone.
    if (!choice.isEmpty()) Prefs::setString("screenshots.folder", choice);
    return choice;
}

}  // namespace

QString screenshotFolder() {
    const QString folder = Prefs::string("screenshots.folder");
    // The folder is checked on each call, so one that was removed since counts as not set and
    // saveScreenshot asks again.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString screenshotExtension() { return Prefs::string("screenshots.format") == "jpeg" ? "jpg" : "png"; }

QString screenshotPath(const QString& folder, const QDateTime& time, const QString& extension) {
    // Dots separate the time parts because Windows does not allow colons in file names.
    const QString base = "Halcyra " + time.toString("yyyy-MM-dd 'at' HH.mm.ss");
    const QDir dir(folder);
    QString path = dir.filePath(base + "." + extension);
    // If the plain name and " (2)" are taken, n = 2 yields a name that exists, n = 3 yields a free
    // one, and the loop stops there.
    for (int n = 2; QFileInfo::exists(path) && n < 1000; ++n)
        path = dir.filePath(QString("%1 (%2).%3").arg(base).arg(n).arg(extension));
    return path;
}

QString chooseScreenshotFolder(QWidget* parent) { return askForFolder(parent); }

QString saveScreenshot(const QImage& image, QWidget* parent) {
    // Checking the image first avoids asking for a folder when there is nothing to save.
    if (image.isNull()) return {};
    QString folder = screenshotFolder();
    if (folder.isEmpty()) folder = askForFolder(parent);
    if (folder.isEmpty()) return {};
    const QString extension = screenshotExtension();
    const QString path = screenshotPath(folder, QDateTime::currentDateTime(), extension);
    // With a null format Qt picks the encoder from the file suffix, so the extension decides it.
    // JPEG gets quality 92; -1 means Qt's default.
    const bool isWritten = image.save(path, nullptr, extension == "jpg" ? 92 : -1);
    return isWritten ? path : QString();
}

void flashWidget(QWidget* widget) {
    if (!widget) return;
    // No pointer is kept: the parent owns the flash, which goes away with it if the parent is
    // destroyed before the fade ends.
    new FlashWidget(widget);
}
