#pragma once
// Screenshots of the output: the folder the user picked once, dated file names, PNG or JPEG, and the
// short white flash that confirms a capture. The callers grab the image themselves.
#include <QString>

class QDateTime;
class QImage;
class QWidget;

// The "screenshots.folder" preference when it names an existing folder, else empty.
QString screenshotFolder();
// "jpg" when "screenshots.format" is exactly "jpeg", else "png".
QString screenshotExtension();
// "Halcyra yyyy-MM-dd at HH.mm.ss.<extension>"; a file of that name already in the folder gets
// " (2)", " (3)", ... so two captures in one second both stay.
QString screenshotPath(const QString& folder, const QDateTime& time, const QString& extension);
// Asks for the folder (starting at the current one or Pictures); stores and returns a non-empty choice.
QString chooseScreenshotFolder(QWidget* parent);
// Writes the image into the folder (asking for one when none is set); returns the path, or empty for a
// null image, a cancelled choice or a failed write (screenshotFolder() tells the last two apart).
QString saveScreenshot(const QImage& image, QWidget* parent);
// A white flash over the widget that fades out over 250 ms and deletes itself; nothing for null.
void flashWidget(QWidget* widget);
