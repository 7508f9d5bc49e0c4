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
        case 0:    // FrequencyVisualizerShader, FrequencyVisualizerSettings (display name), ShaderType 46
        case 1:    // CurlySquaresShader, CurlySquaresSettings (display name), ShaderType 44
        case 2:    // PlasmaTwoShader, PlasmaTwoSettings (display name), ShaderType 43
        case 3:    // DancingSquaresShader, DancingSquaresSettings (display name), ShaderType 42
        case 4:    // TissueShader, TissueSettings (display name), ShaderType 37
        case 5:    // PsycurvesShader, PsycurvesSettings (display name), ShaderType 36
        case 6:    // TriangleMapShader, TriangleMapSettings (display name), ShaderType 32
        case 7:    // DiscoShader, DiscoSettings (display name), ShaderType 30
        case 8:    // OctahedronShader, OctahedronSettings (display name), ShaderType 29
        case 9:    // RubiksShader, RubiksSettings (display name), ShaderType 23
        case 10:   // MountainsShader, MountainsSettings (display name), ShaderType 20
        case 11:   // EmptyShader, EmptySettings (display name), ShaderType 0
        case 13:   // FractalShader, FractalSettings (display name), ShaderType 26
        case 14:   // FujiShader, FujiSettings (display name), ShaderType 25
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
        case 32:   // FullHouseShader, FullHouseSettings (own name), ShaderType 79
        case 33:   // ReflectorShader, ReflectorSettings (own name), ShaderType 81
        case 34:   // WarpspeedShader, WarpspeedSettings (own name), ShaderType 82
        case 35:   // CoreShader, CoreSettings (own name), ShaderType 83
        case 36:   // TwistedCubesShader, TwistedCubesSettings (own name), ShaderType 84
        case 37:   // TwistedTripShader, TwistedTripSettings (own name), ShaderType 85
        case 38:   // DirtyPlasmaShader, DirtyPlasmaSettings (own name), ShaderType 88
        case 39:   // IsoFractShader, IsoFractSettings (own name), ShaderType 91
        case 40:   // MotionBlurTextureShader, MotionBlurTextureSettings (own name), ShaderType 93
        case 41:   // WelcomeRingsShader, WelcomeRingsSettings (own name), ShaderType 96
        case 42:   // MistShader, MistSettings (own name), ShaderType 97
        case 43:   // FibersShader, FibersSettings (own name), ShaderType 98
        case 46:   // CosmosShader, CosmosSettings (own name), ShaderType 103
        case 47:   // FloatingSparksShader, FloatingSparksSettings (own name), ShaderType 104
        case 49:   // CloudyShapesShader, CloudyShapesSettings (own name), ShaderType 106
        case 50:   // SpaceRingsShader, SpaceRingsSettings (own name), ShaderType 107
        case 51:   // UnknownPleasuresShader, UnknownPleasuresSettings (own name), ShaderType 108
        case 52:   // FractalAudioShader, FractalAudioSettings (own name), ShaderType 109
        case 53:   // FlickerAudioShader, FlickerAudioSettings (own name), ShaderType 110
        case 54:   // DiscoAudioShader, DiscoAudioSettings (own name), ShaderType 111
        case 55:   // ColorWheelShader, ColorWheelSettings (own name), ShaderType 112
        case 56:   // PerplexionShader, PerplexionSettings (own name), ShaderType 113
        case 57:   // OctagramsShader, OctagramsSettings (own name), ShaderType 114
        case 58:   // HeptagonsShader, HeptagonsSettings (own name), ShaderType 115
        case 61:   // DiffractorShader, DiffractorSettings (own name), ShaderType 119
        case 62:   // PlasmorShader, PlasmorSettings (own name), ShaderType 121
        case 63:   // ColoredDropsShader, ColoredDropsSettings (own name), ShaderType 122
        case 64:   // SimpleShapeShader, SimpleShapeSettings (own name), ShaderType 123
        case 65:   // SimpleBarsShader, SimpleBarsSettings (own name), ShaderType 126
        case 66:   // SpiralShader, SpiralSettings (own name), ShaderType 127
        case 67:   // CompanionsShader, CompanionsSettings (own name), ShaderType 132
        case 68:   // PixelAudioPartyShader, PixelAudioPartySettings (own name), ShaderType 134
        case 69:   // CloudyTunnelShader, CloudyTunnelSettings (own name), ShaderType 135
        case 70:   // FirefliesShader, FirefliesSettings (own name), ShaderType 136
        case 72:   // FlamingShader, FlamingSettings (own name), ShaderType 139
        case 73:   // GlowBeatShader, GlowBeatSettings (own name), ShaderType 140
        case 74:   // SynthwaveShader, SynthwaveSettings (own name), ShaderType 141
        case 75:   // GlassyShader, GlassySettings (own name), ShaderType 144
        case 77:   // SynthflyShader, SynthflySettings (own name), ShaderType 146
        case 78:   // ElectricEelsShader, ElectricEelsSettings (own name), ShaderType 147
        case 82:   // LavaShader, LavaSettings (own name), ShaderType 153
        case 85:   // FlockingShader, FlockingSettings (own name), ShaderType 163
        case 88:   // CyberWarehouseShader, CyberWarehouseSettings (name "CyberWarehouse"), ShaderType 167
        case 91:   // IridescentShader, IridescentSettings (own name), ShaderType 174
        case 92:   // DiscoSunShader, DiscoSunSettings (own name), ShaderType 175
        case 93:   // MarbleCavesShader, MarbleCavesSettings (own name), ShaderType 176
        case 94:   // SilkShader, SilkSettings (own name), ShaderType 177
        case 95:   // GemfieldShader, GemfieldSettings (own name), ShaderType 178
        case 96:   // MarbleFlowShader, MarbleFlowSettings (own name), ShaderType 179
        case 97:   // FerroShader, FerroSettings (own name), ShaderType 180
        case 98:   // RisoColumnsShader, RisoColumnsSettings (own name), ShaderType 183
            return nullptr;
        default:
            return nullptr;
    }
}
