// Scenarios of the stress harness that judge rendered pictures. "videoformats" opens every clip of
// HALCYRA_TEST_VIDEOS and checks that it has a duration, draws and moves. "workflows" builds small graphs
// as a user would (a chain, an optional effect, a mask with a second input, a text input, a workspace
// reopened, a resolution change, undo and redo) and checks each outcome on the engine's pictures, drawn
// with frozen time and an explicit number of frames so that they repeat.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <memory>

#include "app/Prefs.h"
#include "app/editor/NodeEditorView.h"
#include "app/stress/GoldenImages.h"
#include "app/stress/StressSources.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

constexpr int kTextInput = 5;
constexpr double kMinimumClipSeconds = 3.0;

// Carries node ids and pictures from one queued step to the next. workflows() returns before its
// steps run, so they share this object through a shared_ptr held by their lambdas; an id is usable
// in a step once the earlier step that sets it has run.
struct WorkflowState {
    QString plasmaId;
    QString kaleidoscopeId;
    QString hsbId;
    QString warpId;
    QString maskId;
    QString pixelateId;
    QImage image;
    int nodeCount = 0;
};

// Checks whose outcome is known to be wrong on this build: reported as known, neither passing nor failing.
const QStringList& knownWrongChecks() {
    static const QStringList texts;
    return texts;
}

// Renders exactly `frames` frames with the engine's random generator seeded with 1.
void renderFrames(int frames) { hlc_debug_render_frames(frames, 1); }

bool matches(const QImage& a, const QImage& b) { return compareImages(a, b).matches(); }

}  // namespace

// Pixels of the picture whose alpha (of the 32-bit ARGB value) is below `alpha`.
int StressTest::countAlphaBelow(const QImage& image, int alpha) {
    // The comparison is strict, so a threshold of 128 counts alpha 0 to 127 and one of 201 counts
    // 0 to 200. A null image has no rows and gives 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) < alpha) ++count;
    return count;
}

QString StressTest::workflowLine(bool ok, const QString& text, const QStringList& known) {
    // The known list is asked before the result, so a listed check cannot write a FAIL line and
    // mark the run as failed; if it passes, its line asks for the entry to be removed.
    if (known.contains(text))
        return QString("[stress] %1 workflows: %2").arg(ok ? "KNOWN-FIXED (remove from the known list)" : "KNOWN", text);
    return ok ? "[stress] workflows: " + text + " ok" : "[stress] FAIL workflows: " + text;
}

QString StressTest::videoFormatLine(const QString& file, bool hasSource, double duration, bool draws, bool moves) {
    // The unrounded duration is compared, while the line shows two decimals: 3.004 s passes and
    // exactly 3.0 s fails, yet both print as 3.00.
    const bool pass = hasSource && duration > kMinimumClipSeconds && draws && moves;
    return QString("[stress] %1videoformats: %2 (duration %3 s, draws %4, moves %5)")
        .arg(pass ? "" : "FAIL ", file)
        .arg(duration, 0, 'f', 2)
        .arg(draws ? 1 : 0)
        .arg(moves ? 1 : 0);
}

void StressTest::workflowCheck(bool ok, const QString& text) { log(workflowLine(ok, text, knownWrongChecks())); }

// Takes the first catalogue entry with exactly this name. A miss writes its own FAIL line, so the
// run counts as failed even before the caller uses the -1.
int StressTest::typeByName(const QString& name, bool isSource) {
    EngineBridge& bridge = EngineBridge::instance();
    for (const CatalogItem& item : isSource ? bridge.sourceCatalog() : bridge.shaderCatalog())
        if (item.name == name) return item.type;
    fail(QString("workflows: no %1 called %2").arg(isSource ? "source" : "effect", name));
    return -1;
}

void StressTest::videoFormats() {
    const QDir folder(qEnvironmentVariable("HALCYRA_TEST_VIDEOS"));
    const QFileInfoList clips = folder.entryInfoList(QDir::Files, QDir::Name);
    if (clips.isEmpty()) {
        schedule([this] { fail("videoformats: no clips in HALCYRA_TEST_VIDEOS"); }, 15);
        return;
    }
    for (const QFileInfo& clip : clips) {
        // The steps for all clips are queued before one of them runs, so each clip gets its own id
        // and first picture, kept alive by the lambdas that capture them.
        const auto id = std::make_shared<QString>();
        const auto first = std::make_shared<QImage>();
        schedule(
            [this, id, path = clip.filePath()] {
                EngineBridge& bridge = EngineBridge::instance();
                bridge.clearGraph();
                addFile(editor(), path);
                // The graph was cleared just before, so a node with a valid file state is the clip
                // added above. If none is valid, the id stays empty and the result line fails for
                // want of a source.
                id->clear();
                for (const QString& node : nodeIds())
                    if (bridge.fileSourceState(node).valid) *id = node;
            },
            300);
        // The step delays leave a second or more between this picture and the second one, time for
        // a playing clip to show a different frame.
        schedule([id, first] { *first = grabNodeImage(*id); }, 1200);
        schedule(
            [this, id, first, name = clip.fileName()] {
                const FileSourceState state = EngineBridge::instance().fileSourceState(*id);
                const QImage second = grabNodeImage(*id);
                const bool draws = !second.isNull() && !isBlank(second);
                const bool moves = !matches(*first, second);
                log(videoFormatLine(name, !id->isEmpty() && state.valid, state.duration, draws, moves));
            },
            1000);
    }
    schedule([] { EngineBridge::instance().clearGraph(); }, 15);
}

// The steps build on each other and must stay in order: Plasma feeds Kaleidoscope, which feeds
// HSB, and later steps reuse these nodes. The mask and text steps take out the nodes they add, so
// the workspace is saved with the chain alone; Pixelate goes with the final clearGraph().
void StressTest::workflows() {
    const auto state = std::make_shared<WorkflowState>();
    const QDir dir(workDir);

    schedule(
        [this, state] {
            EngineBridge& bridge = EngineBridge::instance();
bridge.clearGraph();
            Prefs::setNumber("output.customWidth", 256);
            Prefs::setNumber("output.customHeight", 144);
            Prefs::setString("output.resolution", "custom");
            // Frozen time and suspended rendering stay in force until the last step lifts them. In
            // between, frames come from renderFrames(), which is why the later steps need no long
            // delay.
            hlc_debug_freeze_time(12.5);
            hlc_debug_suspend_rendering(true);
            state->plasmaId = editor()->addShader(typeByName("Plasma", true), true, QString(), nullptr);
        },
        500);

    schedule(
        [this, state] {
            state->kaleidoscopeId =
                editor()->addShader(typeByName("Kaleidoscope", false), false, state->plasmaId, nullptr);
            state->hsbId = editor()->addShader(typeByName("HSB", false), false, state->kaleidoscopeId, nullptr);
            renderFrames(4);
            const QImage plasma = grabNodeImage(state->plasmaId);
            const QImage kaleidoscope = grabNodeImage(state->kaleidoscopeId);
            const QImage hsb = grabNodeImage(state->hsbId);
            workflowCheck(!plasma.isNull() && !isBlank(plasma) && !isBlank(kaleidoscope) && !isBlank(hsb),
                          "chain renders at every stage");
            workflowCheck(!matches(plasma, kaleidoscope), "Kaleidoscope changes its input");
        },
        15);

    schedule(
        [this, state] {
            EngineBridge& bridge = EngineBridge::instance();
// Taken before the toggle, without drawing: it is the picture left by the four frames of the step
// before, and the reference for both checks.
const QImage base = grabNodeImage(state->plasmaId);
            int index = -1;
            for (const OptionalShaderInfo& optional : bridge.optionalShaders(state->plasmaId))
                if (optional.name.contains("Mirror")) index = optional.index;
            if (index < 0) {
                workflowCheck(false, "optional effect: no Mirror on the node");
                return;
            }
            // The same call switches on and off again, so the two checks hold only if Mirror
            // starts switched off.
            bridge.toggleOptionalShader(state->plasmaId, index);
            renderFrames(4);
            const QImage on = grabNodeImage(state->plasmaId);
            bridge.toggleOptionalShader(state->plasmaId, index);
            renderFrames(4);
            const QImage off = grabNodeImage(state->plasmaId);
            workflowCheck(!isBlank(on) && !matches(on, base), "optional effect (Mirror) changes the output");
            workflowCheck(matches(off, base), "optional effect off restores the output");
        },
        15);

    schedule(
        [this, state] {
            EngineBridge& bridge = EngineBridge::instance();
state->maskId = editor()->addShader(typeByName("Mask", false), false, state->plasmaId, nullptr);
            renderFrames(4);
            const QImage first = grabNodeImage(state->maskId);
            const int pixels = first.width() * first.height();
            const int cleared = countAlphaBelow(first, 128);
            // Both ends fail: 0 cleared means the mask removed nothing, and all pixels cleared
            // means it kept nothing. A null picture fails too, with 0 of 0.
            workflowCheck(cleared > 0 && cleared < pixels,
                          QString("Mask (Luma) keeps the bright parts, clears the rest (%1 of %2 cleared)")
                              .arg(cleared)
                              .arg(pixels));
            state->warpId = editor()->addShader(typeByName("Warp", true), true, QString(), nullptr);
            // Inputs count from 0, so the last argument 1 is the second input of Mask; Plasma
            // stays on the first.
            bridge.makeConnection(state->warpId, state->maskId, 0, 1);
            for (const ParameterInfo& parameter : bridge.parameters(state->maskId))
                if (parameter.name == "Unmatched Source") bridge.setParameterInt(parameter.paramId, 1);
            renderFrames(4);
            const QImage second = grabNodeImage(state->maskId);
            const int left = countAlphaBelow(second, 128);
            workflowCheck(left == 0 && !matches(second, first),
                          QString("Mask's second input fills the cleared parts (%1 left clear)").arg(left));
            bridge.removeConnectable(state->maskId);
            bridge.removeConnectable(state->warpId);
        },
        15);

    schedule(
        [this, dir] {
            EngineBridge& bridge = EngineBridge::instance();
const QString text = addInputSource(kTextInput, QString());
            bridge.setTextSourceText(text, "HALCYRA");
            bridge.setTextSourceFontSize(text, 120);
            renderFrames(4);
            const QImage first = grabNodeImage(text);
            const int pixels = first.width() * first.height();
            // Alpha 0 to 200 counts as clear and 201 to 255 as opaque. The check wants more clear
            // than opaque, so in a 256 by 144 picture at most 18,431 of the 36,864 pixels may be
            // opaque; a filled background fails.
            const int clear = countAlphaBelow(first, 201);
            const int opaque = pixels - clear;
            first.save(dir.filePath("workflows-text.png"));
            bridge.setTextSourceText(text, "Hello");
            renderFrames(4);
            const QImage second = grabNodeImage(text);
            workflowCheck(opaque > 0 && opaque < clear,
                          QString("a Text input draws text on a transparent background (%1 opaque, %2 clear)")
                              .arg(opaque)
                              .arg(clear));
            workflowCheck(!matches(first, second), "new text draws differently");
            bridge.removeConnectable(text);
        },
        15);

    schedule(
        [this, state, dir] {
            EngineBridge& bridge = EngineBridge::instance();
renderFrames(4);
            state->image = grabNodeImage(state->plasmaId);
            state->nodeCount = int(bridge.graphNodes().size());
            const QString file = dir.filePath("workflows-ws.json");
            bridge.saveWorkspace(file, "workflows");
            bridge.clearGraph();
            // Draws with an empty graph, so the picture compared afterwards has to come from the
            // loaded nodes.
            renderFrames(4);
            const bool loaded = bridge.loadWorkspace(file);
            // The bridge loaded the graph without going through the editor, so the editor has to
            // build its view from it anew.
            editor()->rebuild();
            renderFrames(4);
            // Asked for by the old id, so this check and the steps after it rely on the workspace
            // keeping node ids.
            const QImage after = grabNodeImage(state->plasmaId);
            workflowCheck(loaded && int(bridge.graphNodes().size()) == state->nodeCount,
                          "workspace reopens with its nodes");
            workflowCheck(matches(state->image, after), "workspace reopens rendering the same");
        },
        15);

    schedule(
        [this, state] {
            Prefs::setString("output.resolution", "1080p");
            renderFrames(4);
            int width = 0, height = 0;
            const QByteArray id = state->plasmaId.toUtf8();
            // With no buffer and a capacity of 0 the call serves for the size alone. Both numbers
            // start at 0, so a call that sets nothing fails the check.
            hlc_debug_frame_rgba(id.constData(), &width, &height, nullptr, 0);
            const QImage plasma = grabNodeImage(state->plasmaId);
            workflowCheck(width == 1920 && height == 1080 && !isBlank(plasma),
                          QString("1080p renders at 1920x1080 (got %1x%2)").arg(width).arg(height));
            Prefs::setString("output.resolution", "custom");
            renderFrames(4);
        },
        15);

    schedule(
        [this, state] {
            EngineBridge& bridge = EngineBridge::instance();
// Counted before Pixelate is added: 3 nodes, then 4, and undo must bring back 3, which the line
// shows as 3 -> 3.
const int before = int(bridge.graphNodes().size());
            state->pixelateId = editor()->addShader(typeByName("Pixelate", false), false, state->hsbId, nullptr);
            renderFrames(4);
            bridge.undo();
            renderFrames(4);
            const int afterUndo = int(bridge.graphNodes().size());
            bridge.redo();
            editor()->rebuild();
            renderFrames(4);
            // Searched by name, so the check does not depend on redo giving the node its former
            // id.
            QString pixelate;
            for (const GraphNode& node : bridge.graphNodes())
                if (node.name == "Pixelate") pixelate = node.id;
            workflowCheck(before == afterUndo && !pixelate.isEmpty() && !isBlank(grabNodeImage(pixelate)),
                          QString("undo removes an effect, redo restores it rendering (%1 -> %2 nodes)")
                              .arg(before)
                              .arg(afterUndo));
        },
        15);

    schedule(
        [] {
            // Undoes the first step. A failed check just logs, so this runs after failures too;
            // without it the application would go on with rendering suspended, time frozen and the
            // small output size.
            EngineBridge& bridge = EngineBridge::instance();
hlc_debug_suspend_rendering(false);
            hlc_debug_freeze_time(-1);
            bridge.clearGraph();
            bridge.resetSettings("Output");
        },
        15);
}
