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
    auto* settings = new SettingsClass(generateId(), nlohmann::json(0), std::move(name));
    std::shared_ptr<Shader> generator = std::make_shared<EffectClass>(settings);
    generator->setup();
    return generator;
}

// The same for the settings classes that name themselves.
template <class EffectClass, class SettingsClass>
std::shared_ptr<Shader> makeWithOwnName() {
    auto* settings = new SettingsClass(generateId(), nlohmann::json(0));
    std::shared_ptr<Shader> generator = std::make_shared<EffectClass>(settings);
    generator->setup();
    return generator;
}

}  // namespace

std::shared_ptr<Shader> makeGenerator(ShaderSourceType index) {
    // Indices are stored in users' files as "shaderSourceType" and never change meaning; 27, 45 and
    // 76 never had a generator. A row moves from the second group to the first once its class exists
    // (the second group falls through to its common end, so it must hold no class).
    switch (index) {
        case 12:  // ShaderType 24
            return makeWithName<PlasmaShader, PlasmaSettings>(shaderSourceTypeName(index));
        case 16:  // ShaderType 28
            return makeWithName<MeltShader, MeltSettings>(shaderSourceTypeName(index));
        case 21:  // ShaderType 19
            return makeWithName<GalaxyShader, GalaxySettings>(shaderSourceTypeName(index));
        // The audio-reactive generators, Accretion to Clouds.
        case 15:
            return makeWithName<CloudShader, CloudSettings>(shaderSourceTypeName(index));
        case 18:
            return makeWithName<AudioWaveformShader, AudioWaveformSettings>(shaderSourceTypeName(index));
        case 19:
            return makeWithName<AudioBumperShader, AudioBumperSettings>(shaderSourceTypeName(index));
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
        case 104:
            return makeWithOwnName<AudioPendulumShader, AudioPendulumSettings>();
        // The generators Cloudy Shapes to Gemfield.
        case 0:
            return makeWithName<FrequencyVisualizerShader, FrequencyVisualizerSettings>(shaderSourceTypeName(index));
        case 1:
            return makeWithName<CurlySquaresShader, CurlySquaresSettings>(shaderSourceTypeName(index));
        case 3:
            return makeWithName<DancingSquaresShader, DancingSquaresSettings>(shaderSourceTypeName(index));
        case 7:
            return makeWithName<DiscoShader, DiscoSettings>(shaderSourceTypeName(index));
        case 11:
            return makeWithName<EmptyShader, EmptySettings>(shaderSourceTypeName(index));
        case 13:
            return makeWithName<FractalShader, FractalSettings>(shaderSourceTypeName(index));
        case 14:
            return makeWithName<FujiShader, FujiSettings>(shaderSourceTypeName(index));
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
            return makeWithName<CyberWarehouseShader, CyberWarehouseSettings>("CyberWarehouse");
        case 92:
            return makeWithOwnName<DiscoSunShader, DiscoSunSettings>();
        case 95:
            return makeWithOwnName<GemfieldShader, GemfieldSettings>();
        case 97:
            return makeWithOwnName<FerroShader, FerroSettings>();
        case 2:    // PlasmaTwoShader, PlasmaTwoSettings (display name), ShaderType 43
        case 4:    // TissueShader, TissueSettings (display name), ShaderType 37
        case 5:    // PsycurvesShader, PsycurvesSettings (display name), ShaderType 36
        case 6:    // TriangleMapShader, TriangleMapSettings (display name), ShaderType 32
        case 8:    // OctahedronShader, OctahedronSettings (display name), ShaderType 29
        case 9:    // RubiksShader, RubiksSettings (display name), ShaderType 23
        case 10:   // MountainsShader, MountainsSettings (display name), ShaderType 20
        case 17:   // RingsShader, RingsSettings (display name), ShaderType 15
        case 22:   // WarpShader, WarpSettings (display name), ShaderType 47
        case 23:   // HilbertShader, HilbertSettings (display name), ShaderType 48
        case 24:   // SolidColorShader, SolidColorSettings (display name), ShaderType 50
        case 25:   // VertexShader, VertexSettings (display name), ShaderType 57
        case 26:   // LimboShader, LimboSettings (display name), ShaderType 64
        case 28:   // SmokeRingShader, SmokeRingSettings (display name), ShaderType 66
        case 29:   // SwirlingSoulShader, SwirlingSoulSettings (display name), ShaderType 67
        case 30:   // GyroidsShader, GyroidsSettings (display name), ShaderType 69
        case 31:   // GridRunShader, GridRunSettings (display name), ShaderType 72
        case 33:   // ReflectorShader, ReflectorSettings (own name), ShaderType 81
        case 34:   // WarpspeedShader, WarpspeedSettings (own name), ShaderType 82
        case 36:   // TwistedCubesShader, TwistedCubesSettings (own name), ShaderType 84
        case 37:   // TwistedTripShader, TwistedTripSettings (own name), ShaderType 85
        case 39:   // IsoFractShader, IsoFractSettings (own name), ShaderType 91
        case 40:   // MotionBlurTextureShader, MotionBlurTextureSettings (own name), ShaderType 93
        case 41:   // WelcomeRingsShader, WelcomeRingsSettings (own name), ShaderType 96
        case 42:   // MistShader, MistSettings (own name), ShaderType 97
        case 50:   // SpaceRingsShader, SpaceRingsSettings (own name), ShaderType 107
        case 51:   // UnknownPleasuresShader, UnknownPleasuresSettings (own name), ShaderType 108
        case 56:   // PerplexionShader, PerplexionSettings (own name), ShaderType 113
        case 57:   // OctagramsShader, OctagramsSettings (own name), ShaderType 114
        case 58:   // HeptagonsShader, HeptagonsSettings (own name), ShaderType 115
        case 62:   // PlasmorShader, PlasmorSettings (own name), ShaderType 121
        case 64:   // SimpleShapeShader, SimpleShapeSettings (own name), ShaderType 123
        case 65:   // SimpleBarsShader, SimpleBarsSettings (own name), ShaderType 126
        case 66:   // SpiralShader, SpiralSettings (own name), ShaderType 127
        case 68:   // PixelAudioPartyShader, PixelAudioPartySettings (own name), ShaderType 134
        case 73:   // GlowBeatShader, GlowBeatSettings (own name), ShaderType 140
        case 74:   // SynthwaveShader, SynthwaveSettings (own name), ShaderType 141
        case 75:   // GlassyShader, GlassySettings (own name), ShaderType 144
        case 77:   // SynthflyShader, SynthflySettings (own name), ShaderType 146
        case 82:   // LavaShader, LavaSettings (own name), ShaderType 153
        case 91:   // IridescentShader, IridescentSettings (own name), ShaderType 174
        case 93:   // MarbleCavesShader, MarbleCavesSettings (own name), ShaderType 176
        case 94:   // SilkShader, SilkSettings (own name), ShaderType 177
        case 96:   // MarbleFlowShader, MarbleFlowSettings (own name), ShaderType 179
        case 98:   // RisoColumnsShader, RisoColumnsSettings (own name), ShaderType 183
            return nullptr;
        default:
            return nullptr;
    }
}
