/*
 * Exercises the oscillation service through its singleton: oscillators are registered, switched
 * on, ticked by update(), re-keyed, selected, and written to a JSON section that is read back.
 * Registration is keyed by the target's paramId, while a separate list holds the oscillators that
 * are switched on. The tests compare whole lists and sections, so they need a service that starts
 * without entries from another test. The last test covers the shared time record, which registers
 * with both services and turns elapsed seconds into a time value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/LayoutStateService.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "tests/parameters/StdoutCapture.h"

namespace {

using nlohmann::json;

// The new oscillator is disabled, with outputs 0.3 and 0.7 inside the target range 0 to 1. The
// target starts at 0, outside that band, so a tick shows up as a changed value.
std::shared_ptr<WaveformOscillator> makeWave(const std::string& name) {
    return std::make_shared<WaveformOscillator>(
        std::make_shared<Parameter>(name, 0.0f, 0.0f, 1.0f, ParameterType_Float));
}

TEST(OscillationServiceTest, EnablingKeepsTheActiveListInOrder) {
    auto* service = OscillationService::getService();
    auto a = makeWave("A"), b = makeWave("B");
    service->addOscillator(a);
    service->addOscillator(b);
    EXPECT_TRUE(service->activeOscillators.empty());
    EXPECT_EQ(service->oscillatorForParameter(a->target), a);
    EXPECT_EQ(service->oscillatorForParameter(std::make_shared<Parameter>("C", ParameterType_Float)), nullptr);

    // b is enabled first so that the expected {b, a} can only come from the order of enabling, not
    // of adding. The repeated call for a must not list it twice.
    service->setOscillatorEnabled(b, true);
    service->setOscillatorEnabled(a, true);
    service->setOscillatorEnabled(a, true);
    EXPECT_EQ(service->activeOscillators, (std::vector<std::shared_ptr<Oscillator>>{b, a}));
    // Parameter::setBoolValue(true) would also set value to 1, so this pair of checks shows that
    // the service writes the flag directly.
    EXPECT_TRUE(a->enabled->boolValue);
    EXPECT_EQ(a->enabled->value, 0.0f);  // only the boolean switch is written
    EXPECT_EQ(service->enabledOscillators(), (std::set<std::shared_ptr<Oscillator>>{a, b}));

    service->setOscillatorEnabled(b, false);
    service->setOscillatorEnabled(b, false);
    EXPECT_EQ(service->activeOscillators, (std::vector<std::shared_ptr<Oscillator>>{a}));

    // An oscillator that arrives already enabled joins the active list during addOscillator. With
    // a still listed, the size is 2 even after the second add.
    auto alreadyOn = makeWave("D");
    alreadyOn->enabled->setBoolValue(true);
    service->addOscillator(alreadyOn);
    service->addOscillator(alreadyOn);
    EXPECT_EQ(service->activeOscillators.size(), 2u);

    // Removal goes by target parameter, and one without an oscillator is passed over. It also
    // clears the enabled flag, so a removed oscillator is not left marked as running.
    service->removeOscillators({a->target, std::make_shared<Parameter>("None", ParameterType_Float)});
    EXPECT_FALSE(a->enabled->boolValue);
    EXPECT_EQ(service->oscillatorForParameter(a->target), nullptr);
    EXPECT_EQ(service->activeOscillators, (std::vector<std::shared_ptr<Oscillator>>{alreadyOn}));
}

TEST(OscillationServiceTest, UpdateTicksOnlyWhileTheSwitchIsOn) {
    ofSetElapsedTimeSource([] { return 1.0; });
    auto* service = OscillationService::getService();
    auto* layout = LayoutStateService::getService();
    auto on = makeWave("On"), off = makeWave("Off");
    service->addOscillator(on);
    service->addOscillator(off);
    service->setOscillatorEnabled(on, true);

    // A tick needs both switches: the oscillator is in the active list here, yet its target stays
    // 0 while the layout switch is off.
    layout->oscillationEnabled = false;
    service->update();
    EXPECT_EQ(on->target->value, 0.0f);
    service->setOscillatorEnabled(off, true);  // the list still changes while switched off
    service->setOscillatorEnabled(off, false);
    EXPECT_EQ(service->activeOscillators.size(), 1u);

    layout->oscillationEnabled = true;
    service->update();
    // The phase is picked at construction, so the sine can stand anywhere from -1 to 1, which maps
    // to 0.3 to 0.7. The single history point shows that the earlier update did not tick.
    EXPECT_GE(on->target->value, 0.3f);
    EXPECT_LE(on->target->value, 0.7f);
    EXPECT_EQ(on->history.size(), 1u);
    EXPECT_EQ(off->target->value, 0.0f);
    EXPECT_TRUE(off->history.empty());
    ofSetElapsedTimeSource({});
}

TEST(OscillationServiceTest, RekeyAndSelection) {
    auto* service = OscillationService::getService();
    auto osc = makeWave("Speed");
    service->addOscillator(osc);
    // The old id has to be kept before the rename, because the map entry stays under it until
    // rekeyOscillator moves it.
    std::string oldId = osc->target->paramId;
    osc->target->paramId = "Speed-loaded00";
    service->rekeyOscillator(oldId, osc->target);
    EXPECT_EQ(service->oscillators.count(oldId), 0u);
    EXPECT_EQ(service->oscillatorForParameter(osc->target), osc);

    auto other = makeWave("Other");
    service->addOscillator(other);
    service->rekeyOscillator(other->target->paramId, osc->target);  // not osc's target: nothing moves
    EXPECT_EQ(service->oscillatorForParameter(other->target), other);

    // Selecting also enables the oscillator. Toggling again clears only the selection, so it keeps
    // running unselected.
    service->toggleOscillatorSelection(osc, osc->target);
    EXPECT_EQ(service->selectedOscillator, osc);
    EXPECT_TRUE(osc->enabled->boolValue);
    service->toggleOscillatorSelection(osc, osc->target);
    EXPECT_EQ(service->selectedOscillator, nullptr);
    EXPECT_TRUE(osc->enabled->boolValue);
}

TEST(OscillationServiceTest, SectionSavesAndRestoresEnabledWaveforms) {
    auto* service = OscillationService::getService();
    auto saved = makeWave("Saved"), disabled = makeWave("Disabled");
    auto feature = std::make_shared<Parameter>("Loudness", ParameterType_Float);
    auto values = std::make_shared<ValueOscillator>(feature);
    values->enabled->setBoolValue(true);
    for (const std::shared_ptr<Oscillator>& osc :
         {std::shared_ptr<Oscillator>(saved), std::shared_ptr<Oscillator>(disabled),
          std::shared_ptr<Oscillator>(values)}) {
        service->addOscillator(osc);
    }
    saved->frequency->setValue(2.5f);
    saved->minOutput->setValue(0.1f);
    saved->maxOutput->setValue(0.9f);
    saved->waveShape->setIntValue(WaveShape_Moire);
    service->setOscillatorEnabled(saved, true);
    // Only enabled waveforms are written: one oscillator is off and another is a ValueOscillator,
    // so a single key remains.
    json written = service->config();
    EXPECT_EQ(written, (json{{saved->target->paramId, {{"freq", 2.5f}, {"maxOutput", 0.9f}, {"minOutput", 0.1f}}}}));

    // A reloaded workspace: a fresh oscillator on a Parameter that took the saved id.
    service->removeOscillators({saved->target});
    auto reloaded = makeWave("Saved");
    // The id must be taken over before addOscillator, which files the oscillator under the id it
    // has at that moment.
    reloaded->target->paramId = saved->target->paramId;
    service->addOscillator(reloaded);
    service->loadConfig(written);
    EXPECT_TRUE(reloaded->enabled->boolValue);
    EXPECT_FLOAT_EQ(reloaded->frequency->value, 2.5f);
    EXPECT_FLOAT_EQ(reloaded->minOutput->value, 0.1f);
    EXPECT_FLOAT_EQ(reloaded->maxOutput->value, 0.9f);
    EXPECT_EQ(reloaded->waveShape->intValue, 0);  // the shape is not saved
    EXPECT_EQ(service->config(), written);
}

TEST(OscillationServiceTest, LoadReadsLegacyAndPartialEntries) {
    auto* service = OscillationService::getService();
    auto legacy = makeWave("Legacy"), partial = makeWave("Partial");
    auto values = std::make_shared<ValueOscillator>(std::make_shared<Parameter>("Lows", ParameterType_Float));
    for (const std::shared_ptr<Oscillator>& osc :
         {std::shared_ptr<Oscillator>(legacy), std::shared_ptr<Oscillator>(partial),
          std::shared_ptr<Oscillator>(values)}) {
        service->addOscillator(osc);
    }
    // Legacy entries carry amp and shift in place of outputs; 0.5 and 0.5 become 0.35 and 0.65. A
    // minOutput without a maxOutput is ignored, so the second entry keeps 0.3 and 0.7 but still
    // takes its frequency.
    json section = {{legacy->target->paramId, {{"amp", 0.5}, {"shift", 0.5}}},
                    {partial->target->paramId, {{"freq", 3}, {"minOutput", 0.05}}},
                    {values->target->paramId, {{"freq", 3}}},
                    {"Gone-12345678", {{"freq", 1}}}};
    // JSON objects sort their keys, so the unknown Gone id comes ahead of Legacy and Partial. Both
    // still load, so an unknown id costs one printed line and does not stop the rest.
    std::string out = captureStdout([&] { service->loadConfig(section); });
    EXPECT_EQ(out, "Couldn't find Gone-12345678\n");
    EXPECT_FLOAT_EQ(legacy->minOutput->value, 0.35f);
    EXPECT_FLOAT_EQ(legacy->maxOutput->value, 0.65f);
    EXPECT_EQ(legacy->frequency->value, 0.0f);  // no "freq"
    EXPECT_TRUE(legacy->enabled->boolValue);
    EXPECT_FLOAT_EQ(partial->minOutput->value, 0.3f);
    EXPECT_FLOAT_EQ(partial->maxOutput->value, 0.7f);
    EXPECT_EQ(partial->frequency->value, 3.0f);
    EXPECT_TRUE(partial->enabled->boolValue);
    EXPECT_FALSE(values->enabled->boolValue);  // not a waveform: skipped
}

TEST(OscillationServiceTest, WrongTypesChangeNothing) {
    struct Case {
        json section;
        const char* message;
    };
    auto* service = OscillationService::getService();
    auto osc = makeWave("Speed");
    service->addOscillator(osc);
    const std::string id = osc->target->paramId;
    // Speed sorts before Z-1, so the valid entry comes first in both sections. Its frequency
    // staying 1 and its flag staying off show that entries are checked before anything is written.
    const Case cases[] = {
        {{{id, {{"freq", 3}}}, {"Z-1", 4}}, "type must be object, but is number"},
        {{{id, {{"freq", 3}}}, {"Z-1", {{"freq", "fast"}}}}, "type must be number, but is string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section.dump());
        try {
            service->loadConfig(c.section);
            ADD_FAILURE() << "no type error";
        } catch (const json::type_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(osc->frequency->value, 1.0f);
        EXPECT_FALSE(osc->enabled->boolValue);
    }
    service->loadConfig(json::array({1}));  // not an object: nothing happens
    EXPECT_FALSE(osc->enabled->boolValue);
}

TEST(OscillationServiceTest, TimeParametersRegisterAndAdvance) {
    auto& record = TimeParameters::instance();
    EXPECT_EQ(record.time->name, "Time");
    EXPECT_EQ(record.time->max, 1e9f);
    EXPECT_EQ(record.timeSpeed->value, 1.0f);
    EXPECT_EQ(record.timeOffset->max, 10.0f);
    EXPECT_EQ(record.frozenTime, -1.0f);
    record.registerWithServices();
    EXPECT_EQ(ParameterService::getService()->parameterForId(record.timeSpeed->paramId), record.timeSpeed);
    EXPECT_EQ(OscillationService::getService()->oscillatorForParameter(record.time), record.timeOscillator);
    EXPECT_FALSE(record.timeOscillator->enabled->boolValue);

    record.timeSpeed->setValue(2.0f);
    record.timeOffset->setValue(0.5f);
    // Time is seconds times speed plus offset: 3 * 2 + 0.5 = 6.5.
    record.advance(3.0f);
    EXPECT_FLOAT_EQ(record.time->value, 6.5f);
    // A frozen time replaces the result outright, so the 100 seconds, speed and offset have no
    // effect. -1 means not frozen and is restored before the NaN call, which would otherwise give
    // 1.25 from the freeze and prove nothing.
    record.frozenTime = 1.25f;
    record.advance(100.0f);
    EXPECT_FLOAT_EQ(record.time->value, 1.25f);
    record.frozenTime = -1.0f;
    record.advance(std::nanf(""));
    EXPECT_FLOAT_EQ(record.time->value, 1.25f);  // a non-finite time never reaches the effects
}

}  // namespace
