/*
 * Pins down Parameter itself, which keeps one number in three forms: value, intValue and
 * boolValue. The plain setters accept finite values beyond the range, while setValueInRange,
 * setIntValueInRange and load() stop at its ends. The tests follow these rules through
 * construction, saving and loading, and then through drivers, where another parameter moves this
 * one. A driver can only be attached to a Parameter owned by a shared_ptr, so those tests use
 * make_shared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

#include "engine/core/ObjectRegistry.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"
#include "engine/parameters/ParameterService.h"

namespace {

// A class that is absent from the registry's JSON counts as 0, so the helper also works before the
// first object exists.
int liveCount(const std::string& className) {
    auto live = nlohmann::json::parse(ObjectRegistry::instance().toJson())["live"];
    return live.contains(className) ? live[className].get<int>() : 0;
}

struct MirrorCase {
    const char* label;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*write)(Parameter&);
    float value;
    int32_t intValue;
    bool boolValue;
};

TEST(ParameterTest, WritesFollowTheMirrorRule) {
    // intValue drops the fraction toward zero and saturates, since converting 1e20 to int32_t
    // directly would be undefined. boolValue is on only above 0.0001, compared in double: 0.0001f
    // is slightly less than that, so it counts as off. The loaded mirror row shows that a saved
    // intValue is limited separately: 3000000000 becomes 10 while value stays 1.
    const MirrorCase cases[] = {
        {"float 2.7", [](Parameter& p) { p.setValue(2.7f); }, 2.7f, 2, true},
        {"float -2.7 truncates toward zero", [](Parameter& p) { p.setValue(-2.7f); }, -2.7f, -2, false},
        {"float -0.5", [](Parameter& p) { p.setValue(-0.5f); }, -0.5f, 0, false},
        {"float 0.0001f is below 0.0001 in double", [](Parameter& p) { p.setValue(0.0001f); }, 0.0001f, 0, false},
        {"float just above threshold", [](Parameter& p) { p.setValue(0.00011f); }, 0.00011f, 0, true},
        {"float below threshold", [](Parameter& p) { p.setValue(0.00005f); }, 0.00005f, 0, false},
        {"float 0", [](Parameter& p) { p.setValue(0.0f); }, 0.0f, 0, false},
        {"int 3", [](Parameter& p) { p.setIntValue(3); }, 3.0f, 3, true},
        {"int -4", [](Parameter& p) { p.setIntValue(-4); }, -4.0f, -4, false},
        {"int 0", [](Parameter& p) { p.setIntValue(0); }, 0.0f, 0, false},
        {"bool true", [](Parameter& p) { p.setBoolValue(true); }, 1.0f, 1, true},
        {"bool false", [](Parameter& p) { p.setBoolValue(false); }, 0.0f, 0, false},
        {"huge float saturates the integer", [](Parameter& p) { p.setValue(1e20f); }, 1e20f,
         std::numeric_limits<int32_t>::max(), true},
        // The writes of people, controllers and files stop at the ends of the range (-10 to 10).
        {"3e9 from outside", [](Parameter& p) { setValueInRange(p, 3e9f); }, 10.0f, 10, true},
        {"-3e9 from outside", [](Parameter& p) { setValueInRange(p, -3e9f); }, -10.0f, -10, false},
        {"inside from outside", [](Parameter& p) { setValueInRange(p, 2.7f); }, 2.7f, 2, true},
        {"int from outside", [](Parameter& p) { setIntValueInRange(p, 2000000000); }, 10.0f, 10, true},
        {"loaded value", [](Parameter& p) { p.load({{"value", 3e9}}); }, 10.0f, 10, true},
        {"loaded bare number", [](Parameter& p) { p.load(-3e9); }, -10.0f, -10, false},
        {"loaded integer mirror", [](Parameter& p) { p.load({{"value", 1.0}, {"intValue", 3000000000LL}}); }, 1.0f, 10,
         true},
        {"a choice reaches its last option", [](Parameter& p) {
             // Sixteen options have indices 0 to 15. The last index takes the place of the range's
             // maximum, so 99 stops at 15 and not at 10.
             p.options.assign(16, "option");
             setValueInRange(p, 99.0f);
         }, 15.0f, 15, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Parameter p("Speed", 0.5f, -10.0f, 10.0f, ParameterType_Float);
        c.write(p);
        EXPECT_FLOAT_EQ(p.value, c.value);
        EXPECT_EQ(p.intValue, c.intValue);
        EXPECT_EQ(p.boolValue, c.boolValue);
    }
}

// What a parameter saves loads back unchanged, its integer mirror included where the range starts or
// ends between two whole numbers.
TEST(ParameterTest, ASavedFloatLoadsBackUnchanged) {
    struct Range {
        float value, min, max;
    };
    // In the first row 0.5 has the mirror 0, which lies below the minimum 0.01; forcing it into
    // the range would change it to 1. The second row does the same at the upper end, and the third
    // range holds no whole number.
    for (const Range& r : {Range{0.5f, 0.01f, 2.0f}, Range{-0.5f, -2.0f, -0.01f}, Range{0.5f, 0.2f, 0.8f},
                           Range{2.7f, 0.5f, 3.5f}}) {
        SCOPED_TRACE(std::to_string(r.value) + " in " + std::to_string(r.min) + ".." + std::to_string(r.max));
        const Parameter saved("Block Size", r.value, r.min, r.max, ParameterType_Float);
        // Starts at 1, which is none of the saved values, so equality afterwards can only come
        // from load(). The constructor accepts it even where 1 is outside the range.
        Parameter loaded("Block Size", 1.0f, r.min, r.max, ParameterType_Float);
        loaded.load(saved.serialize());
        EXPECT_EQ(loaded.serialize(), saved.serialize());
    }
}

// An integer written into a range stops at the nearest whole number inside it; a range that holds
// none keeps the nearer bound as its value, the bound's truncation as its integer mirror, and loads
// back as it was saved.
TEST(ParameterTest, IntegerWritesStopInsideTheRange) {
    struct Case {
        float min, max;
        int32_t n;
        float value;
        int32_t intValue;
    };
    // The range 0.001 to 0.1 holds no whole number, so a huge n gives the bound 0.1 with mirror 0.
    // For -2.9 to -2.1 the mirror is -2, itself outside the range. In 0.5 to 3.5 the whole numbers
    // 1 and 3 are the ends, so 100 gives 3 and not 3.5.
    const Case cases[] = {
        {0.001f, 0.1f, std::numeric_limits<int32_t>::max(), 0.1f, 0},
        {0.001f, 0.1f, std::numeric_limits<int32_t>::min(), 0.001f, 0},
        {0.001f, 0.1f, 1 << 30, 0.1f, 0},
        {-2.9f, -2.1f, 0, -2.1f, -2},
        {-2.9f, -2.1f, -1000, -2.9f, -2},
        {0.5f, 3.5f, 100, 3.0f, 3},
        {0.5f, 3.5f, -100, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " into " + std::to_string(c.min) + ".." + std::to_string(c.max));
        Parameter p("Grid Density", (c.min + c.max) / 2.0f, c.min, c.max, ParameterType_Float);
        setIntValueInRange(p, c.n);
        EXPECT_FLOAT_EQ(p.value, c.value);
        EXPECT_EQ(p.intValue, c.intValue);
        EXPECT_EQ(p.boolValue, c.value > 0.0001f);
        Parameter loaded("Grid Density", c.min, c.min, c.max, ParameterType_Float);
        loaded.load(p.serialize());
        EXPECT_EQ(loaded.serialize(), p.serialize());
    }
}

TEST(ParameterTest, NonFiniteWritesAreRefused) {
    Parameter p("Speed", 0.25f, ParameterType_Float);
    // The range check must not turn NaN into a bound: the write is refused and reported by the
    // return value.
    EXPECT_FALSE(setValueInRange(p, std::nanf("")));
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(p.setValue(bad));
        EXPECT_FLOAT_EQ(p.value, 0.25f);
        // 0.25 truncates to 0, so these are the mirrors from construction; a refused write changes
        // none of the three.
        EXPECT_EQ(p.intValue, 0);
        EXPECT_TRUE(p.boolValue);
    }
    // A constructor has no return value for refusing, so NaN becomes 0. The default is replaced
    // too, which keeps resetValue() from bringing NaN back.
    Parameter fromNan("Speed", std::nanf(""), ParameterType_Float);
    EXPECT_EQ(fromNan.value, 0.0f);
    EXPECT_EQ(fromNan.defaultValue, 0.0f);
}

TEST(ParameterTest, ConstructorsSetMirrorsRangeAndDefaults) {
    Parameter full("Shift", -0.5f, -1.0f, 1.0f, ParameterType_Float);
    EXPECT_TRUE(full.boolValue);  // any non-zero value is on at construction
    EXPECT_EQ(full.intValue, 0);
    EXPECT_EQ(full.min, -1.0f);
    EXPECT_EQ(full.max, 1.0f);

    // setValue(0.00005f) would leave the flag off. The constructor with a range tests for non-zero
    // instead, while the one without a range gives off for -0.5.
    EXPECT_TRUE(Parameter("Tiny", 0.00005f, 0.0f, 1.0f, ParameterType_Float).boolValue);
    EXPECT_FALSE(Parameter("Negative", -0.5f, ParameterType_Float).boolValue);

    // Without a range argument the range is 0 to 1, and the starting value is kept even when it
    // lies outside.
    Parameter unclamped("Count", 2.7f, ParameterType_Int);
    EXPECT_EQ(unclamped.min, 0.0f);
    EXPECT_EQ(unclamped.max, 1.0f);
    EXPECT_FLOAT_EQ(unclamped.value, 2.7f);
    EXPECT_EQ(unclamped.intValue, 2);
    EXPECT_EQ(unclamped.type, ParameterType_Int);

    Parameter colour("Tint", ParameterType_Color);
    EXPECT_EQ(colour.value, 0.0f);
    EXPECT_FALSE(colour.boolValue);
    EXPECT_EQ(*colour.color, (std::array<float, 4>{0, 0, 0, 1}));
    // setColor writes into the existing array, so a holder of this pointer sees the new colour
    // without fetching it again.
    auto shared = colour.color;
    colour.setColor(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(*shared, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));

    Parameter reset("Speed", 0.7f, ParameterType_Float);
    reset.setValue(0.1f);
    // setValue leaves defaultValue alone, so the reset goes back to the constructor's 0.7.
    reset.resetValue();
    EXPECT_FLOAT_EQ(reset.value, 0.7f);
    EXPECT_EQ(reset.defaultValue, 0.7f);
}

TEST(ParameterTest, ParamIdIsNameDashAndEightHexDigits) {
    // regex_match has to cover the whole string, so a longer suffix or upper-case digits would
    // fail.
    const std::regex idForm("Speed-[0-9a-f]{8}");
    EXPECT_TRUE(std::regex_match(Parameter("Speed", ParameterType_Float).paramId, idForm));
    EXPECT_TRUE(std::regex_match(makeParameterId("Speed"), idForm));
    EXPECT_TRUE(std::regex_match(Parameter("", ParameterType_Float).paramId, std::regex("-[0-9a-f]{8}")));
}

struct DriverCase {
    float min, max, shift, scale, driver, expected;
};

TEST(ParameterTest, AppliesAudioDriverWithinRange) {
    // The rows follow min + (max - min) * (shift + 0.1 * scale * (driver - 0.5)). The first is 10
    // * (0.5 + 0.05) = 5.5. Shift 1 gives 10.5 and shift 0 gives -0.5, which stop at 10 and 0. The
    // reversed range 1 to 0 ends at its min, 1.
    const DriverCase cases[] = {
        {0, 10, 0.5f, 1, 1.0f, 5.5f}, {0, 10, 0.5f, 1, 0.0f, 4.5f},  {0, 10, 0.5f, 2, 1.0f, 6.0f},
        {0, 10, 0.5f, 2, 0.0f, 4.0f}, {0, 10, 1.0f, 1, 1.0f, 10.0f}, {0, 10, 0.0f, 1, 0.0f, 0.0f},
        {0, 10, 0.5f, 1, 0.5f, 5.0f}, {1, 0, 0.5f, 1, 0.7f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.min << ".." << c.max << " shift " << c.shift << " scale "
                                        << c.scale << " driver " << c.driver);
        auto feature = std::make_shared<Parameter>("Loudness", c.driver, ParameterType_Float);
        auto p = std::make_shared<Parameter>("Speed", 0.0f, c.min, c.max, ParameterType_Float);
        // This creates driverShift and driverScale, so it has to come before they are written.
        p->setDriver(feature);
        p->driverShift->setValue(c.shift);
        p->driverScale->setValue(c.scale);
        p->applyDriver();
        EXPECT_FLOAT_EQ(p->value, c.expected);
        p->removeDriver();
    }
}

TEST(ParameterTest, DriverLifecycleAndShortIds) {
    auto* service = ParameterService::getService();
    auto feature = std::make_shared<Parameter>("Loudness", 1.0f, ParameterType_Float);
    auto p = std::make_shared<Parameter>("Speed", 0.0f, 0.0f, 10.0f, ParameterType_Float);

    p->setDriver(feature);
    p->driverShift->setValue(0.9f);
    // Setting a driver again starts over with shift 0.5 and scale 1, and does not add a second
    // entry to the service's list.
    p->setDriver(feature);
    EXPECT_EQ(service->drivenParameters.size(), 1u);
    EXPECT_FLOAT_EQ(p->driverShift->value, 0.5f);
    EXPECT_FLOAT_EQ(p->driverScale->value, 1.0f);
    EXPECT_EQ(p->driverShift->name, "shift");
    EXPECT_EQ(p->driverScale->max, 2.0f);

    service->update();
    EXPECT_FLOAT_EQ(p->value, 5.5f);

    p->paramId = "Speed";  // a loaded id this short is never driven
    p->setValue(3.0f);
    service->update();
    EXPECT_FLOAT_EQ(p->value, 3.0f);

    p->removeDriver();
    EXPECT_TRUE(service->drivenParameters.empty());
    EXPECT_FALSE(p->driver);
    EXPECT_FALSE(p->driverShift);

    // Attaching a driver needs a shared_ptr to the parameter itself; one on the stack has no such
    // owner, so the call throws.
    Parameter unowned("Loose", ParameterType_Float);
    EXPECT_THROW(unowned.setDriver(feature), std::bad_weak_ptr);
}

TEST(ParameterTest, RegistryCountsLiveParameters) {
    int before = liveCount("Parameter");
    {
        auto p = std::make_shared<Parameter>("Speed", ParameterType_Float);
        Parameter q("Other", 1.0f, ParameterType_Float);
        EXPECT_EQ(liveCount("Parameter"), before + 2);
        p->setDriver(std::make_shared<Parameter>("Loudness", ParameterType_Float));
        EXPECT_EQ(liveCount("Parameter"), before + 5);  // driver, shift and scale
        // setDriver put the parameter on the service's driven list, which outlives this scope.
        // Taking it off and dropping driver, shift and scale lets the count return to its start.
        p->removeDriver();
    }
    EXPECT_EQ(liveCount("Parameter"), before);
}

}  // namespace
