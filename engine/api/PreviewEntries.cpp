// The catalogue preview entries: the preview table, creation and release, the shared Plasma input
// and the second input that mixing effects show beside it, and the per-frame tick that renders every
// preview with synthetic audio and publishes it under its id. Everything here runs on the engine thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>

#include "engine/api/EngineThread.h"
#include "engine/api/PreviewTable.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/audio/SyntheticAudioDrive.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSourceSettings.h"
#include "engine/sources/VideoSourceService.h"

namespace {

struct PreviewInstance {
    std::string id;
    std::shared_ptr<Shader> shader;         // an effect preview's effect
    std::shared_ptr<ShaderSource> source;   // a generator preview's source
    bool isSource = false;
    int32_t loadAttempts = 0;
    std::optional<bool> hasProgramFile;  // the preview's program files exist (asked once)
    bool mixes = false;  // an effect that reads further input slots: fed by the two stand-ins
    bool hasHadTurn = false;  // rendered at least once: its tile shows a picture
};

// A picture standing in for a node at a mixing preview's input slot: the mixers read their inputs
// through the preview effect's connections. It counts as an effect, so that nothing upstream of it
// is a video source and an effect that pauses its unshown sources (Switcher) never reaches the
// user's own.
class StandInNode : public Connectable {
public:
    explicit StandInNode(std::string id) : id(std::move(id)) {}
    std::string connId() override { return id; }
    std::string name() override { return id; }
    std::shared_ptr<Settings> settings() override { return nullptr; }
    std::shared_ptr<ofFbo> inputFrame() override { return nullptr; }
    int32_t inputCount() override { return 0; }
    void drawSettings() override {}
    void drawOptionalSettings() override {}
    std::shared_ptr<VideoSourceSettings> sourceSettings() override { return nullptr; }
    std::shared_ptr<ofFbo> frame() override { return picture; }
    ConnectableType connectableType() override { return ConnectableType_Shader; }

    std::string id;
    std::shared_ptr<ofFbo> picture;  // set by every tick that renders a mixing preview
};

constexpr int kMaxLoadAttempts = 60;
constexpr ShaderSourceType kPlasmaIndex = 12;
// Octahedron: a lit shape on a dark ground, plainly unlike Plasma's full-frame colour.
constexpr ShaderSourceType kSecondInputIndex = 8;
const char* const kSharedInputId = "preview_plasma_shared";
const char* const kSecondInputId = "preview_second_shared";

// Engine thread only.
std::unordered_map<std::string, PreviewInstance> previews;
int previewCounter = 0;
std::shared_ptr<ShaderSource> sharedPreviewInput;
std::shared_ptr<ShaderSource> secondPreviewInput;  // made on a mixing preview's first render
std::shared_ptr<ofFbo> scaledSecondInput;          // that scene at a larger effect input's size
// What mixing previews see at input slot 0 (the effect previews' input) and at slot 1 (the second scene).
const auto mainStandIn = std::make_shared<StandInNode>("preview_input_main");
const auto secondStandIn = std::make_shared<StandInNode>("preview_input_second");
std::string preferredPreviewSourceId;

struct PreviewBudget {
    GLuint query = 0;        // GPU time of the last timed tick's previews
    bool measuring = false;  // a tick's query awaits its result
    int timedRenders = 0;    // previews the timed tick rendered
    double costMs = 0.0;     // GPU time of one preview, as last measured; 0 until then
    // The engine thread's own time for one preview, smoothed: on a software renderer the GPU
    // clock misses the wait for the rasteriser, which the frame pays all the same.
    double threadCostMs = 0.0;
    double creditMs = 0.0;   // GPU time the previews may still spend
    int cursor = 0;          // where the next tick starts
    std::atomic<uint64_t> renders{0};  // previews rendered since start; read by any thread
};
PreviewBudget budget;

bool hasTexture(const std::shared_ptr<ofFbo>& frame) {
    return frame && frame->isAllocated() && frame->getTexture().getId() != 0;
}

// An effect that draws without a program of its own never made one; a failed load leaves an
// unloaded program behind.
bool programLoaded(const std::shared_ptr<Shader>& shader) { return !shader->program || shader->program->isLoaded(); }

// A generator source drawing at the preview size.
std::shared_ptr<ShaderSource> makePreviewSource(const std::string& id, ShaderSourceType index) {
    auto source = std::make_shared<ShaderSource>(id, index);
    source->setup();
    source->fbo->allocate(kPreviewWidth, kPreviewHeight, GL_RGBA);
    source->canvas->allocate(kPreviewWidth, kPreviewHeight, GL_RGBA);
    return source;
}

// The generator into the scratch buffer, then copied into the source's frame.
void renderGenerator(ShaderSource& source) {
    source.canvas->begin();
    ofClear(0, 0, 0, 0);
    source.canvas->end();
    source.shader->shade(source.fbo, source.canvas);
    source.fbo->begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255, 255, 255, 255);
    source.canvas->draw(0, 0, static_cast<float>(source.fbo->getWidth()), static_cast<float>(source.fbo->getHeight()));
    source.fbo->end();
}

bool generatorReady(const ShaderSource& source) {
    return source.shader && source.fbo && source.canvas;
}

void publish(const std::string& id, const std::shared_ptr<ofFbo>& frame) {
    if (!frame || frame->getWidth() <= 0 || frame->getHeight() <= 0) return;
    IOSurfaceTextureManager::instance().publishTexture(id, frame->getId(), frame->getWidth(), frame->getHeight());
}

// What the source service's release does, less the feedback source a preview never had.
void releasePreviewSource(ShaderSource& source) {
    source.teardown();
    if (source.videoSourceSettings) source.videoSourceSettings->unregisterParameters();
    for (const auto& optional : source.optionalShaders.createdShaders()) optional->unregisterParameters();
    if (source.shader) source.shader->unregisterParameters();
}

void releasePreview(PreviewInstance& preview) {
    if (preview.source && preview.source != sharedPreviewInput) releasePreviewSource(*preview.source);
    if (preview.shader) {
        preview.shader->inputs.clear();  // the connections hold the effect itself
        preview.shader->unregisterParameters();
        for (const auto& optional : preview.shader->optionalShaders.createdShaders()) optional->releaseFrameBuffers();
        preview.shader->releaseFrameBuffers();
    }
}

// A shared generator scene for the preview inputs, made on first need and rendered now.
std::shared_ptr<ofFbo> renderSharedScene(std::shared_ptr<ShaderSource>& scene, const char* id, ShaderSourceType index) {
    if (!scene) scene = makePreviewSource(id, index);
    ShaderSource& source = *scene;
    if (generatorReady(source) && hasTexture(source.fbo) && hasTexture(source.canvas) && programLoaded(source.shader))
        renderGenerator(source);
    return source.fbo;
}

// The input of effect previews: the preferred source, the last enabled source with a frame, or
// the shared Plasma scene (made on first need and rendered here).
std::shared_ptr<ofFbo> previewInput() {
    auto usable = [](const std::shared_ptr<VideoSource>& source) {
        return source && source->enabled && source->fbo && source->fbo->isAllocated() && source->fbo->getWidth() > 0;
    };
    VideoSourceService* sources = VideoSourceService::getService();
    if (!preferredPreviewSourceId.empty())
        if (auto preferred = sources->videoSourceForId(preferredPreviewSourceId); usable(preferred))
            return preferred->fbo;
    std::shared_ptr<ofFbo> last;
    for (const auto& source : sources->allVideoSources())
        if (usable(source)) last = source->fbo;
    if (last) return last;
    return renderSharedScene(sharedPreviewInput, kSharedInputId, kPlasmaIndex);
}

// The second scene at the size of the effect input (a source's frame may be larger than a preview),
// since the mixers draw every input at the size it has.
std::shared_ptr<ofFbo> secondInput(const std::shared_ptr<ofFbo>& input) {
    std::shared_ptr<ofFbo> scene = renderSharedScene(secondPreviewInput, kSecondInputId, kSecondInputIndex);
    if (!input || !input->isAllocated() || !hasTexture(scene)) return scene;
    const int width = input->getWidth(), height = input->getHeight();
    if (scene->getWidth() == width && scene->getHeight() == height) return scene;
    if (!scaledSecondInput) scaledSecondInput = std::make_shared<ofFbo>();
    if (!scaledSecondInput->isAllocated() || scaledSecondInput->getWidth() != width ||
        scaledSecondInput->getHeight() != height)
        scaledSecondInput->allocate(width, height, GL_RGBA);
    scaledSecondInput->begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255, 255, 255, 255);
    scene->draw(0, 0, static_cast<float>(width), static_cast<float>(height));
    scaledSecondInput->end();
    return scaledSecondInput;
}

// Connects the stand-ins at input slots 0 and 1 when the effect mixes further inputs: it offers a
// second slot once its main one is taken (Blend and Scrapbook offer one more than they have).
bool connectStandIns(const std::shared_ptr<Shader>& shader) {
    const auto connect = [&](const std::shared_ptr<StandInNode>& node, int slot) {
        shader->inputs[slot] = std::make_shared<Connection>(node, shader, ConnectionType_Shader, mainOutputSlot, slot);
    };
    connect(mainStandIn, mainInputSlot);
    if (shader->inputCount() < 2) {
        shader->inputs.clear();
        return false;
    }
    connect(secondStandIn, mainInputSlot + 1);
    return true;
}

void tickGeneratorPreview(PreviewInstance& preview) {
    ShaderSource& source = *preview.source;
    if (!generatorReady(source)) return;
    // A generator without program files (AudioGraph, Simple Shape) draws without a program.
    const std::string path = "shaders/" + source.shader->programName();
    if (!preview.hasProgramFile) preview.hasProgramFile = std::filesystem::exists(ofToDataPath(path + ".frag", true));
    if (*preview.hasProgramFile) {
        if (!programLoaded(source.shader) && preview.loadAttempts < kMaxLoadAttempts) {
            preview.loadAttempts++;
            source.shader->loadProgram(path);
        }
        if (!programLoaded(source.shader)) return;
    }
    if (hasTexture(source.fbo) && hasTexture(source.canvas)) {
        renderGenerator(source);
        publish(preview.id, source.fbo);
    }
}

void tickEffectPreview(PreviewInstance& preview, const std::shared_ptr<ofFbo>& input) {
    Shader& shader = *preview.shader;
    const std::string path = shader.programPath();  // what setup loaded, which may not be named after the effect
    const auto fileExists = [&] { return std::filesystem::exists(ofToDataPath(path + ".frag", true)); };
    // An effect without program files of its own (Overlay, Stage, Scrapbook) draws without a program;
    // one whose files were there at first and are gone reads grey.
    if (!preview.hasProgramFile) preview.hasProgramFile = fileExists();
    if (*preview.hasProgramFile && !programLoaded(preview.shader) && preview.loadAttempts < kMaxLoadAttempts &&
        fileExists()) {
        preview.loadAttempts++;
        shader.loadProgram(path);
    }
    const bool drawable = programLoaded(preview.shader) || !*preview.hasProgramFile;
    if (!hasTexture(shader.canvas)) return;
    if (input && input->isAllocated() && drawable) {
        const int width = input->getWidth(), height = input->getHeight();
        if (shader.canvas->getWidth() != width || shader.canvas->getHeight() != height)
            shader.canvas->allocate(width, height, GL_RGBA);
        shader.canvas->begin();
        ofClear(0, 0, 0, 255);
        shader.canvas->end();
        shader.shade(input, shader.canvas);
        publish(preview.id, shader.frame());
    } else {
        shader.canvas->begin();
        ofClear(38, 38, 38, 255);
        shader.canvas->end();
        publish(preview.id, shader.canvas);
    }
}

// Which previews render this tick, in turn. On the engine thread they share a quarter of the frame
// period of GPU time; a call made elsewhere (a tool, a test) renders them all.
std::vector<PreviewInstance*> previewsThisTick() {
    std::vector<PreviewInstance*> all;
    for (auto& [id, preview] : previews) all.push_back(&preview);
    const int count = static_cast<int>(all.size());
    GLint ready = 0;
    if (budget.measuring) glGetQueryObjectiv(budget.query, GL_QUERY_RESULT_AVAILABLE, &ready);
    if (ready) {
        GLuint64 elapsedNs = 0;
        glGetQueryObjectui64v(budget.query, GL_QUERY_RESULT, &elapsedNs);
        budget.measuring = false;
        if (budget.timedRenders > 0) budget.costMs = elapsedNs / 1e6 / budget.timedRenders;
    }
    int turns = count;
    if (isEngineThread()) {
        const double shareMs = 1000.0 / std::max(1, targetFrameRate.load()) * kPreviewBudgetShare;
        turns = previewTurns(count, std::max(budget.costMs, budget.threadCostMs), shareMs, budget.creditMs);
    }
    // A new preview goes first: its tile is empty until its first turn, while the others show a
    // picture already. A whole round of the others could take many seconds.
    std::vector<PreviewInstance*> chosen;
    for (PreviewInstance* preview : all)
        if (!preview->hasHadTurn && static_cast<int>(chosen.size()) < turns) chosen.push_back(preview);
    int step = 0;
    for (; static_cast<int>(chosen.size()) < turns && step < count; ++step)
        if (PreviewInstance* next = all[(budget.cursor + step) % count]; next->hasHadTurn) chosen.push_back(next);
    budget.cursor = (budget.cursor + step) % count;
    for (PreviewInstance* preview : chosen) preview->hasHadTurn = true;
    budget.renders.fetch_add(static_cast<uint64_t>(turns));
    return chosen;
}

}  // namespace

std::shared_ptr<Connectable> previewConnectable(const std::string& id) {
    auto found = previews.find(id);
    if (found == previews.end()) return nullptr;
    if (found->second.isSource && found->second.source) return found->second.source;
    return found->second.shader;
}

char* hlc_create_preview(int type, bool asSource) {
    return runOnEngineThread([type, asSource]() -> char* {
        const std::string id = "preview_" + std::to_string(++previewCounter);
        PreviewInstance preview{id, nullptr, nullptr, asSource, 0, std::nullopt, false};
        if (asSource) {
            preview.source = makePreviewSource(id, type);
            if (preview.source->shader && preview.source->shader->canvas)
                preview.source->shader->canvas->allocate(kPreviewWidth, kPreviewHeight, GL_RGBA);
        } else {
            preview.shader = ShaderChainerService::getService()->makeShader(type, id, nlohmann::json());
            if (!preview.shader) return nullptr;
            preview.shader->allocateCanvas();
            preview.shader->canvas->allocate(kPreviewWidth, kPreviewHeight, GL_RGBA);
            preview.mixes = connectStandIns(preview.shader);
        }
        IOSurfaceTextureManager::instance().registerEntry(id);
        previews[id] = std::move(preview);
        return copyCString(id);
    });
}

void hlc_destroy_preview(const char* previewId) {
    if (!previewId) return;
    const std::string id = previewId;
    runOnEngineThread([id] {
        IOSurfaceTextureManager::instance().unregisterEntry(id);
        if (auto found = previews.find(id); found != previews.end()) {
            releasePreview(found->second);
            previews.erase(found);
        }
        if (previews.empty()) {  // a source's frame is not kept alive for previews that are gone
            mainStandIn->picture.reset();
            secondStandIn->picture.reset();
        }
    });
}

void hlc_destroy_all_previews(void) {
    runOnEngineThread([] {
        for (auto& [id, preview] : previews) {
            IOSurfaceTextureManager::instance().unregisterEntry(id);
            releasePreview(preview);
        }
        previews.clear();
        for (std::shared_ptr<ShaderSource>* scene : {&sharedPreviewInput, &secondPreviewInput}) {
            if (!*scene) continue;
            releasePreviewSource(**scene);
            scene->reset();
        }
        scaledSecondInput.reset();
        mainStandIn->picture.reset();
        secondStandIn->picture.reset();
        previewCounter = 0;
        budget.cursor = 0;
    });
}

void hlc_set_preferred_preview_source(const char* sourceId) {
    const std::string id = sourceId ? sourceId : "";
    runOnEngineThread([id] { preferredPreviewSourceId = id; });
}

uint64_t previewRenders() { return budget.renders.load(); }

size_t previewCount() { return previews.size(); }

int previewTurns(int count, double costMs, double shareMs, double& creditMs) {
    if (costMs <= 0.0) return count;  // not measured yet
    // Unspent credit is kept up to one preview's cost, so that a preview dearer than the share
    // still renders, every few steps.
    creditMs = std::min(creditMs + shareMs, std::max(shareMs, costMs));
    const int turns = std::clamp(static_cast<int>(creditMs / costMs), 0, count);
    creditMs -= turns * costMs;
    return turns;
}

void tickPreviews() {
    if (previews.empty()) return;
    const auto started = std::chrono::steady_clock::now();
    if (budget.query == 0) glGenQueries(1, &budget.query);
    const std::vector<PreviewInstance*> turns = previewsThisTick();
    // A query still waiting for its result is left to finish: beginning it again would drop it.
    const bool timing = budget.query != 0 && !budget.measuring;
    if (timing) glBeginQuery(GL_TIME_ELAPSED, budget.query);
    std::shared_ptr<AudioSource> audio = AudioSourceService::getService()->currentSource;
    const bool synthetic = audio && !audio->active.load();
    AudioAnalysisSnapshot saved;
    if (synthetic) {
        saved = saveAudioAnalysis(audio->features);
        syntheticAudioDrive(audio->features, ofGetElapsedTimef());
    }
    std::shared_ptr<ofFbo> input;
    bool inputChosen = false, secondChosen = false;
    for (PreviewInstance* turn : turns) {
        PreviewInstance& preview = *turn;
        if (preview.isSource) {
            if (preview.source) tickGeneratorPreview(preview);
        } else if (preview.shader) {
            if (!inputChosen) {
                input = previewInput();
                mainStandIn->picture = input;
                inputChosen = true;
            }
            if (preview.mixes && !secondChosen) {
                secondStandIn->picture = secondInput(input);
                secondChosen = true;
            }
            tickEffectPreview(preview, input);
        }
    }
    if (synthetic) restoreAudioAnalysis(audio->features, saved);
    if (timing) {
        glEndQuery(GL_TIME_ELAPSED);
        budget.measuring = true;
        budget.timedRenders = static_cast<int>(turns.size());
    }
    glFlush();
    if (!turns.empty() && isEngineThread()) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() /
                          static_cast<double>(turns.size());
        budget.threadCostMs = budget.threadCostMs == 0.0 ? ms : 0.9 * budget.threadCostMs + 0.1 * ms;
    }
}
