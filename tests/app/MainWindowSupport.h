#pragma once
// Shared by the tests that drive the program's own main window.
#include <QSettings>
#include <QSize>
#include <QtTest>

#include "app/MainWindow.h"
#include "bridge/EngineBridge.h"

namespace halcyra::uitest {

// The program's main window at `size`, shown, with the engine it starts running: the welcome screen
// and the tour stay away and no scripted additions run. Null when the engine did not start.
inline MainWindow* openMainWindow(QSize size) {
    QSettings().setValue("welcome/enabled", false);
    QSettings().setValue("help/autostarted", true);
    qunsetenv("HALCYRA_ADD");
    auto* window = new MainWindow(HALCYRA_DATA_DIR);
    window->resize(size);
    window->show();
    const bool started = QTest::qWaitForWindowExposed(window) &&
                         QTest::qWaitFor([] { return EngineBridge::instance().isRunning(); }, 15000);
    if (!started) {
        delete window;
        return nullptr;
    }
    return window;
}

}  // namespace halcyra::uitest
