#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/parameters/Parameter.h"
#include "engine/sources/AnimatedTextSources.h"
#include "engine/sources/TextSource.h"
#include "tests/sources/SourceKindsFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;
using TextSourceTest = SourceKindsTest;

std::shared_ptr<TextSource> makeText(const std::string& text, int size) {
    auto source = std::make_shared<TextSource>("text-1", "Text", std::make_shared<DisplayText>());
    source->displayText->text = text;
    source->displayText->fontSize = size;
    return source;
}

TEST_F(TextSourceTest, DrawsItsTextInsideTheFontsBoxAtTheGivenPosition) {
    auto source = makeText("Halcyra", 40);
    source->displayText->x->value = 0.1f;
    source->displayText->y->value = 0.5f;
    EXPECT_EQ(source->displayText->fontName, "Roboto");
    source->setup();
    source->saveFrame();
    ASSERT_TRUE(source->fbo->isAllocated());
    EXPECT_EQ(source->fbo->getWidth(), 320);
    EXPECT_GE(source->textFbo.getNumSamples(), 4);
    save("text_halcyra_40", *source->fbo);

    const ofRectangle box = source->font.getStringBoundingBox("Halcyra", 32, 90);  // origin 0.1 * 320, 0.5 * 180
    const auto px = pixels(*source->fbo);
    const Ink ink = inkOf(px, 320, 180);
    ASSERT_GT(ink.count, 400);
    // Antialiasing and edge smoothing may spill one or two pixels.
    EXPECT_GE(ink.minX, std::floor(box.x) - 2);
    EXPECT_LE(ink.maxX, std::ceil(box.getRight()) + 2);
    EXPECT_GE(ink.minY, std::floor(box.y) - 2);
    EXPECT_LE(ink.maxY, std::ceil(box.getBottom()) + 2);
    EXPECT_LE(ink.minX, box.x + 3);
    EXPECT_GE(ink.maxX, box.getRight() - 4);
    // The ink is the fill colour: white.
    bool white = false;
    for (int y = ink.minY; y <= ink.maxY && !white; ++y)
        for (int x = ink.minX; x <= ink.maxX && !white; ++x) white = near(at(px, 320, x, y), {255, 255, 255, 255}, 2);
    EXPECT_TRUE(white);
}

TEST_F(TextSourceTest, StrokeAddsAnOutlineAndCropSizesTheFrameToTheText) {
    auto plain = makeText("Ox", 48);
    plain->setup();
    plain->saveFrame();
    const Ink plainInk = inkOf(pixels(*plain->fbo), 320, 180);

    auto outlined = makeText("Ox", 48);
    outlined->displayText->stroke->setBoolValue(true);
    outlined->displayText->strokeWeight->value = 4;
    outlined->displayText->strokeColor->setColor(1, 0, 0, 1);
    outlined->setup();
    outlined->saveFrame();
    save("text_stroke_red", *outlined->fbo);
    const auto px = pixels(*outlined->fbo);
    const Ink ink = inkOf(px, 320, 180);
    EXPECT_GT(ink.count, plainInk.count * 13 / 10);
    EXPECT_LE(ink.minX, plainInk.minX - 2);
    EXPECT_GE(ink.maxY, plainInk.maxY + 2);
    // Just outside the plain ink's left edge, on its middle row, the outline is red.
    EXPECT_TRUE(near(at(px, 320, plainInk.minX - 2, (plainInk.minY + plainInk.maxY) / 2), {255, 0, 0, 255}, 40));

    // With a background the outline is still drawn, over the background colour.
    outlined->displayText->background->setBoolValue(true);
    outlined->displayText->backgroundColor->setColor(0, 0, 1, 1);
    outlined->saveFrame();
    save("text_stroke_red_on_blue", *outlined->fbo);
    const auto onBlue = pixels(*outlined->fbo);
    EXPECT_TRUE(near(at(onBlue, 320, plainInk.minX - 2, (plainInk.minY + plainInk.maxY) / 2), {255, 0, 0, 255}, 40));
    EXPECT_TRUE(near(at(onBlue, 320, 2, 2), {0, 0, 255, 255}, 10));

    auto cropped = makeText("Ox", 48);
    cropped->displayText->cropToText->setBoolValue(true);
    cropped->setup();
    cropped->saveFrame();
    const ofRectangle box = cropped->font.getStringBoundingBox("Ox", 0, 0);
    // Edge Smoothing 0.8, no stroke: margin 2 * 1 + 4.
    EXPECT_EQ(cropped->fbo->getWidth(), 6 + static_cast<int>(std::ceil(box.width)));
    EXPECT_EQ(cropped->fbo->getHeight(), 6 + static_cast<int>(std::ceil(box.height)));
    EXPECT_FLOAT_EQ(cropped->textOffset.x, 3 - box.x);
    const Ink croppedInk = inkOf(pixels(*cropped->fbo), cropped->fbo->getWidth(), cropped->fbo->getHeight());
    EXPECT_GE(croppedInk.minX, 1);
    EXPECT_LE(croppedInk.maxX, cropped->fbo->getWidth() - 2);

    cropped->displayText->text.clear();  // nothing to crop to: the output size again
    cropped->saveFrame();
    EXPECT_EQ(cropped->fbo->getWidth(), 320);
}

// A text whose look does not change is drawn once: what lies in its frame stays until a change.
TEST_F(TextSourceTest, AnUnchangedTextIsDrawnOnlyOnce) {
    auto source = makeText("Still", 48);
    source->setup();
    source->saveFrame();
    const Ink drawn = inkOf(pixels(*source->fbo), 320, 180);
    ASSERT_GT(drawn.count, 0);
    source->fbo->begin();
    ofClear(0, 0, 0, 0);
    source->fbo->end();
    source->saveFrame();
    EXPECT_EQ(inkOf(pixels(*source->fbo), 320, 180).count, 0) << "drawn again without a change";
    source->displayText->x->value += 0.01f;
    source->saveFrame();
    EXPECT_GT(inkOf(pixels(*source->fbo), 320, 180).count, 0) << "a change was not drawn";
}

// The picture of a text drawn the plain way: a multisampled layer the size of the frame holding the
// ink, then the Stroke program over the whole frame.
std::vector<uint8_t> fullFramePicture(TextSource& source, float scale) {
    const DisplayText& t = *source.displayText;
    const int w = source.fbo->getWidth(), h = source.fbo->getHeight();
    ofFboSettings s;
    s.width = w;
    s.height = h;
    s.internalformat = GL_RGBA;
    s.numSamples = static_cast<int>(t.textAntialiasing->value);
    s.minFilter = s.maxFilter = GL_LINEAR;
    ofFbo layer, frame;
    layer.allocate(s);
    frame.allocate(s);
    layer.begin();
    ofEnableAlphaBlending();
    ofEnableAntiAliasing();
    ofClear(0, 0, 0, 0);
    const auto& fill = *t.color->color;
    ofSetColor(static_cast<int>(fill[0] * 255), static_cast<int>(fill[1] * 255), static_cast<int>(fill[2] * 255),
               static_cast<int>(fill[3] * 255));
    ofPushMatrix();
    ofTranslate(source.textOffset.x, source.textOffset.y, 0);
    ofScale(scale, scale, 1);
    source.font.drawString(t.text, 0, 0);
    ofPopMatrix();
    ofDisableAntiAliasing();
    ofDisableAlphaBlending();
    layer.end();

    ofShader stroke;
    EXPECT_TRUE(stroke.load("shaders/Stroke"));
    const ofRectangle box = source.font.getStringBoundingBox(t.text, 0, 0, true);
    const auto& edge = *t.strokeColor->color;
    const bool outline = t.stroke->boolValue;
    frame.begin();
    const auto& back = *t.backgroundColor->color;
    if (t.background->boolValue)
        ofClear(back[0] * 255, back[1] * 255, back[2] * 255, back[3] * 255);
    else
        ofClear(0, 0, 0, 0);
    ofEnableAlphaBlending();
    ofSetColor(255);
    stroke.begin();
    stroke.setUniform4f("backgroundColor", fill[0], fill[1], fill[2], 0);
    stroke.setUniform4f("strokeColor", outline ? edge[0] : fill[0], outline ? edge[1] : fill[1],
                        outline ? edge[2] : fill[2], outline ? edge[3] : 0);
    stroke.setUniform1f("weight", outline ? t.strokeWeight->value : 0.5f);
    stroke.setUniform1f("fineness", 64);
    stroke.setUniform1f("edgeSoftness", t.edgeSmoothing->value);
    stroke.setUniform2f("dimensions", static_cast<float>(w), static_cast<float>(h));
    stroke.setUniform1f("minThresh", 0.1f);
    stroke.setUniform1f("maxThresh", 0.6f);
    const float x = source.textOffset.x + box.x * scale, y = source.textOffset.y + box.y * scale;
    stroke.setUniform4f("inkBox", x, y, x + box.width * scale, y + box.height * scale);
    stroke.setUniformTexture("tex", layer.getTexture(), 4);
    layer.draw(0, 0);
    stroke.end();
    ofDisableAlphaBlending();
    frame.end();
    std::vector<uint8_t> px;
    EXPECT_TRUE(frame.readToPixels(px));
    return px;
}

// The same picture but for a few values off by rounding.
void expectSamePicture(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    ASSERT_EQ(got.size(), want.size());
    int differing = 0, worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(got[i] - want[i]);
        worst = std::max(worst, d);
        differing += d > 0;
    }
    EXPECT_LE(worst, 2);
    EXPECT_LE(differing, 40);
}

// A moving text is drawn in a layer of its own size, placed in the frame: the picture is the one a
// full-frame layer gives, wherever the text stands, the frame's edges included.
TEST_F(TextSourceTest, AMovingTextDrawsInALayerOfItsOwnSizeTheFullFramePicture) {
    struct Case {
        const char* name;
        bool stroke, background, scaled;
        float x, y;
    };
    const Case cases[] = {
        {"plain", false, false, false, 0.2f, 0.5f},
        {"outline", true, false, false, 0.13f, 0.61f},
        {"outline_on_background", true, true, false, 0.3f, 0.45f},
        {"outline_past_left_top", true, false, false, -0.05f, 0.08f},
        {"outline_past_right_bottom", true, false, false, 0.62f, 1.02f},
        {"scaled_outline", true, false, true, 0.1f, 0.7f},
    };
    setOutput(640, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = makeText("Halcyra gO", 40);
        DisplayText& t = *source->displayText;
        t.stroke->setBoolValue(c.stroke);
        t.strokeWeight->value = 6;
        t.strokeColor->setColor(1, 0, 0, 1);
        t.color->setColor(1, 1, 0.5f, 1);
        t.background->setBoolValue(c.background);
        t.backgroundColor->setColor(0, 0, 1, 1);
        source->setup();
        source->saveFrame();
        if (c.scaled) {
            t.fontSize = 52;  // drawn scaled until the size settles
            source->saveFrame();
        }
        // Moving: every frame at a new position, the last one compared.
        for (int frame = 0; frame < 3; ++frame) {
            t.x->value = c.x + 0.0137f * static_cast<float>(frame);
            t.y->value = c.y;
            source->saveFrame();
        }
        ASSERT_EQ(source->font.getSize(), 40);
        const float scale = c.scaled ? 52.0f / 40.0f : 1.0f;
        save(std::string("text_moving_") + c.name, *source->fbo);
        const auto got = pixels(*source->fbo);
        expectSamePicture(got, fullFramePicture(*source, scale));
        EXPECT_GT(inkOf(got, 640, 360).count, 200);
        // The multisampled work is the text's size, not the frame's.
        EXPECT_LT(source->textFbo.getWidth() * source->textFbo.getHeight(), 640 * 360 / 4);
        EXPECT_EQ(source->fbo->getNumSamples(), 0);
    }
}

// A moved text is the still text placed elsewhere: its outline is drawn once and placed at every
// new position, and each frame is the picture a text standing still there gives, at the frame's
// edges too (where the outline's reads stop, it is searched again while placed).
TEST_F(TextSourceTest, AMovedOutlinedTextIsTheStillTextAtEachPosition) {
    setOutput(640, 360);
    const auto outlined = [](std::shared_ptr<TextSource> source) {
        DisplayText& t = *source->displayText;
        t.stroke->setBoolValue(true);
        t.strokeWeight->value = 6;
        t.strokeColor->setColor(1, 0, 0, 1);
        t.color->setColor(1, 1, 0.5f, 1);
        return source;
    };
    auto moving = outlined(makeText("Halcyra gO", 40));
    moving->setup();
    struct Step {
        float x, y;
        bool drawsAgain;
    };
    const Step steps[] = {{0.13f, 0.61f, true},       {0.1437f, 0.6013f, false}, {0.3391f, 0.4477f, false},
                          {0.3394f, 0.4479f, false},  // the same whole pixel
                          {-0.012f, 0.5f, false},     // the text crosses the left edge
                          {0.2f, 0.5f, false}};       // back from the edge
    int draws = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.x << ", " << step.y);
        moving->displayText->x->value = step.x;
        moving->displayText->y->value = step.y;
        moving->saveFrame();
        const auto got = pixels(*moving->fbo);
        // Moved, the stroked layer is only placed.
        EXPECT_EQ(moving->strokedLayerDraws, draws + (step.drawsAgain ? 1 : 0));
        draws = moving->strokedLayerDraws;

        auto still = outlined(makeText("Halcyra gO", 40));
        still->displayText->x->value = step.x;
        still->displayText->y->value = step.y;
        still->setup();
        still->saveFrame();
        // The same as the still text, and as the plain full-frame drawing at that place.
        expectSamePicture(got, pixels(*still->fbo));
        expectSamePicture(got, fullFramePicture(*moving, 1.0f));
        // The outline is there: red pixels around the light ink.
        int red = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x) red += near(at(got, 640, x, y), {255, 0, 0, 255}, 8);
        EXPECT_GT(red, 1500);
    }
    save("text_moved_outline", *moving->fbo);
}

TEST_F(TextSourceTest, AFontSizeChangeReloadsOnlyOnceTheSizeHasSettled) {
    auto source = makeText("Settle", 72);
    source->setup();
    source->saveFrame();
    ASSERT_EQ(source->font.getSize(), 72);
    const float width72 = inkOf(pixels(*source->fbo), 320, 180).maxX;

    source->displayText->fontSize = 96;
    source->saveFrame();  // starts the wait, drawn scaled
    EXPECT_EQ(source->font.getSize(), 72);
    now += 0.1;
    source->displayText->fontSize = 90;  // still moving: the wait starts again
    source->saveFrame();
    now += 0.1;
    source->saveFrame();
    EXPECT_EQ(source->font.getSize(), 72);
    EXPECT_GT(inkOf(pixels(*source->fbo), 320, 180).maxX, width72);  // already drawn larger, scaled
    now += 0.06;
    source->saveFrame();
    EXPECT_EQ(source->font.getSize(), 90);

    // Saved sizes outside 8..400 load clamped.
    source->displayText->fontSize = 0;
    now += 1;
    source->saveFrame();
    now += 1;
    source->saveFrame();
    EXPECT_EQ(source->font.getSize(), 8);
    source->displayText->fontSize = 100000;
    source->saveFrame();
    now += 1;
    source->saveFrame();
    EXPECT_EQ(source->font.getSize(), 400);
}

TEST_F(TextSourceTest, FontIndexSelectsTheFontAndBadFontsLeaveATransparentFrame) {
    auto source = makeText("Serif", 40);
    const auto& names = FontLibrary::instance().editorFontNames();
    const auto serif = std::find(names.begin(), names.end(), "DejaVuSerif");
    ASSERT_NE(serif, names.end());
    source->displayText->fontSelector->setIntValue(static_cast<int32_t>(serif - names.begin()));
    source->setup();
    EXPECT_EQ(source->displayText->fontName, "DejaVuSerif");
    EXPECT_EQ(source->loadedFontPath, FontLibrary::instance().editorFontPath("DejaVuSerif"));

    source->displayText->fontSelector->setIntValue(999);  // outside the list: the font stays
    source->saveFrame();
    EXPECT_EQ(source->displayText->fontName, "DejaVuSerif");

    LogCapture log;
    TempDir dir;
    auto broken = makeText("Nothing", 40);
    broken->displayText->fontSelector->setIntValue(-1);
    broken->displayText->fontPath = (dir.path() / "gone.ttf").string();
    broken->setup();
    for (int frame = 0; frame < 5; ++frame) broken->saveFrame();
    EXPECT_FALSE(broken->font.isLoaded());
    EXPECT_FALSE(inkOf(pixels(*broken->fbo), 320, 180, 0).any());
    int lines = 0;
    for (const auto& entry : log.entries()) lines += entry.message.find("gone.ttf") != std::string::npos;
    EXPECT_EQ(lines, 1);  // not one line per frame
    // Once the file is there, the next frame loads it.
    std::filesystem::copy_file(FontLibrary::instance().editorFontPath("Roboto"), dir.path() / "gone.ttf");
    broken->saveFrame();
    EXPECT_TRUE(broken->font.isLoaded());
    EXPECT_TRUE(inkOf(pixels(*broken->fbo), 320, 180).any());
}

TEST_F(TextSourceTest, CenterTextPutsTheBoxInTheMiddle) {
    auto source = makeText("Middle", 50);
    source->setup();
    source->centerText();
    source->saveFrame();
    const Ink ink = inkOf(pixels(*source->fbo), 320, 180);
    EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 160, 3);
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 90, 3);
}

TEST_F(TextSourceTest, TheTypewriterRevealsOneByteAStepHoldsAndNeverShowsHalfACharacter) {
    auto source = std::make_shared<TypewriterTextSource>("tw", "Typewriter", std::make_shared<DisplayText>());
    source->displayText->text = "A\xE2\x82\xAC";  // "A€": four bytes, two characters
    source->displayText->fontSize = 60;
    source->speed->value = 10;  // one byte every 0.1 s
    source->hold->value = 0.5f;
    source->setup();

    std::vector<int> inkCounts;
    auto frame = [&] {
        source->saveFrame();
        inkCounts.push_back(inkOf(pixels(*source->fbo), 320, 180).count);
    };
    frame();  // at the restart time: nothing typed
    EXPECT_EQ(source->typedCount, 0u);
    now += 0.05;
    frame();
    EXPECT_EQ(source->typedCount, 0u);  // not a whole step yet
    now += 0.052;
    frame();
    EXPECT_EQ(source->typed, "A");
    for (uint64_t expected : {2u, 3u}) {  // the euro sign's first bytes: still only "A" drawn
        now += 0.101;
        frame();
        EXPECT_EQ(source->typedCount, expected);
        EXPECT_EQ(inkCounts.back(), inkCounts[2]);
    }
    now += 0.101;
    frame();
    EXPECT_EQ(source->typedCount, 4u);
    EXPECT_GT(inkCounts.back(), inkCounts[2] + 100);
    save("typewriter_full", *source->fbo);
    now += 0.101;
    frame();
    EXPECT_TRUE(source->holding);
    now += 0.4;
    frame();
    EXPECT_EQ(source->typedCount, 4u);  // held
    now += 0.11;
    frame();
    EXPECT_EQ(source->typedCount, 0u);  // restarted from an empty line
    EXPECT_EQ(inkCounts.back(), 0);
    EXPECT_EQ(inkCounts[0], 0);

    // A saved size of 0 loads at 8 and does not reload every frame.
    source->displayText->fontSize = 0;
    frame();
    EXPECT_EQ(source->font.getSize(), 8);
}

TEST_F(TextSourceTest, ScrollingTextPassesAtItsSpeedAndWaitsItsDelay) {
    auto source = std::make_shared<ScrollingTextSource>("sc", "Scroll", std::make_shared<DisplayText>());
    source->displayText->text = "Wide";
    source->displayText->fontSize = 30;
    source->speed->value = 100;
    source->delay->value = 0.5f;
    source->setup();
    source->saveFrame();
    const float w = source->font.getStringBoundingBox("Wide", 0, 0).width;

    now += 1.5;  // 150 px: origin at 150 - w
    source->saveFrame();
    save("scrolling_1_5s", *source->fbo);
    Ink ink = inkOf(pixels(*source->fbo), 320, 180);
    ASSERT_TRUE(ink.any());
    EXPECT_NEAR(ink.minX, 150 - w + source->font.getStringBoundingBox("Wide", 0, 0).x, 3);

    now += 1.0;
    source->saveFrame();
    EXPECT_NEAR(inkOf(pixels(*source->fbo), 320, 180).minX, ink.minX + 100, 3);

    now += 2.0;  // 450 px >= 320 + w: the pass is over
    source->saveFrame();
    EXPECT_TRUE(source->waiting);
    EXPECT_FALSE(inkOf(pixels(*source->fbo), 320, 180).any());
    now += 0.5;
    source->saveFrame();
    EXPECT_FALSE(source->waiting);
    EXPECT_EQ(source->scrollOffset, 0.0f);

    // Reverse starts one text width beyond the right edge and runs left.
    source->reverse->boolValue = true;
    now += 0.5;
    source->saveFrame();
    EXPECT_FALSE(inkOf(pixels(*source->fbo), 320, 180).any());
    now += 1.0;
    source->saveFrame();
    ink = inkOf(pixels(*source->fbo), 320, 180);
    ASSERT_TRUE(ink.any());
    EXPECT_NEAR(ink.minX, 320 + w - 150 + source->font.getStringBoundingBox("Wide", 0, 0).x, 3);
}

// The picture of an animated text drawn the plain way: a multisampled layer the size of the frame
// holding `shown` at `origin`, copied into the frame, through the Stroke program when Stroke is on.
std::vector<uint8_t> animatedFullFramePicture(TextSource& source, const std::string& shown, ofVec2f origin) {
    const DisplayText& t = *source.displayText;
    const int w = source.fbo->getWidth(), h = source.fbo->getHeight();
    ofFbo layer, frame;
    layer.allocate(w, h, GL_RGBA, static_cast<int>(t.textAntialiasing->value));
    frame.allocate(w, h, GL_RGBA);
    layer.begin();
    ofClear(0, 0, 0, 0);
    const auto& fill = *t.color->color;
    ofSetColor(static_cast<int>(fill[0] * 255), static_cast<int>(fill[1] * 255), static_cast<int>(fill[2] * 255),
               static_cast<int>(fill[3] * 255));
    ofEnableAlphaBlending();
    source.font.drawString(shown, origin.x, origin.y);
    ofDisableAlphaBlending();
    layer.end();

    frame.begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    ofShader stroke;
    if (t.stroke->boolValue) {
        EXPECT_TRUE(stroke.load("shaders/Stroke"));
        const auto& edge = *t.strokeColor->color;
        const ofRectangle box = source.font.getStringBoundingBox(shown, origin.x, origin.y, true);
        stroke.begin();
        stroke.setUniform4f("backgroundColor", fill[0], fill[1], fill[2], 0);
        stroke.setUniform4f("strokeColor", edge[0], edge[1], edge[2], edge[3]);
        stroke.setUniform1f("weight", t.strokeWeight->value);
        stroke.setUniform1f("fineness", 64);
        stroke.setUniform2f("dimensions", static_cast<float>(w), static_cast<float>(h));
        stroke.setUniform1f("minThresh", 0.1f);
        stroke.setUniform1f("maxThresh", 0.6f);
        stroke.setUniform4f("inkBox", box.x, box.y, box.getRight(), box.getBottom());
        stroke.setUniformTexture("tex", layer.getTexture(), 4);
    }
    layer.draw(0, 0);
    if (t.stroke->boolValue) stroke.end();
    frame.end();
    std::vector<uint8_t> px;
    EXPECT_TRUE(frame.readToPixels(px));
    return px;
}

// A scrolling text moves every frame: it is drawn and stroked once in a layer of its own size,
// placed in the frame at each whole pixel it reaches, and gives the picture of a layer the size of
// the frame, at the frame's edges too.
TEST_F(TextSourceTest, AScrollingTextDrawsInALayerOfItsOwnSizeTheFullFramePicture) {
    struct Case {
        const char* name;
        bool stroke, vertical, reverse;
        std::vector<double> seconds;  // since the pass began, at 100 px/s: entering, across, leaving
    };
    const Case cases[] = {{"plain", false, false, false, {1.013, 3.37, 6.9}},
                          {"outline", true, false, false, {0.3, 1.013, 3.37, 6.9}},
                          {"outline_vertical_reverse", true, true, true, {0.27, 1.6, 3.42}}};
    setOutput(640, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<ScrollingTextSource>("sc", "Scroll", std::make_shared<DisplayText>());
        DisplayText& t = *source->displayText;
        t.text = "Halcyra gO";
        t.fontSize = 40;
        t.x->value = 0.3f;
        t.y->value = 0.55f;
        t.stroke->setBoolValue(c.stroke);
        t.strokeWeight->value = 6;
        t.strokeColor->setColor(1, 0, 0, 1);
        t.color->setColor(1, 1, 0.5f, 1);
        source->vertical->boolValue = c.vertical;
        source->reverse->boolValue = c.reverse;
        source->setup();
        source->saveFrame();
        const ofRectangle box = source->font.getStringBoundingBox(t.text, 0, 0, true);
        double passed = 0.0;
        for (double seconds : c.seconds) {
            SCOPED_TRACE(testing::Message() << seconds << " s");
            now += seconds - passed;
            passed = seconds;
            source->saveFrame();
            ASSERT_FALSE(source->waiting);
            save(std::string("scrolling_") + c.name + "_" + std::to_string(static_cast<int>(seconds * 10)),
                 *source->fbo);
            // The moving coordinate stands on a whole pixel.
            const float s = source->scrollOffset;
            const ofVec2f origin = c.vertical ? ofVec2f(192.0f, std::round(c.reverse ? 360 + box.height - s : s - box.height))
                                              : ofVec2f(std::round(c.reverse ? 640 + box.width - s : s - box.width), 198.0f);
            const auto got = pixels(*source->fbo);
            expectSamePicture(got, animatedFullFramePicture(*source, t.text, origin));
            EXPECT_GT(inkOf(got, 640, 360).count, 100);
            EXPECT_LT(source->textFbo.getWidth() * source->textFbo.getHeight(), 640 * 360 / 4);
            // Drawn and stroked once, in the first frame; since then only placed.
            EXPECT_EQ(source->strokedLayerDraws, 1);
        }
    }
}

// A recoloured text keeps its drawn and stroked layer and places it with the new colours: each
// frame is the picture a fresh text of those colours gives. Only a change of what the layer holds
// (the fill's alpha; an outline that becomes visible and must be searched for) draws it again.
TEST_F(TextSourceTest, ARecolouredTextIsTheFreshTextOfItsColoursWithoutANewOutline) {
    struct Case {
        const char* name;
        bool stroke, background;
        float x;
        std::function<void(DisplayText&, float)> recolour;  // with a step of 1, 2, 3
        int drawsAgain;
    };
    const Case cases[] = {
        {"fill", true, false, 0.13f, [](DisplayText& t, float f) { t.color->setColor(1, 1 - 0.3f * f, 0.2f * f, 1); }, 0},
        {"fill_no_outline", false, false, 0.13f,
         [](DisplayText& t, float f) { t.color->setColor(0.3f * f, 0.5f, 1, 1); }, 0},
        {"outline", true, false, 0.13f, [](DisplayText& t, float f) { t.strokeColor->setColor(0.3f * f, 0.2f, 1, 1); }, 0},
        {"outline_fading", true, false, 0.13f,
         [](DisplayText& t, float f) { t.strokeColor->setColor(1, 0, 0, 1 - 0.3f * f); }, 0},
        {"outline_appearing", true, false, 0.13f,
         [](DisplayText& t, float f) { t.strokeColor->setColor(0, 1, 0, 0.3f * f); }, 1},
        {"background", true, true, 0.13f,
         [](DisplayText& t, float f) { t.backgroundColor->setColor(0.1f * f, 0, 1 - 0.2f * f, 1); }, 0},
        {"fill_across_the_edge", true, false, -0.012f,
         [](DisplayText& t, float f) { t.color->setColor(0.3f * f, 1, 1, 1); }, 0},
        {"fill_alpha", true, false, 0.13f, [](DisplayText& t, float f) { t.color->setColor(1, 1, 0.5f, 1 - 0.2f * f); }, 3},
    };
    setOutput(640, 360);
    const auto made = [](const Case& c) {
        auto source = makeText("Halcyra gO", 40);
        DisplayText& t = *source->displayText;
        t.stroke->setBoolValue(c.stroke);
        t.strokeWeight->value = 6;
        t.strokeColor->setColor(1, 0, 0, c.name == std::string("outline_appearing") ? 0 : 1);
        t.color->setColor(1, 1, 0.5f, 1);
        t.background->setBoolValue(c.background);
        t.backgroundColor->setColor(0, 0, 1, 1);
        t.x->value = c.x;
        t.y->value = 0.5f;
        return source;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = made(c);
        source->setup();
        source->saveFrame();
        const int draws = source->strokedLayerDraws;
        for (int frame = 1; frame <= 3; ++frame) {
            c.recolour(*source->displayText, static_cast<float>(frame));
            source->saveFrame();
        }
        EXPECT_EQ(source->strokedLayerDraws, draws + c.drawsAgain);
        save(std::string("text_recoloured_") + c.name, *source->fbo);
        const auto got = pixels(*source->fbo);

        auto fresh = made(c);
        c.recolour(*fresh->displayText, 3.0f);
        fresh->setup();
        fresh->saveFrame();
        expectSamePicture(got, pixels(*fresh->fbo));
        expectSamePicture(got, fullFramePicture(*source, 1.0f));
        EXPECT_GT(inkOf(got, 640, 360).count, 200);
    }
}

TEST_F(TextSourceTest, EachTextKindSavesAndLoadsBack) {
    auto text = sources->makeTextVideoSource(VideoSourceType_Text, "Words", {12, 34}, "t1", json(0));
    auto& display = *std::static_pointer_cast<TextSource>(text)->displayText;
    display.text = "Saved \xC3\xA9";
    display.fontSize = 55;
    display.fontSelector->setIntValue(1);
    display.applyFontSelection();
    display.color->setColor(0.2f, 0.4f, 0.6f, 1);
    display.stroke->setBoolValue(true);
    display.cropToText->setBoolValue(true);
    display.x->value = 0.3f;
    auto typewriter = std::static_pointer_cast<TypewriterTextSource>(
        sources->makeTextVideoSource(VideoSourceType_Typewriter, "Typed", {0, 0}, "t2", json(0)));
    typewriter->speed->value = 42;
    typewriter->hold->value = 2.5f;
    auto scroller = std::static_pointer_cast<ScrollingTextSource>(
        sources->makeTextVideoSource(VideoSourceType_ScrollingText, "Rolled", {0, 0}, "t3", json(0)));
    scroller->vertical->boolValue = true;
    scroller->delay->value = 3;
    for (const auto& source : {text, std::shared_ptr<VideoSource>(typewriter), std::shared_ptr<VideoSource>(scroller)})
        sources->addVideoSource(source, source->id, json(0));

    const json saved = sources->config();
    sources->clear();
    sources->loadConfig(saved);
    ASSERT_EQ(sources->allVideoSources().size(), 3u);
    EXPECT_EQ(sources->config(), saved);
    auto loaded = std::dynamic_pointer_cast<TextSource>(sources->videoSourceForId("t1"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->type, VideoSourceType_Text);
    EXPECT_EQ(loaded->sourceName, "Words");
    EXPECT_EQ(loaded->position.x, 12);
    EXPECT_EQ(loaded->displayText->text, "Saved \xC3\xA9");
    EXPECT_EQ(loaded->displayText->fontName, FontLibrary::instance().editorFontNames()[1]);
    EXPECT_EQ(loaded->displayText->fontPath, FontLibrary::instance().editorFonts()[1].second);
    EXPECT_FLOAT_EQ((*loaded->displayText->color->color)[1], 0.4f);
    EXPECT_TRUE(loaded->displayText->cropToText->boolValue);
    auto loadedTypewriter = std::dynamic_pointer_cast<TypewriterTextSource>(sources->videoSourceForId("t2"));
    ASSERT_TRUE(loadedTypewriter);
    EXPECT_EQ(loadedTypewriter->speed->value, 42);
    auto loadedScroller = std::dynamic_pointer_cast<ScrollingTextSource>(sources->videoSourceForId("t3"));
    ASSERT_TRUE(loadedScroller);
    EXPECT_TRUE(loadedScroller->vertical->boolValue);
    EXPECT_EQ(loadedScroller->vertical->value, 0.0f);  // only the boolean is loaded
}

TEST_F(TextSourceTest, WrongTypesInSavedTextAreSkippedWithALogLine) {
    auto source = sources->makeTextVideoSource(VideoSourceType_Typewriter, "Typed", {0, 0}, "bad",
                                               json{{"text", 5},
                                                    {"fontSize", "huge"},
                                                    {"displayX", 0.25},
                                                    {"strokeEnabled", "yes"},
                                                    {"speed", -3},
                                                    {"fontSelector", {{"intValue", 500}, {"value", 500}}}});
    auto typewriter = std::static_pointer_cast<TypewriterTextSource>(source);
    EXPECT_EQ(typewriter->displayText->text, "Sample text");
    EXPECT_EQ(typewriter->displayText->fontSize, 72);
    EXPECT_FLOAT_EQ(typewriter->displayText->x->value, 0.25f);
    EXPECT_FALSE(typewriter->displayText->stroke->boolValue);
    EXPECT_EQ(typewriter->displayText->fontName, "Roboto");  // index 500 is no font
    EXPECT_GE(typewriter->speed->value, 1.0f);
    sources->addVideoSource(source, "bad", json(0));
    sources->update();  // draws without trouble
    json array = json::array();
    source->load(array);  // a non-object changes nothing
    EXPECT_FLOAT_EQ(typewriter->displayText->x->value, 0.25f);
}

}  // namespace
}  // namespace halcyra::test
