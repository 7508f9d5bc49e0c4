/* Drives the engine through its flat interface from C: start, settings, frames, counts, workspace. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "engine/api/halcyra_engine.h"

static int failures = 0;
#define CHECK(condition)                                                   \
    do {                                                                   \
        if (!(condition)) {                                                \
            fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #condition); \
            failures++;                                                    \
        }                                                                  \
    } while (0)

static int resolutionChanges = 0;
static void onResolution(void) { resolutionChanges++; }

int main(void) {
    char appData[] = "/tmp/halcyra-c-client-XXXXXX";
    if (!mkdtemp(appData)) return 1;
    setenv("HALCYRA_APPDATA", appData, 1);
    const char* data = getenv("HALCYRA_DATA_DIR");
    hlc_set_data_path(data ? data : "data");
    if (!getenv("DISPLAY") || !hlc_engine_init()) {
        fprintf(stderr, "no OpenGL display: skipped\n");
        return 77;
    }
    hlc_register_resolution_changed_callback(onResolution);
    hlc_engine_start();
    CHECK(hlc_engine_is_running());

    hlc_debug_suspend_rendering(true);
    hlc_debug_render_frames(2, 7u);
    CHECK(hlc_engine_frame_elapsed_ms() >= 0);

    hlc_set_resolution(1);
    CHECK(hlc_get_output_resolution() == 1);
    CHECK(hlc_get_output_width() == 640.0f && hlc_get_output_height() == 360.0f);
    CHECK(resolutionChanges == 1);

    char* frameRate = hlc_get_setting_string("output.frameRate");
    CHECK(frameRate != NULL);
    hlc_free_string(frameRate);

    char* counts = hlc_dump_object_counts();
    CHECK(counts != NULL && strncmp(counts, "{\"live\":{", 9) == 0);
    free(counts);

    char workspace[512];
    snprintf(workspace, sizeof workspace, "%s/set.json", appData);
    hlc_save_workspace_to_path(workspace, "set");
    CHECK(access(workspace, R_OK) == 0);
    CHECK(hlc_load_workspace(workspace));

    hlc_engine_stop();
    CHECK(!hlc_engine_is_running());
    printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
