#pragma once
// The kit's renderer: one process-wide drawing state (only the engine thread draws) plus the
// immediate drawing calls. Coordinates are y-down pixels of the current target: origin top-left.
//
// Orientation: inside an ofFbo, y = 0 lands on GL row 0, which is row 0 of the fbo's texture and
// of glReadPixels. Every ofTexture therefore keeps its top row first in memory, whether loaded from
// pixels or rendered, and texcoord (0, 0) is its top-left. On the default framebuffer y = 0 is the
// top of the window.
#include <epoxy/gl.h>

#include <vector>

#include "engine/kit/ofColor.h"
#include "engine/kit/ofVectorMath.h"

class ofMesh;
class ofShader;

enum ofBlendMode {
    OF_BLENDMODE_DISABLED,
    OF_BLENDMODE_ALPHA,
    OF_BLENDMODE_ADD,
    OF_BLENDMODE_SUBTRACT,
    OF_BLENDMODE_MULTIPLY,
    OF_BLENDMODE_SCREEN
};

enum ofMatrixMode { OF_MATRIX_MODELVIEW, OF_MATRIX_PROJECTION };

// What ofPushStyle saves. Blending starts disabled, as GL's does.
struct ofStyle {
    ofColor color;
    bool fill = true;
    float lineWidth = 1.0f;
    int circleResolution = 32;
    ofBlendMode blendMode = OF_BLENDMODE_DISABLED;
};

// --- matrices (model-view stack; the projection is set per target) ---
void ofPushMatrix();
void ofPopMatrix();  // an unmatched pop logs a warning and does nothing
void ofLoadIdentityMatrix();
void ofTranslate(float x, float y, float z = 0);
void ofScale(float amount);
void ofScale(float x, float y, float z = 1);
void ofRotateDeg(float degrees);  // about z: clockwise on the y-down canvas
void ofRotateDeg(float degrees, float axisX, float axisY, float axisZ);
void ofMultMatrix(const ofMatrix4x4& m);
const ofMatrix4x4& ofGetCurrentMatrix(ofMatrixMode mode);
ofMatrix4x4 ofGetModelViewProjectionMatrix();

// --- target and view ---
// The current target is w x h: full viewport, y-down orthographic projection, identity model-view.
void ofSetupScreen(int w, int h);
void ofSetupScreen();  // again for the current target's size
// A sub-rectangle of the current target, y-down; the projection is left alone.
void ofViewport(int x, int y, int w, int h);
int ofGetWidth();
int ofGetHeight();
// Save and restore the bound framebuffers, viewport, target size and matrices (ofFbo::begin/end use these).
void ofPushView();
void ofPopView();
// Textures are always GL_TEXTURE_2D with normalised coordinates; kept for code written that way.
void ofDisableArbTex();
bool ofGetUsingArbTex();

// --- style ---
void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(int gray);
void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int a);
const ofColor& ofGetColor();
void ofFill();
void ofNoFill();
bool ofGetFill();
// Widths above 1 draw lines and outlines as triangles: core profiles reject wide GL lines.
void ofSetLineWidth(float width);
void ofSetCircleResolution(int segments);  // clamped to at least 3
void ofEnableBlendMode(ofBlendMode mode);
void ofDisableBlendMode();
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
// Line smoothing (GL_LINE_SMOOTH) and multisampled drawing (GL_MULTISAMPLE) of the current context.
void ofEnableSmoothing();
void ofDisableSmoothing();
void ofEnableAntiAliasing();
void ofDisableAntiAliasing();
const ofStyle& ofGetStyle();
void ofSetStyle(const ofStyle& style);
void ofPushStyle();
void ofPopStyle();

// --- clearing and shapes ---
// Clears colour (0-255 channels; alpha defaults to 0 like the toolkit) and depth of the whole target.
void ofClear(float r, float g, float b, float a = 0);
void ofClear(float gray, float a = 0);
void ofClear(const ofColor& color);
void ofDrawRectangle(float x, float y, float w, float h);
void ofDrawCircle(float x, float y, float radius);
void ofDrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
void ofDrawLine(float x1, float y1, float x2, float y2);

// Used by the kit's own classes, not by the engine.
namespace kit::detail {
// Picks the program for a kit draw (the ofShader between begin/end, else a default one), makes it
// current and uploads the matrices, globalColor and src_tex_unit0. Null without a GL context.
ofShader* prepareDraw(bool textured);
// Uploads modelViewProjectionMatrix, modelViewMatrix and projectionMatrix where the program has them.
void uploadMatrices(const ofShader& shader);
// A mesh of the current context for one-off geometry (cleared by each user); null without GL.
ofMesh* scratchMesh();
void setCurrentShader(ofShader* shader);
ofShader* currentShader();
// Whether an ofTexture is bound on unit 0 through ofTexture::bind, so meshes draw textured.
void setTextureBound(bool bound);
bool textureBound();
// An open or closed line through `points` at the current colour and line width (ofPolyline::draw).
void drawLineStrip(const std::vector<ofVec3f>& points, bool closed);
// Marks the current target as an fbo (rows top-first) or the default framebuffer.
void setTargetIsFbo(bool isFbo);
}  // namespace kit::detail
