#pragma once
// The effect node: a Connectable that owns a GLSL program, its settings and an output canvas into
// which it renders each frame from its input. Every effect class derives from it, supplies its
// settings class, loads its program in setup (loadProgram) and renders in shade.
//
// Threads: engine thread only, inside the engine's GL context (except that the flat interface reads
// optionalShaders' names and flags through its own lock).
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/ObjectRegistry.h"
#include "engine/core/ObservableSubject.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/OptionalShaders.h"
#include "engine/kit/ofVectorMath.h"

class FeedbackSource;
class ofShader;
class ofTexture;
class ShaderSettings;

class Shader : public Connectable {
public:
    // Takes ownership of `settings`. Allocates nothing on the GPU and loads no program.
    explicit Shader(ShaderSettings* settings);
    ~Shader() override;

    std::string connId() override { return shaderId; }
    // The display name of type().
    std::string name() override;
    std::shared_ptr<Settings> settings() override;
    // The frame of the node at the lowest occupied input slot, or null.
    std::shared_ptr<ofFbo> inputFrame() override;
    int32_t inputCount() override { return 1; }
    void drawSettings() override {}
    void drawOptionalSettings() override { optionalShaders.drawSettings(); }
    // The settings of the first video source upstream; fresh default settings when none feeds the chain.
    std::shared_ptr<VideoSourceSettings> sourceSettings() override;
    std::shared_ptr<ofFbo> frame() override { return canvas; }
    ConnectableType connectableType() override { return ConnectableType_Shader; }

    // Loads the program and other resources; run by the factory and after every resolution change.
    virtual void setup() {}
    // Renders `input` into `output` (the canvas in the graph, the owner's scratch buffer when optional).
    virtual void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
        (void)input;
        (void)output;
    }
    // Drops state accumulated across frames.
    virtual void resetState() {}
    virtual bool constantTrue() { return true; }
    virtual bool constantFalse() { return false; }
    // Base name of the program files; the display name unless a class says otherwise.
    virtual std::string programName() { return name(); }
    virtual bool shadesWhenParentInactive() { return false; }
    virtual ShaderType type() { return 0; }
    // Panel hooks; nothing calls them.
    virtual void drawPreview(float scale) { (void)scale; }
    virtual void drawPreviewSized(ofVec2f size) { (void)size; }
    // name, "##", shaderId.
    virtual std::string uniqueLabel();
    // Whether the effect offers the auxiliary output slot 10: types 7, 41 and 45.
    virtual bool allowsAuxiliary();

    // Binds the program and points every sampler uniform at texture unit 0. Sampler locations are
    // read again only when the program's GL id changed. An unloaded program is not bound.
    void beginProgram();
    // Allocates the canvas at the output resolution, RGBA, no multisampling.
    void allocateCanvas();
    // Clears the canvas to transparent black and counts a frame; the drawing colour stays opaque black.
    void clearCanvas();
    // Releases the canvas, the optional effects' scratch buffer and those of every optional effect.
    void releaseFrameBuffers();
    // Renders this effect from `input` into its canvas, then walks its main successors (output slot 0
    // into input slot 0), depth first; `depth` is 0 at a chain root. A disabled effect, a missing
    // input or an unallocated canvas stops the walk here and the canvas keeps its last frame.
    void traverseFrame(std::shared_ptr<ofFbo> input, int depth);
    // Marks every Parameter of the settings as in use this frame.
    void touchParameters();
    // With a connection at output slot 10: renders that side chain from `input` and returns the
    // canvas texture of its last node; otherwise the effect's own canvas texture.
    ofTexture& auxiliaryTexture(std::shared_ptr<ofFbo> input);
    // Removes every connection leaving output slot 10.
    void disconnectAuxiliaryOutput();
    // Takes the oscillators and Parameters of this effect and, recursively, of the optional effects
    // it has created out of their services.
    void unregisterParameters();
    // Applies the member "optionalShaders" of a node's JSON, unless this effect is itself optional.
    void loadOptionalShaders(nlohmann::json json);

    // For setup: loads the program at `path` ("shaders/" + name, no extension) through the program
    // cache and remembers the path for live editing. A live edit in force is compiled again over it.
    // On failure the effect has no usable program and compileLog holds the compiler's log.
    bool loadProgram(const std::string& path);
    // Compiles `source` as the fragment stage against the effect's vertex stage (the built-in one
    // when the ".vert" file is missing or empty). On success the new program renders from now on and
    // compileLog is empty; on failure compileLog and errorLine describe the error and the previous
    // program stays in force. The program cache is never touched.
    bool setFragmentSource(const std::string& source);
    // Drops the live edit and loads the file's program again. The current program keeps rendering
    // until the file's program has loaded; false (and nothing changed) when it fails to load.
    bool revertFragmentSource();
    // The live-edited source, else the ".frag" file's text, else empty.
    std::string fragmentSource();
    // The program path setup loaded, or "shaders/" + programName() before any load.
    std::string programPath();

    // Engine thread only.
    std::shared_ptr<ofShader> program;  // shared with every effect of the same program path
    uint32_t samplerProgramId = 0;      // the GL id samplerLocations was read for
    std::vector<int32_t> samplerLocations;
    std::shared_ptr<ShaderSettings> shaderSettings;
    std::string shaderId;
    bool isOptional = false;       // an optional effect of another node
    bool optionalEnabled = false;  // as an optional effect: switched on
    bool parentInactive = false;   // the chain's source is disabled
    std::shared_ptr<ofFbo> canvas;
    std::shared_ptr<ofFbo> optionalShaderFbo;  // the optional effects' scratch buffer
    OptionalShaders optionalShaders;
    uint32_t createdAt = 0;              // Unix seconds at construction
    uint64_t creationOrder = 0;          // orders shaders made within the same second
    std::string fragmentSourceOverride;  // the live edit in force, or empty
    std::string compileLog;              // the last failed compile's log
    int32_t errorLine = 0;               // the line that log names, or 0
    std::shared_ptr<FeedbackSource> feedbackDestination;
    observable::infinite_subscription resolutionSubscription;

private:
    // The ".vert" text of the loaded path, or the built-in vertex stage.
    std::string vertexSource();
    std::string loadedProgramPath;  // set by loadProgram

    LifetimeTracker lifetime;
};
