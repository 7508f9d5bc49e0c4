/*
 * Collects a title, description and author for one strand, hands them to the engine bridge with a
 * PNG of the preview, and waits for the bridge's strandShared signal. Two members carry the state:
 * `uploading` is true between startShare and onShared, and `link` stays empty until an upload has
 * succeeded. updateShareEnabled derives the Share button's state from both, so it has to run after
 * either changes.
 */
#include "app/pages/ShareStrandDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

#include "app/Theme.h"
#include "app/pages/CommunityPage.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr QSize kPreviewArea(380, 160);

// Paints in logical units on a pixmap sized in device pixels, so the picture stays sharp on scaled
// screens: at ratio 1.5 it has 570 x 240 pixels but is still drawn as 380 x 160.
QPixmap previewPixmap(const QImage& image, qreal ratio) {
    QPixmap pixmap(kPreviewArea * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath area;
    area.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kPreviewArea)), 8, 8);
    painter.fillPath(area, Theme::bg3);
    if (!image.isNull()) {
        // The whole image is fitted without distortion: a 1000 x 1000 preview becomes 160 x 160,
        // with about 110 units of background on each side. The clip then rounds the corners of an
        // image that reaches them.
        const QSize fitted = image.size().scaled(kPreviewArea, Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(QRect(QPoint(0, 0), kPreviewArea).center());
        painter.setClipPath(area);
        painter.drawImage(target, image);
    }
    return pixmap;
}

}  // namespace

ShareStrandDialog::ShareStrandDialog(const QString& nodeId, const QString& nodeName, const QImage& preview,
                                     QWidget* parent)
    : QDialog(parent), nodeId(nodeId), preview(preview) {
    setWindowTitle("Share Strand");
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* picture = new QLabel(this);
    picture->setPixmap(previewPixmap(preview, devicePixelRatioF()));
    layout->addWidget(picture);
    titleEdit = new QLineEdit(nodeName, this);
    titleEdit->setPlaceholderText("Title (required)");
    layout->addWidget(titleEdit);
    descriptionEdit = new QPlainTextEdit(this);
    descriptionEdit->setPlaceholderText("Description (optional)");
    descriptionEdit->setFixedHeight(70);
    layout->addWidget(descriptionEdit);
    // Starts with the author name that startShare stored at an earlier share.
    authorEdit = new QLineEdit(QSettings().value("community/author").toString(), this);
    authorEdit->setPlaceholderText("Author (optional)");
    layout->addWidget(authorEdit);
    auto* notice = new QLabel("Shared strands are public on " + CommunityPage::serviceHost() + ".", this);
    notice->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text3.name()));
    layout->addWidget(notice);
    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    // Lets the user select and copy the link or an error message by hand.
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLabel->hide();
    layout->addWidget(statusLabel);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton("Cancel", this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    copyLinkButton = new QPushButton("Copy Link", this);
    copyLinkButton->hide();
    shareButton = new QPushButton("Share", this);
    shareButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(copyLinkButton);
    buttons->addWidget(shareButton);
    layout->addLayout(buttons);

    connect(copyLinkButton, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(link); });
    // One button with two jobs: it uploads while there is no link, also after a failure, and
    // closes the dialog as accepted once there is one.
    connect(shareButton, &QPushButton::clicked, this, [this] {
        if (link.isEmpty())
            startShare();
        else
            accept();
    });
    connect(titleEdit, &QLineEdit::textChanged, this, &ShareStrandDialog::updateShareEnabled);
    connect(&EngineBridge::instance(), &EngineBridge::strandShared, this, &ShareStrandDialog::onShared);
    // The title was filled in before textChanged was connected, so the first state has to be set
    // here.
    updateShareEnabled();
}

void ShareStrandDialog::updateShareEnabled() {
    // A title of spaces counts as missing. Once a link exists the title no longer matters, since
    // the button then only closes the dialog.
    shareButton->setEnabled(!uploading && (!link.isEmpty() || !titleEdit->text().trimmed().isEmpty()));
}

void ShareStrandDialog::startShare() {
    const QString author = authorEdit->text().trimmed();
    // An empty author field leaves the stored name as it was.
    if (!author.isEmpty()) QSettings().setValue("community/author", author);
    QByteArray png;
    // Without a preview the byte array stays empty and is passed on like that.
    if (!preview.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        preview.save(&buffer, "PNG");
    }
    // Set before the bridge is called, since onShared drops a result that arrives while this is
    // false.
    uploading = true;
    shareButton->setEnabled(false);
    statusLabel->setStyleSheet(QString("color: %1;").arg(Theme::text2.name()));
    statusLabel->setText("Uploading...");
    statusLabel->show();
    EngineBridge::instance().shareStrand(nodeId, titleEdit->text().trimmed(), descriptionEdit->toPlainText().trimmed(),
                                         author, png);
}

void ShareStrandDialog::onShared(bool ok, const QString& slugOrError) {
    // The signal comes from the shared bridge, so it can arrive when this dialog has no upload
    // waiting; such a result is ignored.
    if (!uploading) return;
    uploading = false;
    // An accepted upload without a usable slug would give a dead link: reported as the failure it is.
    static const QRegularExpression slugPattern("^[A-Za-z0-9_-]{1,128}$");
    // On success the text is the slug, on failure the message. "my_strand-1" passes the pattern;
    // an empty text or "a/b" does not.
    if (ok && !slugPattern.match(slugOrError).hasMatch()) {
        statusLabel->setStyleSheet(QString("color: %1;").arg(Theme::danger.name()));
        statusLabel->setText("The service returned no link for the shared strand.");
        updateShareEnabled();
        return;
    }
    if (!ok) {
        statusLabel->setStyleSheet(QString("color: %1;").arg(Theme::danger.name()));
        statusLabel->setText(slugOrError.isEmpty() ? "Sharing failed." : slugOrError);
        updateShareEnabled();
        return;
    }
    // From here on the Share button closes the dialog instead of uploading, so a finished share
    // can't be sent twice.
    link = CommunityPage::publicLink(slugOrError);
    statusLabel->setStyleSheet(QString("color: %1;").arg(Theme::success.name()));
    statusLabel->setText("Shared successfully!\n" + link);
    copyLinkButton->show();
    shareButton->setText("Done");
    titleEdit->setEnabled(false);
    descriptionEdit->setEnabled(false);
    authorEdit->setEnabled(false);
    updateShareEnabled();
    // Sent last, when the dialog already shows its final state, so a listener may close it or read
    // publicLink().
    emit shared(slugOrError);
}
