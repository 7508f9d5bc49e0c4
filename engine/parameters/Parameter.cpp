#include "engine/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Identifiers.h"
#include "engine/core/Logging.h"
#include "engine/parameters/DriverLookup.h"
#include "engine/parameters/ParameterRange.h"
#include "engine/parameters/ParameterService.h"

namespace {

constexpr double boolThreshold = 0.0001;

// Truncation toward zero that saturates instead of overflowing for values beyond int32.
int32_t truncateToInt(float x) {
    if (std::isnan(x)) return 0;
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(x)), lowest, highest));
}

float finiteOrZero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

// A JSON number (or boolean, as 0/1) as a float; nlohmann's type error for anything else, and a
// range error for a number no float can hold.
float jsonFloat(const nlohmann::json& member) {
    if (member.is_boolean()) return member.get<bool>() ? 1.0f : 0.0f;
    double x = member.get<double>();
    if (std::isfinite(x) && std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max()))
        throw std::range_error("number out of float range");
    return static_cast<float>(x);
}

// A JSON number (or boolean) truncated toward zero, saturating at the int32 limits.
int32_t jsonInt(const nlohmann::json& member) {
    if (member.is_boolean()) return member.get<bool>() ? 1 : 0;
    if (member.is_number_integer()) {
        if (member.is_number_unsigned()) {
            return static_cast<int32_t>(std::min<uint64_t>(member.get<uint64_t>(), std::numeric_limits<int32_t>::max()));
        }
        return static_cast<int32_t>(std::clamp<int64_t>(member.get<int64_t>(), std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    double x = member.get<double>();
    if (std::isnan(x)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(x), static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

// "driver" as serialize writes it: {"name", "source", "shift", "scale"}. The feature is found again
// through the audio service's lookup (the source's id, or the current input when this computer has
// no such source); null takes a driver away. A feature that cannot be found throws, so the member
// is reported and skipped like any bad one and the Parameter stays undriven.
void loadDriver(Parameter& parameter, const nlohmann::json& json) {
    if (json.is_null()) {
        if (parameter.driver) parameter.removeDriver();
        return;
    }
    const std::string featureName = json.at("name").get<std::string>();
    auto source = json.find("source");
    const std::string sourceId = source != json.end() && !source->is_null() ? source->get<std::string>() : "";
    // Both read before anything changes, so a bad number leaves the Parameter as it was.
    auto number = [&](const char* key, float fallback, float low, float high) {
        auto found = json.find(key);
        if (found == json.end()) return fallback;
        const float x = jsonFloat(*found);
        if (!std::isfinite(x)) throw std::range_error(std::string(key) + " is not finite");
        return std::clamp(x, low, high);
    };
    const float shift = number("shift", 0.5f, 0.0f, 1.0f);
    const float scale = number("scale", 1.0f, 0.0f, 2.0f);
    std::shared_ptr<Parameter> feature = findDriver(sourceId, featureName);
    if (!feature) throw std::runtime_error("no audio feature \"" + featureName + "\" to drive it");
    parameter.setDriver(feature);
    parameter.driverShift->setValue(shift);
    parameter.driverScale->setValue(scale);
}

}  // namespace

std::string makeParameterId(const std::string& name) {
    return name + "-" + randomHex(4);
}

Parameter::Parameter(const std::string& name, float value, float min, float max, ParameterType type)
    : Parameter(name, value, type) {
    this->min = min;
    this->max = max;
    // Construction reads any non-zero value as on, unlike later writes.
    boolValue = this->value != 0.0f;
}

Parameter::Parameter(const std::string& name, float value, ParameterType type)
    : name(name),
      defaultValue(finiteOrZero(value)),
      value(defaultValue),
      intValue(truncateToInt(defaultValue)),
      boolValue(static_cast<double>(defaultValue) > boolThreshold),
      type(type),
      color(std::make_shared<std::array<float, 4>>(std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f})) {
    lifetime.track("Parameter");
    paramId = makeParameterId(name);
}

Parameter::Parameter(const std::string& name, ParameterType type) : Parameter(name, 0.0f, type) {}

bool Parameter::setValue(float x) {
    if (!std::isfinite(x)) return false;
    value = x;
    intValue = truncateToInt(x);
    boolValue = static_cast<double>(x) > boolThreshold;
    return true;
}

void Parameter::setIntValue(int32_t n) {
    intValue = n;
    value = static_cast<float>(n);
    boolValue = static_cast<double>(value) > boolThreshold;
}

void Parameter::setBoolValue(bool b) {
    intValue = b ? 1 : 0;
    boolValue = b;
    value = b ? 1.0f : 0.0f;
}

float clampToRange(const Parameter& parameter, float x) {
    // A colour or a text has no range of its own: its 0..1 is only the constructor's default.
    if (parameter.type == ParameterType_Color || parameter.type == ParameterType_Text) return x;
    float high = parameter.max;
    // A choice reaches every option, whatever range it was made with.
    if (!parameter.options.empty()) high = std::max(high, static_cast<float>(parameter.options.size() - 1));
    return std::max(parameter.min, std::min(x, high));
}

int32_t wholeInRange(const Parameter& parameter, int32_t n) {
    const float clamped = clampToRange(parameter, static_cast<float>(n));
    if (clamped == static_cast<float>(n)) return n;
    const float whole = clamped > static_cast<float>(n) ? std::ceil(clamped) : std::floor(clamped);
    // No whole number inside a range narrower than one: the bound's truncation.
    return truncateToInt(clampToRange(parameter, whole) == whole ? whole : clamped);
}

// A loaded integer mirror. A float's is its value truncated toward zero, so the truncation of any
// value in range stands (0 where the range starts just above it); other types keep a whole number in range.
int32_t loadedMirrorInRange(const Parameter& parameter, int32_t n) {
    if (parameter.type != ParameterType_Float) return wholeInRange(parameter, n);
    const float highest = std::numeric_limits<float>::max();
    return std::clamp(n, truncateToInt(clampToRange(parameter, -highest)), truncateToInt(clampToRange(parameter, highest)));
}

bool setValueInRange(Parameter& parameter, float x) {
    if (!std::isfinite(x)) return false;
    return parameter.setValue(clampToRange(parameter, x));
}

void setIntValueInRange(Parameter& parameter, int32_t n) {
    const int32_t whole = wholeInRange(parameter, n);
    // A range that holds no whole number keeps the bound itself; only the mirror is truncated.
    if (clampToRange(parameter, static_cast<float>(whole)) != static_cast<float>(whole))
        parameter.setValue(clampToRange(parameter, static_cast<float>(n)));
    else
        parameter.setIntValue(whole);
}

void Parameter::resetValue() {
    setValue(defaultValue);
}

void Parameter::setColor(float r, float g, float b, float a) {
    *color = {r, g, b, a};
}

void Parameter::setDriver(std::shared_ptr<Parameter> newDriver) {
    driver = std::move(newDriver);
    driverShift = std::make_shared<Parameter>("shift", 0.5f, 0.0f, 1.0f, ParameterType_Float);
    driverScale = std::make_shared<Parameter>("scale", 1.0f, 0.0f, 2.0f, ParameterType_Float);
    ParameterService::getService()->addDrivenParameter(shared_from_this());
}

void Parameter::removeDriver() {
    driver.reset();
    driverShift.reset();
    driverScale.reset();
    ParameterService::getService()->removeDrivenParameter(shared_from_this());
}

void Parameter::applyDriver() {
    // Only a loaded id can be this short; such a Parameter is never driven.
    if (!driver || paramId.size() <= 5) return;
    float range = max - min;
    float shift = driverShift ? driverShift->value : 0.5f;
    float scale = driverScale ? driverScale->value : 1.0f;
    float offset = (driver->value - 0.5f) * range * scale * 0.1f;
    float centre = range * shift + min;
    setValueInRange(*this, offset + centre);
}

nlohmann::json Parameter::serialize() const {
    nlohmann::json json = nlohmann::json::object();
    json["name"] = name;
    json["paramId"] = paramId;
    json["midiDescriptor"] = midiDescriptor;
    json["value"] = value;
    json["intValue"] = intValue;
    json["boolValue"] = boolValue;
    json["favorited"] = favorited;
    if (!stringValue.empty()) json["stringValue"] = stringValue;
    // Always written: no Parameter's colour starts as (0, 0, 0, 0), so leaving transparent black out
    // would read back as the opaque default.
    const std::array<float, 4>& rgba = *color;
    json["r"] = rgba[0];
    json["g"] = rgba[1];
    json["b"] = rgba[2];
    json["a"] = rgba[3];
    // Optional: files written before drivers were saved lack it, and load leaves such a Parameter
    // undriven. The source id tells a file that drove from system audio from one that drove from a
    // microphone, whichever input is current when it is opened.
    if (driver) {
        json["driver"] = {{"name", driver->name},
                          {"source", driver->settingsId},
                          {"shift", driverShift ? driverShift->value : 0.5f},
                          {"scale", driverScale ? driverScale->value : 1.0f}};
    }
    return json;
}

void Parameter::load(nlohmann::json json) {
    if (json.is_number()) {
        // Older files stored the bare value; one no float can hold leaves the Parameter as it was.
        try {
            if (!setValueInRange(*this, jsonFloat(json)))
                logMessage("Parameter %s: ignoring a value that is not finite", name.c_str());
        } catch (const std::exception& error) {
            logMessage("Parameter %s: skipping %s: %s", name.c_str(), json.dump().c_str(), error.what());
        }
        return;
    }
    if (!json.is_object()) return;

    // Each member on its own: a bad one is reported and skipped, the rest still apply.
    auto apply = [&](const char* key, auto&& read) {
        auto found = json.find(key);
        if (found == json.end()) return;
        try {
            read(*found);
        } catch (const std::exception& error) {
            logMessage("Parameter %s: skipping \"%s\": %s", name.c_str(), key, error.what());
        }
    };
    apply("value", [&](const nlohmann::json& member) {
        if (!setValueInRange(*this, jsonFloat(member))) throw std::range_error("value is not finite");
    });
    apply("intValue", [&](const nlohmann::json& member) { intValue = loadedMirrorInRange(*this, jsonInt(member)); });
    apply("boolValue", [&](const nlohmann::json& member) { boolValue = member.get<bool>(); });
    apply("stringValue", [&](const nlohmann::json& member) { stringValue = member.get<std::string>(); });
    apply("midiDescriptor", [&](const nlohmann::json& member) { midiDescriptor = member.get<std::string>(); });
    apply("paramId", [&](const nlohmann::json& member) { paramId = member.get<std::string>(); });
    apply("r", [&](const nlohmann::json& member) {
        // All four or none: a partial colour would mix stored and current components.
        std::array<float, 4> rgba{jsonFloat(member), 0.0f, 0.0f, 0.0f};
        const char* others[] = {"g", "b", "a"};
        for (int i = 0; i < 3; ++i) {
            auto component = json.find(others[i]);
            if (component == json.end()) throw std::range_error(std::string("colour without \"") + others[i] + "\"");
            rgba[i + 1] = jsonFloat(*component);
        }
        *color = rgba;
    });
    apply("favorited", [&](const nlohmann::json& member) { favorited = member.get<bool>(); });
    apply("driver", [&](const nlohmann::json& member) { loadDriver(*this, member); });
}

