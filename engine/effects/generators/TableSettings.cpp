/*
 * Builds a settings object from a table of rows. The constructor turns rows into parameters and
 * oscillators in row order, applies colours, then loads saved values and registers, as far as the
 * start mode asks. Effects can afterwards reach a parameter by label through parameter(), on which
 * clampedValue builds; a label that is not found gets a shared fallback instead of an error.
 */
#include "engine/effects/generators/TableSettings.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Logging.h"
#include "engine/parameters/Oscillator.h"

namespace {

std::shared_ptr<Parameter> makeParameter(const ParameterRow& row) {
    // A Color row with its own value or range is made with the full form, like any other row.
    const bool isPlainColor = row.value == 0.0f && row.min == 0.0f && row.max == 1.0f;
    if (row.type == ParameterType_Color && isPlainColor)
        return std::make_shared<Parameter>(row.label, ParameterType_Color);
    return std::make_shared<Parameter>(row.label, row.value, row.min, row.max, row.type);
}

}  // namespace

// json is not moved into the base, because load still needs it at the end.
TableSettings::TableSettings(std::string shaderId, nlohmann::json json, std::string name,
                             const std::vector<ParameterRow>& rows, OscillatorOrder order, SettingsStart start)
    : ShaderSettings(std::move(shaderId), json, std::move(name)) {
    std::vector<std::shared_ptr<Parameter>> made;
    std::vector<std::shared_ptr<Oscillator>> madeOscillators;
    made.reserve(rows.size());
    for (const ParameterRow& row : rows) {
        made.push_back(makeParameter(row));
        if (row.oscillates && order == OscillatorOrder::AfterEachParameter)
            madeOscillators.push_back(std::make_shared<WaveformOscillator>(made.back()));
    }
    // Both orders give the same list, in row order; they differ in whether an oscillator is made
    // right after its own parameter or once all parameters exist.
    if (order == OscillatorOrder::AfterAllParameters) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].oscillates) madeOscillators.push_back(std::make_shared<WaveformOscillator>(made[i]));
    }
    constexpr std::array<float, 4> kOwnColor{0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& c = rows[i].color;
        // A row of another type gets a colour only when its own differs from opaque black.
        if (rows[i].type == ParameterType_Color || c != kOwnColor) made[i]->setColor(c[0], c[1], c[2], c[3]);
    }
    parameters = std::move(made);
    oscillators = std::move(madeOscillators);
    if (start == SettingsStart::LoadAndRegister) load(std::move(json));
    if (start != SettingsStart::Nothing) registerParameters();
}

TableSettings::TableSettings(std::string shaderId, nlohmann::json json, std::string name,
                             const std::vector<ParameterRow>& rows, const std::vector<const char*>& oscillatorLabels)
    : TableSettings(std::move(shaderId), nlohmann::json(0), std::move(name), rows) {
    // The delegated constructor registered the row-ordered list; reorder it, then load the file.
    std::vector<std::shared_ptr<Oscillator>> ordered;
    // The label list sets the new order, and an oscillator whose label is not in it is dropped.
    for (const char* label : oscillatorLabels)
        for (const auto& osc : oscillators)
            if (osc->target && osc->target->name == label) ordered.push_back(osc);
    oscillators = std::move(ordered);
    load(std::move(json));
}

Parameter& TableSettings::parameter(const char* label) const {
    for (const auto& p : parameters)
        if (p && p->name == label) return *p;
    // One object serves every miss in all settings, and only the first miss is logged, so a label
    // asked for each frame does not flood the log.
    static Parameter missing("missing", 0.0f, 0.0f, 1.0f, ParameterType_Float);
    static bool logged = false;
    if (!logged) {
        logMessage("Settings %s list no Parameter \"%s\"", name.c_str(), label);
        logged = true;
    }
    return missing;
}

float TableSettings::clampedValue(const char* label) const {
    const Parameter& p = parameter(label);
    if (!std::isfinite(p.value)) return p.defaultValue;
    // std::clamp needs its lower bound first, so a range whose min exceeds its max is put in
    // order.
    return std::clamp(p.value, std::min(p.min, p.max), std::max(p.min, p.max));
}

std::array<float, 4> TableSettings::colorLiftedByValue(const char* label) const {
    const float lift = clampedValue(label) - 1.0f;
    std::array<float, 4> rgba = color(label);
    // A value of 1 leaves the colour alone; 1.2 lifts a channel of 0.5 to 0.7 and one of 0.9 to 1.
    // Alpha is unchanged.
    for (int channel = 0; channel < 3; ++channel) rgba[channel] = std::clamp(rgba[channel] + lift, 0.0f, 1.0f);
    return rgba;
}
