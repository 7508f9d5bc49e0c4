// Parameter records and setters, optional effects, oscillators and drivers through the flat interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "engine/platform/CameraCapture.h"
#include "engine/sources/VideoSource.h"
#include "tests/api/EngineFixture.h"
#include "tests/support/PngFile.h"

using namespace halcyra::test;

namespace {
constexpr int hsbType = 1;

using halcyra::test::take;

// The node's parameter records by name, copied out of the engine's list.
struct Record {
    // An owned copy, because the id in the engine's list goes away with the list.
    std::string paramId;
    HLCParameterInfo info{};
};
// Later records overwrite earlier ones of the same name. An unknown node gives an empty map, so
// at() on the result throws for a name that is not there.
std::map<std::string, Record> recordsOf(const std::string& node) {
    int count = -1;
    HLCParameterInfo* records = hlc_get_parameters(node.c_str(), &count);
    std::map<std::string, Record> byName;
    for (int i = 0; i < count; ++i) {
        Record& r = byName[records[i].name];
        r.paramId = records[i].paramId;
        r.info = records[i];
        // The list is freed below, so the copied struct must not keep pointers into it. Tests that
        // check names, texts or options therefore read the engine's list directly.
        r.info.paramId = r.info.name = r.info.stringValue = r.info.driverName = r.info.midiDescriptor = nullptr;
        r.info.options = nullptr;
    }
    hlc_free_parameter_infos(records, count);
    return byName;
}

// Goes past the flat interface to the parameter object itself. The result is null once the
// parameter has left the service, which some tests check for.
std::shared_ptr<Parameter> registered(const std::string& paramId) {
    return ParameterService::getService()->parameterForId(paramId);
}

class ParameterEntries : public EngineTest {
protected:
    // A skip or fatal failure in the base only returns from the base's own SetUp(), so it has to
    // be asked for here before the engine is used. The engine loop is not started here; tests that
    // need its thread call hlc_engine_start() themselves.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        effect = take(hlc_add_shader(hsbType));
        ASSERT_FALSE(effect.empty());
        hue = recordsOf(effect).at("Hue").paramId;
    }
    std::string effect;
    // Id of the effect's Hue, a float knob that runs from 0 to 1 and resets to 0. The expected
    // values in the tests below rest on that range.
    std::string hue;
};
}  // namespace

// Reads the list directly, since recordsOf() loses both the order and the pointers that are
// checked here.
TEST_F(ParameterEntries, RecordsListTheNodesParametersWithTheirOscillatorAndDriverDefaults) {
    int count = -1;
    HLCParameterInfo* records = hlc_get_parameters(effect.c_str(), &count);
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(records[0].name, "Hue");
    EXPECT_STREQ(records[3].name, "Amount");
    const HLCParameterInfo& saturation = records[1];
    EXPECT_FLOAT_EQ(saturation.value, 1.0f);
    EXPECT_FLOAT_EQ(saturation.max, 2.0f);
    EXPECT_EQ(saturation.stringValue, nullptr) << "an empty text is NULL";
    EXPECT_EQ(saturation.hasOscillator, 1) << "each HSB knob carries a waveform oscillator";
    EXPECT_EQ(saturation.oscillatorEnabled, 0);
    EXPECT_FLOAT_EQ(saturation.oscillatorFrequency, 1.0f);
    EXPECT_FLOAT_EQ(saturation.oscillatorMinOutput, 0.6f);  // 30 % of 0..2
    EXPECT_EQ(saturation.hasDriver, 0);
    EXPECT_EQ(saturation.driverName, nullptr);
    EXPECT_FLOAT_EQ(saturation.driverShift, 0.5f);
    EXPECT_FLOAT_EQ(saturation.driverScale, 1.0f);
    EXPECT_EQ(saturation.options, nullptr);
    EXPECT_FLOAT_EQ(saturation.a, 1.0f) << "a fresh colour is opaque black";
    hlc_free_parameter_infos(records, count);

    // Without an oscillator the range stands in for it.
    OscillationService::getService()->removeOscillators({registered(hue)});
    // Hue runs from 0 to 1, so with the oscillator gone its output bounds read 0 and 1, while the
    // frequency still reads 1.
    const HLCParameterInfo plain = recordsOf(effect).at("Hue").info;
    EXPECT_EQ(plain.hasOscillator, 0);
    EXPECT_FLOAT_EQ(plain.oscillatorFrequency, 1.0f);
    EXPECT_FLOAT_EQ(plain.oscillatorMinOutput, 0.0f);
    EXPECT_FLOAT_EQ(plain.oscillatorMaxOutput, 1.0f);

    for (const char* id : {static_cast<const char*>(nullptr), "no-such-node"}) {
        // Starting from -1 shows that the call itself writes the 0, for a null id as well as for
        // an unknown one.
        count = -1;
        EXPECT_EQ(hlc_get_parameters(id, &count), nullptr);
        EXPECT_EQ(count, 0);
    }
    HLCParameterInfo* uncounted = hlc_get_parameters(effect.c_str(), nullptr);
    EXPECT_NE(uncounted, nullptr) << "a NULL count still gives the list";
    // Freeing needs the length, which this call did not report; 4 is the count asserted at the top
    // of the test.
    hlc_free_parameter_infos(uncounted, 4);
}

TEST_F(ParameterEntries, SettersWriteTheValueAndItsMirrors) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(const char*);
        float value;
        int intValue;
        bool boolValue;
    };
    // The bool mirror turns true only above 0.0001, so 0.00011 is true although its integer mirror
    // is truncated to 0. Values outside Hue's range stop at its ends first and the mirrors follow
    // the held value: 3e9 becomes 1, with mirrors 1 and true.
    const Case cases[] = {
        {"at the threshold", [](const char* id) { hlc_set_parameter_value(id, 0.0001f); }, 0.0001f, 0, false},
        {"just above it", [](const char* id) { hlc_set_parameter_value(id, 0.00011f); }, 0.00011f, 0, true},
        {"float below the range", [](const char* id) { hlc_set_parameter_value(id, -3.7f); }, 0.0f, 0, false},
        {"float far above it", [](const char* id) { hlc_set_parameter_value(id, 3e9f); }, 1.0f, 1, true},
        {"integer", [](const char* id) { hlc_set_parameter_int(id, 1); }, 1.0f, 1, true},
        {"integer above the range", [](const char* id) { hlc_set_parameter_int(id, 2000000000); }, 1.0f, 1, true},
        {"bool true", [](const char* id) { hlc_set_parameter_bool(id, true); }, 1.0f, 1, true},
        {"bool false", [](const char* id) { hlc_set_parameter_bool(id, false); }, 0.0f, 0, false},
        {"reset", [](const char* id) { hlc_reset_parameter(id); }, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 0.5, so a setter that did nothing would fail its row instead of passing
        // on the value left by the row before.
        hlc_set_parameter_value(hue.c_str(), 0.5f);
        c.set(hue.c_str());
        const HLCParameterInfo info = recordsOf(effect).at("Hue").info;
        EXPECT_FLOAT_EQ(info.value, c.value);
        EXPECT_EQ(info.intValue, c.intValue);
        EXPECT_EQ(info.boolValue, c.boolValue ? 1 : 0);
    }

    hlc_set_parameter_value(hue.c_str(), 0.25f);
    hlc_set_parameter_string(hue.c_str(), "words");
    EXPECT_EQ(registered(hue)->stringValue, "words");
    EXPECT_FLOAT_EQ(registered(hue)->value, 0.25f) << "a text leaves the number alone";
    hlc_set_parameter_string(hue.c_str(), "");
    EXPECT_EQ(registered(hue)->stringValue, "");
    // A null text, a null id and an unknown id must all be survived; the check after them shows
    // that Hue's number stayed at 0.25.
    hlc_set_parameter_string(hue.c_str(), nullptr);
    hlc_set_parameter_value(nullptr, 9.0f);
    hlc_set_parameter_value("no-such-parameter", 9.0f);
    EXPECT_FLOAT_EQ(registered(hue)->value, 0.25f);

    // Moves the knob off its default first, so that the 0 read back can only come from resetting
    // the whole node.
    hlc_set_parameter_value(hue.c_str(), 0.9f);
    hlc_reset_connectable_parameters(effect.c_str());
    EXPECT_FLOAT_EQ(registered(hue)->value, 0.0f);
}

TEST_F(ParameterEntries, ColourAndFavouriteToggles) {
    hlc_set_parameter_color(hue.c_str(), 0.1f, 0.2f, 0.3f, 0.4f);
    const HLCParameterInfo info = recordsOf(effect).at("Hue").info;
    EXPECT_FLOAT_EQ(info.r, 0.1f);
    EXPECT_FLOAT_EQ(info.a, 0.4f);

    // A colour only a settings object holds (not registered) is still found.
    auto colours = recordsOf(effect);
    std::string unregistered = colours.at("Amount").paramId;
    // The service forgets the parameter but the effect still holds it. The colour setter must
    // therefore find it without parameterForId(), and recordsOf() can still read the result from
    // the node.
    ParameterService::getService()->removeParameters({registered(unregistered)});
    ASSERT_EQ(registered(unregistered), nullptr);
    hlc_set_parameter_color(unregistered.c_str(), 1.0f, 0.5f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(recordsOf(effect).at("Amount").info.g, 0.5f);

    ParameterService* service = ParameterService::getService();
    // Each toggle is checked in the service and in the record, so the two views of a favourite
    // cannot drift apart.
    hlc_toggle_parameter_favorite(hue.c_str());
    EXPECT_TRUE(service->isFavorite(registered(hue)));
    EXPECT_EQ(recordsOf(effect).at("Hue").info.favorited, 1);
    hlc_toggle_parameter_favorite(hue.c_str());
    EXPECT_FALSE(service->isFavorite(registered(hue)));
    EXPECT_EQ(recordsOf(effect).at("Hue").info.favorited, 0);

    hlc_toggle_favorite_shader_type(hsbType);
    hlc_toggle_favorite_source_type(5 + 1000);
    EXPECT_TRUE(service->isFavoriteShaderType(hsbType));
    EXPECT_TRUE(service->isFavoriteSourceType(1005));
    hlc_toggle_favorite_shader_type(hsbType);
    EXPECT_FALSE(service->isFavoriteShaderType(hsbType));
}

TEST_F(ParameterEntries, OptionalEffectsAreListedMadeOnDemandAndToggled) {
    int count = -1;
    HLCOptionalShaderInfo* slots = hlc_get_optional_shaders(effect.c_str(), &count);
    ASSERT_GT(count, 0);
    EXPECT_EQ(slots[0].index, 0);
    EXPECT_FALSE(slots[0].enabled);
    EXPECT_NE(std::string(slots[0].name), "");
    hlc_free_name_list(slots, count);

    // Both lists stay allocated until their ids have been compared, and each is then freed with
    // its own count.
    int first = 0, second = 0;
    HLCParameterInfo* a = hlc_get_optional_shader_parameters(effect.c_str(), 0, &first);
    HLCParameterInfo* b = hlc_get_optional_shader_parameters(effect.c_str(), 0, &second);
    ASSERT_GT(first, 0);
    ASSERT_EQ(first, second);
    EXPECT_STREQ(a[0].paramId, b[0].paramId) << "the second call made nothing new";
    hlc_free_parameter_infos(a, first);
    hlc_free_parameter_infos(b, second);

    hlc_toggle_optional_shader(effect.c_str(), 0);
    slots = hlc_get_optional_shaders(effect.c_str(), &count);
    EXPECT_TRUE(slots[0].enabled);
    hlc_free_name_list(slots, count);

    LogCapture log;
    int refused = -1;
    // Valid indexes run from 0 to count - 1, so count is the first one past the end and the -1
    // below is the nearest one before the start. Both are refused with a log line that names the
    // index and the node.
    EXPECT_EQ(hlc_get_optional_shader_parameters(effect.c_str(), count, &refused), nullptr);
    EXPECT_EQ(refused, 0);
    hlc_toggle_optional_shader(effect.c_str(), -1);
    EXPECT_TRUE(log.contains("Bridge", "No optional effect " + std::to_string(count) + " on " + effect));
    EXPECT_TRUE(log.contains("Bridge", "No optional effect -1 on " + effect));
}

TEST_F(ParameterEntries, OscillatorSettersReachWaveformOscillatorsOnly) {
    // The effect already has its oscillators here, so a null list with count 0 shows that
    // hlc_get_oscillators() leaves out those that are switched off.
    int count = -1;
    EXPECT_EQ(hlc_get_oscillators(&count), nullptr) << "every knob has one, none is switched on";
    EXPECT_EQ(count, 0);

    hlc_set_oscillator_enabled(hue.c_str(), true);
    hlc_set_oscillator_frequency(hue.c_str(), 2.5f);
    hlc_set_oscillator_min_output(hue.c_str(), 0.2f);
    hlc_set_oscillator_max_output(hue.c_str(), 0.8f);
    hlc_set_oscillator_wave_shape(hue.c_str(), 3);
    HLCOscillatorInfo* list = hlc_get_oscillators(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].paramId, hue.c_str());
    EXPECT_STREQ(list[0].name, "Hue");
    EXPECT_STREQ(list[0].ownerId, effect.c_str());
    EXPECT_EQ(list[0].enabled, 1);
    EXPECT_FLOAT_EQ(list[0].frequency, 2.5f);
    EXPECT_FLOAT_EQ(list[0].minOutput, 0.2f);
    EXPECT_FLOAT_EQ(list[0].maxOutput, 0.8f);
    EXPECT_EQ(list[0].waveShape, 3);
    EXPECT_FLOAT_EQ(list[0].paramMax, 1.0f);
    hlc_free_oscillators(list, count);
    // The cast gives null for any other kind of oscillator. Holding the pointer also keeps this
    // one readable after another takes its place further down.
    auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(
        OscillationService::getService()->oscillatorForParameter(registered(hue)));
    EXPECT_FLOAT_EQ(waveform->waveShape->value, 3.0f);
    // The integer mirror is the truncated value, 2 for a frequency of 2.5.
    EXPECT_EQ(waveform->frequency->intValue, 2) << "written with mirrors";
    // The oscillator's own knobs stop at the ends of their ranges like every knob.
    hlc_set_oscillator_frequency(hue.c_str(), 3e9f);
    hlc_set_oscillator_min_output(hue.c_str(), -3e9f);
    EXPECT_FLOAT_EQ(waveform->frequency->value, 12.0f);
    EXPECT_FLOAT_EQ(waveform->minOutput->value, 0.0f);
    // Puts a known value back. The check for 2.5 further down then proves that the 3.5 sent after
    // the swap did not reach this oscillator.
    hlc_set_oscillator_frequency(hue.c_str(), 2.5f);

    // A value oscillator in its place: the enable switch works, the value setters do not.
    auto value = std::make_shared<ValueOscillator>(registered(hue));
    // A parameter has one oscillator at a time as far as the setters go: adding this one for Hue
    // takes the waveform oscillator's place, and the enable switch now reaches the new one.
    OscillationService::getService()->addOscillator(value);
    hlc_set_oscillator_frequency(hue.c_str(), 3.5f);
    hlc_set_oscillator_enabled(hue.c_str(), true);
    EXPECT_TRUE(value->enabled->boolValue);
    EXPECT_FLOAT_EQ(waveform->frequency->value, 2.5f);
    EXPECT_EQ(recordsOf(effect).at("Hue").info.hasOscillator, 0) << "only waveform oscillators count";
}

TEST_F(ParameterEntries, DriversMatchByNameFromTheCurrentAudioSource) {
    int count = -1;
    HLCNamedIndex* drivers = hlc_get_audio_drivers(&count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(drivers[i].name);
    hlc_free_name_list(drivers, count);
    EXPECT_EQ(names, (std::vector<std::string>{"BPM", "Loudness", "Highs", "Mids", "Lows"}));

    // Shift and scale objects come with a driver. Setting a shift without one must leave the
    // pointer null rather than create half of a driver set-up.
    hlc_set_parameter_driver_shift(hue.c_str(), 0.9f);
    EXPECT_EQ(registered(hue)->driverShift, nullptr) << "no driver: nothing is made";
    hlc_set_parameter_driver(hue.c_str(), "loudness");
    EXPECT_EQ(registered(hue)->driver, nullptr) << "names match byte for byte";

    hlc_set_parameter_driver(hue.c_str(), "Loudness");
    // A reference to the service's own field, not a copy, so it follows every change of source.
    // The checks against current therefore have to come before setCurrentSource() below.
    auto& current = AudioSourceService::getService()->currentSource;
    ASSERT_TRUE(current);
    // Compares pointers: the parameter shares the audio source's own feature object, so it sees
    // that feature's changes without any copying.
    EXPECT_EQ(registered(hue)->driver, current->features.loudness);
    hlc_set_parameter_driver_shift(hue.c_str(), 0.9f);
    hlc_set_parameter_driver_scale(hue.c_str(), 1.5f);
    HLCParameterInfo info = recordsOf(effect).at("Hue").info;
    EXPECT_EQ(info.hasDriver, 1);
    EXPECT_FLOAT_EQ(info.driverShift, 0.9f);
    EXPECT_FLOAT_EQ(info.driverScale, 1.5f);
    // Truncated from 1.5, which shows that the scale is written with its mirrors like any other
    // parameter.
    EXPECT_EQ(registered(hue)->driverScale->intValue, 1);

    hlc_set_parameter_driver(hue.c_str(), "Nothing like it");
    EXPECT_EQ(registered(hue)->driver, current->features.loudness) << "no match keeps the driver";
    hlc_set_parameter_driver(hue.c_str(), "Highs");
    info = recordsOf(effect).at("Hue").info;
    EXPECT_FLOAT_EQ(info.driverShift, 0.5f) << "a new driver starts from fresh shift and scale";
    EXPECT_FLOAT_EQ(info.driverScale, 1.0f);

    // Another current source gives its own feature of the same name.
    auto other = AudioSourceService::getService()->sourceForId(AudioSourceService::kSystemSourceId);
    ASSERT_TRUE(other);
    AudioSourceService::getService()->setCurrentSource(other);
    // The same name is set again after the switch, and it must now resolve to the feature of the
    // new source instead of the old one's.
    hlc_set_parameter_driver(hue.c_str(), "Highs");
    EXPECT_EQ(registered(hue)->driver, other->features.highs);

    hlc_remove_parameter_driver(hue.c_str());
    EXPECT_EQ(recordsOf(effect).at("Hue").info.hasDriver, 0);
    // With no current source there is nothing to list, so the call gives null and writes 0 over
    // the old count.
    AudioSourceService::getService()->setCurrentSource(nullptr);
    EXPECT_EQ(hlc_get_audio_drivers(&count), nullptr);
    EXPECT_EQ(count, 0);
}

// Reads and writes from three threads while the engine thread runs frame steps over the same node.
TEST_F(ParameterEntries, CallersOnOtherThreadsGoThroughTheEngineThread) {
    // Switched on so that the oscillator list read by the threads has an entry to copy and free.
    hlc_set_oscillator_enabled(hue.c_str(), true);
    hlc_engine_start();
    // Atomic because all three callers may write it at the same moment.
    std::atomic<bool> failed{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                hlc_set_parameter_value(hue.c_str(), static_cast<float>(i % 10) / 10.0f);
                int count = 0;
                HLCParameterInfo* records = hlc_get_parameters(effect.c_str(), &count);
                if (count != 4) failed = true;
                hlc_free_parameter_infos(records, count);
                HLCOscillatorInfo* oscillators = hlc_get_oscillators(&count);
                hlc_free_oscillators(oscillators, count);
                // Only the first caller changes the driver, going from Mids on even rounds to Lows
                // on odd ones, while the others read records that include the driver's fields.
                if (t == 0) hlc_set_parameter_driver(hue.c_str(), i % 2 ? "Lows" : "Mids");
            }
        });
    }
    // The threads use failed and the fixture's ids by reference, so they must end before the flag
    // is judged and before the test returns.
    for (auto& caller : callers) caller.join();
    EXPECT_FALSE(failed);
    EXPECT_TRUE(hlc_engine_is_running());
}

namespace {
// Holds the engine thread inside a task from construction until open() (or 20 s, so a call that
// waits for the engine fails the test instead of hanging it).
class EngineHeld {
public:
    // The task works on this object's own members, so open() must be called and the task must have
    // ended before the object goes out of scope. The tests ensure this by waiting for a later
    // engine call after open().
    EngineHeld() {
        EngineLoop::instance().enqueue([this] {
            // Set from inside the task, so a test that sees it true knows the engine thread is
            // occupied and that what it queues next stays queued.
            held = true;
            std::unique_lock lock(gate);
            // The predicate is checked before sleeping and after each wake-up, so an open() that
            // came early is not missed and a spurious wake-up does not end the hold.
            opened.wait_for(lock, std::chrono::seconds(20), [this] { return isOpen; });
            // Cleared after a timeout as well. A call that had waited for the engine would come
            // back to find held false, which is what the tests' checks of held detect.
            held = false;
        });
    }
    void open() {
        {
            // Changing the flag under the lock keeps it from falling between the waiter's check
            // and its sleep, where the notification would be lost. The inner block releases the
            // lock first, so the woken thread can take it at once.
            std::lock_guard lock(gate);
            isOpen = true;
        }
        opened.notify_all();
    }
    // Atomic because the engine thread writes it while the test thread polls it.
    std::atomic<bool> held{false};

private:
    std::mutex gate;
    std::condition_variable opened;
    bool isOpen = false;
};
}  // namespace

// Queued calls run in the order they were made. Among calls with a key queued back to back, one
// gives way to a later one of its key; anything else queued between (a read, a call without a key)
// sees what was set before it, so no call gives way across it.
TEST_F(ParameterEntries, QueuedCallsKeepTheirOrderAndTheLastOfAKeyWinsOnlyBackToBack) {
    hlc_engine_start();
    EngineHeld engine;
    ASSERT_TRUE(eventually([&] { return engine.held.load(); }));
    std::vector<std::string> ran;  // engine thread only until the reads below
    auto post = [&](const std::string& what, const std::string& key) {
        // The text is copied into the task, since the parameter is gone by the time the task runs.
        // The list is captured by reference, so the queue must be drained before the test returns.
        postToEngineThread([&ran, what] { ran.push_back(what); }, key);
    };
    // a1 gives way to a2 although b1 lies between them, because b1 has a key too. The read ends
    // that run, so a2 stays and a3 starts anew; the call without a key ends the next one, so a3
    // stays and only a4 gives way, to a5.
    post("a1", "a");
    post("b1", "b");
    post("a2", "a");
    EngineLoop::instance().enqueue([&ran] { ran.push_back("read"); });
    post("a3", "a");
    post("untied", "");
    post("a4", "a");
    post("a5", "a");
    EXPECT_TRUE(engine.held.load()) << "a queued call waited for the engine";
    // Nothing can settle while the engine is held, so the settled count has to lag behind the
    // queued count.
    EXPECT_LT(hlc_settled_call_count(), hlc_queued_call_count());
    engine.open();
    runOnEngineThread([] {});  // a handed-over call waits for every call queued before it
    EXPECT_EQ(ran, (std::vector<std::string>{"b1", "a2", "read", "a3", "untied", "a5"}));
    // The counts meet even though a1 and a4 never ran, so a call that gave way does not stay
    // outstanding for ever.
    EXPECT_EQ(hlc_settled_call_count(), hlc_queued_call_count());
}

// A knob dragged while the engine is held: every setter returns at once, a read queued between two
// setters finds the value set before it, each parameter ends on its last value, and a setter that
// lands after its node was removed changes nothing and says nothing.
TEST_F(ParameterEntries, SettersReturnWhileTheEngineIsHeldAndReadsSeeWhatWasSetBeforeThem) {
    std::string other, otherName;  // a second parameter of the effect
    float otherDefault = 0.0f;
    for (const auto& [name, record] : recordsOf(effect))
        if (name != "Hue" && other.empty()) other = record.paramId, otherName = name, otherDefault = record.info.value;
    ASSERT_FALSE(other.empty());
    hlc_set_parameter_value(other.c_str(), 0.4f);
    hlc_engine_start();
    EngineHeld engine;
    ASSERT_TRUE(eventually([&] { return engine.held.load(); }));

    std::vector<float> seen;  // the hue as calls queued between the setters find it
    // Queued straight on the loop without a key, so it also keeps setters from giving way across
    // it. The vector is filled on the engine thread and read only after recordsOf() has waited for
    // these tasks.
    auto look = [&] { EngineLoop::instance().enqueue([&] { seen.push_back(registered(hue)->value); }); };
    // The first look must find 0.1, so that setter cannot give way to the later ones. No look lies
    // between 0.2 and 0.9, so whether 0.2 ever runs is left open and only 0.9 is checked.
    hlc_set_parameter_value(hue.c_str(), 0.1f);
    look();
    hlc_set_parameter_value(other.c_str(), 0.7f);
    hlc_set_parameter_value(hue.c_str(), 0.2f);
    // Has to keep its place after the 0.7: run before it, the reset would be overwritten and the
    // parameter would end on 0.7.
    hlc_reset_parameter(other.c_str());
    hlc_set_parameter_value(hue.c_str(), 0.9f);
    look();
    EXPECT_TRUE(engine.held.load()) << "a setter waited for the engine";
    // Must come before recordsOf(), which waits for the engine: with the gate shut it would return
    // only once the 20 s hold had run out.
    engine.open();
    const auto values = recordsOf(effect);  // a read waits for every call queued before it
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], 0.1f) << "a read queued after a setter finds its value";
    EXPECT_FLOAT_EQ(seen[1], 0.9f);
    EXPECT_FLOAT_EQ(values.at("Hue").info.value, 0.9f);
    EXPECT_FLOAT_EQ(values.at(otherName).info.value, otherDefault) << "the reset queued after 0.7 came last";

    // Capturing starts only here, so the warnings compared at the end come from the removal and
    // the setters around it.
    LogCapture log;
    hlc_set_parameter_value(hue.c_str(), 0.3f);
    hlc_remove_connectable(effect.c_str());
    hlc_set_parameter_value(hue.c_str(), 0.6f);
    hlc_set_parameter_string(hue.c_str(), "gone");
    // Drains the queue, so the late setters have really run against the removed node before the
    // registry and the log are checked.
    runOnEngineThread([] {});
    EXPECT_EQ(registered(hue), nullptr);
    EXPECT_EQ(warnings(log), std::vector<std::string>{});  // the engine's own start may still say what it found
}

// An integer far outside a float knob's range stops at the range, on every effect, generator scene
// and input kind the catalogue offers, also where the range holds no whole number (0.001 to 0.1):
// the value is the bound there, and the integer mirror its truncation.
TEST_F(ParameterEntries, IntegerWritesKeepEveryFloatKnobOfEveryKindInItsRange) {
    TempDir pictures;
    const std::filesystem::path picture = pictures.path() / "grey.png";
    // A real 4 by 4 picture with four bytes per pixel, so that the image input has a file to open.
    ASSERT_TRUE(writePng(picture, 4, 4, std::vector<uint8_t>(4 * 4 * 4, 200)));
    std::vector<std::string> nodes;
    // A null id counts as a failure but does not stop the test, so one kind that makes nothing
    // does not hide the results of the rest.
    auto add = [&](char* id, const std::string& kind) {
        EXPECT_NE(id, nullptr) << "the catalogue offers " << kind << ", which makes nothing";
        if (id) nodes.push_back(take(id));
    };
    auto addInput = [&](int kind) -> char* {
        switch (kind) {
            case VideoSourceType_Text:
                return hlc_add_text_video_source(nullptr);
            case VideoSourceType_Icon:
                return hlc_add_icon_video_source(nullptr);
            case VideoSourceType_Image:
                return hlc_add_image_video_source(nullptr, picture.c_str());
            case VideoSourceType_Webcam:
                return hlc_add_webcam_video_source(nullptr, 0);
            default:
                // An input kind without a case of its own ends up here, and add() then reports it
                // by name. A kind newly offered by the catalogue needs a case above.
                return nullptr;
        }
    };
    // Hundreds of nodes log their set-up. This machine has no camera: the camera layer's stand-in.
    LogCapture quiet;
    setCameraCaptureFactory([] { return makeTestCameraCapture({}); });
    int count = 0;
    HLCCatalogEntry* effects = hlc_get_shader_types(0, &count);
    for (int i = 0; i < count; ++i) add(hlc_add_shader(effects[i].type), effects[i].name);
    hlc_free_shader_types(effects, count);
    HLCCatalogEntry* scenes = hlc_get_source_shader_types(&count);
    for (int i = 0; i < count; ++i) add(hlc_add_shader_video_source(scenes[i].type), scenes[i].name);
    hlc_free_shader_types(scenes, count);
    HLCCatalogEntry* inputs = hlc_get_input_types(&count);
    for (int i = 0; i < count; ++i) add(addInput(inputs[i].type), inputs[i].name);
    hlc_free_input_types(inputs, count);
    setCameraCaptureFactory({});
    // Guards the loops below, which would pass without checking anything if the catalogue came
    // back empty.
    ASSERT_GT(nodes.size(), 150u);

    size_t floats = 0, withoutWholeNumber = 0;
    // The largest int has no exact float and rounds up to 2147483648, which no longer fits an int,
    // while the smallest int and 1 << 30 convert exactly. The smallest one tests the lower bound,
    // the other two the upper.
    for (int n : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1 << 30}) {
        SCOPED_TRACE(n);
        for (const std::string& node : nodes)
            for (const auto& [name, record] : recordsOf(node))
                if (record.info.type == ParameterType_Float) hlc_set_parameter_int(record.paramId.c_str(), n);
        // Starts the counts afresh for each number, so the totals checked at the end are those of
        // one walk and not of three added up.
        floats = withoutWholeNumber = 0;
        // Reads in a second pass, after every write of this round. A write that pushed another
        // knob of the same node out of its range would show up here as well.
        for (const std::string& node : nodes) {
            for (const auto& [name, record] : recordsOf(node)) {
                const HLCParameterInfo& info = record.info;
                if (info.type != ParameterType_Float) continue;
                ++floats;
                // The smallest whole number not below min lies above max. For 0.001 to 0.1 it is
                // 1, so the range counts; for 0 to 1 it is 0, so it does not.
                if (std::ceil(info.min) > info.max) ++withoutWholeNumber;
                // Ordering the two ends first lets the check also hold for a knob whose min is
                // larger than its max.
                EXPECT_GE(info.value, std::min(info.min, info.max)) << node << " " << name;
                EXPECT_LE(info.value, std::max(info.min, info.max)) << node << " " << name;
                // Truncation goes towards zero, so a knob held at 0.1 has the mirror 0, even
                // though 0 lies outside a range that starts at 0.001.
                EXPECT_EQ(info.intValue, static_cast<int>(std::trunc(info.value))) << node << " " << name;
            }
        }
    }
    EXPECT_GT(floats, 500u);
    EXPECT_GT(withoutWholeNumber, 10u) << "the walk meets ranges that hold no whole number";
}
