/*
 * Keeps the 2D renderer's drawing state in one process-wide record and turns shape calls into
 * vertices for a scratch mesh. Matrix and colour calls only edit that record; blend, viewport and
 * framebuffer changes also reach GL when a context is current. Shapes pass through drawScratch(),
 * while prepareDraw() picks a program and uploads the recorded matrices and colour. Programs,
 * scratch mesh and last applied blend mode are kept per GL context and built on first use. For a
 * new target, setTargetIsFbo() has to come before ofSetupScreen(), which reads that flag.
 */
#include "engine/kit/ofGraphics.h"

#define GLFW_INCLUDE_NONE
#include "engine/kit/ofAppGLFWWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "engine/kit/ofLog.h"
#include "engine/kit/ofMesh.h"
#include "engine/kit/ofShader.h"

// The engine's 2D work never needs more depth than this; z outside it is clipped.
static constexpr float kDepthRange = 1024.0f;

namespace {

// One ofPushView() entry. Style, current shader and the texture flag are not in it, so changes to
// them outlast ofPopView().
struct View {
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    int targetWidth = 0;
    int targetHeight = 0;
    bool targetIsFbo = false;
    ofMatrix4x4 projection;
    ofMatrix4x4 modelView;
    std::vector<ofMatrix4x4> matrixStack;
};

struct RendererState {
    ofStyle style;
    std::vector<ofStyle> styleStack;
    ofMatrix4x4 modelView;
    ofMatrix4x4 projection;
    std::vector<ofMatrix4x4> matrixStack;
    int targetWidth = 0;
    int targetHeight = 0;
    bool targetIsFbo = false;
    GLint viewport[4] = {0, 0, 0, 0};  // GL convention: x, y from the bottom of the framebuffer
    std::vector<View> viewStack;
    // Not owned. prepareDraw() dereferences it, so it has to be reset before the shader is
    // destroyed.
    ofShader* currentShader = nullptr;
    bool textureBound = false;
};

// Built on the first call, so static initialisers in other source files can already use it.
RendererState& state() {
    static RendererState s;
    return s;
}

// The tag is multiplied into the colour so that the linker keeps it: an unused uniform has no
// location, and stillOurs() would not find it. Its value of 1 leaves the colour unchanged.
const char* const kColoredVert = R"(#version 330 core
uniform mat4 modelViewProjectionMatrix;
uniform vec4 globalColor;
uniform float halcyraKitTag;
in vec4 position;
in vec4 color;
out vec4 vColor;
void main() {
    vColor = color * globalColor * halcyraKitTag;
    gl_Position = modelViewProjectionMatrix * position;
}
)";

const char* const kColoredFrag = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

const char* const kTexturedVert = R"(#version 330 core
uniform mat4 modelViewProjectionMatrix;
uniform vec4 globalColor;
uniform float halcyraKitTag;
in vec4 position;
in vec4 color;
in vec2 texcoord;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    vColor = color * globalColor * halcyraKitTag;
    vTexCoord = texcoord;
    gl_Position = modelViewProjectionMatrix * position;
}
)";

// Tints by multiplication: a texel of 0.8 with a vertex colour of 0.5 gives 0.4, and white leaves
// the texture as it is.
const char* const kTexturedFrag = R"(#version 330 core
uniform sampler2D src_tex_unit0;
in vec4 vColor;
in vec2 vTexCoord;
out vec4 fragColor;
void main() {
    fragColor = texture(src_tex_unit0, vTexCoord) * vColor;
}
)";

// GL objects the kit needs in each context: VAOs and programs are per context.
struct ContextResources {
    // Also the program that stillOurs() tests to recognise the context.
    ofShader colored;
    ofShader textured;
    ofMesh scratch;  // immediate shapes and texture quads
    ofBlendMode appliedBlend = OF_BLENDMODE_DISABLED;  // what this context's GL blend state holds
    // True once both programs have linked. Otherwise drawScratch(), prepareDraw() and
    // scratchMesh() all decline, even when a user's shader is set.
    bool ok = false;
};

// Keyed by the context pointer. The resources sit behind unique_ptr, so pointers to them stay
// valid when the map rehashes.
std::unordered_map<void*, std::unique_ptr<ContextResources>>& contexts() {
    static std::unordered_map<void*, std::unique_ptr<ContextResources>> map;
    return map;
}

bool buildProgram(ofShader& shader, const char* vert, const char* frag) {
    if (!shader.setupShaderFromSource(GL_VERTEX_SHADER, vert, "kit default vertex")) return false;
    if (!shader.setupShaderFromSource(GL_FRAGMENT_SHADER, frag, "kit default fragment")) return false;
    // Comes before the link because GL fixes attribute locations at link time.
    shader.bindDefaults();
    if (!shader.linkProgram()) return false;
    // GL starts uniforms at 0, which would multiply the colours down to nothing. The value is
    // stored in the program, so setting it once after the link is enough.
    shader.setUniform1f("halcyraKitTag", 1.0f);
    return true;
}

// A destroyed window's successor can get the same address; its context then has none of our
// objects, or unrelated ones under the same names. The tag uniform tells our programs apart.
bool stillOurs(const ContextResources& r) {
    if (!r.ok) return true;  // a driver that cannot build them will not on a retry either
    const GLuint p = r.colored.getProgram();
    // glIsProgram() goes first: asking for a uniform location in a name that is no program raises
    // a GL error.
    return glIsProgram(p) && glGetUniformLocation(p, "halcyraKitTag") >= 0;
}

// Null means there is no current context. A non-null result may still have ok false, so callers
// test both.
ContextResources* resources() {
    void* context = ofGetCurrentGLContext();
    if (!context) {
        static bool told = false;
        if (!told) ofLogError("ofGraphics") << "drawing without a current OpenGL context";
        told = true;
        return nullptr;
    }
    auto& slot = contexts()[context];
    if (slot && !stillOurs(*slot)) {
        // Its context is gone, so its GL objects cannot be deleted; dropping the names is all we can do.
        static_cast<void>(slot.release());
    }
    if (!slot) {
        slot = std::make_unique<ContextResources>();
        // A failed build stays in the slot with ok false, so the error is logged once for the
        // context and the build is not repeated at each draw.
        slot->ok = buildProgram(slot->colored, kColoredVert, kColoredFrag) &&
                   buildProgram(slot->textured, kTexturedVert, kTexturedFrag);
        if (!slot->ok) ofLogError("ofGraphics") << "the kit's default programs do not build on this driver";
    }
    return slot.get();
}

// Does not record the mode; callers update appliedBlend. Each enabled mode sets its equation as
// well as its factors, since SUBTRACT would otherwise leave its own equation behind.
void applyBlend(ofBlendMode mode) {
    switch (mode) {
        case OF_BLENDMODE_DISABLED:
            glDisable(GL_BLEND);
            return;
        case OF_BLENDMODE_ALPHA:
            // Separate alpha so that compositing into a transparent fbo keeps a correct coverage.
            glBlendEquation(GL_FUNC_ADD);
            // Alpha becomes a + dstA * (1 - a): a half-opaque draw over alpha 0 gives 0.5, where
            // the colour factors would give 0.25.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case OF_BLENDMODE_ADD:
            glBlendEquation(GL_FUNC_ADD);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
            break;
        case OF_BLENDMODE_SUBTRACT:
            // Reverse subtract is dst - src * a: 0.5 at alpha 0.4 taken from 0.8 leaves 0.6. Alpha
            // is added with factors 0 and 1, so the target's alpha does not change.
            glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case OF_BLENDMODE_MULTIPLY:
            glBlendEquation(GL_FUNC_ADD);
            // Gives src * dst + dst * (1 - a): opaque 0.5 over 0.8 makes 0.4. The same sum on the
            // alpha channel works out to the target's old alpha.
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case OF_BLENDMODE_SCREEN:
            glBlendEquation(GL_FUNC_ADD);
            // Gives src + dst - src * dst: 0.5 over 0.5 makes 0.75, and inputs from 0 to 1 cannot
            // pass 1.
            glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
            break;
    }
    glEnable(GL_BLEND);
}

// Sets GL now when a context is current; kit draws re-check, so a context made later catches up.
void setBlendNow(ofBlendMode mode) {
    // Recorded before the context test, so a mode chosen without a context is there for
    // prepareDraw() to apply later.
    state().style.blendMode = mode;
    void* context = ofGetCurrentGLContext();
    if (!context) return;
    applyBlend(mode);
    // Looks up without inserting, so a change of blend mode does not build programs.
    auto it = contexts().find(context);
    if (it != contexts().end() && it->second) it->second->appliedBlend = mode;
}

ofMatrix4x4 targetProjection(int w, int h, bool rowsTopFirst) {
    // A width or height of 0 would make the orthographic projection divide by zero.
    const float fw = static_cast<float>(std::max(w, 1));
    const float fh = static_cast<float>(std::max(h, 1));
    // Fbos: y = 0 on GL row 0 (the texture's first row). Window: y = 0 at the top edge.
    return rowsTopFirst ? ofMatrix4x4::newOrthoMatrix(0, fw, 0, fh, -kDepthRange, kDepthRange)
                        : ofMatrix4x4::newOrthoMatrix(0, fw, fh, 0, -kDepthRange, kDepthRange);
}

// Overwrites the context's shared scratch mesh. Without a context or working programs the shape is
// dropped.
void drawScratch(ofPrimitiveMode mode, const std::vector<ofVec3f>& points) {
    ContextResources* r = resources();
    if (!r || !r->ok) return;
    r->scratch.clear();
    r->scratch.setMode(mode);
    r->scratch.addVertices(points);
    r->scratch.draw();
}

// Wide lines as triangles. Closed outlines extend each side by half the width so corners fill.
void drawThickPolyline(const std::vector<ofVec3f>& points, bool closed, float width) {
    std::vector<ofVec3f> tris;
    const float half = width * 0.5f;
    const size_t n = points.size();
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        ofVec3f a = points[i];
        // The modulo leads the last segment of a closed outline back to the start: with 4 points,
        // i = 3 joins point 3 to point 0.
        ofVec3f b = points[(i + 1) % n];
        const ofVec3f d = b - a;
        const float len = d.length();
        // Repeated points have no direction, and dividing by their zero length would put NaN into
        // the vertices.
        if (len <= 0.0f) continue;
        const ofVec3f dir = d * (1.0f / len);
        // The direction turned by 90 degrees, half the width long. From (0,0) to (10,0) at width 4
        // it is (0,2), so the quad covers y = -2 to 2; a closed outline also stretches it to x =
        // -2 to 12.
        const ofVec3f normal(-dir.y * half, dir.x * half, 0.0f);
        if (closed) {
            a = a - dir * half;
            b = b + dir * half;
        }
        tris.insert(tris.end(), {a + normal, a - normal, b + normal, b + normal, a - normal, b - normal});
    }
    drawScratch(OF_PRIMITIVE_TRIANGLES, tris);
}

// Takes the corners in order around the shape, without repeating the first one at the end.
void drawOutline(const std::vector<ofVec3f>& points) {
    const float width = state().style.lineWidth;
    if (width > 1.0f)
        drawThickPolyline(points, true, width);
    else
        drawScratch(OF_PRIMITIVE_LINE_LOOP, points);
}

}  // namespace

// --- matrices ---

void ofPushMatrix() { state().matrixStack.push_back(state().modelView); }

void ofPopMatrix() {
    auto& s = state();
    if (s.matrixStack.empty()) {
        ofLogWarning("ofGraphics") << "ofPopMatrix() without a matching ofPushMatrix()";
        return;
    }
    s.modelView = s.matrixStack.back();
    s.matrixStack.pop_back();
}

void ofLoadIdentityMatrix() { state().modelView = ofMatrix4x4(); }

void ofTranslate(float x, float y, float z) { ofMultMatrix(ofMatrix4x4::newTranslationMatrix(x, y, z)); }

void ofScale(float amount) { ofScale(amount, amount, amount); }

void ofScale(float x, float y, float z) { ofMultMatrix(ofMatrix4x4::newScaleMatrix(x, y, z)); }

void ofRotateDeg(float degrees) { ofRotateDeg(degrees, 0, 0, 1); }

void ofRotateDeg(float degrees, float axisX, float axisY, float axisZ) {
    ofMultMatrix(ofMatrix4x4::newRotationMatrix(degrees, axisX, axisY, axisZ));
}

// Multiplies on the right, so the newest transform acts on points first: ofTranslate(100, 0)
// followed by ofScale(2) sends x = 5 to 110.
void ofMultMatrix(const ofMatrix4x4& m) { state().modelView = state().modelView * m; }

// The reference is to the live matrix and shows later changes; copy it to keep a value.
const ofMatrix4x4& ofGetCurrentMatrix(ofMatrixMode mode) {
    return mode == OF_MATRIX_PROJECTION ? state().projection : state().modelView;
}

ofMatrix4x4 ofGetModelViewProjectionMatrix() { return state().projection * state().modelView; }

// --- target and view ---

void ofSetupScreen(int w, int h) {
    auto& s = state();
    s.targetWidth = w;
    s.targetHeight = h;
    s.viewport[0] = 0;
    s.viewport[1] = 0;
    s.viewport[2] = w;
    s.viewport[3] = h;
    if (ofHasCurrentContext()) glViewport(0, 0, w, h);
    s.projection = targetProjection(w, h, s.targetIsFbo);
    // The matrix stack is left alone, so earlier ofPushMatrix() entries can still be popped.
    s.modelView = ofMatrix4x4();
}

void ofSetupScreen() {
    auto& s = state();
    int w = s.targetWidth, h = s.targetHeight;
    if ((w <= 0 || h <= 0) && ofHasCurrentContext()) {
        // Nothing set up yet: take the size from GL's viewport, which starts as the window's.
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        w = vp[2];
        h = vp[3];
    }
    ofSetupScreen(w, h);
}

void ofViewport(int x, int y, int w, int h) {
    auto& s = state();
    s.viewport[0] = x;
    // For a window, turns a y counted from the top into GL's y from the bottom: target height 600,
    // y = 10 and h = 100 give 490. In an fbo y = 0 is already GL row 0.
    s.viewport[1] = s.targetIsFbo ? y : s.targetHeight - y - h;
    s.viewport[2] = w;
    s.viewport[3] = h;
    if (ofHasCurrentContext()) glViewport(s.viewport[0], s.viewport[1], w, h);
}

int ofGetWidth() { return state().targetWidth; }
int ofGetHeight() { return state().targetHeight; }

void ofPushView() {
    auto& s = state();
    View v;
    if (ofHasCurrentContext()) {
        // The framebuffer bindings are not mirrored in the state, so GL has to be asked; the
        // viewport is, and is copied from there.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &v.drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &v.readFramebuffer);
    }
    std::copy(std::begin(s.viewport), std::end(s.viewport), v.viewport);
    v.targetWidth = s.targetWidth;
    v.targetHeight = s.targetHeight;
    v.targetIsFbo = s.targetIsFbo;
    v.projection = s.projection;
    v.modelView = s.modelView;
    // A copy of the whole stack, so unbalanced pushes and pops inside the view are undone by
    // ofPopView().
    v.matrixStack = s.matrixStack;
    s.viewStack.push_back(std::move(v));
}

void ofPopView() {
    auto& s = state();
    if (s.viewStack.empty()) {
        ofLogWarning("ofGraphics") << "ofPopView() without a matching ofPushView()";
        return;
    }
    View v = std::move(s.viewStack.back());
    s.viewStack.pop_back();
    if (ofHasCurrentContext()) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(v.drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(v.readFramebuffer));
        glViewport(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
    }
    std::copy(std::begin(v.viewport), std::end(v.viewport), s.viewport);
    s.targetWidth = v.targetWidth;
    s.targetHeight = v.targetHeight;
    s.targetIsFbo = v.targetIsFbo;
    s.projection = v.projection;
    s.modelView = v.modelView;
    s.matrixStack = std::move(v.matrixStack);
}

void ofDisableArbTex() {}
bool ofGetUsingArbTex() { return false; }

// --- style ---

void ofSetColor(int r, int g, int b, int a) { state().style.color = ofColor(r, g, b, a); }
void ofSetColor(int gray) { state().style.color = ofColor(gray); }
void ofSetColor(const ofColor& color) { state().style.color = color; }
void ofSetColor(const ofColor& color, int a) { state().style.color = ofColor(color.r, color.g, color.b, a); }
const ofColor& ofGetColor() { return state().style.color; }
void ofFill() { state().style.fill = true; }
void ofNoFill() { state().style.fill = false; }
bool ofGetFill() { return state().style.fill; }
void ofSetLineWidth(float width) { state().style.lineWidth = width; }
void ofSetCircleResolution(int segments) { state().style.circleResolution = std::max(segments, 3); }
void ofEnableBlendMode(ofBlendMode mode) { setBlendNow(mode); }
void ofDisableBlendMode() { setBlendNow(OF_BLENDMODE_DISABLED); }
void ofEnableAlphaBlending() { setBlendNow(OF_BLENDMODE_ALPHA); }
void ofDisableAlphaBlending() { setBlendNow(OF_BLENDMODE_DISABLED); }
const ofStyle& ofGetStyle() { return state().style; }

void ofSetStyle(const ofStyle& style) {
    state().style = style;
    // The fields of an ofStyle can be written directly, so the copied resolution may not have been
    // through the clamp.
    ofSetCircleResolution(style.circleResolution);
    setBlendNow(style.blendMode);
}

void ofPushStyle() { state().styleStack.push_back(state().style); }

void ofPopStyle() {
    auto& s = state();
    if (s.styleStack.empty()) {
        ofLogWarning("ofGraphics") << "ofPopStyle() without a matching ofPushStyle()";
        return;
    }
    // A copy, because ofSetStyle() takes a reference and pop_back() destroys the entry.
    ofStyle style = s.styleStack.back();
    s.styleStack.pop_back();
    ofSetStyle(style);
}

// --- clearing and shapes ---

void ofClear(float r, float g, float b, float a) {
    if (!ofHasCurrentContext()) return;
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    glClearDepth(1.0);
    // glClear() ignores the viewport, so a sub-rectangle set with ofViewport() does not limit it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofClear(float gray, float a) { ofClear(gray, gray, gray, a); }
void ofClear(const ofColor& color) { ofClear(color.r, color.g, color.b, color.a); }

// The filled strip zigzags (top-left, bottom-left, top-right, bottom-right) so that its two
// triangles share a diagonal; the outline has to follow the edge instead.
void ofDrawRectangle(float x, float y, float w, float h) {
    if (state().style.fill)
        drawScratch(OF_PRIMITIVE_TRIANGLE_STRIP, {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}});
    else
        drawOutline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

void ofDrawCircle(float x, float y, float radius) {
    const int n = state().style.circleResolution;
    std::vector<ofVec3f> rim;
    // Leaves room for the centre and the closing point that a filled circle adds to its n rim
    // points.
    rim.reserve(n + 2);
    for (int i = 0; i < n; ++i) {
        // i stops short of n, so the start is not repeated: n = 4 gives 0, 90, 180 and 270
        // degrees.
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
        rim.emplace_back(x + radius * std::cos(a), y + radius * std::sin(a));
    }
    if (state().style.fill) {
        rim.insert(rim.begin(), ofVec3f(x, y));
        // After the insert, rim[1] is the first rim point. Without it at the end the fan would
        // lack its last slice.
        rim.push_back(rim[1]);
        drawScratch(OF_PRIMITIVE_TRIANGLE_FAN, rim);
    } else {
        drawOutline(rim);
    }
}

void ofDrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (state().style.fill)
        drawScratch(OF_PRIMITIVE_TRIANGLES, {{x1, y1}, {x2, y2}, {x3, y3}});
    else
        drawOutline({{x1, y1}, {x2, y2}, {x3, y3}});
}

// Passes closed as false, so a wide line stops at its end points instead of reaching half a width
// further as outlines do.
void ofDrawLine(float x1, float y1, float x2, float y2) {
    const float width = state().style.lineWidth;
    if (width > 1.0f)
        drawThickPolyline({{x1, y1}, {x2, y2}}, false, width);
    else
        drawScratch(OF_PRIMITIVE_LINES, {{x1, y1}, {x2, y2}});
}

// --- kit internals ---

namespace kit::detail {

void drawLineStrip(const std::vector<ofVec3f>& points, bool closed) {
    // Also keeps drawThickPolyline() from computing n - 1 on an empty list.
    if (points.size() < 2) return;
    const float width = state().style.lineWidth;
    if (width > 1.0f)
        drawThickPolyline(points, closed, width);
    else
        drawScratch(closed ? OF_PRIMITIVE_LINE_LOOP : OF_PRIMITIVE_LINE_STRIP, points);
}

ofShader* prepareDraw(bool textured) {
    ContextResources* r = resources();
    if (!r || !r->ok) return nullptr;
    auto& s = state();
    // Catches modes that were set while no context, or a different one, was current.
    if (r->appliedBlend != s.style.blendMode) {
        applyBlend(s.style.blendMode);
        r->appliedBlend = s.style.blendMode;
    }
    ofShader* shader = s.currentShader ? s.currentShader : (textured ? &r->textured : &r->colored);
    // A user's shader that is not loaded cancels the draw; there is no fallback to a default
    // program.
    if (!shader->isLoaded()) return nullptr;
    glUseProgram(shader->getProgram());
    uploadMatrices(*shader);
    const ofFloatColor c(s.style.color);
    shader->setUniform4f("globalColor", c.r, c.g, c.b, c.a);
    if (textured) shader->setUniform1i("src_tex_unit0", 0);
    return shader;
}

void uploadMatrices(const ofShader& shader) {
    const auto& s = state();
    shader.setUniformMatrix4f("modelViewProjectionMatrix", s.projection * s.modelView);
    shader.setUniformMatrix4f("modelViewMatrix", s.modelView);
    shader.setUniformMatrix4f("projectionMatrix", s.projection);
}

void setCurrentShader(ofShader* shader) { state().currentShader = shader; }
ofShader* currentShader() { return state().currentShader; }
void setTextureBound(bool bound) { state().textureBound = bound; }
bool textureBound() { return state().textureBound; }
// Changes only the flag; the projection keeps its old orientation until the next ofSetupScreen().
void setTargetIsFbo(bool isFbo) { state().targetIsFbo = isFbo; }

// The same mesh drawScratch() fills, so its contents last only until the next shape is drawn.
ofMesh* scratchMesh() {
    ContextResources* r = resources();
    return r && r->ok ? &r->scratch : nullptr;
}

}  // namespace kit::detail

// Smoothing and multisampling are not recorded in the style: a call without a context is lost, and
// ofPopStyle() does not bring them back.
void ofEnableSmoothing() {
    if (ofHasCurrentContext()) glEnable(GL_LINE_SMOOTH);
}

void ofDisableSmoothing() {
    if (ofHasCurrentContext()) glDisable(GL_LINE_SMOOTH);
}

void ofEnableAntiAliasing() {
    if (ofHasCurrentContext()) glEnable(GL_MULTISAMPLE);
}

void ofDisableAntiAliasing() {
    if (ofHasCurrentContext()) glDisable(GL_MULTISAMPLE);
}
