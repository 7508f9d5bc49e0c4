#pragma once
// The diagnostics report a user pastes into a support message: version, system, graphics, displays,
// the engine, the settings that differ from their defaults and how the previous run ended. It holds no
// path of the user's files (folder settings are left out).
#include <QString>

// The whole report, lines joined by a line feed. GUI thread: it briefly makes a GL context current.
QString diagnosticsReport();
// "renderer (vendor), OpenGL version", or "unavailable" without a usable GL context.
QString glInfo();
// The crash, hang and stall banners of logs/engine.previous.log in the app-data folder, or "no log".
QString previousSessionSummary();
// The settings that differ from their defaults, "id=value" joined by ", "; "none" when all are default.
QString changedSettingsSummary();
