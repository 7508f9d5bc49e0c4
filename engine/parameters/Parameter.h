#pragma once
// The engine's one kind of adjustable value: a named float with integer and boolean mirrors, a text,
// a shared colour, a range, and an optional audio driver. Always held through std::shared_ptr.
//
// Threads: no lock. Created, read and written on the engine thread only; writers on other threads
// hand their write to the engine task queue.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/ObjectRegistry.h"

enum ParameterType : int32_t {
    ParameterType_Float = 0,
    ParameterType_Int = 1,
    ParameterType_Bool = 2,
    ParameterType_Color = 3,
    ParameterType_Internal = 4,
    ParameterType_Text = 5,
};

// `name`, "-" and eight random lower-case hexadecimal digits.
std::string makeParameterId(const std::string& name);

class Parameter : public std::enable_shared_from_this<Parameter> {
public:
    // Value and range as given (no clamping). boolValue is (value != 0) here, unlike the mirror rule,
    // so a negative value or one in (0, 0.0001] reads as on.
    Parameter(const std::string& name, float value, float min, float max, ParameterType type);
    // Range 0 to 1; mirrors by the float rule.
    Parameter(const std::string& name, float value, ParameterType type);
    // Value 0, range 0 to 1.
    Parameter(const std::string& name, ParameterType type);

    // The mirror rule. Float: intValue = value truncated toward zero, boolValue = value > 0.0001.
    // Integer: value = n, boolValue likewise. Boolean: intValue 0/1, value 0.0/1.0.
    // A NaN or infinite float is refused: the Parameter keeps its value and false is returned.
    bool setValue(float x);
    void setIntValue(int32_t n);
    void setBoolValue(bool b);
    // Writes defaultValue back by the float rule.
    void resetValue();
    // Writes into the shared colour array, so every holder of `color` sees the change.
    void setColor(float r, float g, float b, float a);

    // Drives this Parameter from `driver` (normally an audio feature) with fresh "shift" 0.5 and
    // "scale" 1, and lists it with the parameter service. Requires ownership by a shared_ptr
    // (throws std::bad_weak_ptr otherwise, after the fields changed).
    void setDriver(std::shared_ptr<Parameter> driver);
    void removeDriver();
    // Once per frame from ParameterService::update: value = clamp((d - 0.5) * range * scale * 0.1
    // + range * shift + min) to [min, max] (min wins when min > max).
    void applyDriver();

    // The Parameter's JSON form inside a settings "param" object. Floats are the exact 32-bit values
    // widened to double; "stringValue" is left out when empty, the colour when all four are 0.
    nlohmann::json serialize() const;
    // Applies the present members in the order "value", "intValue", "boolValue", "stringValue",
    // "midiDescriptor", "paramId", colour, "favorited" (so the stored mirrors override those that
    // "value" set). A bare number is read as "value"; any other non-object changes nothing. A member
    // of the wrong JSON type (or a colour without all four components) is skipped with a log line
    // naming it; the other members still apply. Does not rekey the services: the settings do that.
    void load(nlohmann::json json);

    std::string name;
    std::string settingsName;
    std::string settingsId;
    std::string paramId;
    std::string midiDescriptor;
    float defaultValue = 0.0f;  // never changed after construction
    float value = 0.0f;
    int32_t intValue = 0;
    bool boolValue = false;
    std::string stringValue;
    bool favorited = false;
    bool expanded = false;
    bool changedThisFrame = false;  // set by ParameterService::markChanged, cleared by its update
    bool hidden = false;
    std::map<std::string, int32_t> uiState;  // engine-side control states: 0 idle, 1 hovered, 2 held
    std::vector<std::string> options;        // choice labels of an Int Parameter
    std::shared_ptr<Parameter> driver;
    std::shared_ptr<Parameter> driverShift;  // "shift", 0 to 1: the centre within the range
    std::shared_ptr<Parameter> driverScale;  // "scale", 0 to 2: the depth
    ParameterType type = ParameterType_Float;
    std::shared_ptr<std::array<float, 4>> color;  // RGBA 0..1, (0, 0, 0, 1) at construction
    float min = 0.0f;
    float max = 1.0f;

    LifetimeTracker lifetime;
};
