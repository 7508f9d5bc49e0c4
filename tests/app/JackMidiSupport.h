#pragma once
// A JACK server of the test's own and a controller on it, for the widget tests that play a MIDI
// knob into the program without the shared server of scripts/test.sh.
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtTest>
#include <chrono>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/JackServerProcess.h"

namespace halcyra::uitest {

// A JACK server (the dummy driver) under a name of this process; every JACK client of the process,
// the engine's included, and every program it launches talk to it.
class JackServer {
public:
    explicit JackServer(const QString& prefix) : name(QString("%1-%2").arg(prefix).arg(getpid()).toUtf8()) {
        qputenv("JACK_DEFAULT_SERVER", name);
    }
    ~JackServer() { stop(); }

    bool start() {
        // SIGTERM lets a server whose test died clean up after itself.
        pid = halcyra::test::startWithTheTest(halcyra::test::jackServerCommand(name.toStdString()), SIGTERM);
        return pid > 0 && QTest::qWaitFor([this] { return halcyra::test::isJackServerListening(name.toStdString()); },
                                          10000);
    }
    // As a performer's server ends.
    void stop() {
        halcyra::test::stopChild(pid, SIGTERM, std::chrono::seconds(10));
        pid = -1;
    }

private:
    QByteArray name;
    pid_t pid = -1;
};

// A controller with knobs: the port "controls" of the JACK client `client`.
struct Controller {
    RtMidiOut port;
    explicit Controller(const std::string& client) : port(RtMidi::UNIX_JACK, client) { port.openVirtualPort("controls"); }
    void turn(int control, int value) {
        const unsigned char bytes[3] = {0xB0, static_cast<unsigned char>(control), static_cast<unsigned char>(value)};
        port.sendMessage(bytes, 3);
    }
};

}  // namespace halcyra::uitest
