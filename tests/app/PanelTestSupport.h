#pragma once
// Shared by the panel tests: the engine started in the GUI's share group and named parts of a panel.
#include <QtGui/qopenglcontext_platform.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace halcyra::uitest {

inline EngineBridge& bridge() {
    return EngineBridge::instance();
}

// Starts the engine with the GUI's global share context and the source tree's data folder.
inline bool startEngine() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    auto* glx = shared ? shared->nativeInterface<QNativeInterface::QGLXContext>() : nullptr;
    return glx && bridge().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR);
}

// The panel's child of that object name; a missing one ends the test program with its name.
template <class T>
T* part(QWidget* panel, const char* name) {
    T* child = panel->findChild<T*>(name);
    if (!child) qFatal("no child %s", name);
    return child;
}

}  // namespace halcyra::uitest
