/*
 * Builds a plain-text report about the machine and the program, with helpers for its graphics,
 * settings and previous-run lines. diagnosticsReport collects the lines in a fixed order and joins
 * them, while each helper returns a finished string, including a readable fallback when its source
 * is absent or empty. Nothing is cached, so every call reads the screens, settings, log and engine
 * again. The log is found through the application's appDataDir property, which must be set before
 * the summary is asked for.
 */
#include "app/shell/Diagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QStringList>
#include <QSysInfo>

#include "app/Prefs.h"
#include "app/shell/UpdateCheck.h"
#include "bridge/EngineBridge.h"

namespace {

// Settings of these two kinds are skipped by changedSettingsSummary, which keeps folder values out
// of the report.
constexpr int kFolderKind = 5;
constexpr int kActionKind = 6;
// Limits the banners that are quoted, not the ones that are counted.
constexpr int kShownBanners = 5;

// Needs a current GL context. glGetString can return null, and the question mark then keeps the
// rest of the graphics line intact.
QString glString(QOpenGLFunctions* gl, GLenum name) {
    const auto* text = reinterpret_cast<const char*>(gl->glGetString(name));
    return text ? QString::fromUtf8(text) : QString("?");
}

// Returns an empty string when there are no screens, which the report uses to drop the line.
// Geometry is in device-independent pixels, so the scale is needed to judge the real resolution.
// The refresh rate is rounded: 59.94 is shown as 60 Hz.
QString displayLines() {
    QStringList lines;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen* screen = screens[i];
        lines << QString("Display %1: %2, %3x%4 at %5x scale, %6 Hz%7")
                     .arg(i + 1)
                     .arg(screen->name())
                     .arg(screen->geometry().width())
                     .arg(screen->geometry().height())
                     .arg(screen->devicePixelRatio(), 0, 'g')
                     .arg(qRound(screen->refreshRate()))
                     .arg(screen == primary ? " (main)" : "");
    }
    return lines.join('\n');
}

// The bridge gives the current source as an id, so its readable name is looked up in the source
// list. An id that is not in the list is returned as it stands.
QString audioSourceDisplayName(const EngineBridge& bridge) {
    const QString id = bridge.audioSourceName();
    for (const AudioSourceInfo& source : bridge.audioSources())
        if (source.id == id) return source.name;
    return id;
}

}  // namespace

QString glInfo() {
    QOpenGLContext context;
    context.setShareContext(QOpenGLContext::globalShareContext());
    if (!context.create()) return "unavailable";
    QOffscreenSurface surface;
    // The surface takes the format the context really got after create(), since makeCurrent needs
    // the two to be compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return "unavailable";
    QOpenGLFunctions* gl = context.functions();
    const QString info = QString("%1 (%2), OpenGL %3")
                             .arg(glString(gl, GL_RENDERER), glString(gl, GL_VENDOR), glString(gl, GL_VERSION));
    // Releases the context while the surface still exists; both are locals and are destroyed on
    // return. The strings have already been copied into info.
    context.doneCurrent();
    return info;
}

QString previousSessionSummary() {
    QFile log(QDir(qApp->property("appDataDir").toString()).filePath("logs/engine.previous.log"));
    if (!log.open(QIODevice::ReadOnly)) return "no log";
    QStringList banners;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        // Only the start of a trimmed line is tested, so the same words further into a message are
        // not counted.
        if (line.startsWith("=== CRASH") || line.startsWith("=== HANG") || line.startsWith("=== ENGINE STALL"))
            banners << line;
    }
    if (banners.isEmpty()) return "ended normally (no crash or hang report)";
    // The count covers all banners while the list stops at the first five in file order: with 8
    // found, the text says 8 report(s) and quotes 5.
    return QString("%1 report(s) in logs/engine.previous.log\n  ").arg(banners.size()) +
           banners.mid(0, kShownBanners).join("\n  ");
}

QString changedSettingsSummary() {
    QStringList changed;
    for (const SettingInfo& info : Prefs::instance().schema()) {
        if (info.kind == kFolderKind || info.kind == kActionKind) continue;
        QString current, fallback;
        if (info.kind == 3 || info.kind == 4) {
            current = Prefs::string(info.id);
            fallback = info.defaultString;
        } else {
            // Both numbers are compared as text with six significant digits, so rounding noise is
            // not reported as a change: 0.30000001 and 0.3 both become "0.3".
            current = QString::number(Prefs::number(info.id), 'g', 6);
            fallback = QString::number(info.defaultNumber, 'g', 6);
        }
        if (current != fallback) changed << info.id + "=" + current;
    }
    return changed.isEmpty() ? QString("none") : changed.join(", ");
}

QString diagnosticsReport() {
    EngineBridge& bridge = EngineBridge::instance();
    QStringList lines;
    lines << QString("Halcyra %1 (Linux, %2)")
                 .arg(QCoreApplication::applicationVersion(), isDirectDownload() ? "direct download" : "app store");
    lines << QString("System: %1 (%2, kernel %3), Qt %4")
                 .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QSysInfo::kernelVersion(),
                      qVersion());
    lines << "Graphics: " + glInfo();
    if (const QString displays = displayLines(); !displays.isEmpty()) lines << displays;
    // Size, frame rate, node count and audio are asked for only while the engine runs; otherwise a
    // single line takes their place.
    if (bridge.isRunning()) {
        const QSize size = bridge.outputSize();
        lines << QString("Engine: %1x%2, %3 fps, %4 nodes")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(double(bridge.engineFps()), 0, 'f', 1)
                     .arg(bridge.publishedGraphNodes().size());
        lines << QString("Audio: %1, %2").arg(audioSourceDisplayName(bridge), bridge.isAudioRunning() ? "on" : "off");
    } else {
        lines << "Engine: not running";
    }
    lines << "Settings changed: " + changedSettingsSummary();
    lines << "Previous session: " + previousSessionSummary();
    return lines.join('\n');
}
