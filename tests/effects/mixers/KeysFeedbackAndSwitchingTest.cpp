// The keyers and masks on flat colours and with their side chain, the combined keyer's modes,
// Feedback's delayed frames through the real graph and sources, and the timed mixers (Switcher,
// Scrapbook) on a test clock; all in one GL context.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

#include "engine/core/LayoutStateService.h"
#include "engine/effects/filters/EffectOptionLists.h"
#include "engine/effects/mixers/FeedbackShader.h"
#include "engine/effects/mixers/KeyShaders.h"
#include "engine/effects/mixers/MultiInputShaders.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofUtils.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/FeedbackSourceService.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/effects/generators/SyntheticAudio.h"
#include "tests/effects/mixers/MixerTestSupport.h"

namespace halcyra::test {
namespace {

// The two greys must fall on opposite sides of the default luma limits: 200 is about 0.78 of full
// brightness and 50 about 0.20.
const Rgba red{200, 0, 0, 255}, blue{0, 0, 200, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
const Rgba lightGrey{200, 200, 200, 255}, darkGrey{50, 50, 50, 255}, clear{0, 0, 0, 0};
const Rgba fullRed{255, 0, 0, 255};

// Transparent results are compared by their alpha only: their colour is the program's business.
bool isLike(const Rgba& got, const Rgba& want) {
    // A wanted alpha of 0 accepts {90, 0, 0, 2} but not {0, 0, 0, 4}; other colours may be off by
    // 4 in a channel.
    return want[3] == 0 ? got[3] <= 3 : isNear(got, want, 4);
}

class KeysTest : public MixerTableTest {
protected:
    void SetUp() override {
        MixerTableTest::SetUp();
        // Without a context there is no GL state to change, so the call below must not be reached.
        if (!gl.isValid()) return;
        ofDisableAlphaBlending();  // the programs' own output, not blended over the clear
    }
    void TearDown() override {
        // The timed tests install a clock that refers to a local variable of the test body. That
        // variable is gone by now, so the clock is taken out before anything else can read the
        // time.
        ofSetElapsedTimeSource({});
        MixerTableTest::TearDown();
    }
    // Hangs `chain` on the effect's output slot 10 with a canvas of `width` x `height`.
    static void hangSideChain(const std::shared_ptr<Shader>& keyer, const std::shared_ptr<Shader>& chain, int width,
                              int height) {
        chain->canvas = solidFrame({0, 0, 0, 0}, width, height);
        // One link object is entered at both ends, in the keyer's outputs and in the chain's input
        // 0. Erasing the keyer's slot alone is enough to make it key its own input again, as the
        // side-chain test does.
        auto link = std::make_shared<Connection>(keyer, chain, ConnectionType_Shader, auxiliaryOutputSlot, 0);
        keyer->outputs[auxiliaryOutputSlot].push_back(link);
        chain->inputs[0] = link;
        wired.push_back(keyer);
        wired.push_back(chain);
    }
};

// One row of the keying table: the effect's number, the frames fed to it, the parameters to change
// and the centre pixel expected.
struct KeyCase {
    ShaderType type;
    const char* what;
    Rgba main;
    std::optional<Rgba> second;  // at slot 1, or a free slot
    // Runs after slot 1 is connected and before the frame is rendered, so a row may also shade the
    // effect itself to put it into an earlier state.
    std::function<void(Shader&)> set;
    Rgba want;
};

// Each row gets a new effect, so no parameter carries over to the next one. The frames are flat,
// which lets the centre pixel stand for the whole result.
TEST_F(KeysTest, KeysAndMasksChooseTheirPictureOnFlatColours) {
    using Set = std::function<void(Shader&)>;
    // A row without changes still needs something to call, as calling an empty std::function
    // throws.
    const Set none = [](Shader&) {};
    const auto on = [](const char* label) -> Set {
        // The label is captured as a bare pointer, which is enough for the string literals passed
        // here.
        return [label](Shader& e) { param(e, label).setBoolValue(true); };
    };
    // The Metric Luminance row relies on two colours of equal brightness: with a red weight of
    // 0.299, full red comes to 0.299 * 255, about 76, the grey at slot 1. They match, so A is
    // shown.
    const std::vector<KeyCase> cases = {
        {40, "a white mask keeps the picture", red, white, none, red},
        {40, "a black mask cuts it", red, black, none, clear},
        {40, "Blend 0 leaves it whole", red, black, [](Shader& e) { param(e, "Blend").setValue(0); }, red},
        {40, "Swap: the main input is the mask", white, blue, on("Swap"), blue},
        {40, "a free slot masks the picture with itself", white, std::nullopt, none, white},
        {63, "a white input is its own full mask", white, std::nullopt, none, white},
        {63, "texture 3 and back to No Texture masks with itself again", black, std::nullopt,
         [](Shader& e) { param(e, "texture").setValue(3); e.shade(nullptr, nullptr); param(e, "texture").setValue(0); }, clear},
        {41, "bright: the input", lightGrey, std::nullopt, none, lightGrey},
        {41, "dark: transparent", darkGrey, std::nullopt, none, clear},
        {41, "Invert keys the dark", darkGrey, std::nullopt, on("Invert"), darkGrey},
        {41, "without Draw Input the mask is white", lightGrey, std::nullopt,
         [](Shader& e) { param(e, "Draw Input").setBoolValue(false); }, white},
        {45, "the key colour matches: black", black, std::nullopt, none, black},
        {45, "a miss is white", blue, std::nullopt, none, white},
        {45, "Draw Miss shows the input", blue, std::nullopt, on("Draw Miss"), blue},
        {45, "without Draw Match a match is clear", black, std::nullopt,
         [](Shader& e) { param(e, "Draw Match").setBoolValue(false); }, clear},
        {45, "Invert: the miss turns black", blue, std::nullopt, on("Invert"), black},
        {181, "equal inputs: A", red, red, none, red},
        {181, "different inputs: B", red, blue, none, blue},
        {181, "Swap: A and B exchanged", red, blue, on("Swap"), red},
        {181, "Show Mask: white where they differ", red, blue, on("Show Mask"), white},
        {181, "Metric Luminance: red and a grey as bright match", fullRed, Rgba{76, 76, 76, 255},
         [](Shader& e) { param(e, "Metric").setIntValue(1); }, fullRed},
        {182, "Luma: a bright A fills from A", lightGrey, blue, none, lightGrey},
        {182, "Luma: a dark A is transparent", darkGrey, blue, none, clear},
        {182, "Luma: Unmatched Source B", darkGrey, blue,
         [](Shader& e) { param(e, "Unmatched Source").setIntValue(1); }, blue},
        {182, "Luma metric Red", red, blue, [](Shader& e) { param(e, "Metric").setIntValue(2); }, red},
        {182, "Color Key: near the colour matches", red, blue,
         [](Shader& e) {
             param(e, "Source Mode").setIntValue(1);
             // 0.8 of 255 is 204, so the red input of 200 is only about 0.016 away from the key
             // colour and within the default tolerance.
             param(e, "Color").setColor(0.8f, 0, 0, 1);
         },
         red},
        {182, "Color Key: far from it does not", blue, red,
         [](Shader& e) {
             param(e, "Source Mode").setIntValue(1);
             // The same key colour against a blue input: red is off by 0.8 and blue by about 0.78,
             // so nothing matches and the result is transparent.
             param(e, "Color").setColor(0.8f, 0, 0, 1);
         },
         clear},
        {182, "Match Blend output Blend: differing inputs give A", red, blue,
         [](Shader& e) {
             param(e, "Source Mode").setIntValue(2);
             param(e, "Output Mode").setIntValue(1);
         },
         red},
        {182, "Match Blend with itself on a free slot: all matched", red, std::nullopt,
         [](Shader& e) {
             // With slot 1 free the input is compared with itself, so no pixel can differ and the
             // mask is white throughout.
             param(e, "Source Mode").setIntValue(2);
             param(e, "Show Mask").setBoolValue(true);
         },
         white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shaderTypeName(c.type) + ": " + c.what);
        auto effect = make(c.type);
        // Without a second colour the slot stays unconnected, which is a case of its own and not
        // the same as a black or clear frame.
        if (c.second) connectFrame(effect, 1, solidFrame(*c.second, 16, 16));
        c.set(*effect);
        const Rgba got = readPixels(*render(*effect, solidFrame(c.main, 16, 16))).centre();
        EXPECT_TRUE(isLike(got, c.want)) << describe(got) << " want " << describe(c.want);
    }
}

// Renders the same keyer and input twice, first with a side chain on the auxiliary output and then
// without it. The colours are chosen so that keying by the chain and keying by the input give
// different results.
TEST_F(KeysTest, LumaAndColorMaskKeyTheirSideChainAndTheirInputWithoutIt) {
    // The chain: a Mix showing only a flat frame, whatever it is fed.
    struct ChainCase {
        ShaderType type;
        Rgba input, chainColour, keyedByChain, keyedByInput;
        std::function<void(Shader&)> set;
    };
    // Dark grey would be keyed out by its own luma, but the white chain keeps it. In the second
    // row the key colour is red: the red chain matches and gives black, while the blue input on
    // its own misses and gives white.
    const std::vector<ChainCase> cases = {
        {41, darkGrey, white, darkGrey, {0, 0, 0, 0}, [](Shader&) {}},
        {45, blue, {255, 0, 0, 255}, black, white, [](Shader& e) { param(e, "Color").setColor(1, 0, 0, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shaderTypeName(c.type));
        auto keyer = make(c.type);
        c.set(*keyer);
        EXPECT_TRUE(keyer->allowsAuxiliary());
        auto chain = make(11);
        connectFrame(chain, 1, solidFrame(c.chainColour, 16, 16));
        param(*chain, "Mix Amount").setValue(1.0f);
        hangSideChain(keyer, chain, 16, 16);
        auto input = solidFrame(c.input, 16, 16);
        // The test does not shade the chain itself, so a higher count afterwards can only come
        // from the keyer's render.
        const uint64_t before = chain->frameCount;
        Rgba got = readPixels(*render(*keyer, input)).centre();
        EXPECT_TRUE(isLike(got, c.keyedByChain)) << describe(got);
        EXPECT_GT(chain->frameCount, before) << "the chain renders inside the keyer's frame";
        EXPECT_TRUE(isNear(readPixels(*chain->canvas).centre(), c.chainColour));
        keyer->outputs.erase(auxiliaryOutputSlot);
        got = readPixels(*render(*keyer, input)).centre();
        EXPECT_TRUE(isLike(got, c.keyedByInput)) << describe(got);
    }
}

TEST_F(KeysTest, MaskHidesTheParametersOfTheOtherModesAndListsTheMetricsOfItsOwn) {
    auto mask = std::dynamic_pointer_cast<MaskEngineShader>(make(182));
    ASSERT_TRUE(mask);
    // A reference into the mask's settings, so the changes below reach the effect directly and the
    // rows can hold its own parameter objects.
    MaskEngineSettings& s = *mask->typedSettings;
    // The inspector lists a new node before it renders: the metrics of its own mode (Luma) already.
    EXPECT_EQ(s.metric->options, MaskLumaMetricNames) << "before the first frame";
    EXPECT_TRUE(s.color->hidden) << "before the first frame";
    // The state expected after one frame in a given pair of modes. Parameters left out of both
    // lists are not checked for that row.
    struct ModeCase {
        int sourceMode, outputMode;
        size_t metricCount;
        std::vector<std::shared_ptr<Parameter>> shown, hidden;
    };
    // The rows vary the output mode too: matchedSource is visible with output mode 0 and hidden
    // with 1. Upper and lower belong to source mode 0, color and tolerance to 1, threshold and
    // swap to 2.
    const std::vector<ModeCase> cases = {
        {0, 0, 5, {s.upper, s.lower, s.matchedSource, s.unmatchedSource},
         {s.sourceMode, s.color, s.tolerance, s.threshold, s.swap}},
        {1, 1, 4, {s.color, s.tolerance}, {s.upper, s.lower, s.threshold, s.swap, s.matchedSource, s.unmatchedSource}},
        {2, 0, 4, {s.threshold, s.swap, s.matchedSource}, {s.upper, s.lower, s.color, s.tolerance}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("source mode " + std::to_string(c.sourceMode));
        s.sourceMode->setIntValue(c.sourceMode);
        s.outputMode->setIntValue(c.outputMode);
        // Index 4 is the last entry of the five Luma metrics and lies past the end of the
        // four-entry lists, so it shows whether exchanging the list touches the stored value.
        s.metric->setIntValue(4);
        render(*mask, solidFrame(red, 8, 8));
        EXPECT_EQ(s.metric->options.size(), c.metricCount);
        EXPECT_EQ(s.metric->intValue, 4) << "a new list keeps the value";
        for (const auto& p : c.shown) EXPECT_FALSE(p->hidden) << p->name;
        for (const auto& p : c.hidden) EXPECT_TRUE(p->hidden) << p->name;
        // These six stay visible in all three rows, whichever modes are set.
        for (const auto& p : {s.outputMode, s.metric, s.softness, s.strength, s.invert, s.showMask})
            EXPECT_FALSE(p->hidden) << p->name;
    }
}

// ---- Feedback --------------------------------------------------------------------------------

TEST_F(KeysTest, FeedbackDelaySlotTruncatesTheDistanceFromTheMaximum) {
    struct SlotCase {
        float delay;
        int slot;  // with the next push at index 5
    };
    // The rows follow (5 + trunc(28 - delay)) mod 30. Delay 0 gives 33 mod 30 = 3; delay 0.5 gives
    // 27.5, cut to 27, and 32 mod 30 = 2, the same slot as delay 1.
    const std::vector<SlotCase> cases = {{28, 5}, {0, 3}, {27.5f, 5}, {0.5f, 2}, {1, 2}, {20, 13}};
    for (const auto& c : cases) EXPECT_EQ(feedbackDelaySlot(5, 28, c.delay, 30), c.slot) << c.delay;
}

// A video source whose n-th frame has red = 10 n.
class CountingSource : public VideoSource {
public:
    explicit CountingSource(const std::string& id) : VideoSource(id, "Counting", VideoSourceType_Image) {}
    void setup() override {
        // The frame takes the output size in force at this moment, so a test has to set the
        // resolution before the source is set up.
        const LayoutStateService* layout = LayoutStateService::getService();
        fbo->allocate(static_cast<int>(layout->outputWidth), static_cast<int>(layout->outputHeight), GL_RGBA);
    }
    void saveFrame() override {
        // Counted before drawing, so the first frame is 10 and a frame's number is its red divided
        // by 10. Red would saturate after frame 25; the loops here stop well before that.
        ++count;
        fbo->begin();
        ofClear(static_cast<float>(10 * count), 0, 0, 255);
        fbo->end();
    }
    void teardown() override { fbo->clear(); }
    int count = 0;
};

// Records what the feedback program would read in each frame it shades.
class ProbeFeedback : public FeedbackShader {
public:
    using FeedbackShader::FeedbackShader;
    // The delayed texture is copied right after the base class has shaded, because later frames
    // may write to the same ring. A test must allocate `read` beforehand; without a texture it
    // stays transparent.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override {
        FeedbackShader::shade(input, output);
        const ofTexture* delayed = feedbackTexture();
        read.begin();
        ofClear(0, 0, 0, 0);
        if (delayed) delayed->draw(0, 0, static_cast<float>(read.getWidth()), static_cast<float>(read.getHeight()));
        read.end();
    }
    ofFbo read;
};

// Numbered frames make the delay measurable: the red that the feedback program would read tells
// which frame it came from.
TEST_F(KeysTest, FeedbackReadsTheSourceDPlusOneAndItsOwnOutputDPlusTwoFramesBehind) {
    // Set before any source is added, since CountingSource sizes its frame from it.
    LayoutStateService::getService()->setResolution(16, 8);
    ShaderChainerService* graph = ShaderChainerService::getService();
    VideoSourceService* sources = VideoSourceService::getService();
    struct DelayCase {
        int source;       // "Source"
        float delay;      // "Delay Amount"
        int framesBehind; // the red of the frame read = 10 (n - framesBehind)
    };
    // A source's ring lags by the delay plus 1, the node's own ring by the delay plus 2. For 7.5
    // the distance 28 - 7.5 = 20.5 is cut to 20, which is that of delay 8, and 8 + 2 = 10 frames.
    const std::vector<DelayCase> cases = {{0, 3, 4}, {0, 0, 1}, {1, 3, 5}, {1, 7.5f, 10}};  // 7.5 reads as 8
    for (const auto& c : cases) {
        SCOPED_TRACE("source " + std::to_string(c.source) + " delay " + std::to_string(c.delay));
        // Both services are shared between rows and tests, so the nodes and sources of the
        // previous row are dropped first.
        graph->clear();
        sources->clear();
        auto source = std::make_shared<CountingSource>("counting");
        sources->addVideoSource(source, "counting", nlohmann::json(0));
        auto feedback = std::make_shared<ProbeFeedback>(new FeedbackSettings("fb", nlohmann::json(0), "Feedback"));
        feedback->setup();
        feedback->read.allocate(16, 8, GL_RGBA);
        graph->addShader(feedback);
        graph->makeConnection(source, feedback, ConnectionType_VideoSource, 0, 0, true);
        feedback->typedSettings->source->setIntValue(c.source);
        feedback->typedSettings->delayAmount->setValue(c.delay);
        feedback->typedSettings->feedbackMix->setValue(0.0f);  // the output is the input: frame n is 10 n
        // Fourteen steps go beyond the longest lag of 10, so the frame read back is one that was
        // really drawn: with count at 14 and 4 frames behind, red is 100.
        for (int step = 0; step < 14; ++step) {
            // Sources advance before the graph, so the graph shades the frame drawn in the same
            // step.
            sources->update();
            graph->processFrame();
        }
        // The ring in use carries the id of its owner: the connected source for "Source" 0, the
        // feedback node itself for 1.
        EXPECT_EQ(feedback->feedbackSource->id, c.source == 0 ? "counting" : "fb");
        const Rgba got = readPixels(feedback->read).centre();
        EXPECT_NEAR(got[0], 10 * (source->count - c.framesBehind), 1) << describe(got);
    }
    // The program shows the delayed source frame alone with the input invisible and a full mix.
    graph->clear();
    sources->clear();
    auto source = std::make_shared<CountingSource>("counting");
    sources->addVideoSource(source, "counting", nlohmann::json(0));
    auto feedback = makeEffect(7, "fb", nlohmann::json(0));
    graph->addShader(feedback);
    graph->makeConnection(source, feedback, ConnectionType_VideoSource, 0, 0, true);
    param(*feedback, "Source").setIntValue(0);
    // A delay of 2 on the source's ring means 2 + 1 = 3 frames behind, so with count at 10 the
    // canvas shows red 70.
    param(*feedback, "Delay Amount").setValue(2.0f);
    param(*feedback, "Feedback Mix").setValue(1.0f);
    param(*feedback, "Feedback Alpha").setValue(1.0f);
    param(*feedback, "Main Alpha").setValue(0.0f);
    for (int step = 0; step < 10; ++step) {
        sources->update();
        graph->processFrame();
    }
    EXPECT_TRUE(isNear(readPixels(*feedback->canvas).centre(), {10 * (source->count - 3), 0, 0, 255}, 2))
        << describe(readPixels(*feedback->canvas).centre());
    graph->clear();
    sources->clear();
}

TEST_F(KeysTest, FeedbackOriginalFreezesTheInputItCapturesAndRecapturesAfterAClear) {
    LayoutStateService::getService()->setResolution(16, 8);
    ShaderChainerService* graph = ShaderChainerService::getService();
    VideoSourceService* sources = VideoSourceService::getService();
    auto source = std::make_shared<CountingSource>("counting");
    sources->addVideoSource(source, "counting", nlohmann::json(0));
    auto feedback = std::make_shared<ProbeFeedback>(new FeedbackSettings("fb", nlohmann::json(0), "Feedback"));
    feedback->setup();
    feedback->read.allocate(16, 8, GL_RGBA);
    graph->addShader(feedback);
    graph->makeConnection(source, feedback, ConnectionType_VideoSource, 0, 0, true);
    feedback->typedSettings->source->setIntValue(3);
    const auto step = [&] {
        sources->update();
        graph->processFrame();
    };
    // Frame 1 registers the reader (a fresh ring), frame 2 fills every slot with its input.
    for (int i = 0; i < 8; ++i) step();
    EXPECT_EQ(feedback->feedbackSource->mode, 0) << "its own outputs are no longer pushed";
    // Red 20 is the input of frame 2; after eight steps a picture that followed the input would be
    // near 80.
    EXPECT_NEAR(readPixels(feedback->read).centre()[0], 20, 1);
    feedback->clearFeedbackBuffer();
    step();  // frame 9 recaptures
    // Four more frames go by to show that the new capture holds: it stays at 90, the input of
    // frame 9, while the source moves on to 130.
    for (int i = 0; i < 4; ++i) step();
    EXPECT_NEAR(readPixels(feedback->read).centre()[0], 90, 1);
    // Leaving "Source" 3 must start the pushing of the node's own outputs again, which the ring's
    // mode shows after one step.
    feedback->typedSettings->source->setIntValue(1);
    step();
    EXPECT_EQ(feedback->feedbackSource->mode, 1) << "back to its outputs";
    graph->clear();
    sources->clear();
}

TEST_F(KeysTest, FeedbackWithoutInputsReadsTheDefaultRingAndASlotOneNodeOverridesSource) {
    FeedbackSourceService* rings = FeedbackSourceService::instance();
    auto feedback = std::dynamic_pointer_cast<FeedbackShader>(makeEffect(7, "lonely", nlohmann::json(0)));
    ASSERT_TRUE(feedback);
    param(*feedback, "Feedback Mix").setValue(1.0f);
    // Nothing connected: the default ring, no reader registered, the input alone.
    EXPECT_TRUE(isNear(readPixels(*render(*feedback, solidFrame(red, 8, 8))).centre(), red));
    EXPECT_EQ(feedback->feedbackSource, rings->defaultFeedbackSource);
    EXPECT_EQ(rings->consumers.count("lonely"), 0u);

    // A node at slot 1 with a ring of its own: that ring, whatever "Source" says.
    auto other = rings->make("other-node", nullptr);
    // The ring is registered under the id of the node that slot 1 will hold, which is how
    // connectFeedbackSource can find it.
    rings->registerFeedbackSource(other);
    connectFrame(feedback, 0, solidFrame(red, 8, 8));
    auto slotOne = makeEffect(92, "other-node", nullptr);
    feedback->inputs[1] = std::make_shared<Connection>(slotOne, feedback, ConnectionType_Shader, 0, 1);
    for (int source : {0, 1, 2, 3}) {
        param(*feedback, "Source").setIntValue(source);
        // Called directly, so the choice of ring is tested for each "Source" value without
        // rendering a frame.
        feedback->connectFeedbackSource();
        EXPECT_EQ(feedback->feedbackSource, other) << source;
        EXPECT_EQ(rings->consumers.at("lonely"), other);
    }
    EXPECT_FALSE(feedback->allowsAuxiliary());
    param(*feedback, "Allow Auxillary").setBoolValue(true);
    EXPECT_TRUE(feedback->allowsAuxiliary());
    // The ring service outlives this test, so the reader and the ring registered here are taken
    // out again.
    rings->removeConsumer("lonely");
    rings->removeFeedbackSource("other-node");
}

// ---- Switcher and Scrapbook ------------------------------------------------------------------

TEST_F(KeysTest, SwitcherHoldsEachInputForItsLengthThenCrossFadesAndWrapsItsOutput) {
    // The lambda refers to this variable, so assigning to it moves the time the Switcher sees.
    double clock = 0;
    ofSetElapsedTimeSource([&clock] { return clock; });
    auto switcher = std::dynamic_pointer_cast<SwitcherShader>(make(76));
    ASSERT_TRUE(switcher);
    auto canvas = solidFrame({0, 0, 0, 0}, 8, 8);
    switcher->shade(nullptr, canvas);
    EXPECT_EQ(readPixels(*canvas).centre(), black) << "no input: opaque black";
    const Rgba green{0, 200, 0, 255};
    connectFrame(switcher, 0, solidFrame(red));
    connectFrame(switcher, 1, solidFrame(green));
    connectFrame(switcher, 2, solidFrame(blue));
    // Three connected inputs are reported as four, which leaves one free slot for the next
    // connection.
    EXPECT_EQ(switcher->inputCount(), 4);
    switcher->setup();  // the clock starts at 0
    // The output number changes when a fade begins, while the picture follows later: at 4 s the
    // output is 1 but the frame is still red. At 4.5 s half of each 200 gives {100, 100, 0}. The
    // next hold counts from the end of the fade, so 5 + 4 = 9.
    struct Moment {
        double at;
        Rgba shown;
        int output;
    };
    // "Length" 4 and "Transition Duration" 1: a switch at 4 s, a cross-fade until 5 s, the next at 9 s.
    const std::vector<Moment> timeline = {{1, red, 0},   {4, red, 1},           {4.5, {100, 100, 0, 255}, 1},
                                          {5, green, 1}, {8.9, green, 1},       {9, green, 2},
                                          {10, blue, 2}, {14, blue, 0},         {15, red, 0}};
    // One Switcher runs through all the moments, so each result depends on the rows before it and
    // their order matters.
    for (const auto& m : timeline) {
        SCOPED_TRACE(m.at);
        clock = m.at;
        switcher->shade(nullptr, canvas);
        EXPECT_TRUE(isNear(readPixels(*canvas).centre(), m.shown, 4)) << describe(readPixels(*canvas).centre());
        EXPECT_EQ(switcher->typedSettings->output->intValue, m.output);
        EXPECT_FLOAT_EQ(switcher->typedSettings->output->value, static_cast<float>(m.output)) << "as the inspector reads it";
    }
    // Below 0.01 s of transition the change is a cut; an "Output" beyond the inputs wraps.
    switcher->typedSettings->transition->setValue(0.0f);
    // The last fade ended at 15 s, so the next switch is due at 15 + 4 = 19 s and must show green
    // at once.
    clock = 19;
    switcher->shade(nullptr, canvas);
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), green));
    switcher->typedSettings->output->setValue(7.0f);
    // One second after the switch no timed change is due, so the output moves by wrapping alone: 7
    // mod 3 connected inputs is 1.
    clock = 20;
    switcher->shade(nullptr, canvas);
    EXPECT_EQ(switcher->typedSettings->output->intValue, 1);
}

TEST_F(KeysTest, SwitcherInBeatModeCutsOnEverySecondRisingPulse) {
    auto audio = std::make_shared<SyntheticAudioSource>();
    AudioSourceService::getService()->setCurrentSource(audio);
    auto switcher = std::dynamic_pointer_cast<SwitcherShader>(make(76));
    connectFrame(switcher, 0, solidFrame(red));
    connectFrame(switcher, 1, solidFrame(blue));
    switcher->typedSettings->beatMode->setValue(1.0f);
    switcher->typedSettings->beatsPerSwitch->setValue(2.5f);  // its int: 2
    auto canvas = solidFrame({0, 0, 0, 0}, 8, 8);
    // The pulse jumps at each beat and decays between them; each jump is one rising edge.
    const std::vector<float> pulses = {0.0f, 1.0f, 0.6f, 0.3f, 1.0f, 0.5f, 1.0f, 0.4f, 1.0f};
    // The pulse rises at positions 1, 4, 6 and 8. The second and fourth rises switch: to output 1
    // at position 4, and back to 0 at position 8 because there are two inputs.
    const std::vector<int> outputs = {0, 0, 0, 0, 1, 1, 1, 1, 0};
    for (size_t i = 0; i < pulses.size(); ++i) {
        audio->features.pulse->value = pulses[i];
        switcher->shade(nullptr, canvas);
        EXPECT_EQ(switcher->typedSettings->output->intValue, outputs[i]) << i;
    }
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), red)) << "beat mode cuts without a cross-fade";
    // The current source is shared by the whole process, so the synthetic one must not stay behind
    // for later tests.
    AudioSourceService::getService()->setCurrentSource(nullptr);
}

TEST_F(KeysTest, SwitcherPausesTheSourcesOfTheInputsItDoesNotShow) {
    double clock = 0;
    ofSetElapsedTimeSource([&clock] { return clock; });
    LayoutStateService::getService()->setResolution(8, 8);
    auto switcher = std::dynamic_pointer_cast<SwitcherShader>(make(76));
    std::vector<std::shared_ptr<CountingSource>> sources;
    // The sources are wired to the Switcher by hand and kept in this vector, so their enabled
    // flags can still be read after the Switcher is gone.
    for (int slot = 0; slot < 3; ++slot) {
        auto source = std::make_shared<CountingSource>("source" + std::to_string(slot));
        source->setup();
        switcher->inputs[slot] = std::make_shared<Connection>(source, switcher, ConnectionType_VideoSource, 0, slot);
        sources.push_back(source);
    }
    switcher->setup();
    EXPECT_TRUE(switcher->shadesWhenParentInactive());
    auto canvas = solidFrame({0, 0, 0, 0}, 8, 8);
    const auto enabled = [&] {
        return std::vector<bool>{sources[0]->enabled, sources[1]->enabled, sources[2]->enabled};
    };
    clock = 1;
    switcher->shade(nullptr, canvas);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false}));
    clock = 4.5;  // cross-fading from the first to the second: both play
    switcher->shade(nullptr, canvas);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));
    // The fade that began at 4 s is over after its 1 s, so the first source is no longer needed
    // and pauses.
    clock = 5;
    switcher->shade(nullptr, canvas);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, false}));
    // Disconnected while paused, a source plays again; so does every source when the Switcher goes.
    switcher->inputs.erase(2);
    // The Switcher takes note of the missing input while shading, so a frame has to run before the
    // third source is enabled again. The first one is still connected and stays paused.
    switcher->shade(nullptr, canvas);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true}));
    switcher->inputs.clear();  // as the graph drops a removed node's connections
    // No frame is shaded after the inputs are cleared, so the first source has to be enabled by
    // the Switcher's own end.
    switcher.reset();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
}

TEST_F(KeysTest, ScrapbookPastesItsInputsEveryIntervalAndClearsItsPage) {
    double clock = 0;
    ofSetElapsedTimeSource([&clock] { return clock; });
    // A fixed seed makes the random choices behind the pasted pieces repeat from run to run.
    ofSeedRandom(3);
    auto scrapbook = std::dynamic_pointer_cast<ScrapbookShader>(make(162));
    ASSERT_TRUE(scrapbook);
    EXPECT_EQ(scrapbook->inputCount(), 1);
    connectFrame(scrapbook, 0, solidFrame(red, 64, 48));
    connectFrame(scrapbook, 1, solidFrame(blue, 64, 48));
    EXPECT_EQ(scrapbook->inputCount(), 3);
    param(*scrapbook, "Min Size").setValue(0.4f);  // above "Max Size" 0.3: the two are swapped
    param(*scrapbook, "Max Size").setValue(0.3f);
    auto main = solidFrame(red, 64, 48);
    auto canvas = solidFrame({0, 0, 0, 0}, 64, 48);
    // Measures the parts of the page that are near red, near blue and exactly black; edge pixels
    // of mixed colour may fall in none of them.
    const auto shares = [&] {
        const Pixels page = readPixels(*canvas);
        const Area all{0, 0, 64, 48};
        return std::array<double, 3>{share(page, all, [](Rgba c, int, int) { return isNear(c, red); }),
                                     share(page, all, [](Rgba c, int, int) { return isNear(c, blue); }),
                                     share(page, all, [](Rgba c, int, int) { return c == black; })};
    };
    scrapbook->shade(main, canvas);
    EXPECT_EQ(shares()[2], 1.0) << "a new page is opaque black";
    clock = 0.4;
    scrapbook->shade(main, canvas);
    EXPECT_EQ(shares()[2], 1.0) << "before the interval nothing is pasted";
    for (int paste = 0; paste < 5; ++paste) {
        // From 0.4 s the clock goes to 0.9, 1.4 and so on, and each of these steps brings a new
        // paste.
        clock += 0.5;
        scrapbook->shade(main, canvas);
        const auto [r, b, k] = shares();
        // Each cut-out covers 0.3^2 to 0.4^2 of the page at most, at least half of it on the page.
        EXPECT_GT(r, 0.3 * 0.3 / 4 - 0.01) << paste;
        EXPECT_GT(b, 0.0) << paste;
        // At most 0.4 * 0.4 = 0.16 of the page for one cut-out, with 0.01 of slack.
        EXPECT_LE(r, 0.4 * 0.4 + 0.01) << paste;
        // Two cut-outs can cover 0.32, so at least 0.67 of the page must stay black. Pieces left
        // over from earlier rounds would eat into that share.
        EXPECT_GT(k, 1.0 - 2 * 0.4 * 0.4 - 0.01) << "without Accumulate the page starts again";
    }
    scrapbook->resetState();
    // 0.1 s is too short for the next paste, so what is seen is the page as the reset left it.
    clock += 0.1;
    scrapbook->shade(main, canvas);
    EXPECT_EQ(shares()[2], 1.0) << "reset: a clean page";
}

}  // namespace
}  // namespace halcyra::test
