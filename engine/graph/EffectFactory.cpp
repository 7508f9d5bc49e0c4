/*
 * Maps a stored effect type number to a concrete effect object and says which numbers can be made.
 * One large switch picks an effect class and its settings class, and one of two templates builds
 * the settings, hands them to the effect, runs its setup and returns it as a shared Shader.
 * Numbers without a class end in a log line and a null pointer, so callers have to test the
 * result. The availability check at the end repeats the same knowledge as a set of numbers,
 * without building anything; the switch and that set have to be changed together.
 */
#include "engine/graph/EffectFactory.h"

#include <nlohmann/json.hpp>
#include <set>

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
// The mixers, the transform and the motion effects.
#include "engine/effects/mixers/BlendShader.h"
#include "engine/effects/mixers/MotionShaders.h"
#include "engine/effects/mixers/MultiInputShaders.h"
#include "engine/effects/mixers/TwoInputShaders.h"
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
    // The settings object is created with new and passed on as a raw pointer. Nothing here deletes
    // it, so the effect class has to take it over in its constructor. The id and config are moved
    // in, so the parameters must not be read after this line. The name is looked up from the type
    // number at this moment: type 2 gets whatever shaderTypeName(2) returns.
    auto* settings = new SettingsClass(std::move(shaderId), std::move(config), shaderTypeName(type));
    std::shared_ptr<Shader> effect = std::make_shared<EffectClass>(settings);
    // Setup runs as a separate step after make_shared has returned. By then the object is
    // complete, so virtual calls reach EffectClass, and a shared_ptr already owns it, which
    // shared_from_this needs. Code that builds an effect class directly has to make this call
    // itself.
    effect->setup();
    return effect;
}

template <class EffectClass, class SettingsClass>
std::shared_ptr<Shader> makeWithOwnName(std::string shaderId, nlohmann::json config) {
    // No type number reaches this template, so the settings class must supply its own name.
    // Renaming such a type in shaderTypeName changes its catalogue record but not, through this
    // path, the name in its settings. A settings class whose constructor requires a third argument
    // fails to compile here, which catches a case that uses the wrong template.
    auto* settings = new SettingsClass(std::move(shaderId), std::move(config));
    std::shared_ptr<Shader> effect = std::make_shared<EffectClass>(settings);
    // As in the other template, the effect is set up before the caller sees it.
    effect->setup();
    return effect;
}

}  // namespace

// Looks up the type in one switch and returns straight from the chosen case. The id and config
// come in by value and each path moves them on at most once, so callers can pass temporaries, as
// renderPreview does with a fresh id and the JSON number 0. Cases stand in groups and not in
// numeric order, so search for a number before adding it; a duplicate label does not compile.
// Returns null for a number without a class.
std::shared_ptr<Shader> makeEffect(ShaderType type, std::string shaderId, nlohmann::json config) {
    // Each number keeps its class forever: the numbers are stored in users' files. A type's case
    // moves from the second group (classes not built yet, falling through to one end, so it must
    // hold no class) to the first once its class exists.
    switch (type) {
        // The pattern for the whole first group: for type 2 the template creates BlurSettings with
        // the id, the config and the name, then a BlurShader around them, and sets it up. The
        // class pair must belong together, because the effect receives the settings pointer in its
        // constructor.
        case 2:
            return makeWithDisplayName<BlurShader, BlurSettings>(type, std::move(shaderId), std::move(config));
        case 3:
            return makeWithDisplayName<PixelShader, PixelSettings>(type, std::move(shaderId), std::move(config));
        // Type 4 is in two catalogue tables, Filter and Glitch. Both records lead to this one
        // case, so a change to the class shows in both categories.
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
        // From 73 upwards most settings classes name themselves, while each type below 73 that has
        // a class uses the display-name template. Among the types built here, the exceptions above
        // 73 are 90, 128, 129, 131, 133, 142, 143, 159, 166, 167 and 171. Check the constructor of
        // the settings class before choosing, since the number alone does not decide it.
        case 73:
            return makeWithOwnName<ColorStepperShader, ColorStepperSettings>(std::move(shaderId), std::move(config));
        case 87:
            return makeWithOwnName<OneBitDitherShader, OneBitDitherSettings>(std::move(shaderId), std::move(config));
        case 89:
            return makeWithOwnName<PixelPlayShader, PixelPlaySettings>(std::move(shaderId), std::move(config));
        // Digital is 94 and RGB is 95, although the Glitch table lists 95 first. Table order
        // decides only where a record appears; the number decides the class.
        case 94:
            return makeWithOwnName<GlitchDigitalShader, GlitchDigitalSettings>(std::move(shaderId), std::move(config));
        case 95:
            return makeWithOwnName<GlitchRGBShader, GlitchRGBSettings>(std::move(shaderId), std::move(config));
        case 100:
            return makeWithOwnName<GlitchAudioShader, GlitchAudioSettings>(std::move(shaderId), std::move(config));
        // Blur effects sit at three numbers, 2, 101 and 158, each with its own effect and settings
        // class. This switch tells them apart by number alone, so exchanging the classes of 101
        // and 158 would compile and quietly open the wrong effect.
        case 101:
            return makeWithOwnName<DoubleBlurShader, DoubleBlurSettings>(std::move(shaderId), std::move(config));
        case 102:
            return makeWithOwnName<OutlineShader, OutlineSettings>(std::move(shaderId), std::move(config));
        case 118:
            return makeWithOwnName<ScratchyShader, ScratchySettings>(std::move(shaderId), std::move(config));
        // Type 120 closes both the Glitch table and the short list. The short list finds it
        // through the type map, so it appears there only if effectClassAvailable accepts 120 as
        // well.
        case 120:
            return makeWithOwnName<AutotangentShader, AutotangentSettings>(std::move(shaderId), std::move(config));
        case 125:
            return makeWithOwnName<ComicbookShader, ComicbookSettings>(std::move(shaderId), std::move(config));
        // Types 129 and 131 return to the display-name template: their settings expect the name as
        // a third argument, so the type number has to be passed as well.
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
        // Types 170 and 171 are neighbours in the Filter table but use different templates, 170
        // without a name and 171 with one. Copying a case for a new type therefore means checking
        // the argument list too: the display-name form starts with the type, the other does not.
        case 170:
            return makeWithOwnName<ChromaCompassShader, ChromaCompassSettings>(std::move(shaderId), std::move(config));
        case 171:
            return makeWithDisplayName<SolarWaveShader, SolarWaveSettings>(
                type, std::move(shaderId), std::move(config));
        // Type 1 heads the Basic table and is on the short list, yet the exclusion list keeps it
        // out of the combined list. Its late place in the switch makes no difference to the
        // result.
        case 1:
            return makeWithDisplayName<HSBShader, HSBSettings>(type, std::move(shaderId), std::move(config));
        // Types 19, 24 and 28 are in none of the catalogue tables, so the catalogue has no record
        // for them. They can still be created here by a caller that has the number, such as one
        // read from a stored file.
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
        // Lighten and Darken, 172 and 173, have a case but no place in a category table, so
        // buildEffectCatalogue never asks about them. Adding one to a table is enough to give it a
        // record, provided effectClassAvailable returns true for it.
        case 172:
            return makeWithOwnName<LightenShader, LightenSettings>(std::move(shaderId), std::move(config));
        case 173:
            return makeWithOwnName<DarkenShader, DarkenSettings>(std::move(shaderId), std::move(config));
        // The mixers, the transform and the motion effects.
        case 6:
            // Type 6 is in Transform and on the short list. The exclusion list removes it from the
            // combined list, as it does with 56, 58 and 75 from the same category.
            return makeWithDisplayName<TransformShader, TransformSettings>(type, std::move(shaderId), std::move(config));
        // Mixing effects read more than the main input. How many slots one offers comes from its
        // inputCount, not from this switch, and slot numbers stop at maxInputSlot, which is 9.
        // renderPreview makes a mixer without connecting anything to it, so these classes have to
        // cope with secondary slots that are free.
        case 11:
            return makeWithDisplayName<MixShader, MixSettings>(type, std::move(shaderId), std::move(config));
        case 53:
            return makeWithDisplayName<StaticFrameShader, StaticFrameSettings>(type, std::move(shaderId), std::move(config));
        case 151:
            return makeWithOwnName<CircleMixShader, CircleMixSettings>(std::move(shaderId), std::move(config));
        case 58:
            return makeWithDisplayName<BounceShader, BounceSettings>(type, std::move(shaderId), std::move(config));
        case 59:
            return makeWithDisplayName<CirclePathShader, CirclePathSettings>(type, std::move(shaderId), std::move(config));
        case 74:
            return makeWithOwnName<MultiMixShader, MultiMixSettings>(std::move(shaderId), std::move(config));
        case 75:
            return makeWithOwnName<RotateShader, RotateSettings>(std::move(shaderId), std::move(config));
        case 77:
            return makeWithOwnName<OverlayShader, OverlaySettings>(std::move(shaderId), std::move(config));
        case 78:
            return makeWithOwnName<PieSplitShader, PieSplitSettings>(std::move(shaderId), std::move(config));
        case 80:
            return makeWithOwnName<BlendShader, BlendSettings>(std::move(shaderId), std::move(config));
        // Type 92 stands here among the mixers and motion effects but is listed in Basic. The
        // groups in this switch are not the catalogue categories, so a case's place says nothing
        // about where the effect is listed.
        case 92:
            return makeWithOwnName<OnOffShader, OnOffSettings>(std::move(shaderId), std::move(config));
        case 156:
            return makeWithOwnName<StageShader, StageSettings>(std::move(shaderId), std::move(config));
        // Distortion, mirror, tiling, retro, particle, window, paint and tape filters.
        case 5:
            return makeWithDisplayName<MirrorShader, MirrorSettings>(type, std::move(shaderId), std::move(config));
        // Kaleidoscope at 9 and Crystal Kaleidoscope at 166 are adjacent in the Transform table
        // but are two classes. Both take a display name, so a swap of the two would compile and
        // turn one saved effect into the other.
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
        // The four types in this group whose settings name themselves are 86, 124, 137 and 149;
        // the rest pass their type for the name lookup.
        case 86:
            return makeWithOwnName<OldTVShader, OldTVSettings>(std::move(shaderId), std::move(config));
        case 90:
            return makeWithDisplayName<SwirlShader, SwirlSettings>(type, std::move(shaderId), std::move(config));
        // Types 124, 133, 137, 142 and 149 have no place in the category tables.
        // buildEffectCatalogue makes no record for them, so looking one up in
        // availableShaderByType finds nothing, even though this function returns an effect.
        case 124:
            return makeWithOwnName<BackgroundShader, BackgroundSettings>(std::move(shaderId), std::move(config));
        // Type 128 is listed in Glitch, not Filter, and its settings take the display name, unlike
        // the other Glitch types apart from 4.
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
            // None of the types in this group appears in a category table. Even so
            // effectClassAvailable can return true for them, since it looks at the number and the
            // name and not at the tables.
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
        // Aurora at 165 and Audio Aurora at 168 are both built from an id and a config only, so
        // mixing up the two class pairs would compile. The mistake would show only when a stored
        // number opens with the wrong picture.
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
        // The highest number with a case is 189. effectClassAvailable has the same 189 as its
        // upper bound, so a type 190 would need a case here, a name in shaderTypeName and a higher
        // bound there.
        case 189:
            return makeWithOwnName<AudioPendulumShader, AudioPendulumSettings>(std::move(shaderId), std::move(config));
        // The generators Glassy to Glowing Rings, with Simple Bars and Simple Shape.
        case 15:
            // Rings at 15 and Smoke Ring at 66 pass a display name, while Welcome Rings at 96 and
            // Space Rings at 107 do not. The number selects the settings class that receives the
            // config, so a stored number and its config have to stay together.
            return makeWithDisplayName<RingsShader, RingsSettings>(type, std::move(shaderId), std::move(config));
        case 20:
            return makeWithDisplayName<MountainsShader, MountainsSettings>(type, std::move(shaderId), std::move(config));
        case 23:
            return makeWithDisplayName<RubiksShader, RubiksSettings>(type, std::move(shaderId), std::move(config));
        // The same scene has generator index 8 in renderDefaultShaderPreview. The two series must
        // not be interchanged: passing 8 to this function gives Ascii, and only 29 gives
        // Octahedron.
        case 29:
            return makeWithDisplayName<OctahedronShader, OctahedronSettings>(type, std::move(shaderId), std::move(config));
        case 32:
            return makeWithDisplayName<TriangleMapShader, TriangleMapSettings>(type, std::move(shaderId), std::move(config));
        case 36:
            return makeWithDisplayName<PsycurvesShader, PsycurvesSettings>(type, std::move(shaderId), std::move(config));
        case 37:
            return makeWithDisplayName<TissueShader, TissueSettings>(type, std::move(shaderId), std::move(config));
        // Plasma is 24, Plasma Two is 43 and Dirty Plasma is 88. The first two take a display name
        // and the last does not, and they sit in three different groups of this switch, so look
        // for the number and not for a neighbouring case.
        case 43:
            return makeWithDisplayName<PlasmaTwoShader, PlasmaTwoSettings>(type, std::move(shaderId), std::move(config));
        case 47:
            return makeWithDisplayName<WarpShader, WarpSettings>(type, std::move(shaderId), std::move(config));
        case 48:
            return makeWithDisplayName<HilbertShader, HilbertSettings>(type, std::move(shaderId), std::move(config));
        // Solid Color is the one type in this group that the catalogue lists: 50 is second in the
        // Basic table. It therefore gets a record and a still preview like a filter, although its
        // class comes from the generator headers.
        case 50:
            return makeWithDisplayName<SolidColorShader, SolidColorSettings>(type, std::move(shaderId), std::move(config));
        case 57:
            return makeWithDisplayName<VertexShader, VertexSettings>(type, std::move(shaderId), std::move(config));
        case 64:
            return makeWithDisplayName<LimboShader, LimboSettings>(type, std::move(shaderId), std::move(config));
        case 66:
            return makeWithDisplayName<SmokeRingShader, SmokeRingSettings>(type, std::move(shaderId), std::move(config));
        case 67:
            return makeWithDisplayName<SwirlingSoulShader, SwirlingSoulSettings>(type, std::move(shaderId), std::move(config));
        case 69:
            return makeWithDisplayName<GyroidsShader, GyroidsSettings>(type, std::move(shaderId), std::move(config));
        case 72:
            return makeWithDisplayName<GridRunShader, GridRunSettings>(type, std::move(shaderId), std::move(config));
        case 81:
            return makeWithOwnName<ReflectorShader, ReflectorSettings>(std::move(shaderId), std::move(config));
        case 82:
            return makeWithOwnName<WarpspeedShader, WarpspeedSettings>(std::move(shaderId), std::move(config));
        case 84:
            return makeWithOwnName<TwistedCubesShader, TwistedCubesSettings>(std::move(shaderId), std::move(config));
        case 85:
            return makeWithOwnName<TwistedTripShader, TwistedTripSettings>(std::move(shaderId), std::move(config));
        case 91:
            return makeWithOwnName<IsoFractShader, IsoFractSettings>(std::move(shaderId), std::move(config));
        case 93:
            return makeWithOwnName<MotionBlurTextureShader, MotionBlurTextureSettings>(std::move(shaderId), std::move(config));
        case 96:
            return makeWithOwnName<WelcomeRingsShader, WelcomeRingsSettings>(std::move(shaderId), std::move(config));
        case 97:
            return makeWithOwnName<MistShader, MistSettings>(std::move(shaderId), std::move(config));
        case 107:
            return makeWithOwnName<SpaceRingsShader, SpaceRingsSettings>(std::move(shaderId), std::move(config));
        case 108:
            return makeWithOwnName<UnknownPleasuresShader, UnknownPleasuresSettings>(std::move(shaderId), std::move(config));
        case 113:
            return makeWithOwnName<PerplexionShader, PerplexionSettings>(std::move(shaderId), std::move(config));
        case 114:
            return makeWithOwnName<OctagramsShader, OctagramsSettings>(std::move(shaderId), std::move(config));
        case 115:
            return makeWithOwnName<HeptagonsShader, HeptagonsSettings>(std::move(shaderId), std::move(config));
        case 121:
            return makeWithOwnName<PlasmorShader, PlasmorSettings>(std::move(shaderId), std::move(config));
        case 123:
            return makeWithOwnName<SimpleShapeShader, SimpleShapeSettings>(std::move(shaderId), std::move(config));
        case 126:
            return makeWithOwnName<SimpleBarsShader, SimpleBarsSettings>(std::move(shaderId), std::move(config));
        case 127:
            return makeWithOwnName<SpiralShader, SpiralSettings>(std::move(shaderId), std::move(config));
        case 134:
            return makeWithOwnName<PixelAudioPartyShader, PixelAudioPartySettings>(std::move(shaderId), std::move(config));
        case 140:
            return makeWithOwnName<GlowBeatShader, GlowBeatSettings>(std::move(shaderId), std::move(config));
        case 141:
            return makeWithOwnName<SynthwaveShader, SynthwaveSettings>(std::move(shaderId), std::move(config));
        case 144:
            return makeWithOwnName<GlassyShader, GlassySettings>(std::move(shaderId), std::move(config));
        case 146:
            return makeWithOwnName<SynthflyShader, SynthflySettings>(std::move(shaderId), std::move(config));
        case 153:
            return makeWithOwnName<LavaShader, LavaSettings>(std::move(shaderId), std::move(config));
        case 174:
            return makeWithOwnName<IridescentShader, IridescentSettings>(std::move(shaderId), std::move(config));
        // Marble Caves is 176 and Marble Flow is 179, with Silk at 177 between them and Gemfield
        // at 178 in the next group. A gap in a group's numbers therefore does not mean a free
        // number; check the whole switch.
        case 176:
            return makeWithOwnName<MarbleCavesShader, MarbleCavesSettings>(std::move(shaderId), std::move(config));
        case 177:
            return makeWithOwnName<SilkShader, SilkSettings>(std::move(shaderId), std::move(config));
        case 179:
            return makeWithOwnName<MarbleFlowShader, MarbleFlowSettings>(std::move(shaderId), std::move(config));
        case 183:
            return makeWithOwnName<RisoColumnsShader, RisoColumnsSettings>(std::move(shaderId), std::move(config));
        // The generators Cloudy Shapes to Gemfield.
        case 25:
            return makeWithDisplayName<FujiShader, FujiSettings>(type, std::move(shaderId), std::move(config));
        case 26:
            return makeWithDisplayName<FractalShader, FractalSettings>(type, std::move(shaderId), std::move(config));
        // Disco at 30 takes a display name, while Disco Audio at 111 and Disco Sun at 175 name
        // themselves. Fractal at 26 and Fractal Audio at 109 differ in the same way, so the
        // variants cannot share a case.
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
        // Cyber Warehouse comes from the generator headers, yet 167 is listed in the Transform
        // table between 166 and 14. That makes it the one type of this group with a catalogue
        // record.
        case 167:
            return makeWithDisplayName<CyberWarehouseShader, CyberWarehouseSettings>(type, std::move(shaderId), std::move(config));
        case 175:
            return makeWithOwnName<DiscoSunShader, DiscoSunSettings>(std::move(shaderId), std::move(config));
        case 178:
            return makeWithOwnName<GemfieldShader, GemfieldSettings>(std::move(shaderId), std::move(config));
        case 180:
            return makeWithOwnName<FerroShader, FerroSettings>(std::move(shaderId), std::move(config));
        // The labels from here to 182 share one ending. Each trailing comment names the class pair
        // and the template that fits, so giving type 7 a class means including its header, moving
        // the label up with makeWithDisplayName, and taking 7 out of the missing set in
        // effectClassAvailable. A return placed between these labels would also be run by the
        // labels above it, so a type with a class has to leave the group entirely.
        case 7:    // FeedbackShader, FeedbackSettings (display name)
        case 40:   // MaskShader, MaskSettings (display name)
        case 41:   // LumaMaskMakerShader, LumaMaskMakerSettings (display name)
        case 45:   // ColorKeyMaskMakerShader, ColorKeyMaskMakerSettings (display name)
        case 52:   // SlidingFrameShader, SlidingFrameSettings (display name)
        case 63:   // TextureMaskShader, TextureMaskSettings (display name)
        case 71:   // ColorSwapShader, ColorSwapSettings (display name)
        case 76:   // SwitcherShader, SwitcherSettings (own name)
        case 162:  // ScrapbookShader, ScrapbookSettings (own name)
        case 181:  // MatchBlendShader, MatchBlendSettings (display name)
        case 182:  // MaskEngineShader, MaskEngineSettings (display name)
            (void)shaderId;
            (void)config;
            // Logs the number together with its name, so a reader of the log can tell a known type
            // from the unknown ones reported below. The text behind c_str() belongs to a temporary
            // that lives until this statement ends, so logMessage must not keep the pointer.
            logMessage("Shader type %d (%s) is not available", type, shaderTypeName(type).c_str());
            return nullptr;
        // Reached by zero, negative numbers, anything above 189 and the five gaps 51, 65, 70, 130
        // and 145. Every other number from 1 to 189 has a label above. Nothing is thrown here: the
        // caller learns of it only through the null result.
        default:
            logMessage("Unknown shader type %d", type);
            return nullptr;
    }
}

// ---- Catalogue availability ---------------------------------------------------------------------

bool effectClassAvailable(ShaderType type) {
    // Numbers that never had a class, then the classes this build still lacks.
    static const std::set<ShaderType> missing = {51, 65, 70, 130, 145, 7, 40, 41, 45, 52, 63, 71, 76, 162, 181, 182};
    // The range test comes first: 0 and 190 are refused without a lookup. Type 7 is in range but
    // in the set, so it is refused too; type 2 goes on to the name test. The set must hold exactly
    // the in-range numbers for which makeEffect returns null. A number left in after its class
    // arrives stays out of the catalogue, and one removed too early produces a record whose
    // renderPreview returns false.
    if (type <= 0 || type > 189 || missing.count(type) != 0) return false;
    // Compares against the literal text, so this depends on the exact wording that shaderTypeName
    // uses. A type with that name is refused even if the switch could make it, which keeps such
    // entries out of the catalogue. If the wording changes there, this test no longer catches
    // them.
    return shaderTypeName(type) != "Unknown Shader";
}
