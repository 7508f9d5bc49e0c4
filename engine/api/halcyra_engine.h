/* Halcyra engine: the flat interface.
 *
 * Threads
 *   The engine owns one thread ("hlc-engine") that runs paced frame steps. Set-up entries
 *   (hlc_set_data_path, hlc_set_shared_gl_context, hlc_engine_init, hlc_engine_start) run on the
 *   user-interface thread. Entries that touch engine state are handed to the engine thread and the
 *   caller waits for the next frame step; called on the engine thread itself, or while the engine
 *   is not running, they run at once on the caller's thread. Figures (fps, frame elapsed time)
 *   are read on the caller's thread without a lock.
 *   The engine's OpenGL context has one owner: the thread that called init, the engine thread
 *   while it runs, then the thread that called stop. While the engine is stopped, calls run one at
 *   a time with the context current; from a thread that does not own it (while another does) a
 *   call does nothing and returns its empty result, with one log line.
 *
 * Ownership
 *   Every returned string is a malloc'd copy: the caller frees it with free(). Strings passed in
 *   are copied before the call returns.
 *
 * Failures
 *   No exception crosses this interface. A failed entry logs one line and returns its empty
 *   result: NULL for strings, false, 0. If the engine stops or dies while a caller waits for a
 *   handed-over call, the caller gets the empty result instead of waiting for ever.
 */
#ifndef HALCYRA_ENGINE_H
#define HALCYRA_ENGINE_H

#include <stdbool.h>
#include <stdint.h>

/* The entries below are the only symbols libhalcyra_engine.so exports. */
#define HLC_API __attribute__((visibility("default")))

#ifdef __cplusplus
class FrameExchange;
extern "C" {
#else
typedef struct FrameExchange FrameExchange;
#endif

/* ---- Set-up and lifecycle ------------------------------------------------------------------ */

/* Stores the data folder (GLSL programs, textures, fonts); NULL counts as "". Before init.
 * Thread: user interface. Fails: never. Frees: nothing. */
HLC_API void hlc_set_data_path(const char* path);

/* Stores the user interface's native OpenGL context so the engine joins its share group; 0 for none.
 * Thread: user interface, before init. Fails: never. Frees: nothing. */
HLC_API void hlc_set_shared_gl_context(uint64_t nativeContext);

/* Creates the engine's OpenGL context and services; leaves the context current on the caller.
 * Runs once: later calls return the first result.
 * Thread: user interface. Fails: false (no display or context). Frees: nothing. */
HLC_API bool hlc_engine_init(void);

/* Starts the engine thread unless it runs and returns once the thread runs its loop. The context
 * moves from the caller to the engine thread.
 * Thread: user interface. Fails: the engine stays stopped (one log line): init did not succeed, the
 * previous engine thread is still finishing, or another thread holds the context. Frees: nothing. */
HLC_API void hlc_engine_start(void);

/* Stops the engine thread and returns once it has finished its frame step and ended (waiting at most
 * 3 s; a longer step is logged and left to finish on its own). The context then belongs to the
 * caller. Calls that were waiting for the engine get their empty result.
 * Thread: user interface. Fails: nothing happens when not running. Frees: nothing. */
HLC_API void hlc_engine_stop(void);

/* True from hlc_engine_start until hlc_engine_stop or until the engine thread ends.
 * Thread: any, no lock. Fails: false. Frees: nothing. */
HLC_API bool hlc_engine_is_running(void);

/* ---- Figures ------------------------------------------------------------------------------- */

/* Measured frame steps per second, updated about once a second.
 * Thread: any, no lock. Fails: 0. Frees: nothing. */
HLC_API float hlc_engine_fps(void);

/* Milliseconds since the running frame step began; 0 between steps.
 * Thread: any, no lock. Fails: 0. Frees: nothing. */
HLC_API int64_t hlc_engine_frame_elapsed_ms(void);

/* The operating system's id of the engine thread; 0 before the first start.
 * Thread: any, no lock. Fails: 0. Frees: nothing. */
HLC_API uint32_t hlc_engine_native_thread_id(void);

/* ---- Debugging and the stress harness ------------------------------------------------------ */

/* Suspends rendering (queued calls still run each step) or resumes free running.
 * Thread: any. Fails: never. Frees: nothing. */
HLC_API void hlc_debug_suspend_rendering(bool suspend);

/* Seeds the engine's random generator, renders exactly `frames` steps (none for 0 or less), and
 * returns once the engine has begun one more step; rendering stays suspended afterwards.
 * Thread: any but the engine thread. Fails: returns early when the engine stops. Frees: nothing. */
HLC_API void hlc_debug_render_frames(int frames, unsigned seed);

/* Queues a task that blocks the engine thread for `milliseconds`; returns at once.
 * Thread: any. Fails: never. Frees: nothing. */
HLC_API void hlc_debug_stall_engine(int milliseconds);

/* Live, constructed and destroyed counts per engine class:
 * {"live":{...},"constructed":{...},"destroyed":{...}}.
 * Thread: any. Fails: NULL. Frees: free(). */
HLC_API char* hlc_dump_object_counts(void);

/* One pixel of a node's output at (width * x, height * y), in GL window coordinates (row 0 is
 * the bottom), packed as alpha << 24 | red << 16 | green << 8 | blue.
 * Thread: handed to the engine thread. Fails: 0 (no such node or frame, NULL id). */
HLC_API unsigned hlc_debug_frame_pixel(const char* id, float x, float y);

/* A node's whole output as RGBA rows, bottom row first, into `buffer` (at least width*height*4
 * bytes). The size is written through the pointers that are not NULL even when the buffer is too
 * small. Thread: handed to the engine thread. Fails: 0. Frees: nothing (the caller owns buffer). */
HLC_API int hlc_debug_frame_rgba(const char* id, int* width, int* height, unsigned char* buffer, int bufferSize);

/* Freezes the global "Time" at `seconds`; a negative value lets it run again.
 * Thread: handed to the engine thread. Fails: nothing. Frees: nothing. */
HLC_API void hlc_debug_freeze_time(double seconds);

/* Sizes of the engine's registries as JSON: "parameters", "favorites", "oscillators", "topOwners"
 * (the six owners with the fewest Parameters), "resolution" ("WxH") and, where the driver reports
 * them, "gpu" {"freeMB","totalMB","evictions","evictedMB"}.
 * Thread: handed to the engine thread. Fails: NULL. Frees: free(). */
HLC_API char* hlc_dump_registry_sizes(void);

/* Adds a generator source and an effect, connects them and removes both, `cycles` times (each edit
 * through this interface, 150 ms a cycle), then empties the undo and redo lists; prints
 * "LEAK_TEST..." lines with resident memory and object counts on standard output and returns the
 * final object counts as hlc_dump_object_counts does.
 * Thread: any but the engine thread. Fails: NULL. Frees: free(). */
HLC_API char* hlc_run_leak_test(int cycles);

/* ---- Strings and lists ---------------------------------------------------------------------
 * String results are malloc'd copies; lists are calloc'd arrays of records whose count is written
 * through an int* (when not NULL). Each list has its own free entry, which accepts NULL. */

/* Frees one string result; NULL is allowed. Thread: any. Fails: never. */
HLC_API void hlc_free_string(char* text);

/* Frees `count` strings of an array and then the array; NULL does nothing. Thread: any. */
HLC_API void hlc_free_string_array(char** array, int count);

/* ---- Settings and output size -------------------------------------------------------------- */

/* One entry of the engine's settings schema. */
typedef struct HLCSettingInfo {
    char* id;          /* dotted: "output.resolution" */
    char* section;     /* "Output", "Audio", ... */
    char* label;
    char* description;
    char* unit;        /* "" when none */
    char* group;       /* "" when none */
    char* tags;        /* blank-separated search words */
    char* dependsOn;   /* "", a toggle's id, or "id=value" */
    int kind;          /* 0 toggle, 1 integer, 2 number, 3 choice, 4 text, 5 folder, 6 action */
    double min;
    double max;
    double step;
    int decimals;
    double defaultNumber;  /* a number default, or 1/0 for a toggle; 0 otherwise */
    char* defaultString;   /* a text default; "" otherwise */
    char** optionValues;   /* stored values of a choice's options; NULL when none */
    char** optionLabels;
    int optionCount;
    int restart;  /* the bit of value 2 (restart & 2): applies after a restart */
    int flags;    /* the bit of value 2 (flags & 2): listed in the settings dialog; 3 unless set */
} HLCSettingInfo;

/* Every setting of the schema, in schema order.
 * Thread: any. Fails: NULL with count 0. Frees: hlc_free_setting_schema. */
HLC_API HLCSettingInfo* hlc_get_setting_schema(int* count);
HLC_API void hlc_free_setting_schema(HLCSettingInfo* schema, int count);

/* The current value (stored or default) as a number: a toggle gives 1 or 0; a setting that is not
 * a number, an unknown key or NULL gives 0. Thread: any. Fails: 0. Frees: nothing. */
HLC_API double hlc_get_setting_number(const char* key);

/* The current value as text; "" for a value that is not text, an unknown key or NULL.
 * Thread: any. Fails: "". Frees: free() (never NULL). */
HLC_API char* hlc_get_setting_string(const char* key);

/* Validates and stores a value; a toggle stores value != 0. Unknown keys and NULL are ignored.
 * Thread: handed to the engine thread. Fails: nothing is stored. Frees: nothing. */
HLC_API void hlc_set_setting_number(const char* key, double value);
HLC_API void hlc_set_setting_string(const char* key, const char* value);

/* Resets one section's settings to their defaults; NULL or "" resets every section.
 * Thread: handed to the engine thread. Fails: nothing. Frees: nothing. */
HLC_API void hlc_reset_settings(const char* section);

/* Chooses a preset output size: 0 240p, 1 360p, 2 480p, 3 720p, 4 1080p, 5 1440p, 6 4k. Other
 * indexes are ignored. Thread: handed to the engine thread. Fails: nothing. Frees: nothing. */
HLC_API void hlc_set_resolution(int index);

/* The output size preset (0..6, 7 for a free size) and the size in pixels.
 * Thread: any, no wait. Fails: never. Frees: nothing. */
HLC_API int hlc_get_output_resolution(void);
HLC_API float hlc_get_output_width(void);
HLC_API float hlc_get_output_height(void);

/* ---- Workspaces ---------------------------------------------------------------------------- */

/* Opens a workspace file and names the open workspace after it.
 * Thread: handed to the engine thread. Fails: false, with a log line (module "Bridge"); nothing
 * changes. Frees: nothing. */
HLC_API bool hlc_load_workspace(const char* path);

/* Saves the whole workspace to `path` under `name`; NULL arguments do nothing.
 * Thread: handed to the engine thread. Fails: the previous workspace stays open. Frees: nothing. */
HLC_API void hlc_save_workspace_to_path(const char* path, const char* name);

/* Saves config.json and preferences.json now. Thread: handed to the engine thread. */
HLC_API void hlc_save_default_config(void);

/* ---- Change callbacks ---------------------------------------------------------------------
 * Called on engine-side threads; they must only hand the news to their own thread and return. */

/* Called with no arguments whenever the output size changes. NULL cancels it.
 * Thread: register on the user interface thread before hlc_engine_start. */
HLC_API void hlc_register_resolution_changed_callback(void (*callback)(void));

/* Called with the setting's id (valid during the call) whenever a setting changes. NULL clears it.
 * Thread: register on the user interface thread before hlc_engine_start. */
HLC_API void hlc_register_settings_changed_callback(void (*callback)(const char* settingId));

/* ---- Graph snapshots ---------------------------------------------------------------------- */

typedef struct HLCShaderNodeInfo {
    char* id;
    char* name;
    int shaderType;
    int isShader; /* always 1 */
    int inputCount;
    float x; /* position in the node editor */
    float y;
} HLCShaderNodeInfo;

typedef struct HLCSourceNodeInfo {
    char* id;
    char* name;
    int videoSourceType;
    int inputCount;
    float x;
    float y;
} HLCSourceNodeInfo;

typedef struct HLCConnectionInfo {
    char* id;
    char* startId; /* "" when the connection has no start node */
    char* endId;   /* "" when it has no end node */
    int type;      /* 0 effect to effect, 1 video source to effect */
    int inputSlot;
    int outputSlot; /* 10: the auxiliary side chain */
} HLCConnectionInfo;

/* The effects (oldest first), the video sources (by id) and the connections (by id).
 * Thread: any; the snapshot is taken on the engine thread. Fails: NULL with count 0 (also for an
 * empty graph). Frees: the matching hlc_free_..., which accepts NULL. */
HLC_API HLCShaderNodeInfo* hlc_get_shaders(int* count);
HLC_API void hlc_free_shaders(HLCShaderNodeInfo* records, int count);
HLC_API HLCSourceNodeInfo* hlc_get_video_sources(int* count);
HLC_API void hlc_free_video_sources(HLCSourceNodeInfo* records, int count);
HLC_API HLCConnectionInfo* hlc_get_connections(int* count);
HLC_API void hlc_free_connections(HLCConnectionInfo* records, int count);

/* Called with no arguments after every graph edit made through this interface. NULL clears it.
 * Thread: register on the user interface thread before hlc_engine_start; called on the thread
 * that made the edit, which may be any thread that calls an editing entry (not only the user
 * interface thread): the callback must be safe to run there. */
HLC_API void hlc_register_graph_changed_callback(void (*callback)(void));

/* ---- Graph editing --------------------------------------------------------------------------
 * Edits run on the engine thread through the hand-over. Recorded edits can be undone (ten steps);
 * entries marked "notifies" call the graph-changed callback after the work, on the caller's thread.
 * An id that names nothing changes nothing and records nothing. A NULL id argument returns the empty
 * result at once, without the callback. */

/* Adds an effect of that ShaderType. Recorded; notifies. Fails: NULL for a type without an effect
 * class (nothing recorded). Frees: free(). */
HLC_API char* hlc_add_shader(int shaderType);

/* Adds a generator source of that generator number. Recorded; notifies. Fails: NULL. Frees: free(). */
HLC_API char* hlc_add_shader_video_source(int shaderSourceType);

/* Connects the start node's output slot to the end effect's input slot (type 0 effect to effect,
 * 1 video source to effect), breaking a connection already in that input. Recorded; notifies.
 * Fails: NULL for a missing node or a refused connection (nothing recorded). Frees: free(). */
HLC_API char* hlc_make_connection(const char* startId, const char* endId, int connectionType, int outputSlot,
                                  int inputSlot);

/* Removes the connection with that id. Recorded; notifies. */
HLC_API void hlc_remove_connection(const char* connectionId);

/* Stops sharing the id's frames, then removes the video source, else the effect, with that id.
 * Recorded; notifies. */
HLC_API void hlc_remove_connectable(const char* id);

/* Removes the effect with that id. Recorded; notifies. */
HLC_API void hlc_remove_shader(const char* shaderId);

/* Removes the video source with that id. Recorded; does not notify. */
HLC_API void hlc_remove_video_source(const char* sourceId);

/* Replaces an effect by a new one of another type with its connections. Not recorded; notifies.
 * Fails: NULL with the graph unchanged (no such effect, type without a class). Frees: free(). */
HLC_API char* hlc_replace_shader(const char* shaderId, int shaderType);

/* Replaces a generator source by one of another generator number, same id and connections. Not
 * recorded; notifies. Fails: NULL for any other kind of source. Frees: free(). */
HLC_API char* hlc_replace_video_source(const char* sourceId, int shaderSourceType);

/* Inserts a blend effect (type 80) fed by `fromId` at input 0 and `toId` at input 1, as one undo
 * step. Notifies. Fails: NULL (a missing node, no blend effect in this build). Frees: free(). */
HLC_API char* hlc_create_blend_between(const char* fromId, const char* toId);

/* Removes every source, effect and connection and forgets the open workspace. Recorded; notifies. */
HLC_API void hlc_clear_graph(void);

/* Makes the named nodes the clipboard (NULL entries and unknown ids skipped); one undo step whose
 * undo changes nothing. With no node found nothing changes. Does not notify. */
HLC_API void hlc_copy_connectables(const char** ids, int count);

/* Pastes copies of the clipboard's nodes with fresh ids and the connections feeding them, each 40
 * right and down of the node it copies. Not recorded; notifies.
 * Fails: NULL with the count unwritten (empty clipboard). Frees: hlc_free_string_array. */
HLC_API char** hlc_paste_connectables(int* count);

/* Open and close one level of undo grouping: the outermost close records the edits made meanwhile
 * as one step (none when there were none). Do not notify. */
HLC_API void hlc_begin_undo_group(void);
HLC_API void hlc_end_undo_group(void);

/* Undo the newest step, or redo the newest undone one; nothing when there is none. Notify. */
HLC_API void hlc_undo(void);
HLC_API void hlc_redo(void);

/* Whether there is a step to undo, or to redo. Thread: any, no wait. */
HLC_API bool hlc_can_undo(void);
HLC_API bool hlc_can_redo(void);

/* Selects the node with that id, or clears the selection. Not recorded; do not notify. */
HLC_API void hlc_select_connectable(const char* id);
HLC_API void hlc_deselect_connectable(void);

/* Moves a node on the editor's canvas. Not recorded; does not notify. */
HLC_API void hlc_set_connectable_position(const char* id, float x, float y);

/* A node's enabled flag (a paused node has it clear); false for no node. */
HLC_API void hlc_set_connectable_enabled(const char* id, bool enabled);
HLC_API bool hlc_is_connectable_enabled(const char* id);

/* An effect's bypass flag; false for no effect. */
HLC_API void hlc_set_shader_bypassed(const char* shaderId, int bypassed);
HLC_API bool hlc_is_shader_bypassed(const char* shaderId);

/* The number of nodes feeding the effect along input slot 0, the first video source included;
 * 0 for no effect. */
HLC_API int hlc_get_upstream_depth(const char* shaderId);

/* ---- Frames for the user interface ------------------------------------------------------- */

/* Shares the frames of the node (or derived output) `id`: from the next frame step on, each new
 * frame is copied into the id's frame exchange. Sharing an id twice keeps one entry.
 * Thread: any. Fails: nothing happens for NULL. Frees: nothing. */
HLC_API void hlc_start_sharing_frames(const char* id);

/* Stops sharing `id`; its textures are deleted later on the engine thread. An exchange pointer
 * obtained before stays valid and shows nothing.
 * Thread: any. Fails: nothing happens for NULL or an id not shared. Frees: nothing. */
HLC_API void hlc_stop_sharing_frames(const char* id);

/* The frame exchange of a shared id once its first frame was published (see FrameExchange.h for
 * the reader's protocol); valid for the rest of the process.
 * Thread: any (readers draw on the user interface thread). Fails: NULL (not shared yet, NULL id).
 * Frees: never; the exchange belongs to the engine. */
HLC_API FrameExchange* hlc_get_frame_exchange(const char* id);

/* ---- Per-frame hooks ----------------------------------------------------------------------- */

/* Renders the live catalogue previews; the frame step calls it.
 * Thread: engine. Fails: nothing is drawn. Frees: nothing. */
HLC_API void hlc_tick_previews(void);

#ifdef __cplusplus
}
#endif

#endif /* HALCYRA_ENGINE_H */
