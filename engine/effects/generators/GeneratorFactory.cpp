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
        // The generators Glassy to Glowing Rings, with Simple Bars and Simple Shape.
        case 2:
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
            return makeWithName<RingsShader, RingsSettings>(shaderSourceTypeName(index));
        case 22:
            return makeWithName<WarpShader, WarpSettings>(shaderSourceTypeName(index));
        case 23:
            return makeWithName<HilbertShader, HilbertSettings>(shaderSourceTypeName(index));
        case 24:
            return makeWithName<SolidColorShader, SolidColorSettings>(shaderSourceTypeName(index));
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
            return makeWithOwnName<GlowBeatShader, GlowBeatSettings>();
        case 74:
            return makeWithOwnName<SynthwaveShader, SynthwaveSettings>();
        case 75:
            return makeWithOwnName<GlassyShader, GlassySettings>();
        case 77:
            return makeWithOwnName<SynthflyShader, SynthflySettings>();
        case 82:
            return makeWithOwnName<LavaShader, LavaSettings>();
        case 91:
            return makeWithOwnName<IridescentShader, IridescentSettings>();
        case 93:
            return makeWithOwnName<MarbleCavesShader, MarbleCavesSettings>();
        case 94:
            return makeWithOwnName<SilkShader, SilkSettings>();
        case 96:
            return makeWithOwnName<MarbleFlowShader, MarbleFlowSettings>();
        case 98:
            return makeWithOwnName<RisoColumnsShader, RisoColumnsSettings>();
        case 0:    // FrequencyVisualizerShader, FrequencyVisualizerSettings (display name), ShaderType 46
        case 1:    // CurlySquaresShader, CurlySquaresSettings (display name), ShaderType 44
        case 3:    // DancingSquaresShader, DancingSquaresSettings (display name), ShaderType 42
        case 7:    // DiscoShader, DiscoSettings (display name), ShaderType 30
        case 11:   // EmptyShader, EmptySettings (display name), ShaderType 0
        case 13:   // FractalShader, FractalSettings (display name), ShaderType 26
        case 14:   // FujiShader, FujiSettings (display name), ShaderType 25
        case 32:   // FullHouseShader, FullHouseSettings (own name), ShaderType 79
        case 35:   // CoreShader, CoreSettings (own name), ShaderType 83
        case 38:   // DirtyPlasmaShader, DirtyPlasmaSettings (own name), ShaderType 88
        case 43:   // FibersShader, FibersSettings (own name), ShaderType 98
        case 46:   // CosmosShader, CosmosSettings (own name), ShaderType 103
        case 47:   // FloatingSparksShader, FloatingSparksSettings (own name), ShaderType 104
        case 49:   // CloudyShapesShader, CloudyShapesSettings (own name), ShaderType 106
        case 52:   // FractalAudioShader, FractalAudioSettings (own name), ShaderType 109
        case 53:   // FlickerAudioShader, FlickerAudioSettings (own name), ShaderType 110
        case 54:   // DiscoAudioShader, DiscoAudioSettings (own name), ShaderType 111
        case 55:   // ColorWheelShader, ColorWheelSettings (own name), ShaderType 112
        case 61:   // DiffractorShader, DiffractorSettings (own name), ShaderType 119
        case 63:   // ColoredDropsShader, ColoredDropsSettings (own name), ShaderType 122
        case 67:   // CompanionsShader, CompanionsSettings (own name), ShaderType 132
        case 69:   // CloudyTunnelShader, CloudyTunnelSettings (own name), ShaderType 135
        case 70:   // FirefliesShader, FirefliesSettings (own name), ShaderType 136
        case 72:   // FlamingShader, FlamingSettings (own name), ShaderType 139
        case 78:   // ElectricEelsShader, ElectricEelsSettings (own name), ShaderType 147
        case 85:   // FlockingShader, FlockingSettings (own name), ShaderType 163
        case 88:   // CyberWarehouseShader, CyberWarehouseSettings (name "CyberWarehouse"), ShaderType 167
        case 92:   // DiscoSunShader, DiscoSunSettings (own name), ShaderType 175
        case 95:   // GemfieldShader, GemfieldSettings (own name), ShaderType 178
        case 97:   // FerroShader, FerroSettings (own name), ShaderType 180
            return nullptr;
        default:
            return nullptr;
    }
}
