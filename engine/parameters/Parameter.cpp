#include "engine/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Identifiers.h"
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
    setValue(std::max(min, std::min(offset + centre, max)));
}
