/*
 * Turns a generator index into a ready effect: one switch picks the effect and settings classes,
 * and one of two templates builds them. Both templates create the settings first, hand the raw
 * pointer to the effect and run setup before returning, so the caller gets an object whose setup
 * needs no second call. The templates differ only in who supplies the settings' name. Nothing is
 * kept between calls, so two calls with the same index give two separate effects with settings of
 * their own.
 */
#include "engine/effects/generators/GeneratorFactory.h"

#include <nlohmann/json.hpp>

#include "engine/core/Identifiers.h"
#include "engine/effects/generators/GalaxyShader.h"
// The audio-reactive generators, Accretion to Clouds.
#include "engine/effects/generators/AccretionShader.h"
#include "engine/effects/generators/AerogelShader.h"
#include "engine/effects/generators/AudioAuroraShader.h"
#include "engine/effects/generators/AudioBallShader.h"
#include "engine/effects/generators/AudioBlocksShader.h"
#include "engine/effects/generators/AudioBumperShader.h"
#include "engine/effects/generators/AudioCymaticsShader.h"
#include "engine/effects/generators/AudioGlowBarsShader.h"
#include "engine/effects/generators/AudioGraphShader.h"
#include "engine/effects/generators/AudioMountainsShader.h"
#include "engine/effects/generators/AudioOscillatorShader.h"
#include "engine/effects/generators/AudioPendulumShader.h"
#include "engine/effects/generators/AudioPhasePortraitShader.h"
#include "engine/effects/generators/AudioPrismShader.h"
#include "engine/effects/generators/AudioPulseGridShader.h"
#include "engine/effects/generators/AudioRainShader.h"
#include "engine/effects/generators/AudioSilkShader.h"
#include "engine/effects/generators/AudioSuminagashiShader.h"
#include "engine/effects/generators/AudioWaveformShader.h"
#include "engine/effects/generators/AuroraShader.h"
#include "engine/effects/generators/BreatheShader.h"
#include "engine/effects/generators/BubblesShader.h"
#include "engine/effects/generators/ChromeGrillShader.h"
#include "engine/effects/generators/CloudShader.h"
#include "engine/effects/generators/MeltShader.h"
#include "engine/effects/generators/PlasmaShader.h"
// The generators Glassy to Glowing Rings, with Simple Bars and Simple Shape.
#include "engine/effects/generators/GlassyShader.h"
#include "engine/effects/generators/GlowBeatShader.h"
#include "engine/effects/generators/GridRunShader.h"
#include "engine/effects/generators/GyroidsShader.h"
#include "engine/effects/generators/HeptagonsShader.h"
#include "engine/effects/generators/HilbertShader.h"
#include "engine/effects/generators/IridescentShader.h"
#include "engine/effects/generators/IsoFractShader.h"
#include "engine/effects/generators/LavaShader.h"
#include "engine/effects/generators/LimboShader.h"
#include "engine/effects/generators/MarbleCavesShader.h"
#include "engine/effects/generators/MarbleFlowShader.h"
#include "engine/effects/generators/MistShader.h"
#include "engine/effects/generators/MotionBlurTextureShader.h"
#include "engine/effects/generators/MountainsShader.h"
#include "engine/effects/generators/OctagramsShader.h"
#include "engine/effects/generators/OctahedronShader.h"
#include "engine/effects/generators/PerplexionShader.h"
#include "engine/effects/generators/PixelAudioPartyShader.h"
#include "engine/effects/generators/PlasmaTwoShader.h"
#include "engine/effects/generators/PlasmorShader.h"
#include "engine/effects/generators/PsycurvesShader.h"
#include "engine/effects/generators/ReflectorShader.h"
#include "engine/effects/generators/RingsShader.h"
#include "engine/effects/generators/RisoColumnsShader.h"
#include "engine/effects/generators/RubiksShader.h"
#include "engine/effects/generators/SilkShader.h"
#include "engine/effects/generators/SimpleBarsShader.h"
#include "engine/effects/generators/SimpleShapeShader.h"
#include "engine/effects/generators/SmokeRingShader.h"
#include "engine/effects/generators/SolidColorShader.h"
#include "engine/effects/generators/SpaceRingsShader.h"
#include "engine/effects/generators/SpiralShader.h"
#include "engine/effects/generators/SwirlingSoulShader.h"
#include "engine/effects/generators/SynthflyShader.h"
#include "engine/effects/generators/SynthwaveShader.h"
#include "engine/effects/generators/TissueShader.h"
#include "engine/effects/generators/TriangleMapShader.h"
#include "engine/effects/generators/TwistedCubesShader.h"
#include "engine/effects/generators/TwistedTripShader.h"
#include "engine/effects/generators/UnknownPleasuresShader.h"
#include "engine/effects/generators/VertexShader.h"
#include "engine/effects/generators/WarpShader.h"
#include "engine/effects/generators/WarpspeedShader.h"
#include "engine/effects/generators/WelcomeRingsShader.h"
// The generators Cloudy Shapes to Gemfield.
#include "engine/effects/generators/CloudyShapesShader.h"
#include "engine/effects/generators/CloudyTunnelShader.h"
#include "engine/effects/generators/ColorWheelShader.h"
#include "engine/effects/generators/ColoredDropsShader.h"
#include "engine/effects/generators/CompanionsShader.h"
#include "engine/effects/generators/CoreShader.h"
#include "engine/effects/generators/CosmosShader.h"
#include "engine/effects/generators/CurlySquaresShader.h"
#include "engine/effects/generators/CyberWarehouseShader.h"
#include "engine/effects/generators/DancingSquaresShader.h"
#include "engine/effects/generators/DiffractorShader.h"
#include "engine/effects/generators/DirtyPlasmaShader.h"
#include "engine/effects/generators/DiscoShader.h"
#include "engine/effects/generators/DiscoAudioShader.h"
#include "engine/effects/generators/DiscoSunShader.h"
#include "engine/effects/generators/ElectricEelsShader.h"
#include "engine/effects/generators/EmptyShader.h"
#include "engine/effects/generators/FerroShader.h"
#include "engine/effects/generators/FibersShader.h"
#include "engine/effects/generators/FirefliesShader.h"
#include "engine/effects/generators/FlamingShader.h"
#include "engine/effects/generators/FlickerAudioShader.h"
#include "engine/effects/generators/FloatingSparksShader.h"
#include "engine/effects/generators/FlockingShader.h"
#include "engine/effects/generators/FractalShader.h"
#include "engine/effects/generators/FractalAudioShader.h"
#include "engine/effects/generators/FrequencyVisualizerShader.h"
#include "engine/effects/generators/FujiShader.h"
#include "engine/effects/generators/FullHouseShader.h"
#include "engine/effects/generators/GemfieldShader.h"

namespace {

// Settings of defaults (the JSON number 0 loads nothing) under a new id, the effect on them, its
// setup. makeWithName serves the settings classes that take their name from the caller.
template <class EffectClass, class SettingsClass>
std::shared_ptr<Shader> makeWithName(std::string name) {
    // The settings come first because the effect's constructor needs their address. The pointer
    // stays raw on purpose of ownership: a GeneratorShader takes it over, so holding it in a smart
    // pointer here as well would delete it twice. The name is moved because nothing reads it
    // afterwards.
    auto* settings = new SettingsClass(generateId(), nlohmann::json(0), std::move(name));
    // make_shared builds the concrete class, so the deleter destroys an EffectClass although the
    // pointer's type is Shader. A pair that does not belong together, such as GlassyShader with
    // GridRunSettings, fails to compile here.
    std::shared_ptr<Shader> generator = std::make_shared<EffectClass>(settings);
    // Runs on the finished object, since a virtual call from the base constructor would not reach
    // an override. For a GeneratorShader it loads the program from the path given at construction.
    // The outcome is not passed on: after a failed load the caller still gets a non-null effect,
    // whose standard shade gives transparent frames.
    generator->setup();
    return generator;
}

// The same for the settings classes that name themselves.
template <class EffectClass, class SettingsClass>
std::shared_ptr<Shader> makeWithOwnName() {
    // Two arguments are enough where the settings constructor passes its own literal on, as
    // GlassySettings does with "Glassy". GridRunSettings needs a third argument, so choosing this
    // helper for it does not compile.
    auto* settings = new SettingsClass(generateId(), nlohmann::json(0));
    std::shared_ptr<Shader> generator = std::make_shared<EffectClass>(settings);
    // Must stay between construction and return: the standard shade checks for a loaded program on
    // each call but does not load one, so without this step the new effect would give only
    // transparent frames until someone else called setup.
    generator->setup();
    return generator;
}

}  // namespace

// The index alone decides the pair of classes. Below 32, each index with a generator passes a name
// from shaderSourceTypeName; from 32 on the settings name themselves, except at 88. Each case
// returns directly, so the order of the cases has no effect on the result, and a label used twice
// does not compile.
std::shared_ptr<Shader> makeGenerator(ShaderSourceType index) {
    // Indices are stored in users' files as "shaderSourceType" and never change meaning; 27, 45 and
    // 76 never had a generator. A row moves from the second group to the first once its class exists
    // (the second group falls through to its common end, so it must hold no class).
    switch (index) {
        // Index 12 traced: shaderSourceTypeName(12) gives the name, PlasmaSettings is built from a
        // new id, the number 0 and that name, PlasmaShader receives the settings, setup runs and
        // the pointer is returned. The 24 beside the label belongs to a separate numbering: index
        // 24 is SolidColorShader.
        case 12:  // ShaderType 24
            return makeWithName<PlasmaShader, PlasmaSettings>(shaderSourceTypeName(index));
        case 16:  // ShaderType 28
            return makeWithName<MeltShader, MeltSettings>(shaderSourceTypeName(index));
        case 21:  // ShaderType 19
            return makeWithName<GalaxyShader, GalaxySettings>(shaderSourceTypeName(index));
        // The audio-reactive generators, Accretion to Clouds.
        case 15:
            // CloudShader is 15, while CloudyShapesShader is 49 and CloudyTunnelShader is 69. Each
            // row is a matching pair in itself, so swapping two rows still compiles, but stored
            // indices would then open a different effect.
            return makeWithName<CloudShader, CloudSettings>(shaderSourceTypeName(index));
        case 18:
            return makeWithName<AudioWaveformShader, AudioWaveformSettings>(shaderSourceTypeName(index));
        case 19:
            return makeWithName<AudioBumperShader, AudioBumperSettings>(shaderSourceTypeName(index));
        // 20 is the audio variant by class; plain MountainsShader is index 10 in the next group.
        case 20:
            return makeWithName<AudioMountainsShader, AudioMountainsSettings>(shaderSourceTypeName(index));
        case 44:
            return makeWithOwnName<ChromeGrillShader, ChromeGrillSettings>();
        case 48:
            return makeWithOwnName<AudioBlocksShader, AudioBlocksSettings>();
        case 59:
            return makeWithOwnName<BreatheShader, BreatheSettings>();
        case 60:
            return makeWithOwnName<AerogelShader, AerogelSettings>();
        case 71:
            return makeWithOwnName<AccretionShader, AccretionSettings>();
        case 79:
            return makeWithOwnName<BubblesShader, BubblesSettings>();
        case 80:
            return makeWithOwnName<AudioBallShader, AudioBallSettings>();
        case 81:
            return makeWithOwnName<AudioGlowBarsShader, AudioGlowBarsSettings>();
        case 83:
            return makeWithOwnName<AudioOscillatorShader, AudioOscillatorSettings>();
        case 84:
            return makeWithOwnName<AudioGraphShader, AudioGraphSettings>();
        case 86:
            return makeWithOwnName<AudioCymaticsShader, AudioCymaticsSettings>();
        // 87 and 89 are two different classes, AuroraShader and AudioAuroraShader, and the index
        // between them, 88, is CyberWarehouseShader further down. Neighbouring numbers do not
        // imply related effects.
        case 87:
            return makeWithOwnName<AuroraShader, AuroraSettings>();
        case 89:
            return makeWithOwnName<AudioAuroraShader, AudioAuroraSettings>();
        case 90:
            return makeWithOwnName<AudioPulseGridShader, AudioPulseGridSettings>();
        case 99:
            return makeWithOwnName<AudioSilkShader, AudioSilkSettings>();
        case 100:
            return makeWithOwnName<AudioPrismShader, AudioPrismSettings>();
        case 101:
            return makeWithOwnName<AudioSuminagashiShader, AudioSuminagashiSettings>();
        case 102:
            return makeWithOwnName<AudioPhasePortraitShader, AudioPhasePortraitSettings>();
        case 103:
            return makeWithOwnName<AudioRainShader, AudioRainSettings>();
        // 104 is the highest index with a case. An index added above it gives null until it has a
        // case of its own here.
        case 104:
            return makeWithOwnName<AudioPendulumShader, AudioPendulumSettings>();
        // The generators Glassy to Glowing Rings, with Simple Bars and Simple Shape.
        case 2:
            // Four class names are close to each other: PlasmaTwoShader is 2, PlasmaShader 12,
            // DirtyPlasmaShader 38 and PlasmorShader 62. Check the number as well as the name when
            // editing one of them.
            return makeWithName<PlasmaTwoShader, PlasmaTwoSettings>(shaderSourceTypeName(index));
        case 4:
            return makeWithName<TissueShader, TissueSettings>(shaderSourceTypeName(index));
        case 5:
            return makeWithName<PsycurvesShader, PsycurvesSettings>(shaderSourceTypeName(index));
        case 6:
            return makeWithName<TriangleMapShader, TriangleMapSettings>(shaderSourceTypeName(index));
        case 8:
            return makeWithName<OctahedronShader, OctahedronSettings>(shaderSourceTypeName(index));
        case 9:
            return makeWithName<RubiksShader, RubiksSettings>(shaderSourceTypeName(index));
        case 10:
            return makeWithName<MountainsShader, MountainsSettings>(shaderSourceTypeName(index));
        case 17:
            // RingsShader is 17; SmokeRingShader is 28, WelcomeRingsShader 41 and SpaceRingsShader
            // 50.
            return makeWithName<RingsShader, RingsSettings>(shaderSourceTypeName(index));
        case 22:
            return makeWithName<WarpShader, WarpSettings>(shaderSourceTypeName(index));
        case 23:
            return makeWithName<HilbertShader, HilbertSettings>(shaderSourceTypeName(index));
        case 24: {
            // This index needs one more call after the usual construction, so the result is held
            // in a local instead of being returned at once. By then setup has already run, and
            // drawsAlone acts on the complete effect.
            auto overlay = makeWithName<SolidColorShader, SolidColorSettings>(shaderSourceTypeName(index));
            // The helper returns a pointer to Shader, so the class has to be restored to reach
            // drawsAlone. static_cast makes no check at run time; it is valid because the line
            // above built exactly a SolidColorShader. If the class there changes, this cast has to
            // change with it, or the behaviour is undefined.
            static_cast<SolidColorShader&>(*overlay).drawsAlone();
            return overlay;
        }
        case 25:
            return makeWithName<VertexShader, VertexSettings>(shaderSourceTypeName(index));
        case 26:
            return makeWithName<LimboShader, LimboSettings>(shaderSourceTypeName(index));
        case 28:
            return makeWithName<SmokeRingShader, SmokeRingSettings>(shaderSourceTypeName(index));
        case 29:
            return makeWithName<SwirlingSoulShader, SwirlingSoulSettings>(shaderSourceTypeName(index));
        case 30:
            return makeWithName<GyroidsShader, GyroidsSettings>(shaderSourceTypeName(index));
        // GridRunShader reports type 72, but index 72 in this switch is FlamingShader. Passing a
        // type where an index is expected therefore gives a valid but different effect instead of
        // null.
        case 31:
            return makeWithName<GridRunShader, GridRunSettings>(shaderSourceTypeName(index));
        case 33:
            return makeWithOwnName<ReflectorShader, ReflectorSettings>();
        case 34:
            return makeWithOwnName<WarpspeedShader, WarpspeedSettings>();
        case 36:
            return makeWithOwnName<TwistedCubesShader, TwistedCubesSettings>();
        case 37:
            return makeWithOwnName<TwistedTripShader, TwistedTripSettings>();
        case 39:
            return makeWithOwnName<IsoFractShader, IsoFractSettings>();
        case 40:
            return makeWithOwnName<MotionBlurTextureShader, MotionBlurTextureSettings>();
        case 41:
            return makeWithOwnName<WelcomeRingsShader, WelcomeRingsSettings>();
        case 42:
            return makeWithOwnName<MistShader, MistSettings>();
        case 50:
            return makeWithOwnName<SpaceRingsShader, SpaceRingsSettings>();
        case 51:
            return makeWithOwnName<UnknownPleasuresShader, UnknownPleasuresSettings>();
        case 56:
            return makeWithOwnName<PerplexionShader, PerplexionSettings>();
        case 57:
            return makeWithOwnName<OctagramsShader, OctagramsSettings>();
        case 58:
            return makeWithOwnName<HeptagonsShader, HeptagonsSettings>();
        case 62:
            return makeWithOwnName<PlasmorShader, PlasmorSettings>();
        case 64:
            return makeWithOwnName<SimpleShapeShader, SimpleShapeSettings>();
        case 65:
            return makeWithOwnName<SimpleBarsShader, SimpleBarsSettings>();
        case 66:
            return makeWithOwnName<SpiralShader, SpiralSettings>();
        case 68:
            return makeWithOwnName<PixelAudioPartyShader, PixelAudioPartySettings>();
        case 73:
            // GlowBeatSettings has an empty row table, so the settings built here bring no rows
            // for the program.
            return makeWithOwnName<GlowBeatShader, GlowBeatSettings>();
        case 74:
            return makeWithOwnName<SynthwaveShader, SynthwaveSettings>();
        case 75:
            // Index 75 gives an effect whose type() is 144. That number lies above 104, so using
            // it as an index would end in the default case and give null.
            return makeWithOwnName<GlassyShader, GlassySettings>();
        case 77:
            return makeWithOwnName<SynthflyShader, SynthflySettings>();
        case 82:
            return makeWithOwnName<LavaShader, LavaSettings>();
        case 91:
            return makeWithOwnName<IridescentShader, IridescentSettings>();
        case 93:
            return makeWithOwnName<MarbleCavesShader, MarbleCavesSettings>();
        // SilkShader is 94 and AudioSilkShader is 99, two separate pairs of classes.
        case 94:
            return makeWithOwnName<SilkShader, SilkSettings>();
        case 96:
            return makeWithOwnName<MarbleFlowShader, MarbleFlowSettings>();
        case 98:
            return makeWithOwnName<RisoColumnsShader, RisoColumnsSettings>();
        // The generators Cloudy Shapes to Gemfield.
        case 0:
            return makeWithName<FrequencyVisualizerShader, FrequencyVisualizerSettings>(shaderSourceTypeName(index));
        case 1:
            return makeWithName<CurlySquaresShader, CurlySquaresSettings>(shaderSourceTypeName(index));
        case 3:
            return makeWithName<DancingSquaresShader, DancingSquaresSettings>(shaderSourceTypeName(index));
        case 7:
            // DiscoShader is 7, DiscoAudioShader 54 and DiscoSunShader 92. Only the first of them
            // takes its name from the caller.
            return makeWithName<DiscoShader, DiscoSettings>(shaderSourceTypeName(index));
        case 11:
            return makeWithName<EmptyShader, EmptySettings>(shaderSourceTypeName(index));
        case 13:
            // FractalShader at 13 takes a name, while FractalAudioShader at 52 names itself, so
            // the two rows use different helpers and one cannot be copied from the other by
            // changing the class names alone.
            return makeWithName<FractalShader, FractalSettings>(shaderSourceTypeName(index));
        case 14:
            return makeWithName<FujiShader, FujiSettings>(shaderSourceTypeName(index));
        // The lowest index whose settings name themselves; the indices below it that have a
        // generator go through makeWithName.
        case 32:
            return makeWithOwnName<FullHouseShader, FullHouseSettings>();
        case 35:
            return makeWithOwnName<CoreShader, CoreSettings>();
        case 38:
            return makeWithOwnName<DirtyPlasmaShader, DirtyPlasmaSettings>();
        case 43:
            return makeWithOwnName<FibersShader, FibersSettings>();
        case 46:
            return makeWithOwnName<CosmosShader, CosmosSettings>();
        case 47:
            return makeWithOwnName<FloatingSparksShader, FloatingSparksSettings>();
        case 49:
            return makeWithOwnName<CloudyShapesShader, CloudyShapesSettings>();
        case 52:
            return makeWithOwnName<FractalAudioShader, FractalAudioSettings>();
        case 53:
            return makeWithOwnName<FlickerAudioShader, FlickerAudioSettings>();
        case 54:
            return makeWithOwnName<DiscoAudioShader, DiscoAudioSettings>();
        case 55:
            return makeWithOwnName<ColorWheelShader, ColorWheelSettings>();
        case 61:
            return makeWithOwnName<DiffractorShader, DiffractorSettings>();
        case 63:
            return makeWithOwnName<ColoredDropsShader, ColoredDropsSettings>();
        case 67:
            return makeWithOwnName<CompanionsShader, CompanionsSettings>();
        case 69:
            return makeWithOwnName<CloudyTunnelShader, CloudyTunnelSettings>();
        case 70:
            return makeWithOwnName<FirefliesShader, FirefliesSettings>();
        case 72:
            return makeWithOwnName<FlamingShader, FlamingSettings>();
        case 78:
            return makeWithOwnName<ElectricEelsShader, ElectricEelsSettings>();
        case 85:
            return makeWithOwnName<FlockingShader, FlockingSettings>();
        case 88:
            // The one self-chosen name passed to makeWithName: a literal in place of
            // shaderSourceTypeName(index). A change to the name that function gives for 88 does
            // not reach these settings, and the third argument is still required, so
            // makeWithOwnName would not serve here.
            return makeWithName<CyberWarehouseShader, CyberWarehouseSettings>("CyberWarehouse");
        case 92:
            return makeWithOwnName<DiscoSunShader, DiscoSunSettings>();
        case 95:
            // Each call gives a GemfieldShader whose animationTime starts at 0, so a second one
            // made later runs on its own time and not in step with the first.
            return makeWithOwnName<GemfieldShader, GemfieldSettings>();
        case 97:
            return makeWithOwnName<FerroShader, FerroSettings>();
        // Reached for an index without a case, for example 45 or 105. Nothing has been built at
        // this point and no id was generated, so null costs nothing to undo. Callers have to test
        // for it before use; it means that there is no such generator, not that a program failed
        // to load.
        default:
            return nullptr;
    }
}
