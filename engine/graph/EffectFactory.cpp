#include "engine/graph/EffectFactory.h"

#include <nlohmann/json.hpp>

#include "engine/core/Logging.h"
#include "engine/effects/filters/AsciiShader.h"
#include "engine/effects/filters/AutotangentShader.h"
#include "engine/effects/filters/BlurShader.h"
#include "engine/effects/filters/CannyShader.h"
#include "engine/effects/filters/ChromaCompassShader.h"
#include "engine/effects/filters/CircleBlurShader.h"
#include "engine/effects/filters/ColorPassShader.h"
#include "engine/effects/filters/ColorStepperShader.h"
#include "engine/effects/filters/ComicbookShader.h"
#include "engine/effects/filters/CrosshatchShader.h"
#include "engine/effects/filters/DarkenShader.h"
#include "engine/effects/filters/DitherShader.h"
#include "engine/effects/filters/DoubleBlurShader.h"
#include "engine/effects/filters/GameboyShader.h"
#include "engine/effects/filters/GlitchAudioShader.h"
#include "engine/effects/filters/GlitchDigitalShader.h"
#include "engine/effects/filters/GlitchRGBShader.h"
#include "engine/effects/filters/GlitchShader.h"
#include "engine/effects/filters/HSBShader.h"
#include "engine/effects/filters/HalfToneShader.h"
#include "engine/effects/filters/LightenShader.h"
#include "engine/effects/filters/NeonShader.h"
#include "engine/effects/filters/OneBitDitherShader.h"
#include "engine/effects/filters/OutlineShader.h"
#include "engine/effects/filters/PixelPlayShader.h"
#include "engine/effects/filters/PixelShader.h"
#include "engine/effects/filters/RGBShiftShader.h"
#include "engine/effects/filters/RainbowRotatorShader.h"
#include "engine/effects/filters/RetroPCShader.h"
#include "engine/effects/filters/RuttEtraShader.h"
#include "engine/effects/filters/ScratchyShader.h"
#include "engine/effects/filters/SixteenBitShader.h"
#include "engine/effects/filters/SobelShader.h"
#include "engine/effects/filters/SolarWaveShader.h"
#include "engine/effects/filters/StellarShader.h"
#include "engine/effects/filters/StrangeScreenShader.h"
#include "engine/effects/filters/StrawberryWineShader.h"
// Distortion, mirror, tiling, retro, particle, window, paint and tape filters.
#include "engine/effects/filters/BackgroundShader.h"
#include "engine/effects/filters/CrystalKaleidoscopeShader.h"
#include "engine/effects/filters/CubifyShader.h"
#include "engine/effects/filters/DiffusionShader.h"
#include "engine/effects/filters/FishEyeShader.h"
#include "engine/effects/filters/GodRayShader.h"
#include "engine/effects/filters/KaleidoscopeShader.h"
#include "engine/effects/filters/LiquidShader.h"
#include "engine/effects/filters/MirrorShader.h"
#include "engine/effects/filters/OldTVShader.h"
#include "engine/effects/filters/PaintShader.h"
#include "engine/effects/filters/SliderShader.h"
#include "engine/effects/filters/SnowfallShader.h"
#include "engine/effects/filters/SpectrumClashShader.h"
#include "engine/effects/filters/SwirlShader.h"
#include "engine/effects/filters/TileShader.h"
#include "engine/effects/filters/TripleShader.h"
#include "engine/effects/filters/VHSShader.h"
#include "engine/effects/filters/WavyShader.h"
#include "engine/effects/filters/WebShader.h"
#include "engine/effects/filters/WindowsShader.h"
#include "engine/effects/filters/WobbleShader.h"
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
        case 2:
            return makeWithDisplayName<BlurShader, BlurSettings>(type, std::move(shaderId), std::move(config));
        case 3:
            return makeWithDisplayName<PixelShader, PixelSettings>(type, std::move(shaderId), std::move(config));
        case 4:
            return makeWithDisplayName<GlitchShader, GlitchSettings>(type, std::move(shaderId), std::move(config));
        case 8:
            return makeWithDisplayName<AsciiShader, AsciiSettings>(type, std::move(shaderId), std::move(config));
        case 12:
            return makeWithDisplayName<RGBShiftShader, RGBShiftSettings>(type, std::move(shaderId), std::move(config));
        case 22:
            return makeWithDisplayName<RainbowRotatorShader, RainbowRotatorSettings>(
                type, std::move(shaderId), std::move(config));
        case 33:
            return makeWithDisplayName<SobelShader, SobelSettings>(type, std::move(shaderId), std::move(config));
        case 34:
            return makeWithDisplayName<ColorPassShader, ColorPassSettings>(
                type, std::move(shaderId), std::move(config));
        case 39:
            return makeWithDisplayName<CrosshatchShader, CrosshatchSettings>(
                type, std::move(shaderId), std::move(config));
        case 49:
            return makeWithDisplayName<SixteenBitShader, SixteenBitSettings>(
                type, std::move(shaderId), std::move(config));
        case 61:
            return makeWithDisplayName<CannyShader, CannySettings>(type, std::move(shaderId), std::move(config));
        case 73:
            return makeWithOwnName<ColorStepperShader, ColorStepperSettings>(std::move(shaderId), std::move(config));
        case 87:
            return makeWithOwnName<OneBitDitherShader, OneBitDitherSettings>(std::move(shaderId), std::move(config));
        case 89:
            return makeWithOwnName<PixelPlayShader, PixelPlaySettings>(std::move(shaderId), std::move(config));
        case 94:
            return makeWithOwnName<GlitchDigitalShader, GlitchDigitalSettings>(std::move(shaderId), std::move(config));
        case 95:
            return makeWithOwnName<GlitchRGBShader, GlitchRGBSettings>(std::move(shaderId), std::move(config));
        case 100:
            return makeWithOwnName<GlitchAudioShader, GlitchAudioSettings>(std::move(shaderId), std::move(config));
        case 101:
            return makeWithOwnName<DoubleBlurShader, DoubleBlurSettings>(std::move(shaderId), std::move(config));
        case 102:
            return makeWithOwnName<OutlineShader, OutlineSettings>(std::move(shaderId), std::move(config));
        case 118:
            return makeWithOwnName<ScratchyShader, ScratchySettings>(std::move(shaderId), std::move(config));
        case 120:
            return makeWithOwnName<AutotangentShader, AutotangentSettings>(std::move(shaderId), std::move(config));
        case 125:
            return makeWithOwnName<ComicbookShader, ComicbookSettings>(std::move(shaderId), std::move(config));
        case 129:
            return makeWithDisplayName<StellarShader, StellarSettings>(type, std::move(shaderId), std::move(config));
        case 131:
            return makeWithDisplayName<StrangeScreenShader, StrangeScreenSettings>(
                type, std::move(shaderId), std::move(config));
        case 143:
            return makeWithDisplayName<StrawberryWineShader, StrawberryWineSettings>(
                type, std::move(shaderId), std::move(config));
        case 157:
            return makeWithOwnName<RetroPCShader, RetroPCSettings>(std::move(shaderId), std::move(config));
        case 158:
            return makeWithOwnName<CircleBlurShader, CircleBlurSettings>(std::move(shaderId), std::move(config));
        case 160:
            return makeWithOwnName<RuttEtraShader, RuttEtraSettings>(std::move(shaderId), std::move(config));
        case 161:
            return makeWithOwnName<NeonShader, NeonSettings>(std::move(shaderId), std::move(config));
        case 170:
            return makeWithOwnName<ChromaCompassShader, ChromaCompassSettings>(std::move(shaderId), std::move(config));
        case 171:
            return makeWithDisplayName<SolarWaveShader, SolarWaveSettings>(
                type, std::move(shaderId), std::move(config));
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
        // Distortion, mirror, tiling, retro, particle, window, paint and tape filters.
        case 5:
            return makeWithDisplayName<MirrorShader, MirrorSettings>(type, std::move(shaderId), std::move(config));
        case 9:
            return makeWithDisplayName<KaleidoscopeShader, KaleidoscopeSettings>(type, std::move(shaderId), std::move(config));
        case 10:
            return makeWithDisplayName<TileShader, TileSettings>(type, std::move(shaderId), std::move(config));
        case 13:
            return makeWithDisplayName<WobbleShader, WobbleSettings>(type, std::move(shaderId), std::move(config));
        case 14:
            return makeWithDisplayName<SliderShader, SliderSettings>(type, std::move(shaderId), std::move(config));
        case 31:
            return makeWithDisplayName<LiquidShader, LiquidSettings>(type, std::move(shaderId), std::move(config));
        case 35:
            return makeWithDisplayName<FishEyeShader, FishEyeSettings>(type, std::move(shaderId), std::move(config));
        case 55:
            return makeWithDisplayName<PaintShader, PaintSettings>(type, std::move(shaderId), std::move(config));
        case 56:
            return makeWithDisplayName<TripleShader, TripleSettings>(type, std::move(shaderId), std::move(config));
        case 60:
            return makeWithDisplayName<VHSShader, VHSSettings>(type, std::move(shaderId), std::move(config));
        case 62:
            return makeWithDisplayName<SnowfallShader, SnowfallSettings>(type, std::move(shaderId), std::move(config));
        case 68:
            return makeWithDisplayName<CubifyShader, CubifySettings>(type, std::move(shaderId), std::move(config));
        case 86:
            return makeWithOwnName<OldTVShader, OldTVSettings>(std::move(shaderId), std::move(config));
        case 90:
            return makeWithDisplayName<SwirlShader, SwirlSettings>(type, std::move(shaderId), std::move(config));
        case 124:
            return makeWithOwnName<BackgroundShader, BackgroundSettings>(std::move(shaderId), std::move(config));
        case 128:
            return makeWithDisplayName<WebShader, WebSettings>(type, std::move(shaderId), std::move(config));
        case 133:
            return makeWithDisplayName<WavyShader, WavySettings>(type, std::move(shaderId), std::move(config));
        case 137:
            return makeWithOwnName<GodRayShader, GodRaySettings>(std::move(shaderId), std::move(config));
        case 142:
            return makeWithDisplayName<SpectrumClashShader, SpectrumClashSettings>(type, std::move(shaderId), std::move(config));
        case 149:
            return makeWithOwnName<DiffusionShader, DiffusionSettings>(std::move(shaderId), std::move(config));
        case 159:
            return makeWithDisplayName<WindowsShader, WindowsSettings>(type, std::move(shaderId), std::move(config));
        case 166:
            return makeWithDisplayName<CrystalKaleidoscopeShader, CrystalKaleidoscopeSettings>(type, std::move(shaderId), std::move(config));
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
        case 6:    // TransformShader, TransformSettings (display name)
        case 7:    // FeedbackShader, FeedbackSettings (display name)
        case 11:   // MixShader, MixSettings (display name)
        case 15:   // RingsShader, RingsSettings (display name)
        case 20:   // MountainsShader, MountainsSettings (display name)
        case 23:   // RubiksShader, RubiksSettings (display name)
        case 25:   // FujiShader, FujiSettings (display name)
        case 26:   // FractalShader, FractalSettings (display name)
        case 29:   // OctahedronShader, OctahedronSettings (display name)
        case 30:   // DiscoShader, DiscoSettings (display name)
        case 32:   // TriangleMapShader, TriangleMapSettings (display name)
        case 36:   // PsycurvesShader, PsycurvesSettings (display name)
        case 37:   // TissueShader, TissueSettings (display name)
        case 40:   // MaskShader, MaskSettings (display name)
        case 41:   // LumaMaskMakerShader, LumaMaskMakerSettings (display name)
        case 42:   // DancingSquaresShader, DancingSquaresSettings (display name)
        case 43:   // PlasmaTwoShader, PlasmaTwoSettings (display name)
        case 44:   // CurlySquaresShader, CurlySquaresSettings (display name)
        case 45:   // ColorKeyMaskMakerShader, ColorKeyMaskMakerSettings (display name)
        case 46:   // FrequencyVisualizerShader, FrequencyVisualizerSettings (display name)
        case 47:   // WarpShader, WarpSettings (display name)
        case 48:   // HilbertShader, HilbertSettings (display name)
        case 50:   // SolidColorShader, SolidColorSettings (display name)
        case 52:   // SlidingFrameShader, SlidingFrameSettings (display name)
        case 53:   // StaticFrameShader, StaticFrameSettings (display name)
        case 57:   // VertexShader, VertexSettings (display name)
        case 58:   // BounceShader, BounceSettings (display name)
        case 59:   // CirclePathShader, CirclePathSettings (display name)
        case 63:   // TextureMaskShader, TextureMaskSettings (display name)
        case 64:   // LimboShader, LimboSettings (display name)
        case 66:   // SmokeRingShader, SmokeRingSettings (display name)
        case 67:   // SwirlingSoulShader, SwirlingSoulSettings (display name)
        case 69:   // GyroidsShader, GyroidsSettings (display name)
        case 71:   // ColorSwapShader, ColorSwapSettings (display name)
        case 72:   // GridRunShader, GridRunSettings (display name)
        case 74:   // MultiMixShader, MultiMixSettings (own name)
        case 75:   // RotateShader, RotateSettings (own name)
        case 76:   // SwitcherShader, SwitcherSettings (own name)
        case 77:   // OverlayShader, OverlaySettings (own name)
        case 78:   // PieSplitShader, PieSplitSettings (own name)
        case 79:   // FullHouseShader, FullHouseSettings (own name)
        case 80:   // BlendShader, BlendSettings (own name)
        case 81:   // ReflectorShader, ReflectorSettings (own name)
        case 82:   // WarpspeedShader, WarpspeedSettings (own name)
        case 83:   // CoreShader, CoreSettings (own name)
        case 84:   // TwistedCubesShader, TwistedCubesSettings (own name)
        case 85:   // TwistedTripShader, TwistedTripSettings (own name)
        case 88:   // DirtyPlasmaShader, DirtyPlasmaSettings (own name)
        case 91:   // IsoFractShader, IsoFractSettings (own name)
        case 92:   // OnOffShader, OnOffSettings (own name)
        case 93:   // MotionBlurTextureShader, MotionBlurTextureSettings (own name)
        case 96:   // WelcomeRingsShader, WelcomeRingsSettings (own name)
        case 97:   // MistShader, MistSettings (own name)
        case 98:   // FibersShader, FibersSettings (own name)
        case 103:  // CosmosShader, CosmosSettings (own name)
        case 104:  // FloatingSparksShader, FloatingSparksSettings (own name)
        case 106:  // CloudyShapesShader, CloudyShapesSettings (own name)
        case 107:  // SpaceRingsShader, SpaceRingsSettings (own name)
        case 108:  // UnknownPleasuresShader, UnknownPleasuresSettings (own name)
        case 109:  // FractalAudioShader, FractalAudioSettings (own name)
        case 110:  // FlickerAudioShader, FlickerAudioSettings (own name)
        case 111:  // DiscoAudioShader, DiscoAudioSettings (own name)
        case 112:  // ColorWheelShader, ColorWheelSettings (own name)
        case 113:  // PerplexionShader, PerplexionSettings (own name)
        case 114:  // OctagramsShader, OctagramsSettings (own name)
        case 115:  // HeptagonsShader, HeptagonsSettings (own name)
        case 119:  // DiffractorShader, DiffractorSettings (own name)
        case 121:  // PlasmorShader, PlasmorSettings (own name)
        case 122:  // ColoredDropsShader, ColoredDropsSettings (own name)
        case 123:  // SimpleShapeShader, SimpleShapeSettings (own name)
        case 126:  // SimpleBarsShader, SimpleBarsSettings (own name)
        case 127:  // SpiralShader, SpiralSettings (own name)
        case 132:  // CompanionsShader, CompanionsSettings (own name)
        case 134:  // PixelAudioPartyShader, PixelAudioPartySettings (own name)
        case 135:  // CloudyTunnelShader, CloudyTunnelSettings (own name)
        case 136:  // FirefliesShader, FirefliesSettings (own name)
        case 139:  // FlamingShader, FlamingSettings (own name)
        case 140:  // GlowBeatShader, GlowBeatSettings (own name)
        case 141:  // SynthwaveShader, SynthwaveSettings (own name)
        case 144:  // GlassyShader, GlassySettings (own name)
        case 146:  // SynthflyShader, SynthflySettings (own name)
        case 147:  // ElectricEelsShader, ElectricEelsSettings (own name)
        case 151:  // CircleMixShader, CircleMixSettings (own name)
        case 153:  // LavaShader, LavaSettings (own name)
        case 156:  // StageShader, StageSettings (own name)
        case 162:  // ScrapbookShader, ScrapbookSettings (own name)
        case 163:  // FlockingShader, FlockingSettings (own name)
        case 167:  // CyberWarehouseShader, CyberWarehouseSettings (display name)
        case 174:  // IridescentShader, IridescentSettings (own name)
        case 175:  // DiscoSunShader, DiscoSunSettings (own name)
        case 176:  // MarbleCavesShader, MarbleCavesSettings (own name)
        case 177:  // SilkShader, SilkSettings (own name)
        case 178:  // GemfieldShader, GemfieldSettings (own name)
        case 179:  // MarbleFlowShader, MarbleFlowSettings (own name)
        case 180:  // FerroShader, FerroSettings (own name)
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
