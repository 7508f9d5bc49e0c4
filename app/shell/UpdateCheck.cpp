/*
 * Decides whether a newer release should be announced, from a cached answer or from one network
 * request. check() first applies the switches that forbid checking, then either re-reads the
 * cached answer or sends a request whose reply onReply() validates, stores and compares. The two
 * paths share the "updates/" settings and end in the same available signal. Failures are silent
 * and leave the cache untouched, so a later check asks again.
 */
#include "app/shell/UpdateCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QVersionNumber>

#include "app/Prefs.h"

namespace {

const char* const kDefaultFeed = "https://halcyra.app/linux/latest.json";
constexpr qint64 kDaySeconds = 86400;
constexpr int kTransferTimeoutMs = 10000;

// "updates.check" is on unless it reads as the number 0 (a value that is not a number counts as on).
bool checksEnabled() {
    const SettingInfo* info = Prefs::instance().find("updates.check");
    if (!info) return true;
    const QString text = Prefs::instance().value(*info).toString();
    // "false" needs its own test because it is not a number and would otherwise count as on. "0"
    // and "0.0" both read as zero and switch checks off.
    if (text == "false") return false;
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    return !isNumber || value != 0;
}

}  // namespace

bool isNewerVersion(const QString& candidate, const QString& current) {
    const QVersionNumber next = QVersionNumber::fromString(candidate);
    if (next.isNull()) return false;
    // Segments compare as numbers, not as text, so 1.10 is newer than 1.9.
    return QVersionNumber::compare(next, QVersionNumber::fromString(current)) > 0;
}

bool isDirectDownload() {
    return qEnvironmentVariableIsEmpty("FLATPAK_ID") && qEnvironmentVariableIsEmpty("SNAP");
}

QUrl updateFeedUrl() {
    const QString overridden = qEnvironmentVariable("HALCYRA_UPDATE_URL");
    return QUrl(overridden.isEmpty() ? QString(kDefaultFeed) : overridden);
}

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent), network(new QNetworkAccessManager(this)) {}

void UpdateCheck::check(bool force) {
    // These switches also stop a forced check; force only skips the one-day limit below.
    if (!isDirectDownload() || !qEnvironmentVariableIsEmpty("HALCYRA_NO_PUBLISH") || !checksEnabled()) return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSettings settings;
    // A last check in the future (the clock moved back) stays fresh until a day lies between them.
    if (!force && now - settings.value("updates/lastCheck", 0).toLongLong() < kDaySeconds) {
        const QString version = settings.value("updates/latestVersion").toString();
        // The cached version is compared again with the running one, so the offer stops once the
        // user has installed it.
        if (isNewerVersion(version, QCoreApplication::applicationVersion()))
            emit available(version, settings.value("updates/latestUrl").toUrl(),
                           settings.value("updates/latestNotes").toString());
        return;
    }
    QNetworkRequest request(updateFeedUrl());
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      "Halcyra/" + QCoreApplication::applicationVersion() + " (Linux)");
    QNetworkReply* reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, now] { onReply(reply, now); });
}

void UpdateCheck::onReply(QNetworkReply* reply, qint64 now) {
    // Scheduled before the early returns so that each path frees the reply; it must not be deleted
    // directly inside its own finished signal.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) return;
    // Malformed JSON yields an empty object, so the version is empty and the test below drops the
    // answer.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString version = answer.value("version").toString();
    const QUrl url(answer.value("url").toString(), QUrl::TolerantMode);
    // Only an https download is offered; anything else is dropped so the next start asks again.
    if (version.isEmpty() || !url.isValid() || url.scheme() != "https") return;
    const QString notes = answer.value("notes").toString();
    QSettings settings;
    // Stored even when the version is not newer, so that this answer also counts for the day. The
    // time is that of the request, not of the reply.
    settings.setValue("updates/lastCheck", now);
    settings.setValue("updates/latestVersion", version);
    settings.setValue("updates/latestUrl", url);
    settings.setValue("updates/latestNotes", notes);
    if (isNewerVersion(version, QCoreApplication::applicationVersion())) emit available(version, url, notes);
}
