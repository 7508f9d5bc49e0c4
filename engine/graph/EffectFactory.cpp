#include "engine/graph/EffectFactory.h"

#include <nlohmann/json.hpp>

#include "engine/core/Logging.h"
#include "engine/effects/filters/DarkenShader.h"
#include "engine/effects/filters/DitherShader.h"
#include "engine/effects/filters/GameboyShader.h"
#include "engine/effects/filters/HSBShader.h"
#include "engine/effects/filters/HalfToneShader.h"
#include "engine/effects/filters/LightenShader.h"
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
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"

namespace {

// The two constructor shapes of the settings classes: (id, config, display name) for the types whose
// settings carry the display name, (id, config) for those whose class names itself.
template <class EffectClass, class SettingsClass>
std::shared_ptr<Shader> makeWithDisplayName(ShaderType type, std::string shaderId, nlohmann::json config) {
    auto* settings = new SettingsClass(std::move(shaderId), std::move(config), shaderTypeName(type));
    std::shared_ptr<Shader> effect = std::make_shared<EffectClass>(settings);
    effect->setup();
    return effect;
}

template <class EffectClass, class SettingsClass>
std::shared_ptr<Shader> makeWithOwnName(std::string shaderId, nlohmann::json config) {
    auto* settings = new SettingsClass(std::move(shaderId), std::move(config));
    std::shared_ptr<Shader> effect = std::make_shared<EffectClass>(settings);
    effect->setup();
    return effect;
}

}  // namespace

std::shared_ptr<Shader> makeEffect(ShaderType type, std::string shaderId, nlohmann::json config) {
    // Each number keeps its class forever: the numbers are stored in users' files. A type's case
    // moves from the second group (classes not built yet, falling through to one end, so it must
    // hold no class) to the first once its class exists.
    switch (type) {
        case 1:
            return makeWithDisplayName<HSBShader, HSBSettings>(type, std::move(shaderId), std::move(config));
        case 19:
            return makeWithDisplayName<GalaxyShader, GalaxySettings>(type, std::move(shaderId), std::move(config));
        case 21:
            return makeWithDisplayName<DitherShader, DitherSettings>(type, std::move(shaderId), std::move(config));
        case 24:
            return makeWithDisplayName<PlasmaShader, PlasmaSettings>(type, std::move(shaderId), std::move(config));
        case 28:
            return makeWithDisplayName<MeltShader, MeltSettings>(type, std::move(shaderId), std::move(config));
        case 38:
            return makeWithDisplayName<HalfToneShader, HalfToneSettings>(type, std::move(shaderId), std::move(config));
        case 54:
            return makeWithDisplayName<GameboyShader, GameboySettings>(type, std::move(shaderId), std::move(config));
        case 172:
            return makeWithOwnName<LightenShader, LightenSettings>(std::move(shaderId), std::move(config));
        case 173:
            return makeWithOwnName<DarkenShader, DarkenSettings>(std::move(shaderId), std::move(config));
        // The audio-reactive generators, Accretion to Clouds.
        case 16:
            return makeWithDisplayName<AudioWaveformShader, AudioWaveformSettings>(type, std::move(shaderId), std::move(config));
        case 17:
            return makeWithDisplayName<AudioBumperShader, AudioBumperSettings>(type, std::move(shaderId), std::move(config));
        case 18:
            return makeWithDisplayName<AudioMountainsShader, AudioMountainsSettings>(type, std::move(shaderId), std::move(config));
        case 27:
            return makeWithDisplayName<CloudShader, CloudSettings>(type, std::move(shaderId), std::move(config));
        case 99:
            return makeWithOwnName<ChromeGrillShader, ChromeGrillSettings>(std::move(shaderId), std::move(config));
        case 105:
            return makeWithOwnName<AudioBlocksShader, AudioBlocksSettings>(std::move(shaderId), std::move(config));
        case 116:
            return makeWithOwnName<BreatheShader, BreatheSettings>(std::move(shaderId), std::move(config));
        case 117:
            return makeWithOwnName<AerogelShader, AerogelSettings>(std::move(shaderId), std::move(config));
        case 138:
            return makeWithOwnName<AccretionShader, AccretionSettings>(std::move(shaderId), std::move(config));
        case 148:
            return makeWithOwnName<BubblesShader, BubblesSettings>(std::move(shaderId), std::move(config));
        case 150:
            return makeWithOwnName<AudioBallShader, AudioBallSettings>(std::move(shaderId), std::move(config));
        case 152:
            return makeWithOwnName<AudioGlowBarsShader, AudioGlowBarsSettings>(std::move(shaderId), std::move(config));
        case 154:
            return makeWithOwnName<AudioOscillatorShader, AudioOscillatorSettings>(std::move(shaderId), std::move(config));
        case 155:
            return makeWithOwnName<AudioGraphShader, AudioGraphSettings>(std::move(shaderId), std::move(config));
        case 164:
            return makeWithOwnName<AudioCymaticsShader, AudioCymaticsSettings>(std::move(shaderId), std::move(config));
        case 165:
            return makeWithOwnName<AuroraShader, AuroraSettings>(std::move(shaderId), std::move(config));
        case 168:
            return makeWithOwnName<AudioAuroraShader, AudioAuroraSettings>(std::move(shaderId), std::move(config));
        case 169:
            return makeWithOwnName<AudioPulseGridShader, AudioPulseGridSettings>(std::move(shaderId), std::move(config));
        case 184:
            return makeWithOwnName<AudioSilkShader, AudioSilkSettings>(std::move(shaderId), std::move(config));
        case 185:
            return makeWithOwnName<AudioPrismShader, AudioPrismSettings>(std::move(shaderId), std::move(config));
        case 186:
            return makeWithOwnName<AudioSuminagashiShader, AudioSuminagashiSettings>(std::move(shaderId), std::move(config));
        case 187:
            return makeWithOwnName<AudioPhasePortraitShader, AudioPhasePortraitSettings>(std::move(shaderId), std::move(config));
        case 188:
            return makeWithOwnName<AudioRainShader, AudioRainSettings>(std::move(shaderId), std::move(config));
        case 189:
            return makeWithOwnName<AudioPendulumShader, AudioPendulumSettings>(std::move(shaderId), std::move(config));
        // The generators Cloudy Shapes to Gemfield.
        case 25:
            return makeWithDisplayName<FujiShader, FujiSettings>(type, std::move(shaderId), std::move(config));
        case 26:
            return makeWithDisplayName<FractalShader, FractalSettings>(type, std::move(shaderId), std::move(config));
        case 30:
            return makeWithDisplayName<DiscoShader, DiscoSettings>(type, std::move(shaderId), std::move(config));
        case 42:
            return makeWithDisplayName<DancingSquaresShader, DancingSquaresSettings>(type, std::move(shaderId), std::move(config));
        case 44:
            return makeWithDisplayName<CurlySquaresShader, CurlySquaresSettings>(type, std::move(shaderId), std::move(config));
        case 46:
            return makeWithDisplayName<FrequencyVisualizerShader, FrequencyVisualizerSettings>(type, std::move(shaderId), std::move(config));
        case 79:
            return makeWithOwnName<FullHouseShader, FullHouseSettings>(std::move(shaderId), std::move(config));
        case 83:
            return makeWithOwnName<CoreShader, CoreSettings>(std::move(shaderId), std::move(config));
        case 88:
            return makeWithOwnName<DirtyPlasmaShader, DirtyPlasmaSettings>(std::move(shaderId), std::move(config));
        case 98:
            return makeWithOwnName<FibersShader, FibersSettings>(std::move(shaderId), std::move(config));
        case 103:
            return makeWithOwnName<CosmosShader, CosmosSettings>(std::move(shaderId), std::move(config));
        case 104:
            return makeWithOwnName<FloatingSparksShader, FloatingSparksSettings>(std::move(shaderId), std::move(config));
        case 106:
            return makeWithOwnName<CloudyShapesShader, CloudyShapesSettings>(std::move(shaderId), std::move(config));
        case 109:
            return makeWithOwnName<FractalAudioShader, FractalAudioSettings>(std::move(shaderId), std::move(config));
        case 110:
            return makeWithOwnName<FlickerAudioShader, FlickerAudioSettings>(std::move(shaderId), std::move(config));
        case 111:
            return makeWithOwnName<DiscoAudioShader, DiscoAudioSettings>(std::move(shaderId), std::move(config));
        case 112:
            return makeWithOwnName<ColorWheelShader, ColorWheelSettings>(std::move(shaderId), std::move(config));
        case 119:
            return makeWithOwnName<DiffractorShader, DiffractorSettings>(std::move(shaderId), std::move(config));
        case 122:
            return makeWithOwnName<ColoredDropsShader, ColoredDropsSettings>(std::move(shaderId), std::move(config));
        case 132:
            return makeWithOwnName<CompanionsShader, CompanionsSettings>(std::move(shaderId), std::move(config));
        case 135:
            return makeWithOwnName<CloudyTunnelShader, CloudyTunnelSettings>(std::move(shaderId), std::move(config));
        case 136:
            return makeWithOwnName<FirefliesShader, FirefliesSettings>(std::move(shaderId), std::move(config));
        case 139:
            return makeWithOwnName<FlamingShader, FlamingSettings>(std::move(shaderId), std::move(config));
        case 147:
            return makeWithOwnName<ElectricEelsShader, ElectricEelsSettings>(std::move(shaderId), std::move(config));
        case 163:
            return makeWithOwnName<FlockingShader, FlockingSettings>(std::move(shaderId), std::move(config));
        case 167:
            return makeWithDisplayName<CyberWarehouseShader, CyberWarehouseSettings>(type, std::move(shaderId), std::move(config));
        case 175:
            return makeWithOwnName<DiscoSunShader, DiscoSunSettings>(std::move(shaderId), std::move(config));
        case 178:
            return makeWithOwnName<GemfieldShader, GemfieldSettings>(std::move(shaderId), std::move(config));
        case 180:
            return makeWithOwnName<FerroShader, FerroSettings>(std::move(shaderId), std::move(config));
        case 2:    // BlurShader, BlurSettings (display name)
        case 3:    // PixelShader, PixelSettings (display name)
        case 4:    // GlitchShader, GlitchSettings (display name)
        case 5:    // MirrorShader, MirrorSettings (display name)
        case 6:    // TransformShader, TransformSettings (display name)
        case 7:    // FeedbackShader, FeedbackSettings (display name)
        case 8:    // AsciiShader, AsciiSettings (display name)
        case 9:    // KaleidoscopeShader, KaleidoscopeSettings (display name)
        case 10:   // TileShader, TileSettings (display name)
        case 11:   // MixShader, MixSettings (display name)
        case 12:   // RGBShiftShader, RGBShiftSettings (display name)
        case 13:   // WobbleShader, WobbleSettings (display name)
        case 14:   // SliderShader, SliderSettings (display name)
        case 15:   // RingsShader, RingsSettings (display name)
        case 20:   // MountainsShader, MountainsSettings (display name)
        case 22:   // RainbowRotatorShader, RainbowRotatorSettings (display name)
        case 23:   // RubiksShader, RubiksSettings (display name)
        case 29:   // OctahedronShader, OctahedronSettings (display name)
        case 31:   // LiquidShader, LiquidSettings (display name)
        case 32:   // TriangleMapShader, TriangleMapSettings (display name)
        case 33:   // SobelShader, SobelSettings (display name)
        case 34:   // ColorPassShader, ColorPassSettings (display name)
        case 35:   // FishEyeShader, FishEyeSettings (display name)
        case 36:   // PsycurvesShader, PsycurvesSettings (display name)
        case 37:   // TissueShader, TissueSettings (display name)
        case 39:   // CrosshatchShader, CrosshatchSettings (display name)
        case 40:   // MaskShader, MaskSettings (display name)
        case 41:   // LumaMaskMakerShader, LumaMaskMakerSettings (display name)
        case 43:   // PlasmaTwoShader, PlasmaTwoSettings (display name)
        case 45:   // ColorKeyMaskMakerShader, ColorKeyMaskMakerSettings (display name)
        case 47:   // WarpShader, WarpSettings (display name)
        case 48:   // HilbertShader, HilbertSettings (display name)
        case 49:   // SixteenBitShader, SixteenBitSettings (display name)
        case 50:   // SolidColorShader, SolidColorSettings (display name)
        case 52:   // SlidingFrameShader, SlidingFrameSettings (display name)
        case 53:   // StaticFrameShader, StaticFrameSettings (display name)
        case 55:   // PaintShader, PaintSettings (display name)
        case 56:   // TripleShader, TripleSettings (display name)
        case 57:   // VertexShader, VertexSettings (display name)
        case 58:   // BounceShader, BounceSettings (display name)
        case 59:   // CirclePathShader, CirclePathSettings (display name)
        case 60:   // VHSShader, VHSSettings (display name)
        case 61:   // CannyShader, CannySettings (display name)
        case 62:   // SnowfallShader, SnowfallSettings (display name)
        case 63:   // TextureMaskShader, TextureMaskSettings (display name)
        case 64:   // LimboShader, LimboSettings (display name)
        case 66:   // SmokeRingShader, SmokeRingSettings (display name)
        case 67:   // SwirlingSoulShader, SwirlingSoulSettings (display name)
        case 68:   // CubifyShader, CubifySettings (display name)
        case 69:   // GyroidsShader, GyroidsSettings (display name)
        case 71:   // ColorSwapShader, ColorSwapSettings (display name)
        case 72:   // GridRunShader, GridRunSettings (display name)
        case 73:   // ColorStepperShader, ColorStepperSettings (own name)
        case 74:   // MultiMixShader, MultiMixSettings (own name)
        case 75:   // RotateShader, RotateSettings (own name)
        case 76:   // SwitcherShader, SwitcherSettings (own name)
        case 77:   // OverlayShader, OverlaySettings (own name)
        case 78:   // PieSplitShader, PieSplitSettings (own name)
        case 80:   // BlendShader, BlendSettings (own name)
        case 81:   // ReflectorShader, ReflectorSettings (own name)
        case 82:   // WarpspeedShader, WarpspeedSettings (own name)
        case 84:   // TwistedCubesShader, TwistedCubesSettings (own name)
        case 85:   // TwistedTripShader, TwistedTripSettings (own name)
        case 86:   // OldTVShader, OldTVSettings (own name)
        case 87:   // OneBitDitherShader, OneBitDitherSettings (own name)
        case 89:   // PixelPlayShader, PixelPlaySettings (own name)
        case 90:   // SwirlShader, SwirlSettings (display name)
        case 91:   // IsoFractShader, IsoFractSettings (own name)
        case 92:   // OnOffShader, OnOffSettings (own name)
        case 93:   // MotionBlurTextureShader, MotionBlurTextureSettings (own name)
        case 94:   // GlitchDigitalShader, GlitchDigitalSettings (own name)
        case 95:   // GlitchRGBShader, GlitchRGBSettings (own name)
        case 96:   // WelcomeRingsShader, WelcomeRingsSettings (own name)
        case 97:   // MistShader, MistSettings (own name)
        case 100:  // GlitchAudioShader, GlitchAudioSettings (own name)
        case 101:  // DoubleBlurShader, DoubleBlurSettings (own name)
        case 102:  // OutlineShader, OutlineSettings (own name)
        case 107:  // SpaceRingsShader, SpaceRingsSettings (own name)
        case 108:  // UnknownPleasuresShader, UnknownPleasuresSettings (own name)
        case 113:  // PerplexionShader, PerplexionSettings (own name)
        case 114:  // OctagramsShader, OctagramsSettings (own name)
        case 115:  // HeptagonsShader, HeptagonsSettings (own name)
        case 118:  // ScratchyShader, ScratchySettings (own name)
        case 120:  // AutotangentShader, AutotangentSettings (own name)
        case 121:  // PlasmorShader, PlasmorSettings (own name)
        case 123:  // SimpleShapeShader, SimpleShapeSettings (own name)
        case 124:  // BackgroundShader, BackgroundSettings (own name)
        case 125:  // ComicbookShader, ComicbookSettings (own name)
        case 126:  // SimpleBarsShader, SimpleBarsSettings (own name)
        case 127:  // SpiralShader, SpiralSettings (own name)
        case 128:  // WebShader, WebSettings (own name)
        case 129:  // StellarShader, StellarSettings (own name)
        case 131:  // StrangeScreenShader, StrangeScreenSettings (own name)
        case 133:  // WavyShader, WavySettings (own name)
        case 134:  // PixelAudioPartyShader, PixelAudioPartySettings (own name)
        case 137:  // GodRayShader, GodRaySettings (own name)
        case 140:  // GlowBeatShader, GlowBeatSettings (own name)
        case 141:  // SynthwaveShader, SynthwaveSettings (own name)
        case 142:  // SpectrumClashShader, SpectrumClashSettings (own name)
        case 143:  // StrawberryWineShader, StrawberryWineSettings (own name)
        case 144:  // GlassyShader, GlassySettings (own name)
        case 146:  // SynthflyShader, SynthflySettings (own name)
        case 149:  // DiffusionShader, DiffusionSettings (own name)
        case 151:  // CircleMixShader, CircleMixSettings (own name)
        case 153:  // LavaShader, LavaSettings (own name)
        case 156:  // StageShader, StageSettings (own name)
        case 157:  // RetroPCShader, RetroPCSettings (own name)
        case 158:  // CircleBlurShader, CircleBlurSettings (own name)
        case 159:  // WindowsShader, WindowsSettings (own name)
        case 160:  // RuttEtraShader, RuttEtraSettings (own name)
        case 161:  // NeonShader, NeonSettings (own name)
        case 162:  // ScrapbookShader, ScrapbookSettings (own name)
        case 166:  // CrystalKaleidoscopeShader, CrystalKaleidoscopeSettings (display name)
        case 170:  // ChromaCompassShader, ChromaCompassSettings (own name)
        case 171:  // SolarWaveShader, SolarWaveSettings (own name)
        case 174:  // IridescentShader, IridescentSettings (own name)
        case 176:  // MarbleCavesShader, MarbleCavesSettings (own name)
        case 177:  // SilkShader, SilkSettings (own name)
        case 179:  // MarbleFlowShader, MarbleFlowSettings (own name)
        case 181:  // MatchBlendShader, MatchBlendSettings (display name)
        case 182:  // MaskEngineShader, MaskEngineSettings (display name)
        case 183:  // RisoColumnsShader, RisoColumnsSettings (own name)
            (void)shaderId;
            (void)config;
            logMessage("Shader type %d (%s) is not available", type, shaderTypeName(type).c_str());
            return nullptr;
        default:
            logMessage("Unknown shader type %d", type);
            return nullptr;
    }
}
