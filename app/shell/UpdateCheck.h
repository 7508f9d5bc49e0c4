#pragma once
// Asks the update feed, at most once a day, whether a newer Halcyra exists. The answer (version,
// https download address, notes) is cached in the Qt settings; only a valid answer is ever cached.
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// True when candidate's leading dotted numbers compare greater than current's (suffixes ignored);
// false when candidate has no number at all.
bool isNewerVersion(const QString& candidate, const QString& current);
// Whether this copy was installed from a direct download: on Linux, not from a sandboxed app store
// (Flatpak or Snap), which updates programs itself.
bool isDirectDownload();
// The feed address: HALCYRA_UPDATE_URL when set and not empty, else the product's feed.
QUrl updateFeedUrl();

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(QObject* parent = nullptr);

    // Sends one request unless switched off or a cached answer is younger than a day (force skips the
    // cache). A newer version arrives later, if at all, as available.
    void check(bool force);

signals:
    void available(QString version, QUrl download, QString notes);

private:
    void onReply(QNetworkReply* reply, qint64 now);

    QNetworkAccessManager* network = nullptr;
};
