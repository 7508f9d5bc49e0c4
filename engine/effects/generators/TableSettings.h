#pragma once
// Settings of the generators whose Parameters come from a table: one row per Parameter in list
// order, with its kind, default, range, whether it gets a WaveformOscillator of its own and, for
// colours, the default RGBA. The rendering reads the values by label.
//
// Threads: engine thread.
#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/graph/Settings.h"
#include "engine/parameters/Parameter.h"

struct ParameterRow {
    const char* label;
    ParameterType type;
    float value;
    float min;
    float max;
    bool oscillates;
    // Color rows; also set on another row whose colour differs from the Parameter's own (0, 0, 0, 1).
    std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};
};

// When the oscillators are made: each right after its Parameter, or all after the last Parameter.
enum class OscillatorOrder { AfterEachParameter, AfterAllParameters };

// What the constructor does after filling the lists: load the JSON and register (the usual), only
// register (the JSON reaches the values when the caller applies it later), or neither.
enum class SettingsStart { LoadAndRegister, RegisterOnly, Nothing };

class TableSettings : public ShaderSettings {
public:
    // Builds the rows' Parameters and oscillators, sets the colour defaults, fills `parameters` and
    // `oscillators` in row order, then loads `json` and registers the lists.
    TableSettings(std::string shaderId, nlohmann::json json, std::string name, const std::vector<ParameterRow>& rows,
                  OscillatorOrder order = OscillatorOrder::AfterEachParameter,
                  SettingsStart start = SettingsStart::LoadAndRegister);
    // The same with the `oscillators` list in the order of `oscillatorLabels` (each a row that
    // oscillates), for the classes whose oscillators are made in an order of their own.
    TableSettings(std::string shaderId, nlohmann::json json, std::string name, const std::vector<ParameterRow>& rows,
                  const std::vector<const char*>& oscillatorLabels);

    // The listed Parameter with this label. A label the class does not list is a programming error:
    // it logs once and reads a Parameter of value 0.
    Parameter& parameter(const char* label) const;
    float value(const char* label) const { return parameter(label).value; }
    int intValue(const char* label) const { return parameter(label).intValue; }
    bool boolValue(const char* label) const { return parameter(label).boolValue; }
    const std::array<float, 4>& color(const char* label) const { return *parameter(label).color; }
    // The value limited to the Parameter's range (its default when not finite): for values used as
    // counts, loop bounds or sizes, which a saved file or a strand may have pushed outside.
    float clampedValue(const char* label) const;
    int clampedInt(const char* label) const { return static_cast<int>(clampedValue(label)); }
    // A Float row that carries a colour (its slider is the only control it has): the colour lifted
    // by (value - 1) in every channel, clamped to 0..1, so the default 1 shows the colour as it is
    // and the slider brightens or darkens it.
    std::array<float, 4> colorLiftedByValue(const char* label) const;
};
