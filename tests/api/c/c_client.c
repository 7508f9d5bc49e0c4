/* Drives the engine through its flat interface from C: start, settings, frames, counts, graph
 * editing, workspace. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "engine/api/halcyra_engine.h"

static int failures = 0;
/* Counts a failure and goes on instead of aborting, so code after a failed check still has to
   guard its own pointers. The do/while form makes it one statement, usable after an if without
   braces. */
#define CHECK(condition)                                                   \
    do {                                                                   \
        if (!(condition)) {                                                \
            fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #condition); \
            failures++;                                                    \
        }                                                                  \
    } while (0)

static int resolutionChanges = 0;
static void onResolution(void) { resolutionChanges++; }
static int graphChanges = 0;
static void onGraphChanged(void) { graphChanges++; }

/* Frozen time and the same seed give the same frames: two runs of two frames read the same. */
static void renderExactFrames(void) {
    /* The id is used until the source is removed and freed only after that. */
    char* source = hlc_add_shader_video_source(12);
    CHECK(source != NULL);
    if (!source) return;
    /* Time is frozen before the first render, as both runs must see the same clock. */
    hlc_debug_freeze_time(1.5);
    int width = 0, height = 0;
    hlc_debug_render_frames(2, 11u);
    /* With a null buffer the call only reports the frame's size, which the allocation below needs. */
    hlc_debug_frame_rgba(source, &width, &height, NULL, 0);
    /* Four bytes a pixel: a frame of 640 x 360 would take 921600 bytes. */
    size_t size = (size_t)width * (size_t)height * 4u;
    unsigned char* first = malloc(size);
    unsigned char* second = malloc(size);
    CHECK(first && second && size > 0);
    if (first && second && size > 0) {
        CHECK(hlc_debug_frame_rgba(source, &width, &height, first, (int)size) == 1);
        /* The same frame count and seed as before; changing either would make the byte comparison
           meaningless. */
        hlc_debug_render_frames(2, 11u);
        CHECK(hlc_debug_frame_rgba(source, &width, &height, second, (int)size) == 1);
        CHECK(memcmp(first, second, size) == 0);
        size_t lit = 0;
        /* The sum is compared before it is added, so each pixel with any red, green or blue counts
           once. Alpha is left out, as it would make an opaque black frame look lit. */
        for (size_t i = 0; i < size; i += 4) lit += first[i] + first[i + 1] + first[i + 2] > 0;
        CHECK(lit > size / 4 / 5); /* the generator drew, not a black frame */
    }
    free(first);
    free(second);
    /* A negative time lets the clock run again for the parts that follow. */
    hlc_debug_freeze_time(-1.0);
    hlc_remove_video_source(source);
    free(source);
}

/* The free entries accept NULL, as C programs rely on. */
static void freeNothing(void) {
    /* The counts are above zero on purpose: a free entry that trusted the count alone would walk a
       null array. */
    hlc_free_string(NULL);
    hlc_free_string_array(NULL, 3);
    hlc_free_shaders(NULL, 2);
    hlc_free_video_sources(NULL, 2);
    hlc_free_connections(NULL, 2);
    hlc_free_setting_schema(NULL, 2);
}

/* Builds a generator source feeding an HSB effect, renders, reads a pixel, lists the graph, and
 * checks that a saved workspace loads back to the same nodes. */
static void editGraph(const char* folder) {
    /* Registered just before the first edit, so that the count below covers exactly the source,
       the effect and the connection: 3. */
    hlc_register_graph_changed_callback(onGraphChanged);
    char* source = hlc_add_shader_video_source(12);
    char* effect = hlc_add_shader(1);
    CHECK(source != NULL && effect != NULL);
    if (!source || !effect) return;
    char* link = hlc_make_connection(source, effect, 1, 0, 0);
    CHECK(link != NULL);
    CHECK(graphChanges == 3);
    CHECK(hlc_add_shader(0) == NULL);

    /* main has suspended rendering, so the effect has a frame to read only after this explicit
       call. */
    hlc_debug_render_frames(3, 7u);
    int width = 0, height = 0;
    /* The size query returns 0 because no pixels were copied, yet it still fills in width and
       height. */
    CHECK(hlc_debug_frame_rgba(effect, &width, &height, NULL, 0) == 0);
    CHECK(width > 0 && height > 0);
    unsigned char* pixels = malloc((size_t)width * (size_t)height * 4u);
    CHECK(pixels != NULL && hlc_debug_frame_rgba(effect, &width, &height, pixels, width * height * 4) == 1);
    if (pixels) CHECK(pixels[3] == 255); /* the effect wrote an opaque frame */
    free(pixels);

    int shaderCount = 0, sourceCount = 0, connectionCount = 0;
    HLCShaderNodeInfo* shaders = hlc_get_shaders(&shaderCount);
    HLCSourceNodeInfo* sources = hlc_get_video_sources(&sourceCount);
    HLCConnectionInfo* connections = hlc_get_connections(&connectionCount);
    /* Exactly one of each, so the graph must be empty on entry; renderExactFrames removes its
       source for that reason. */
    CHECK(shaderCount == 1 && sourceCount == 1 && connectionCount == 1);
    if (connections) CHECK(strcmp(connections[0].startId, source) == 0 && strcmp(connections[0].endId, effect) == 0);
    hlc_free_shaders(shaders, shaderCount);
    hlc_free_video_sources(sources, sourceCount);
    hlc_free_connections(connections, connectionCount);

    char workspace[512];
    snprintf(workspace, sizeof workspace, "%s/graph.json", folder);
    hlc_save_workspace_to_path(workspace, "graph");
    hlc_clear_graph();
    /* An empty list is a null pointer with a count of zero, not an empty array. */
    CHECK(hlc_get_shaders(&shaderCount) == NULL && shaderCount == 0);
    CHECK(hlc_load_workspace(workspace));
    shaders = hlc_get_shaders(&shaderCount);
    sources = hlc_get_video_sources(&sourceCount);
    connections = hlc_get_connections(&connectionCount);
    CHECK(shaderCount == 1 && sourceCount == 1 && connectionCount == 1);
    if (shaders) CHECK(strcmp(shaders[0].id, effect) == 0);
    if (sources) CHECK(strcmp(sources[0].id, source) == 0);
    /* Nodes keep their ids through a save and load but the connection does not, so the id in link
       no longer names anything in the graph. */
    if (connections) CHECK(strcmp(connections[0].id, link) != 0); /* connections get new ids */
    hlc_free_shaders(shaders, shaderCount);
    hlc_free_video_sources(sources, sourceCount);
    hlc_free_connections(connections, connectionCount);

    /* Undo must bring the effect back under its old id, or the ids a caller holds would go stale. */
    hlc_remove_connectable(effect);
    CHECK(hlc_can_undo());
    hlc_undo();
    shaders = hlc_get_shaders(&shaderCount);
    CHECK(shaderCount == 1 && shaders && strcmp(shaders[0].id, effect) == 0);
    hlc_free_shaders(shaders, shaderCount);
    hlc_register_graph_changed_callback(NULL);
    free(source);
    free(effect);
    free(link);
}

/* Reads an effect's parameter records, writes one value (out of range) and the oscillator's range,
 * and reads the audio snapshot and tap tempo, all through plain C records. */
static void tuneParameters(void) {
    char* effect = hlc_add_shader(1);
    int count = 0;
    HLCParameterInfo* parameters = hlc_get_parameters(effect, &count);
    CHECK(parameters != NULL && count == 4);
    if (parameters && count > 1) {
        /* Index 1 is within the four records checked above; the guard covers the case where that
           check has failed. */
        hlc_set_parameter_value(parameters[1].paramId, -3.7f);
        hlc_set_oscillator_min_output(parameters[1].paramId, 0.5f);
    }
    /* The records are a snapshot, so the list is freed and fetched again to see the two writes. */
    hlc_free_parameter_infos(parameters, count);
    parameters = hlc_get_parameters(effect, &count);
    /* -3.7 lies below the range: the minimum is held, with its mirrors. */
    CHECK(parameters != NULL && parameters[1].value == parameters[1].min && parameters[1].intValue == 0 &&
          parameters[1].boolValue == 0);
    CHECK(parameters != NULL && parameters[1].oscillatorMinOutput == 0.5f);
    hlc_free_parameter_infos(parameters, count);

    HLCOptionalShaderInfo* optional = hlc_get_optional_shaders(effect, &count);
    CHECK(optional != NULL && count > 0 && optional[0].index == 0);
    hlc_free_name_list(optional, count);

    HLCAudioState audio = hlc_get_audio_state();
    CHECK(audio.waveformCount == 256);
    hlc_set_bpm_mode(1);
    /* One tap gives no interval, hence 0. The second comes half a second later: 60 / 0.5 = 120
       beats a minute. */
    CHECK(hlc_tap_bpm_at(50.0) == 0.0f);
    CHECK(hlc_tap_bpm_at(50.5) == 120.0f);
    HLCBeatProbe probe = hlc_get_beat_probe(NULL);
    /* With no source named, the probe still gives the tapped tempo, while the video position reads
       -1. */
    CHECK(probe.bpm == 120.0 && probe.videoPositionSeconds == -1.0);
    hlc_remove_connectable(effect);
    free(effect);
}

/* As tests/support/RequiredService.h: under CI=true, or when scripts/test.sh started the display
 * (HALCYRA_TEST_SERVICES names it), a missing display fails the test instead of skipping it. */
static int isDisplayRequired(void) {
    const char* ci = getenv("CI");
    const char* started = getenv("HALCYRA_TEST_SERVICES");
    if (ci && strcmp(ci, "true") == 0) return 1;
    if (!started) return 0;
    char words[256];
    /* Spaces on both sides let strstr match whole words only: " display " is found in " audio
       display " but not in " displays ". */
    snprintf(words, sizeof words, " %s ", started);
    return strstr(words, " display ") != NULL;
}

int main(void) {
    /* A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
       place. */
    char appData[] = "/tmp/halcyra-c-client-XXXXXX";
    if (!mkdtemp(appData)) return 1;
    /* Set before the engine is initialised, so that its files land in the temporary folder instead
       of the user's. */
    setenv("HALCYRA_APPDATA", appData, 1);
    const char* data = getenv("HALCYRA_DATA_DIR");
    hlc_set_data_path(data ? data : "data");
    if (!getenv("DISPLAY") || !hlc_engine_init()) {
        if (isDisplayRequired()) {
            fprintf(stderr, "no OpenGL display, which is required here (CI=true or scripts/test.sh started it)\n");
            return 1;
        }
        fprintf(stderr, "no OpenGL display: skipped\n");
        /* 77 is the exit status that test harnesses in the Automake tradition count as skipped. */
        return 77;
    }
    hlc_register_resolution_changed_callback(onResolution);
    hlc_engine_start();
    CHECK(hlc_engine_is_running());
    sleep(2); /* the rate is measured over whole seconds */
    CHECK(hlc_engine_fps() >= 10.0f);

    /* From here frames come from explicit render calls, which renderExactFrames needs for two
       identical runs. */
    hlc_debug_suspend_rendering(true);
    hlc_debug_render_frames(2, 7u);
    CHECK(hlc_engine_frame_elapsed_ms() >= 0);

    hlc_set_resolution(1);
    CHECK(hlc_get_output_resolution() == 1);
    CHECK(hlc_get_output_width() == 640.0f && hlc_get_output_height() == 360.0f);
    /* One accepted change gives one callback; registering before the start has added none. */
    CHECK(resolutionChanges == 1);

    char* frameRate = hlc_get_setting_string("output.frameRate");
    CHECK(frameRate != NULL && strcmp(frameRate, "60") == 0);
    hlc_free_string(frameRate);
    /* Within the allowed range, so it reads back unchanged, in contrast to the width below. */
    hlc_set_setting_number("midi.smoothingMs", 250.0);
    CHECK(hlc_get_setting_number("midi.smoothingMs") == 250.0);
    hlc_set_setting_number("output.customWidth", 99999.0); /* clamped by the store */
    CHECK(hlc_get_setting_number("output.customWidth") == 7680.0);
    freeNothing();
    renderExactFrames();

    char* counts = hlc_dump_object_counts();
    /* The nine characters compared are the opening brace, the quoted name "live", the colon and
       the next brace. */
    CHECK(counts != NULL && strncmp(counts, "{\"live\":{", 9) == 0);
    free(counts);

    editGraph(appData);
    tuneParameters();

    char workspace[512];
    snprintf(workspace, sizeof workspace, "%s/set.json", appData);
    hlc_save_workspace_to_path(workspace, "set");
    CHECK(access(workspace, R_OK) == 0);
    CHECK(hlc_load_workspace(workspace));

    hlc_engine_stop();
    CHECK(!hlc_engine_is_running());
    printf("%d failed\n", failures);
    /* The count itself is not returned: an exit status keeps only eight bits, so 256 failures
       would look like success. */
    return failures == 0 ? 0 : 1;
}
