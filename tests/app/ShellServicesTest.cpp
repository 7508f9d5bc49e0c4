// The update check against a loopback HTTPS feed whose certificate comes from a test authority made
// here, and the diagnostics report with a crafted previous log.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest>

#include "app/Prefs.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/UpdateCheck.h"
#include "tests/app/UiTestSupport.h"

namespace {

// A one-route HTTPS server on 127.0.0.1 that answers every GET with the status and body it is given.
class FeedServer : public QObject {
public:
    // Loads both PEM files into the server's TLS settings and listens, returning false when a file
    // can't be opened or no port can be had. The key is read as an elliptic-curve key because
    // makeCertificates creates that kind; a key of another algorithm would load as null.
    bool start(const QString& certificatePath, const QString& keyPath) {
        QFile certificateFile(certificatePath), keyFile(keyPath);
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return false;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certificateFile.readAll(), QSsl::Pem));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        server.setSslConfiguration(tls);
        // QSslServer queues a socket once its handshake is done, so the handler reads decrypted
        // text. The loop empties the queue, as one signal may stand for several waiting
        // connections.
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // A request may arrive in pieces, so they are gathered until the blank line
                    // that ends the headers. A GET has no body, so nothing more is needed to
                    // answer.
                    if (!buffer->contains("\r\n\r\n")) return;
                    lastRequest = *buffer;
                    delete buffer;
                    // The status and body are read when the answer is written, so a test sets both
                    // before it starts a check.
                    socket->write(QString("HTTP/1.1 %1 X\r\nContent-Type: application/json\r\nContent-Length: %2\r\n"
                                          "Connection: close\r\n\r\n")
                                      .arg(status)
                                      .arg(body.size())
                                      .toUtf8() +
                                  body);
                    // Closes only after the queued bytes are written; the disconnected signal then
                    // frees the socket.
                    socket->disconnectFromHost();
                    // Counts answers handed to the socket, not answers the client has handled.
                    // Tests that look at the outcome must wait for that separately.
                    ++answered;
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // With no port named the system picks a free one, so url() is only meaningful after this
        // succeeds.
        return server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QString("https://127.0.0.1:%1/linux/latest.json").arg(server.serverPort()); }

    QSslServer server;
    int status = 200;
    QByteArray body;
    QByteArray lastRequest;
    // Runs on through all tests and is never reset, so a test compares it with a value taken just
    // before its own check.
    int answered = 0;
};

// True only when the tool ended within 20 seconds with exit code 0; a missing openssl also gives
// false. The arguments go without a shell, so a subject with spaces stays one argument.
bool run(const QString& dir, const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.start("openssl", arguments);
    return openssl.waitForFinished(20000) && openssl.exitCode() == 0;
}

// A test authority and a server certificate for 127.0.0.1 signed by it.
bool makeCertificates(const QString& dir) {
    // Both keys use the same options. "-nodes" leaves them unencrypted, since FeedServer::start
    // supplies no passphrase.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QFile extensions(QDir(dir).filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) return false;
    extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    extensions.close();
    // The order matters: the last command signs server.csr with ca.pem and ca.key, which the first
    // two commands produce. The first failure stops the chain.
    return run(dir, QStringList{"req", "-x509"} + ec +
                        QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Halcyra Test CA"}) &&
           run(dir, QStringList{"req"} + ec +
                        QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
           run(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
}

struct Cache {
    qint64 lastCheck;
    QString version, url, notes;
};
// Seeds the stored answer that a check starts from. The address is stored as a QUrl and readCache
// takes it back the same way, so both sides must keep that type.
void writeCache(const Cache& cache) {
    QSettings settings;
    settings.setValue("updates/lastCheck", cache.lastCheck);
    settings.setValue("updates/latestVersion", cache.version);
    settings.setValue("updates/latestUrl", QUrl(cache.url));
    settings.setValue("updates/latestNotes", cache.notes);
}
Cache readCache() {
    QSettings settings;
    return {settings.value("updates/lastCheck").toLongLong(), settings.value("updates/latestVersion").toString(),
            settings.value("updates/latestUrl").toUrl().toString(), settings.value("updates/latestNotes").toString()};
}

// Creates missing parent folders first, as QFile does not. A failed QVERIFY leaves only this
// helper; the calling test goes on with the failure recorded.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

}  // namespace

// The tests share one feed, one settings store and the process environment, and run in the order
// written. Each sets the cache or feed values it relies on, and a changed preference must be put
// back because the last test expects no changed settings.
class ShellServicesTest : public QObject {
    Q_OBJECT
private slots:
    // The settings are redirected before anything is stored. The authority becomes part of the
    // default TLS configuration before the first request, and the feed's address is exported only
    // after start, when its port is known.
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        QVERIFY(makeCertificates(certificates.path()));
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        QVERIFY(trusting.addCaCertificates(certificates.filePath("ca.pem")));
        QSslConfiguration::setDefaultConfiguration(trusting);
        QVERIFY(feed.start(certificates.filePath("server.pem"), certificates.filePath("server.key")));
        qputenv("HALCYRA_UPDATE_URL", feed.url().toUtf8());
        qunsetenv("HALCYRA_NO_PUBLISH");
    }

    void versionsCompareByTheirNumbers() {
        struct Case {
            const char *candidate, *current;
            bool newer;
        };
        // Parts compare as numbers, so 2.1.10 beats 2.1.9 although it sorts lower as text. A
        // missing part counts as zero, which makes 2.1 equal to 2.1.0, and a text without numbers
        // is never newer here.
        for (const Case& c : {Case{"2.1.10", "2.1.9", true}, Case{"2.1", "2.1.0", false}, Case{"2.1.0-beta", "2.1.0", false},
                              Case{"3", "2.9.9", true}, Case{"beta", "0", false}, Case{"", "1.0", false}})
            QVERIFY2(isNewerVersion(c.candidate, c.current) == c.newer, c.candidate);
    }

    // Each feed answer against a stale cache: what is emitted and what the cache holds afterwards.
    void feedAnswersAreCheckedBeforeTheyAreCached() {
        // A last check 1000 seconds after the epoch is far older than a day, so an unforced check
        // sends a request.
        const Cache stale{1000, "2.0.0", "https://halcyra.example/old", "old"};
        struct Case {
            const char* name;
            int status;
            QByteArray body;
            bool emits;
            bool caches;
        };
        const QByteArray newer = "{\"version\":\"9.1.0\",\"url\":\"https://halcyra.example/get/9.1.0\",\"notes\":\"Faster\"}";
        // Emitting and caching are separate outcomes: the same version is a valid answer and
        // refreshes the cache without being announced, while a refused answer changes neither the
        // time nor the version.
        for (const Case& c :
             {Case{"newer", 200, newer, true, true},
              Case{"plain http download", 200, "{\"version\":\"9.1.0\",\"url\":\"http://halcyra.example/get\"}", false, false},
              Case{"not JSON", 200, "<html>down for maintenance</html>", false, false},
              Case{"no version", 200, "{\"url\":\"https://halcyra.example/get\"}", false, false},
              Case{"server error", 500, newer, false, false},
              Case{"same version", 200, "{\"version\":\"2.1.0\",\"url\":\"https://halcyra.example/get/2.1.0\"}", false,
                   true}}) {
            qInfo("case %s", c.name);
            writeCache(stale);
            feed.status = c.status;
            feed.body = c.body;
            UpdateCheck check;
            QSignalSpy available(&check, &UpdateCheck::available);
            const int answered = feed.answered;
            const qint64 before = QDateTime::currentSecsSinceEpoch();
            check.check(false);
            QTRY_COMPARE(feed.answered, answered + 1);
            QTest::qWait(300);  // the reply is handled on a later turn
            QCOMPARE(available.count(), c.emits ? 1 : 0);
            const Cache after = readCache();
            if (!c.caches) {
                // An unchanged time keeps the cache stale, so a bad answer does not put off the
                // next check.
                QCOMPARE(after.lastCheck, stale.lastCheck);
                QCOMPARE(after.version, stale.version);
                continue;
            }
            // The stamp must come from this check: not before it began, with five seconds allowed
            // for a slow reply.
            QVERIFY(after.lastCheck >= before && after.lastCheck <= before + 5);
            const QJsonObject answer = QJsonDocument::fromJson(c.body).object();
            QCOMPARE(after.version, answer["version"].toString());
            QCOMPARE(after.url, answer["url"].toString());
            if (c.emits) {
                QCOMPARE(available[0][0].toString(), QString("9.1.0"));
                QCOMPARE(available[0][1].toUrl(), QUrl("https://halcyra.example/get/9.1.0"));
                QCOMPARE(available[0][2].toString(), QString("Faster"));
            }
        }
        QVERIFY(feed.lastRequest.startsWith("GET /linux/latest.json "));
        QVERIFY(feed.lastRequest.contains("User-Agent: Halcyra/2.1.0 (Linux)"));
    }

    // A cached answer younger than a day (or from the future, after a clock change) sends nothing.
    void aFreshCacheSendsNoRequest() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        struct Case {
            qint64 lastCheck;
            bool force;
            bool sends;
        };
        // An hour old or an hour ahead stays quiet. Exactly 86400 seconds already counts as a full
        // day and sends, and force sends even after 60 seconds.
        for (const Case& c : {Case{now - 3600, false, false}, Case{now + 3600, false, false},
                              Case{now - 86400, false, true}, Case{now - 60, true, true}}) {
            // The cache offers 9.0.0 and the feed 9.2.0, so the announced version tells which of
            // them was used.
            writeCache({c.lastCheck, "9.0.0", "https://halcyra.example/get/9.0.0", "cached"});
            feed.status = 200;
            feed.body = "{\"version\":\"9.2.0\",\"url\":\"https://halcyra.example/get/9.2.0\"}";
            UpdateCheck check;
            QSignalSpy available(&check, &UpdateCheck::available);
            const int answered = feed.answered;
            check.check(c.force);
            // Showing that no request was sent takes a fixed wait; the sending cases poll for the
            // signal below instead.
            QTest::qWait(c.sends ? 0 : 400);
            if (c.sends) {
                QTRY_COMPARE(available.count(), 1);
                QCOMPARE(available[0][0].toString(), QString("9.2.0"));
            } else {
                QCOMPARE(feed.answered, answered);
                QCOMPARE(available.count(), 1);  // straight from the cache
                QCOMPARE(available[0][1].toUrl(), QUrl("https://halcyra.example/get/9.0.0"));
            }
        }
    }

    void switchedOffChecksNothing() {
        // A last check of 0 and the forced call would each cause a request, so only the preference
        // can hold it back.
        writeCache({0, "", "", ""});
        Prefs::setNumber("updates.check", 0);
        UpdateCheck check;
        const int answered = feed.answered;
        check.check(true);
        QTest::qWait(400);
        QCOMPARE(feed.answered, answered);
        // Back to the value that the report test counts as unchanged.
        Prefs::setNumber("updates.check", 1);
    }

    void previousSessionCountsItsBanners_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("summary");
        const QByteArray hang = "=== HANG: the UI thread has been unresponsive for 2100 ms ===";
        QTest::newRow("one hang") << "starting\n" + hang + "\n"
                                  << "1 report(s) in logs/engine.previous.log\n  " + QString(hang);
        QByteArray seven;
        // Seven banners against a limit of five: the summary still counts 7 but lists only CRASH 1
        // to 5.
        for (int i = 1; i <= 7; ++i) seven += QString("=== CRASH %1 ===\n").arg(i).toUtf8();
        QTest::newRow("seven, five shown")
            << seven
            << "7 report(s) in logs/engine.previous.log\n  === CRASH 1 ===\n  === CRASH 2 ===\n  === CRASH 3 ===\n"
               "  === CRASH 4 ===\n  === CRASH 5 ===";
        // Leading spaces are dropped before the match. Two equals signs or a lower-case word make
        // no banner, so one of the three lines counts.
        QTest::newRow("indented counts, two equals do not")
            << QByteArray("   === ENGINE STALL 3000 ms ===\n== HANG ===\n=== hang ===\n")
            << "1 report(s) in logs/engine.previous.log\n  === ENGINE STALL 3000 ms ===";
        QTest::newRow("clean") << QByteArray("starting\nstopped\n") << "ended normally (no crash or hang report)";
    }
    void previousSessionCountsItsBanners() {
        QFETCH(QByteArray, log);
        QFETCH(QString, summary);
        const QString path = QDir(qApp->property("appDataDir").toString()).filePath("logs/engine.previous.log");
        writeFile(path, log);
        QCOMPARE(previousSessionSummary(), summary);
        QFile::remove(path);
        // A missing log reads differently from a clean one, which "ended normally".
        QCOMPARE(previousSessionSummary(), QString("no log"));
    }

    void reportNamesSystemGraphicsAndChangedSettings() {
        QString report = diagnosticsReport();
        const QStringList lines = report.split('\n');
        QCOMPARE(lines[0], QString("Halcyra 2.1.0 (Linux, direct download)"));
        QVERIFY(lines[1].startsWith("System: ") && lines[1].contains(", Qt " + QString(qVersion())));
        QVERIFY2(lines[2].startsWith("Graphics: ") && lines[2].contains("OpenGL") && !lines[2].contains("unavailable"),
                 qPrintable(lines[2]));
        QVERIFY(lines[3].startsWith("Display 1: ") && lines[3].endsWith(" (main)"));
        QVERIFY(report.contains("\nEngine: not running\n"));
        QVERIFY(report.contains("\nSettings changed: none\n"));
        // Every string contains the empty string, so the second half lets the check pass when USER
        // is unset.
        QVERIFY(!report.contains(qEnvironmentVariable("USER")) || qEnvironmentVariable("USER").isEmpty());

        Prefs::setNumber("display.nodeHints", 0);
        Prefs::setString("screenshots.folder", "/tmp");
        // The line breaks on both sides make this the whole line: the changed folder is left out
        // of the report.
        QVERIFY(diagnosticsReport().contains("\nSettings changed: display.nodeHints=0\n"));
        Prefs::setNumber("display.nodeHints", 1);
        qInfo().noquote() << diagnosticsReport();
    }

private:
    QTemporaryDir certificates;
    FeedServer feed;
};

int main(int argc, char** argv) {
    // The version given here is the one the tests expect in the User-Agent and the report's first
    // line, and the one the "same version" answer repeats.
    return halcyra::uitest::runUiTest<ShellServicesTest>(argc, argv, nullptr, "2.1.0");
}

#include "ShellServicesTest.moc"
