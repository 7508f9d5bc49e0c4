#pragma once
// Uploads the strand of a node to the community service under a title, an optional description and
// author, with a preview picture; shows the public link on success and the service's message on
// failure, and lets the user try again.
#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ShareStrandDialog : public QDialog {
    Q_OBJECT
public:
    ShareStrandDialog(const QString& nodeId, const QString& nodeName, const QImage& preview, QWidget* parent = nullptr);

    void updateShareEnabled();
    void startShare();
    void onShared(bool ok, const QString& slugOrError);

    QLineEdit* title() const { return titleEdit; }
    QPlainTextEdit* description() const { return descriptionEdit; }
    QLineEdit* author() const { return authorEdit; }
    QLabel* status() const { return statusLabel; }
    QPushButton* share() const { return shareButton; }
    QPushButton* copyLink() const { return copyLinkButton; }
    const QString& publicLink() const { return link; }

signals:
    void shared(QString slug);

private:
    QString nodeId;
    QImage preview;
    QLineEdit* titleEdit = nullptr;
    QPlainTextEdit* descriptionEdit = nullptr;
    QLineEdit* authorEdit = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* shareButton = nullptr;
    QPushButton* copyLinkButton = nullptr;
    QString link;
    bool uploading = false;
};
