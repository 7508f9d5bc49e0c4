// The optional-effects scenario: random optional effects of random nodes are switched and driven to
// the top of their ranges; then a workspace must keep which optional effect is on and the values of
// an enabled and a disabled one through a save and a load.
#include <QDir>

#include <memory>

#include "app/editor/NodeEditorView.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"

namespace {

// Carries the two values from the saving step to the loading step, which runs later. A value stays
// 0 when its effect has no ranged float.
struct Expect {
    float enabledValue = 0.0f;
    float adjustedValue = 0.0f;
};

// The first Float parameter of the optional effect whose range is not empty; null when none.
std::unique_ptr<ParameterInfo> firstRangedFloat(const QString& nodeId, int index) {
    // Type 0 is Float. The match is returned as a copy, because the list being walked is a
    // temporary that ends with this call.
    for (const ParameterInfo& parameter : EngineBridge::instance().optionalShaderParameters(nodeId, index))
        if (parameter.type == 0 && parameter.maximum > parameter.minimum) return std::make_unique<ParameterInfo>(parameter);
    return nullptr;
}

}  // namespace

// Only queues steps. The delay given with each one is the wait before it runs, counted from the
// end of the step before.
void StressTest::optional(int cycles) {
    schedule([this] { editor()->addShader(randomEffectType(), false, addRandomSource(), nullptr); }, 15);
    // Two steps a cycle, so 20 cycles make 40 toggles.
    for (int step = 0; step < 2 * cycles; ++step) {
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                const QString node = randomIdOf(nodeIds());
                const QList<OptionalShaderInfo> optional = bridge.optionalShaders(node);
                // Besides nodes without optional effects, this catches an empty id from an empty
                // graph, and it keeps the modulo below from dividing by zero.
                if (optional.isEmpty()) return;
                const int index = int(draw() % quint32(optional.size()));
                bridge.toggleOptionalShader(node, index);
                // The values are set whichever way the toggle went, so parameters of effects that
                // are now off are driven to their maximum too.
                for (const ParameterInfo& parameter : bridge.optionalShaderParameters(node, index))
                    if (parameter.type == 0) bridge.setParameterValue(parameter.paramId, parameter.maximum);
                editor()->selectNode(node);
            },
            60);
    }
    // Shared ownership, since both steps run after this method has returned and a captured local
    // would be gone by then.
    const auto expect = std::make_shared<Expect>();
    const QString path = QDir(workDir).filePath("optional.json");
    schedule(
        [this, expect, path] {
            EngineBridge& bridge = EngineBridge::instance();
            // Leaves only the source and effect added next, so the loading step can pick the
            // effect out by its number of optional effects.
            bridge.clearGraph();
            const QString fx = editor()->addShader(firstEffectType(), false, addRandomSource(), nullptr);
            bridge.toggleOptionalShader(fx, 0);
            if (const auto parameter = firstRangedFloat(fx, 0)) {
                // A point inside the range, so it can't be mistaken for either end: 0 to 2 gives
                // 0.74.
                expect->enabledValue = parameter->minimum + (parameter->maximum - parameter->minimum) * 0.37f;
                bridge.setParameterValue(parameter->paramId, expect->enabledValue);
            }
            // Effect 3 is adjusted but never toggled, so after the load it must still be off and
            // yet hold this value.
            if (const auto parameter = firstRangedFloat(fx, 3)) {
                expect->adjustedValue = parameter->minimum + (parameter->maximum - parameter->minimum) * 0.61f;
                bridge.setParameterValue(parameter->paramId, expect->adjustedValue);
            }
            bridge.saveWorkspace(path, "optional");
            // Emptied after saving, so whatever the next step finds came from the file.
            bridge.clearGraph();
        },
        100);
    schedule(
        [this, expect, path] {
            EngineBridge& bridge = EngineBridge::instance();
            bridge.loadWorkspace(path);
            QString loaded;
            // The effect is searched for in the loaded graph by its ten optional effects, not by
            // the id it had before saving.
            for (const QString& id : nodeIds())
                if (bridge.optionalShaders(id).size() == 10) loaded = id;
            // Returning here keeps the fixed indexes 0 and 3 below within a list of ten.
            if (loaded.isEmpty()) {
                fail("optional: effect missing after load");
                return;
            }
            const QList<OptionalShaderInfo> optional = bridge.optionalShaders(loaded);
            if (!optional[0].enabled) fail("optional: enabled effect came back disabled");
            if (optional[3].enabled) fail("optional: adjusted effect came back enabled");
            const auto check = [this, &loaded](int index, float expected, const QString& which) {
                const auto parameter = firstRangedFloat(loaded, index);
                // The -1 is only for the message; a missing parameter fails by itself in the test
                // below.
                const float value = parameter ? parameter->value : -1.0f;
                if (!parameter || std::abs(value - expected) > 0.001f)
                    fail(QString("optional: %1 effect's value %2, expected %3")
                             .arg(which, QString::number(value, 'g', QLocale::FloatingPointShortest),
                                  QString::number(expected, 'g', QLocale::FloatingPointShortest)));
            };
            check(0, expect->enabledValue, "enabled");
            check(3, expect->adjustedValue, "adjusted");
            log("[stress] optional: save/load checked");
        },
        300);
}
