// MIDI through real ports: a virtual output port of the test on the JACK server that
// scripts/test.sh starts, the engine's input ports, the engine thread and the flat interface.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/kit/ofxMidi.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/MidiSmoothingService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "tests/api/EngineFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/JackServerProcess.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
std::mutex learnedMutex;
std::vector<std::pair<std::string, std::string>> learnedCalls;
void recordLearned(const char* paramId, const char* descriptor) {
    std::lock_guard lock(learnedMutex);
    learnedCalls.emplace_back(paramId, descriptor);
}
size_t learnedCount() {
    std::lock_guard lock(learnedMutex);
    return learnedCalls.size();
}

using halcyra::test::take;

// A controller: a virtual MIDI output port of this process.
class TestController {
public:
    explicit TestController(const std::string& client) : out(RtMidi::UNIX_JACK, client) {
        out.openVirtualPort("controls");
    }
    void controlChange(int channel, int control, int value) {
        const unsigned char bytes[3] = {static_cast<unsigned char>(0xB0 | (channel - 1)),
                                        static_cast<unsigned char>(control), static_cast<unsigned char>(value)};
        out.sendMessage(bytes, 3);
    }
    void raw(std::vector<unsigned char> bytes) { out.sendMessage(&bytes); }

private:
    RtMidiOut out;
};

// libjack ends a client's own thread by cancelling it inside pthread_join (when the client closes,
// and when its server ends: RtMidi sets no shutdown callback). ThreadSanitizer cannot follow a thread
// cancelled there and aborts the process ("finished with ignores enabled"), so the tests whose JACK
// clients come and go run in the plain and address builds only.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_THREAD_SANITIZER() \
    GTEST_SKIP() << "libjack cancels its own thread inside pthread_join, which ThreadSanitizer aborts on"
#else
#define SKIP_UNDER_THREAD_SANITIZER() \
    do {                              \
    } while (0)
#endif

class MidiPorts : public EngineTest {
protected:
    void SetUp() override {
        SKIP_UNDER_THREAD_SANITIZER();
        HALCYRA_NEEDS_SERVICE("jack", ofxMidi::isJackServerRunning(), "no JACK server (scripts/test.sh starts one)");
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        effect = take(hlc_add_shader(1));  // HSB: "Saturation" 0 to 2
        ASSERT_FALSE(effect.empty());
        int count = 0;
        HLCParameterInfo* records = hlc_get_parameters(effect.c_str(), &count);
        for (int i = 0; i < count; ++i) {
            if (std::string(records[i].name) == "Saturation") saturation = records[i].paramId;
            if (std::string(records[i].name) == "Hue") hue = records[i].paramId;
        }
        hlc_free_parameter_infos(records, count);
        ASSERT_FALSE(saturation.empty());
        hlc_register_midi_learned_callback(recordLearned);
    }

    // Starts the engine and waits until its first frame step has opened the ports.
    void startEngine(int expectedInputs) {
        hlc_engine_start();
        ASSERT_TRUE(eventually([&] { return inputs().size() == static_cast<size_t>(expectedInputs); }));
    }

    struct Input {
        std::string name;
        int port;
        bool open;
    };
    static std::vector<Input> inputs() {
        int count = -1;
        HLCMidiInputInfo* records = hlc_get_midi_inputs(&count);
        std::vector<Input> list;
        for (int i = 0; i < count; ++i) list.push_back({records[i].name, records[i].port, records[i].open != 0});
        hlc_free_name_list(records, count);
        return list;
    }

    static float valueOf(const std::string& paramId) {
        return runOnEngineThread([&] {
            auto p = ParameterService::getService()->parameterForId(paramId);
            return p ? p->value : -1.0f;
        });
    }

    // Learns the next control change for `paramId`; returns the descriptor the callback reported.
    std::string learn(TestController& controller, const std::string& paramId, int control) {
        const size_t before = learnedCount();
        hlc_begin_midi_learning(paramId.c_str());
        controller.controlChange(1, control, 0);
        EXPECT_TRUE(eventually([&] { return learnedCount() > before; }));
        std::lock_guard lock(learnedMutex);
        EXPECT_EQ(learnedCalls.back().first, paramId);
        return learnedCalls.back().second;
    }

    std::string effect, saturation, hue;
};
}  // namespace

TEST_F(MidiPorts, ALearnedControlMovesItsParameterAcrossTheRangeUntilTheBindingIsRemoved) {
    TestController controller("halcyra-test");
    startEngine(1);
    const Input port = inputs().at(0);
    EXPECT_EQ(port.name, "halcyra-test/controls");
    EXPECT_EQ(port.port, 0);
    EXPECT_TRUE(port.open);

    EXPECT_EQ(learn(controller, saturation, 7), "0:halcyra-test/controls:176:1:7:$");
    EXPECT_FLOAT_EQ(valueOf(saturation), 1.0f);  // the learning message moves nothing
    learn(controller, hue, 8);

    int count = -1;
    HLCMidiAssignmentInfo* records = hlc_get_midi_assignments(&count);
    ASSERT_EQ(count, 2);
    const int s = std::string(records[0].paramId) == saturation ? 0 : 1;
    EXPECT_STREQ(records[s].name, "Saturation");
    EXPECT_STRNE(records[s].ownerName, "Unknown");
    EXPECT_STREQ(records[s].midiDescriptor, "0:halcyra-test/controls:176:1:7:$");
    hlc_free_midi_assignments(records, count);

    for (int value : {127, 64, 0, 127}) {
        controller.controlChange(1, 7, value);
        const float expected = 2.0f * value / 127.0f;
        EXPECT_TRUE(eventually([&] { return valueOf(saturation) == expected; })) << value;
    }

    // Channel 2, control 7 and short messages are not the bound control.
    controller.controlChange(2, 7, 0);
    controller.raw({0xB0, 7});
    controller.raw({0xB0});
    hlc_remove_midi_binding(saturation.c_str());
    controller.controlChange(1, 7, 0);
    controller.controlChange(1, 8, 127);  // Hue's control, handled after the one before it
    const float hueMax = runOnEngineThread([&] { return ParameterService::getService()->parameterForId(hue)->max; });
    ASSERT_TRUE(eventually([&] { return valueOf(hue) == hueMax; }));
    EXPECT_FLOAT_EQ(valueOf(saturation), 2.0f);
    records = hlc_get_midi_assignments(&count);
    EXPECT_EQ(count, 1);
    hlc_free_midi_assignments(records, count);
}

TEST_F(MidiPorts, ABurstOfAThousandControlChangesIsAppliedInOrderWithoutLoss) {
    TestController controller("halcyra-burst");
    startEngine(1);
    auto flag = runOnEngineThread([] {
        auto p = std::make_shared<Parameter>("Burst Flag", 0.0f, 0.0f, 1.0f, ParameterType_Bool);
        p->paramId = "Burst Flag-0001";
        ParameterService::getService()->addParameter(p);
        return p;
    });
    learn(controller, flag->paramId, 8);
    learn(controller, saturation, 7);

    // 999 toggles of the flag, then the last message puts Saturation on its maximum.
    const auto start = Clock::now();
    for (int i = 0; i < 999; ++i) {
        controller.controlChange(1, 8, i % 128);
        std::this_thread::sleep_until(start + i * 100us);
    }
    controller.controlChange(1, 7, 127);
    const auto sent = Clock::now();
    ASSERT_TRUE(eventually([&] { return valueOf(saturation) == 2.0f; }));
    const auto applied = Clock::now();
    EXPECT_TRUE(runOnEngineThread([&] { return flag->boolValue; })) << "a toggle was lost";
    const double burstMs = std::chrono::duration<double, std::milli>(sent - start).count();
    const double lagMs = std::chrono::duration<double, std::milli>(applied - sent).count();
    std::printf("burst of 1000 sent in %.1f ms; last one applied %.1f ms after it was sent\n", burstMs, lagMs);
    EXPECT_LT(lagMs, 500.0);
}

TEST_F(MidiPorts, SavedAssignmentsComeBackWithTheWorkspaceAndWorkOnceTheirDeviceAppears) {
    // An earlier session learned Saturation on a device that is not plugged in now.
    const std::string descriptor = "0:halcyra-late/controls:176:1:7:$";
    runOnEngineThread([&] {
        MidiService::getService()->saveAssignment(ParameterService::getService()->parameterForId(saturation),
                                                  descriptor);
    });
    runOnEngineThread([] { MidiSmoothingService::getService()->setDurationMs(120.0f); });
    const std::string path = (appData.path() / "midi.json").string();
    ASSERT_TRUE(hlc_save_workspace_to_path(path.c_str(), "midi"));
    nlohmann::json saved = nlohmann::json::parse(std::ifstream(path));
    EXPECT_EQ(saved["midi"], (nlohmann::json{{saturation, descriptor}}));
    EXPECT_EQ(saved["midiSmoothing"], nlohmann::json::parse(R"({"enabled": false, "durationMs": 120.0})"));

    // A fresh start: no node, no binding.
    hlc_clear_graph();
    runOnEngineThread([] {
        MidiService::getService()->assignmentsByDescriptor.clear();
        MidiService::getService()->assignmentsByParamId.clear();
    });
    ASSERT_TRUE(hlc_load_workspace(path.c_str()));
    int count = 0;
    HLCMidiAssignmentInfo* records = hlc_get_midi_assignments(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::string(records[0].paramId), saturation);
    EXPECT_EQ(std::string(records[0].midiDescriptor), descriptor);
    hlc_free_midi_assignments(records, count);

    // The device appears before the engine's first frame step opens the ports.
    TestController controller("halcyra-late");
    startEngine(1);
    controller.controlChange(1, 7, 0);
    EXPECT_TRUE(eventually([&] { return valueOf(saturation) == 0.0f; }));
}

TEST(MidiWithoutSystem, NoMidiSystemGivesOneLogLineAndEmptyLists) {
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    setenv("JACK_DEFAULT_SERVER", ("halcyra-absent-" + std::to_string(getpid())).c_str(), 1);
    halcyra::test::LogCapture log;
    MidiService* service = MidiService::getService();
    service->update();
    service->update();  // one watcher
    // The ports open off the calling thread; the watcher's later checks stay quiet.
    ASSERT_TRUE(EngineTest::eventually([&] { return !log.entries().empty(); }));
    std::this_thread::sleep_for(4500ms);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, OF_LOG_ERROR);
    EXPECT_EQ(log.entries()[0].message.rfind("MIDI port initialization failed: no MIDI system", 0), 0u);
    EXPECT_TRUE(service->openInputs.empty());
    EXPECT_TRUE(service->openOutputs.empty());
}

namespace {
// Whether a thread of this process carries `name`.
bool hasThreadNamed(const std::string& name) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}
}  // namespace

// The watcher is joined when the process exits, before the objects it uses (the engine loop's task
// queue, the log) are destroyed: a handler registered before it, and so run after it, finds no
// watcher thread left.
TEST(MidiWatcher, EndsWhenTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] { _exit(hasThreadNamed("hlc-midi") ? 3 : 0); });
            MidiService::getService()->update();
            if (!EngineTest::eventually([] { return hasThreadNamed("hlc-midi"); })) _exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {
// A JACK server of the test's own (the dummy driver), which the test stops and starts again; every
// JACK client of this process talks to it.
class PrivateJackServer {
public:
    PrivateJackServer() : name("halcyra-restart-" + std::to_string(getpid())) {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    }
    ~PrivateJackServer() { stop(); }
    bool start() {
        // SIGTERM lets a server whose test died clean up after itself.
        pid = halcyra::test::startWithTheTest(halcyra::test::jackServerCommand(name), SIGTERM);
        return EngineTest::eventually([this] { return halcyra::test::isJackServerListening(name); }, 10s);
    }
    void stop() {
        halcyra::test::stopChild(pid, SIGTERM, 10s);
        pid = -1;
    }
    // As a server the system stopped (or that hangs): it takes connections and answers none.
    void freeze() { ::kill(pid, SIGSTOP); }

private:
    std::string name;
    pid_t pid = -1;
};

// A JACK server that stopped answering holds the watcher inside libjack; the process ends all the same.
TEST(MidiWatcher, EndsWhenTheProcessExitsBesideAServerThatDoesNotAnswer) {
    PrivateJackServer jack;
    HALCYRA_NEEDS_SERVICE("jack", jack.start(), "jackd could not be started");
    jack.freeze();
    // Forked as it is: the test has no thread yet, and the server must not be started again.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            MidiService::getService()->update();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

class MidiServerRestart : public MidiPorts {
protected:
    void SetUp() override {
        SKIP_UNDER_THREAD_SANITIZER();
        HALCYRA_NEEDS_SERVICE("jack", jack.start(), "jackd could not be started");
        MidiPorts::SetUp();
    }
    PrivateJackServer jack;
};
}  // namespace

TEST_F(MidiServerRestart, TheProgramLivesThroughAServerRestartAndTheBindingWorksAgain) {
    auto controller = std::make_unique<TestController>("halcyra-restart");
    halcyra::test::LogCapture log;
    startEngine(1);
    EXPECT_EQ(learn(*controller, saturation, 7), "0:halcyra-restart/controls:176:1:7:$");
    controller->controlChange(1, 7, 127);
    ASSERT_TRUE(eventually([&] { return valueOf(saturation) == 2.0f; }));

    // The server stops under the running engine: one line, the input shows closed, frames go on.
    jack.stop();
    ASSERT_TRUE(eventually([&] { return !inputs().at(0).open; }, 20s));
    controller.reset();  // its client died with the server
    const int64_t frames = EngineLoop::instance().renderedFrames.load();
    EXPECT_TRUE(eventually([&] { return EngineLoop::instance().renderedFrames.load() > frames + 10; }));
    EXPECT_TRUE(hlc_engine_is_running());
    auto lostLines = [&] {
        int lines = 0;
        for (const auto& entry : log.entries()) lines += entry.message == "MIDI system lost";
        return lines;
    };
    // The line comes once the program has closed its clients of the lost server; the test's own JACK
    // clients live in the same process and, like the program's, are made on a new server only then.
    ASSERT_TRUE(eventually([&] { return lostLines() == 1; }, 20s));

    // A server again, with the controller on it: the ports reopen and the saved binding works.
    ASSERT_TRUE(jack.start());
    controller = std::make_unique<TestController>("halcyra-restart");
    ASSERT_TRUE(eventually([&] {
        auto list = inputs();
        return list.size() == 1 && list[0].open && list[0].name == "halcyra-restart/controls";
    }, 30s));
    controller->controlChange(1, 7, 0);
    EXPECT_TRUE(eventually([&] { return valueOf(saturation) == 0.0f; }));
    EXPECT_EQ(lostLines(), 1);
    EXPECT_TRUE(log.contains("MidiService", "MIDI system back: 1 inputs open again"));
}

// The program is back on the new server before the controller is: the controller's port is opened
// when it appears, found by its name whatever its place in the list, and the learned knob works again.
// The program's own output ports are never listed as inputs.
TEST_F(MidiServerRestart, AControllerThatComesBackAfterTheProgramIsOpenedAndItsBindingWorks) {
    auto controller = std::make_unique<TestController>("halcyra-late-back");
    halcyra::test::LogCapture log;
    startEngine(1);
    EXPECT_EQ(learn(*controller, saturation, 7), "0:halcyra-late-back/controls:176:1:7:$");

    jack.stop();
    ASSERT_TRUE(eventually([&] { return !inputs().at(0).open; }, 20s));
    controller.reset();
    ASSERT_TRUE(eventually([&] { return log.contains("MidiService", "MIDI system lost"); }, 20s));
    ASSERT_TRUE(jack.start());
    // A device that only listens is there at once: the program opens an output port towards it.
    RtMidiIn listener(RtMidi::UNIX_JACK, "halcyra-listener");
    listener.openVirtualPort("in");
    ASSERT_TRUE(eventually([&] { return log.contains("MidiService", "MIDI system back: 0 inputs open again"); }, 30s));
    EXPECT_TRUE(inputs().empty());

    controller = std::make_unique<TestController>("halcyra-late-back");
    ASSERT_TRUE(eventually([&] {
        auto list = inputs();
        return list.size() == 1 && list[0].open && list[0].name == "halcyra-late-back/controls";
    }, 30s)) << (inputs().empty() ? std::string("no input") : inputs()[0].name);
    // Sent again until it moves: a message sent while the new connection is being made may be lost.
    for (int value : {0, 127, 64}) {
        EXPECT_TRUE(eventually([&] {
            controller->controlChange(1, 7, value);
            return valueOf(saturation) == 2.0f * value / 127.0f;
        })) << value;
    }
}
