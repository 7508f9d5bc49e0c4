/* Halcyra engine: the flat interface.
 *
 * Threads
 *   The engine owns one thread ("hlc-engine") that runs paced frame steps. Set-up entries
 *   (hlc_set_data_path, hlc_set_shared_gl_context, hlc_engine_init, hlc_engine_start) run on the
 *   user-interface thread. Entries that touch engine state are handed to the engine thread and the
 *   caller waits for the next frame step; called on the engine thread itself, or while the engine
 *   is not running, they run at once on the caller's thread. Setters whose comment says "queued,
 *   no wait" return at once instead: their work runs on the engine thread in the order of all calls
 *   made (a later read sees it); a queued setter of one thing (a parameter, a clip's position, a
 *   text) that has not run yet is dropped when a later call sets the same thing with only other
 *   queued setters made between, so the last value wins and a read made between still finds the
 *   earlier value. Figures (fps, frame elapsed time) are read on the caller's thread without a lock.
 *   The engine's OpenGL context has one owner: the thread that called init, the engine thread
 *   while it runs, then the thread that called stop. While the engine is stopped, calls run one at
 *   a time with the context current; from a thread that does not own it (while another does), or
 *   after hlc_engine_init failed, a call does nothing and returns its empty result, with one log line.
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

/* Renders no more frames until the next hlc_engine_start; the engine thread goes on serving calls,
 * at once instead of once per frame step. For a program about to shut down: what it releases before
 * hlc_engine_shutdown then waits for no frame, however slow the show renders.
 * Thread: any. Fails: nothing happens when not running. Frees: nothing. */
HLC_API void hlc_engine_stop_rendering(void);

/* Stops the engine as hlc_engine_stop does, then empties the graph: every source is released as its
 * removal would release it (video players closed and their threads joined, cameras closed) and every
 * effect goes; the sound input stops listening. Nothing is saved and no callback runs, so the workspace saved before
 * stays as it was. The last engine call of a program before it exits; a later start loads the saved workspace again, as
 * a new launch would. Clips still opening or closing are waited for all at once, each 1.5 s at most from when it
 * started or another ended, whichever is later, and 5 s at most for them all; one whose file does not let go (a share
 * that stopped answering) is left to its thread, with one log line naming the file, and holds no other clip from
 * closing.
 * Thread: user interface. Fails: the graph stays when the engine thread did not end in time (one log
 * line). Frees: nothing. */
HLC_API void hlc_engine_shutdown(void);

/* Lets go of the engine's OpenGL context on the calling thread, so that another thread may start
 * the engine or run calls inline; for a thread that stopped the engine and is about to end.
 * Thread: the thread holding the context. Fails: nothing happens elsewhere or while running.
 * Frees: nothing. */
HLC_API void hlc_release_gl_context(void);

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
 * Thread: any but the engine thread. Fails: returns early when the engine stops or has stopped
 * rendering (hlc_engine_stop_rendering). Frees: nothing. */
HLC_API void hlc_debug_render_frames(int frames, unsigned seed);

/* Queues a task that blocks the engine thread for `milliseconds`; returns at once.
 * Thread: any. Fails: never. Frees: nothing. */
HLC_API void hlc_debug_stall_engine(int milliseconds);

/* Queues a task in which the engine thread sends itself SIGSEGV, between two steps where it holds no
 * lock; returns at once. The crash report's tests use it. Thread: any. Fails: never. Frees: nothing. */
HLC_API void hlc_debug_crash_engine(void);

/* Milliseconds the calling thread has spent waiting for the engine thread in handed-over calls, in
 * all; a benchmark's measure of how long a user interface waited. Thread: any (its own count).
 * Fails: never. Frees: nothing. */
HLC_API double hlc_debug_thread_waited_ms(void);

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

/* Sizes of the engine's registries as JSON: "parameters", "favorites", "oscillators", "previews"
 * (catalogue previews that exist), "topOwners" (the six owners with the fewest Parameters),
 * "resolution" ("WxH") and, where the driver reports them, "gpu" {"freeMB","totalMB","evictions","evictedMB"}.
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

/* The user interface's view flags kept in the workspace's "layout" section: "stageModeEnabled" and
 * "showAudioSettings". Setting one flags the workspace as changed, so the next save keeps it; the
 * user interface reads them back once the engine has started. Other keys: ignored, false.
 * Thread: set queued, no wait (a toggled view never waits for a frame); get handed to the engine
 * thread. Fails: nothing. Frees: nothing. */
HLC_API void hlc_set_layout_flag(const char* key, bool on);
HLC_API bool hlc_get_layout_flag(const char* key);

/* ---- Workspaces ---------------------------------------------------------------------------- */

/* Opens a workspace file and names the open workspace after it.
 * Thread: handed to the engine thread. Fails: false, with a log line (module "Bridge"); nothing
 * changes. Frees: nothing. */
HLC_API bool hlc_load_workspace(const char* path);

/* Saves the whole workspace to `path` under `name` (written beside it, then renamed over it, so a
 * failed save leaves the file that was there intact); true once the file is written.
 * Thread: the document is built on the engine thread (handed over); the caller then waits for the
 * write, which the writer thread does while frame steps go on. Fails: false (also for NULL
 * arguments), with a log line; the previous workspace stays open. Frees: nothing. */
HLC_API bool hlc_save_workspace_to_path(const char* path, const char* name);

/* Saves config.json and preferences.json now and returns once both are written. Thread: handed
 * to the engine thread, which builds config.json's text; its write is waited for on the caller's.
 * Fails: nothing (a failed write is logged and tried again at the next change). Frees: nothing. */
HLC_API void hlc_save_default_config(void);

/* ---- Change callbacks ---------------------------------------------------------------------
 * Called on engine-side threads; they must only hand the news to their own thread and return. */

/* Called with no arguments whenever the output size changes. NULL cancels it.
 * Thread: register on the user interface thread before hlc_engine_start. */
HLC_API void hlc_register_resolution_changed_callback(void (*callback)(void));

/* Called with the setting's id (valid during the call) whenever a setting changes. NULL clears it.
 * Thread: register on the user interface thread before hlc_engine_start. */
HLC_API void hlc_register_settings_changed_callback(void (*callback)(const char* settingId));

/* Called with no arguments at the end of every frame step (also one with rendering suspended),
 * after frames, audio and MIDI were updated; NULL clears it. Unlike the callbacks above it runs
 * on the engine thread itself and may call the getters of this interface, which run inline there:
 * a user interface copies what its panels poll, so that they never wait for a frame. It must
 * return within a small part of a frame. Thread: register from any thread. Fails: nothing.
 * Frees: nothing. */
HLC_API void hlc_register_step_ended_callback(void (*callback)(void));

/* Queued calls ("queued, no wait") made so far, and how many of them the engine has run or dropped
 * for a later value; those run in order, so every call up to the second count is done. A user
 * interface that shows a queued value at once keeps showing it until the engine has run the call.
 * Thread: any, no lock. Fails: never. Frees: nothing. */
HLC_API uint64_t hlc_queued_call_count(void);
HLC_API uint64_t hlc_settled_call_count(void);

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

typedef struct HLCNodeState {
    char* id;
    int enabled;       /* 1 while the node renders */
    int audioReactive; /* 1 when the node (or a generator source's program) follows the sound */
} HLCNodeState;

/* The state of every node, effects then video sources, in one snapshot: what a user interface
 * would otherwise ask with hlc_is_connectable_enabled and hlc_is_audio_reactive node by node.
 * Thread: any; the snapshot is taken on the engine thread. Fails: NULL with count 0 (also for an
 * empty graph). Frees: hlc_free_node_states, which accepts NULL. */
HLC_API HLCNodeState* hlc_get_node_states(int* count);
HLC_API void hlc_free_node_states(HLCNodeState* records, int count);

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

/* Whether connecting the start node to the end node would close a cycle (they are one node, or the
 * end already feeds the start): why hlc_make_connection refuses such a wire. Thread: engine (handed
 * over). Fails: false for a missing node. Frees: nothing. */
HLC_API bool hlc_connection_would_close_cycle(const char* startId, const char* endId);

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
 * step. Notifies. Fails: NULL (a missing node). Frees: free(). */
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

/* Runs `work(context)` on the engine thread as one handed-over call and returns once it has run: the
 * entries it calls run at once, one after another, with no frame step between them, so a gesture made
 * of several edits and reads (an undo group, an effect, its wire, the graph they leave) waits for the
 * engine once. Thread: any; handed over. Fails: nothing runs for NULL work; an exception from it is
 * logged. Frees: nothing. */
HLC_API void hlc_run_as_one_call(void (*work)(void* context), void* context);

/* Undo the newest step, or redo the newest undone one; nothing when there is none. Notify. */
HLC_API void hlc_undo(void);
HLC_API void hlc_redo(void);

/* Whether there is a step to undo, or to redo. Thread: any, no wait. */
HLC_API bool hlc_can_undo(void);
HLC_API bool hlc_can_redo(void);

/* Selects the node with that id, or clears the selection. Not recorded; do not notify. */
HLC_API void hlc_select_connectable(const char* id);
HLC_API void hlc_deselect_connectable(void);
/* As hlc_select_connectable (NULL or "" clears the selection), but queued for the next frame step
 * without waiting for it, so that a selection never holds the user interface.
 * Thread: any; runs on the engine thread. Fails: an unknown id selects nothing. Frees: nothing. */
HLC_API void hlc_post_select_connectable(const char* id);

/* Moves a node on the editor's canvas. Not recorded; does not notify.
 * Thread: queued, no wait. Fails: nothing happens for no node. Frees: nothing. */
HLC_API void hlc_set_connectable_position(const char* id, float x, float y);

/* A node's enabled flag (a paused node has it clear); false for no node. Setting it notifies when
 * the flag changed, so that every view shows the pause at once.
 * Thread: handed to the engine thread. Fails: false, and setting does nothing, for no node.
 * Frees: nothing. */
HLC_API void hlc_set_connectable_enabled(const char* id, bool enabled);
HLC_API bool hlc_is_connectable_enabled(const char* id);

/* An effect's bypass flag; false for no effect. */
HLC_API void hlc_set_shader_bypassed(const char* shaderId, int bypassed);
HLC_API bool hlc_is_shader_bypassed(const char* shaderId);

/* A feedback effect's ring starts again empty (in its "Original" source it recaptures its input
 * on the next frame); any other id: nothing.
 * Thread: engine (handed over). Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_clear_feedback_buffer(const char* shaderId);

/* A bounce effect's copy starts again at the top-left corner moving down and right; any other id:
 * nothing. Thread: engine (handed over). Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_reset_bounce_position(const char* shaderId);

/* A Paint effect's next frame shows its input alone and starts a new painting from it; any other
 * id: nothing. Thread: engine (handed over). Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_clear_paint(const char* shaderId);

/* Stops (0) or resumes (non-zero) a Switcher effect's switching: paused, it keeps showing its
 * current input and its clock stands still. Any other id: nothing; false for no Switcher.
 * Thread: engine (handed over). Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_set_switcher_playing(const char* shaderId, int playing);
HLC_API bool hlc_is_switcher_playing(const char* shaderId);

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

/* ---- Parameters and optional effects -------------------------------------------------------
 * Parameters are found by paramId in the engine's registry; nodes by id (a video source before an
 * effect). A NULL or unknown id changes nothing and gives the empty result. Every entry of this
 * block and the next two runs its work on the engine thread (handed over, or at once while the
 * engine is not running), so none reads engine state that another thread is changing. Setters that
 * write a number write its three mirrors: value v, intValue v truncated toward zero, boolValue
 * v > 0.0001. */

/* One parameter as the inspector shows it. Strings are separate malloc'd copies. */
typedef struct HLCParameterInfo {
    char* paramId;
    char* name;
    float value;
    float min;
    float max;
    int type;  /* 0 Float, 1 Int, 2 Bool, 3 Color, 4 Internal, 5 Text */
    int intValue;
    int boolValue;
    char* stringValue; /* NULL when the text is empty */
    int favorited;
    float r, g, b, a;
    int hasOscillator;         /* a waveform oscillator is attached */
    int oscillatorEnabled;     /* 0 without one */
    float oscillatorFrequency; /* 1 without one */
    float oscillatorMinOutput; /* the parameter's min without one */
    float oscillatorMaxOutput; /* the parameter's max without one */
    int oscillatorWaveShape;   /* 0 without one */
    int hasDriver;
    char* driverName;  /* NULL without a driver */
    float driverShift; /* 0.5 without a driver */
    float driverScale; /* 1 without a driver */
    int hasMidiBinding;
    char* midiDescriptor; /* NULL when not bound */
    char** options;       /* choice labels; NULL when none */
    int optionCount;
    int hidden;
} HLCParameterInfo;

/* One optional effect slot of a node. The three records that hlc_free_name_list frees
 * (HLCOptionalShaderInfo, HLCNamedIndex and the MIDI input record) begin with their string and
 * share one size. */
typedef struct HLCOptionalShaderInfo {
    char* name;
    bool enabled; /* the effect exists and is switched on */
    int index;
} HLCOptionalShaderInfo;

/* The parameters of a node's settings, in the settings' order.
 * Thread: engine (handed over). Fails: NULL with count 0. Frees: hlc_free_parameter_infos. */
HLC_API HLCParameterInfo* hlc_get_parameters(const char* id, int* count);
/* Frees every string, the option array and then the array; NULL does nothing.
 * Thread: any. Fails: never. Frees: the records themselves. */
HLC_API void hlc_free_parameter_infos(HLCParameterInfo* records, int count);

/* The optional effect slots of a node, by index.
 * Thread: engine (handed over). Fails: NULL with count 0. Frees: hlc_free_name_list. */
HLC_API HLCOptionalShaderInfo* hlc_get_optional_shaders(const char* id, int* count);
/* Frees the leading string of each record, then the array; NULL does nothing.
 * Thread: any. Fails: never. Frees: the records themselves. */
HLC_API void hlc_free_name_list(void* records, int count);

/* The parameters of the optional effect in slot `index`, which is made first if the slot is empty.
 * Thread: engine (handed over). Fails: NULL with count 0 (also for an index out of range, logged).
 * Frees: hlc_free_parameter_infos. */
HLC_API HLCParameterInfo* hlc_get_optional_shader_parameters(const char* id, int index, int* count);

/* Switches the optional effect of slot `index` on or off, making it when needed. A negative or too
 * large index is refused with a log line. Thread: queued, no wait (not merged: every toggle counts).
 * Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_toggle_optional_shader(const char* id, int index);

/* Value setters. Float: value v, int v truncated, bool v > 0.0001 (NaN and infinities refused).
 * Int: int n, value n, bool n > 0.0001. Bool: int and bool 0/1, value 0.0/1.0. A float or int
 * outside the parameter's range is clamped to it (a choice's range reaches its last option; a
 * colour or text parameter has no range).
 * Thread: queued, no wait; the last value of a parameter wins. Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_set_parameter_value(const char* paramId, float value);
HLC_API void hlc_set_parameter_int(const char* paramId, int value);
HLC_API void hlc_set_parameter_bool(const char* paramId, bool value);
/* The text; value and mirrors stay. NULL text does nothing, "" stores "".
 * Thread: queued, no wait; the last value wins. Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_set_parameter_string(const char* paramId, const char* text);
/* The colour, looked up in the registry, then in every video source's and effect's settings.
 * Thread: queued, no wait; the last value wins. Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_set_parameter_color(const char* paramId, float r, float g, float b, float a);
/* Back to the default value (three mirrors), for one parameter or every parameter of a node; a
 * node whose starting look is not its defaults (Multi-Mix's equal weights) takes that look again.
 * Thread: queued, no wait (a reset of one parameter counts as its last value). Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_reset_parameter(const char* paramId);
HLC_API void hlc_reset_connectable_parameters(const char* id);
/* A favourite leaves the favourites, any other parameter joins them.
 * Thread: queued, no wait (every toggle counts). Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_toggle_parameter_favorite(const char* paramId);
/* An effect type, or a source type (generators by number, input kinds as kind + 1000), enters or
 * leaves the favourites. Thread: engine (handed over). Fails: never. Frees: nothing. */
HLC_API void hlc_toggle_favorite_shader_type(int shaderType);
HLC_API void hlc_toggle_favorite_source_type(int sourceType);

/* ---- Oscillators and drivers --------------------------------------------------------------- */

/* One switched-on waveform oscillator. */
typedef struct HLCOscillatorInfo {
    char* paramId;      /* the driven parameter */
    char* name;         /* its name */
    char* settingsName; /* the name of the settings that own it */
    char* ownerId;      /* the node whose settings own it; "" for none */
    int enabled;        /* always 1 in the list */
    float frequency;    /* 0 when missing */
    float minOutput;    /* 0 when missing */
    float maxOutput;    /* 1 when missing */
    int waveShape;      /* 0 when missing */
    float paramMin;
    float paramMax;
    float paramValue;
} HLCOscillatorInfo;

/* One audio feature that can drive parameters. */
typedef struct HLCNamedIndex {
    char* name; /* the key for hlc_set_parameter_driver */
    int index;  /* its place in the current audio source's feature list */
} HLCNamedIndex;

/* The switched-on waveform oscillators, in no particular order.
 * Thread: engine (handed over). Fails: NULL with count 0. Frees: hlc_free_oscillators. */
HLC_API HLCOscillatorInfo* hlc_get_oscillators(int* count);
/* Frees the four strings of each record, then the array; NULL does nothing. Thread: any. */
HLC_API void hlc_free_oscillators(HLCOscillatorInfo* records, int count);

/* Switches the parameter's oscillator (of any kind) on or off.
 * Thread: queued, no wait. Fails: nothing changes (no parameter or oscillator). Frees: nothing. */
HLC_API void hlc_set_oscillator_enabled(const char* paramId, bool enabled);
/* "Frequency", "Min Output", "Max Output" and "Wave Shape" (the integer as a float) of a waveform
 * oscillator, with mirrors, clamped to their ranges (frequency 0..12 radians per second).
 * Thread: queued, no wait. Fails: nothing changes for any other kind of oscillator or none.
 * Frees: nothing. */
HLC_API void hlc_set_oscillator_frequency(const char* paramId, float value);
HLC_API void hlc_set_oscillator_min_output(const char* paramId, float value);
HLC_API void hlc_set_oscillator_max_output(const char* paramId, float value);
HLC_API void hlc_set_oscillator_wave_shape(const char* paramId, int shape);

/* The features of the current audio source that can drive parameters, in its order.
 * Thread: engine (handed over). Fails: NULL with count 0 (no source). Frees: hlc_free_name_list. */
HLC_API HLCNamedIndex* hlc_get_audio_drivers(int* count);
/* Drives the parameter by the current source's feature of exactly that name, with fresh "shift"
 * 0.5 and "scale" 1. Thread: engine (handed over). Fails: nothing changes (no source, no match).
 * Frees: nothing. */
HLC_API void hlc_set_parameter_driver(const char* paramId, const char* driverName);
/* The driver's "shift" or "scale", with mirrors. Thread: queued, no wait. Fails: nothing
 * changes without a driver. Frees: nothing. */
HLC_API void hlc_set_parameter_driver_shift(const char* paramId, float value);
HLC_API void hlc_set_parameter_driver_scale(const char* paramId, float value);
/* Drops the driver with its shift and scale.
 * Thread: engine (handed over). Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_remove_parameter_driver(const char* paramId);

/* ---- Audio and tempo -----------------------------------------------------------------------
 * Everything acts on the current audio source; without one the getters give their empty value and
 * the setters do nothing. */

typedef struct HLCAudioSourceInfo {
    char* id;
    char* name;
    int type; /* 0 microphone or line input, 1 sample track, 2 system audio */
} HLCAudioSourceInfo;

typedef struct HLCSampleTrackInfo {
    char* name;
    char* path;
    int bpm; /* the tempo its file name begins with */
    int index;
} HLCSampleTrackInfo;

/* The current source's state; all zero without one. */
typedef struct HLCAudioState {
    float loudness;
    float lows;
    float mids;
    float highs;
    float bpm;       /* the tempo */
    float beatPulse; /* "BPM": 1 at the beat, decaying */
    int bpmMode;     /* 0 automatic, 1 manual, 2 external */
    bool bpmLocked;
    float bpmNudge;        /* -1 to 1 */
    bool beatClockRunning; /* the tempo-tracking switch */
    int smoothingMode;     /* 0 exponential, 1 moving average, 2 none, 3 peak hold */
    float frequencyRelease;
    float frequencyScale;
    float loudnessRelease;
    float loudnessScale;
    int beatCount;
    bool running; /* the source is started */
    bool lost;    /* the sound server went away under the source, which listens again once it answers */
    bool notAnswering; /* the sound server does not answer the source, which hears nothing until it does */
    int sourceType;
    float bands[13]; /* the band row */
    int bandCount;
    float waveform[256]; /* the smoothed waveform row, -1 to 1 */
    int waveformCount;
} HLCAudioState;

/* The sample-track player; all zero when it is not the current source (nor while it stands in for
 * an input awaited from the sound server). */
typedef struct HLCFileAudioState {
    float volume;
    bool paused;
    float position; /* 0 to 1 of the track */
    float duration; /* seconds */
    bool isFileSource;
    int selectedTrack; /* index among the sample tracks, -1 when none of them */
} HLCFileAudioState;

/* Beat phase (0 to 1) and tempo of the current source, the sample-track player's position in
 * seconds (-1 when not playing a track) and the named video file's position in seconds (-1 when no
 * video-file source has that id). */
typedef struct HLCBeatProbe {
    double beatPhase;
    double bpm;
    double audioPositionSeconds;
    double videoPositionSeconds;
} HLCBeatProbe;

/* Every audio source, by id; last, an input awaited from a sound server that has not listed it yet
 * (the current one meanwhile). Thread: engine (handed over). Fails: NULL with count 0.
 * Frees: hlc_free_audio_sources (which accepts NULL). */
HLC_API HLCAudioSourceInfo* hlc_get_audio_sources(int* count);
HLC_API void hlc_free_audio_sources(HLCAudioSourceInfo* records, int count);

/* Stops the current source, starts this one and remembers it as "audio.input" (with its name as
 * "audio.inputName", by which an input's device is found again); an unknown id is
 * logged ("Tried to get AudioSource ..."). An input's close and open wait for no sound server: it
 * listens once the server answers. Thread: engine (handed over). Fails: nothing changes.
 * Frees: nothing. */
HLC_API void hlc_select_audio_source(const char* audioSourceId);
/* Stops the current source when it listens, else (off, or waiting for its sound server) starts it;
 * an input awaited from a server that has not listed it yet is started once listed.
 * Thread: engine (handed over). Fails: nothing without a source. Frees: nothing. */
HLC_API void hlc_toggle_audio_source(void);
/* The current source's id or name; while the remembered input waits for a sound server that has
 * not listed it yet, that input's. Thread: engine (handed over). Fails: NULL (no source).
 * Frees: free(). */
HLC_API char* hlc_get_audio_source_id(void);
HLC_API char* hlc_get_audio_source_name(void);
/* Whether a current source exists and is started.
 * Thread: engine (handed over). Fails: false. Frees: nothing. */
HLC_API bool hlc_is_audio_running(void);
/* The snapshot above. Thread: engine (handed over). Fails: all zero. Frees: nothing. */
HLC_API HLCAudioState hlc_get_audio_state(void);

/* The sample tracks in list order. Thread: engine (handed over). Fails: NULL with count 0.
 * Frees: hlc_free_sample_tracks. */
HLC_API HLCSampleTrackInfo* hlc_get_sample_tracks(int* count);
HLC_API void hlc_free_sample_tracks(HLCSampleTrackInfo* records, int count);
/* Makes track `index` current and loads it when the player is the current source (its tempo
 * becomes "bpm" unless locked). Thread: engine (handed over). Fails: an index out of range is
 * refused with a log line. Frees: nothing. */
HLC_API void hlc_select_sample_track(int index);

/* The snapshot above. Thread: engine (handed over). Fails: all zero. Frees: nothing. */
HLC_API HLCFileAudioState hlc_get_file_audio_state(void);
/* The player's position (clamped to 0..1) and volume; play or pause (pausing also stops the beat
 * clock). Thread: queued, no wait. Fails: nothing unless the player is current.
 * Frees: nothing. */
HLC_API void hlc_set_file_audio_position(float fraction);
HLC_API void hlc_set_file_audio_volume(float volume);
HLC_API void hlc_toggle_file_audio_playback(void);

/* The tempo. Thread: engine (handed over). Fails: 120 without a source. Frees: nothing. */
HLC_API float hlc_get_bpm(void);
/* A new tempo keeping the beat phase (a beat less than 17 ms away, or less than 0.017 of a period
 * behind, lands at the moment of the call; an anchor ahead of now wraps); forgets the taps. A tempo
 * of 0 or less, NaN or infinity is refused with a log line; one beyond the "bpm" parameter's range
 * (above 300) is clamped to it with a log line.
 * Thread: engine (handed over). Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_set_bpm_value(float bpm);
/* 0 automatic, 1 manual, 2 external (taps refused); not range-checked.
 * Thread: engine (handed over). Fails: nothing without a source. Frees: nothing. */
HLC_API void hlc_set_bpm_mode(int mode);
/* "BPM Locked" (the boolean mirror only).
 * Thread: engine (handed over). Fails: nothing without a source. Frees: nothing. */
HLC_API void hlc_set_bpm_locked(bool locked);
/* The tempo-tracking switch: the beat clock runs while it is set. hlc_set_bpm_active is the same
 * entry under the bridge's name.
 * Thread: engine (handed over). Fails: nothing without a source. Frees: nothing. */
HLC_API void hlc_set_bpm_running(bool running);
HLC_API void hlc_set_bpm_active(bool active);
/* "BPM Nudge" += delta, clamped to -1..1 (value only; NaN ignored).
 * Thread: engine (handed over). Fails: nothing without a source. Frees: nothing. */
HLC_API void hlc_nudge_bpm(float delta);
/* One tap of tap tempo at `timeSeconds` of the steady clock (CLOCK_MONOTONIC). Returns the
 * estimate, 0 while there is none. Thread: engine (handed over). Fails: 0 (no source, external
 * mode; the tap is not recorded). Frees: nothing. */
HLC_API float hlc_tap_bpm_at(double timeSeconds);
/* hlc_tap_bpm_at without the wait: the tap joins the queue, and where it runs (the engine thread;
 * the caller while the engine is stopped) `done(estimate, context)` follows with what
 * hlc_tap_bpm_at would have returned; it must return fast. NULL done: the tap alone.
 * Thread: queued, no wait. Fails: as hlc_tap_bpm_at (done gets 0). Frees: nothing. */
HLC_API void hlc_post_tap_bpm_at(double timeSeconds, void (*done)(float bpm, void* context), void* context);
/* The probe above; NULL counts as "". Thread: engine (handed over).
 * Fails: {0, 0, -1, -1} without a source. Frees: nothing. */
HLC_API HLCBeatProbe hlc_get_beat_probe(const char* fileSourceId);

/* Values of the analysis settings: frequency "Release" and "Scale", the loudness follower's
 * "Release" and "Loudness Scale" (value only), and the smoothing mode (0 exponential, 1 moving
 * average, 2 none, 3 peak hold). Thread: engine (handed over). Fails: nothing changes without a
 * source. Frees: nothing. */
HLC_API void hlc_set_frequency_release(float value);
HLC_API void hlc_set_frequency_scale(float value);
HLC_API void hlc_set_loudness_release(float value);
HLC_API void hlc_set_loudness_scale(float value);
HLC_API void hlc_set_smoothing_mode(int mode);

/* ---- Callbacks of catalogues and MIDI ------------------------------------------------------
 * Registered like the others. NULL clears each. */

/* Called with no arguments when the strand catalogue changed, on the engine thread. Each
 * registration adds one more forwarder: registering twice calls the current pointer twice.
 * Thread: register on the user interface thread. Fails: never. Frees: nothing. */
HLC_API void hlc_register_strands_updated_callback(void (*callback)(void));
/* Called with no arguments when the video library's catalogue finished loading, on the library
 * fetch thread. Thread: register on the user interface thread. Fails: never. Frees: nothing. */
HLC_API void hlc_register_library_changed_callback(void (*callback)(void));
/* Called with the parameter id and the MIDI descriptor (valid during the call) each time a binding
 * is saved: when learning bound a control, and when bindings come back from a workspace or a node's
 * settings; on the engine thread. Must return at once.
 * Thread: register on the user interface thread before hlc_engine_start (a later registration only
 * replaces the pointer). Fails: never. Frees: nothing (the strings stay the engine's). */
HLC_API void hlc_register_midi_learned_callback(void (*callback)(const char* paramId, const char* descriptor));

/* ---- MIDI ----------------------------------------------------------------------------------
 * Controllers are bound to parameters by learning: a parameter waits, and the next incoming MIDI
 * message binds its control (the descriptor) to it. A descriptor is the port number, the port name,
 * the status (176 control change, 144 note on, 224 pitch bend ...), the channel and the control
 * number, each followed by ":", then "$": "0:Device:176:1:7:$". The engine opens every MIDI port
 * once, in its first frame step that renders; ports that appear later are not opened. */

typedef struct HLCMidiAssignmentInfo {
    char* paramId;
    char* name;      /* the parameter's name; "Unknown" when no parameter has that id */
    char* ownerName; /* the settings name of its node or service; "Unknown" likewise */
    char* midiDescriptor;
} HLCMidiAssignmentInfo;

/* One MIDI input port; freed with hlc_free_name_list like the other 16-byte name records. */
typedef struct HLCMidiInputInfo {
    char* name;
    int port; /* the port's number */
    int open; /* 1 when open */
} HLCMidiInputInfo;

/* Drops the parameter's binding and makes it wait for the next MIDI message, which binds it and
 * fires the MIDI-learned callback. A second call replaces the waiting parameter.
 * Thread: engine (handed over). Fails: nothing happens (NULL or unknown id). Frees: nothing. */
HLC_API void hlc_begin_midi_learning(const char* paramId);
/* No parameter waits any more. Thread: engine (handed over). Fails: never. Frees: nothing. */
HLC_API void hlc_stop_midi_learning(void);
/* Removes the parameter's binding (and its pending glide) and empties its descriptor.
 * Thread: engine (handed over). Fails: nothing happens (NULL or unknown id). Frees: nothing. */
HLC_API void hlc_remove_midi_binding(const char* paramId);
/* Every binding, ordered by parameter id (bytewise). The count is written 0 first, then the number
 * of records. Thread: engine (handed over). Fails: NULL with count 0 (none). Frees:
 * hlc_free_midi_assignments. */
HLC_API HLCMidiAssignmentInfo* hlc_get_midi_assignments(int* count);
/* Frees the four strings of each record, then the array; NULL does nothing. Thread: any. */
HLC_API void hlc_free_midi_assignments(HLCMidiAssignmentInfo* records, int count);
/* The MIDI input ports the engine opened, in its order. Thread: engine (handed over). Fails: NULL
 * with count 0 (no ports, no MIDI system, or before the first rendering frame step).
 * Frees: hlc_free_name_list. */
HLC_API HLCMidiInputInfo* hlc_get_midi_inputs(int* count);

/* ---- Shader code ---------------------------------------------------------------------------
 * The GLSL fragment program of an effect, or of the generator a generator source runs, read and
 * replaced while it renders. An edit that compiles stays in force (the source override) until it is
 * reverted; one that fails leaves the running program as it was. Every entry works on the engine
 * thread through the hand-over: compiles need its OpenGL context and replace the override. */

typedef struct HLCShaderCompileResult {
    bool ok;          /* the edited source compiled and is now in use */
    char* log;        /* the compiler's log when ok is false and it is not empty, else NULL */
    int32_t errorLine; /* the source line the log names when the compile failed, else 0 */
} HLCShaderCompileResult;

/* The absolute path of the program's fragment file in the data folder.
 * Thread: any. Fails: NULL (NULL id, no such effect or generator). Frees: free(). */
HLC_API char* hlc_get_shader_source_path(const char* shaderId);
/* The fragment source in use: the override when one is in force, else the file's text.
 * Thread: any. Fails: NULL (NULL id, no such effect, an empty or unreadable file). Frees: free(). */
HLC_API char* hlc_get_shader_source(const char* shaderId);
/* Whether an edited source is in force for the effect.
 * Thread: any. Fails: false (NULL id, no such effect). Frees: nothing. */
HLC_API bool hlc_shader_has_source_override(const char* shaderId);
/* Compiles `source` (UTF-8) as the effect's fragment stage and, when it compiles, uses it.
 * Thread: any. Fails: ok false with log "Shader not found" for an unknown id; ok false, no log for
 * NULL arguments or a stopped engine. Frees: hlc_free_shader_compile_result. */
HLC_API HLCShaderCompileResult hlc_set_shader_fragment_source(const char* shaderId, const char* source);
/* Drops the override, its log and error line, and loads the program from its files again.
 * Thread: any. Fails: nothing happens for NULL or an unknown id. Frees: nothing. */
HLC_API void hlc_revert_shader_source(const char* shaderId);
/* The log of the effect's program (or the program of a generator source's scene) when it failed to
 * load or compile from its files, so that the node renders without it; NULL while its program is in
 * use, and for an effect that draws without a program of its own. A failed live edit is not counted:
 * the previous program stays in use. The log is "Shader compile failed (no detail)." when the
 * driver gave none.
 * Thread: any. Fails: NULL (NULL id, no such node). Frees: free(). */
HLC_API char* hlc_get_shader_program_error(const char* shaderId);
/* Frees the log of a compile result (the record itself is the caller's).
 * Thread: any. Fails: nothing happens for NULL. Frees: the log. */
HLC_API void hlc_free_shader_compile_result(HLCShaderCompileResult* result);

/* ---- Video-file sources -------------------------------------------------------------------
 * A video-file source plays its clip in a loop inside its range, starts muted, and saves its path,
 * volume, mute, speed, boomerang and range with the workspace, which bring them back when it loads
 * (a file without a speed plays at 1). Adding the first clip makes the output as large as the clip;
 * undoing that addition puts the output size back. The setters hand their call to the engine
 * thread, find the source by id and do nothing for a NULL id, an unknown id or a source of another
 * kind; they record no undo step and do not notify. Fails: nothing changes. Frees: nothing. */

/* Adds a source for the clip at `path` (NULL counts as ""), named after `name` without its
 * extension (NULL counts as "Video"). A clip that cannot be opened still gives a source, which stays
 * transparent (one log line). Recorded; notifies. The clip is opened and probed on the caller's
 * thread while the engine plays on; the source returned has its clip. A clip that comes back later
 * (an undo, a loaded workspace) opens off the engine thread and shows once it is open; removing a
 * source closes its clip off the engine thread too, shortly after the removal returns. A file that
 * gives no byte for 5 s counts as one that cannot be opened. A named pipe is a live feed: its clip
 * waits for its writer as long as the source lives (the call waits 5 s at most, and the source
 * shows once the writer comes), it is read once, so its sound and frame cache stay off (one line
 * each), and at its end its last frame stays. Removing the source ends any wait at once.
 * Thread: the caller's, then handed to the engine thread. Fails: NULL. Frees: free(). */
HLC_API char* hlc_add_file_video_source(const char* name, const char* path);

/* 1 when the file at `path` holds a video stream that a decoder can read, else 0 (a missing file,
 * a folder, text or a broken clip, a file that gives no byte for 2 s). Lets the user interface
 * refuse a file before it adds a source. A named pipe gives 1 unread: its bytes are its clip's.
 * Thread: caller (opens and closes the file itself). Fails: 0. Frees: nothing. */
HLC_API int hlc_probe_video_file(const char* path);

/* 1 when the file at `path` has the header of a picture an image source can show (PNG, JPEG, BMP,
 * TGA, GIF, PSD, HDR, at most 16384 on a side), else 0. Reads the header only.
 * Thread: caller. Fails: 0. Frees: nothing. */
HLC_API int hlc_probe_image_file(const char* path);

/* Steering a clip. Thread: queued, no wait; the last value of each setting of a clip wins. Fails:
 * nothing happens for an id naming no video-file source. Frees: nothing. */

/* Plays from the current position, or pauses there. */
HLC_API void hlc_set_file_source_playing(const char* sourceId, int playing);
/* Seeks to `position` (a fraction of the clip) on the source's next frames and resumes playing. */
HLC_API void hlc_set_file_source_position(const char* sourceId, float position);
/* The sound level, 0 to 1; a muted source stays silent and keeps the level for its unmuting. */
HLC_API void hlc_set_file_source_volume(const char* sourceId, float volume);
/* Silences the sound, or brings it back at the source's volume. */
HLC_API void hlc_set_file_source_mute(const char* sourceId, int mute);
/* Playback rate, 0 to 2 (1 is the clip's own rate; the sound plays only at 1). */
HLC_API void hlc_set_file_source_speed(const char* sourceId, float speed);
/* Runs the range forwards and then backwards, over and over, instead of jumping back to its start. */
HLC_API void hlc_set_file_source_boomerang(const char* sourceId, int boomerang);
/* Loops playback between `start` and `end` (fractions of the clip) from now on, restarting at
 * `start` when the clip is outside the new range. */
HLC_API void hlc_set_file_source_range(const char* sourceId, float start, float end);
/* Switches the source's whole-clip RAM frame cache on or off; on builds the cache in the background
 * when the clip has none yet (see cacheReady and cachedFrames). */
HLC_API void hlc_set_file_source_use_frame_cache(const char* sourceId, int useFrameCache);

typedef struct HLCFileSourceState {
    float volume;     /* "Volume", 0 to 1 */
    float speed;      /* "Speed", 0 to 2 */
    float position;   /* playback position as a fraction of the clip */
    float duration;   /* seconds; 0 when the clip could not be opened */
    int mute;
    int playing;
    int valid;        /* 1 when the id named a video-file source */
    int cacheReady;   /* the whole clip is in the RAM frame cache */
    int cacheEnabled; /* the source uses its frame cache */
    int cachedFrames; /* frames cached so far: the progress of "Caching..." */
} HLCFileSourceState;

/* The state of a video-file source. Thread: handed to the engine thread.
 * Fails: the zero record (valid 0). Frees: nothing. */
HLC_API HLCFileSourceState hlc_get_file_source_state(const char* sourceId);

/* ---- Per-frame hooks ----------------------------------------------------------------------- */

/* Renders the live catalogue previews; the frame step calls it.
 * Thread: engine. Fails: nothing is drawn. Frees: nothing. */
HLC_API void hlc_tick_previews(void);

/* ---- Catalogues and catalogue previews ------------------------------------------------------
 * What a performer can add: the plain input kinds, the generator scenes and the effects by category,
 * each as a list of HLCCatalogEntry records. Catalogue previews are effects and generator scenes
 * rendered small (320 x 180) outside the graph on every frame step and shared under their preview
 * id like a node's frame (hlc_get_frame_exchange). Effect previews are fed by the preferred preview
 * source, else the last enabled video source with a frame, else a shared Plasma scene; an effect
 * that mixes further inputs gets that input at slot 0 and a shared Octahedron scene at slot 1. While the
 * current audio source is stopped they are fed synthetic audio, restored after the tick. On the
 * engine thread the previews get a quarter of the frame period of GPU time per step and take turns.
 */

typedef struct HLCCatalogEntry {
    char* id;     /* "nonsrc_" + VideoSourceType, "src_" + ShaderSourceType, or the ShaderType number */
    char* name;   /* display name */
    char* detail; /* icon name of an input kind, category of a generator scene, NULL for an effect */
    int type;     /* VideoSourceType, ShaderSourceType or ShaderType */
    int favorite; /* 1 for one of the user's favourites */
} HLCCatalogEntry;

/* The four input kinds: Text, Icon, Image, Webcam. The catalogue getters build their lists on the
 * caller's thread and read the favourite sets through the hand-over.
 * Thread: caller. Fails: never. Frees: hlc_free_input_types(records, count). */
HLC_API HLCCatalogEntry* hlc_get_input_types(int* count);
/* The 96 generator scenes in catalogue order.
 * Thread: caller. Fails: never. Frees: hlc_free_shader_types(records, count). */
HLC_API HLCCatalogEntry* hlc_get_source_shader_types(int* count);
/* The effects of category 0 (all) or 1..6 (Basic, Mix, Transform, Filter, Mask, Glitch), without
 * generator scenes and without effects this build cannot make.
 * Thread: caller. Fails: NULL with count 0 (another category, or none left). Frees: hlc_free_shader_types. */
HLC_API HLCCatalogEntry* hlc_get_shader_types(int category, int* count);
/* Frees a list of hlc_get_input_types and its strings; NULL is fine.
 * Thread: any. Fails: never. Frees: the list. */
HLC_API void hlc_free_input_types(HLCCatalogEntry* records, int count);
/* Frees a list of hlc_get_source_shader_types or hlc_get_shader_types; NULL is fine.
 * Thread: any. Fails: never. Frees: the list. */
HLC_API void hlc_free_shader_types(HLCCatalogEntry* records, int count);
/* Whether the effect, or the generator of the generator source, with that id reacts to sound.
 * Thread: handed to the engine. Fails: false (NULL or unknown id). Frees: nothing. */
HLC_API bool hlc_is_audio_reactive(const char* id);

/* A new catalogue preview of ShaderType `type` (an effect), or of ShaderSourceType `type` run as a
 * generator source when asSource; ids run "preview_1", "preview_2", ... Thread: handed to the engine.
 * Fails: NULL (a type that makes nothing; its number is used up). Frees: free(). */
HLC_API char* hlc_create_preview(int type, bool asSource);
/* Stops sharing the id and releases its preview, if any. Thread: handed to the engine.
 * Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_destroy_preview(const char* previewId);
/* Releases every preview and the shared Plasma input; the next id is preview_1 again.
 * Thread: handed to the engine. Fails: never. Frees: nothing. */
HLC_API void hlc_destroy_all_previews(void);
/* The video source that feeds effect previews while it is enabled and has a frame; NULL forgets it.
 * Thread: handed to the engine. Fails: never. Frees: nothing. */
HLC_API void hlc_set_preferred_preview_source(const char* sourceId);

/* ---- end of catalogues and catalogue previews ---------------------------------------------- */

/* ---- Text, image, icon and webcam sources ------------------------------------------------- */

/* The icon choice of an icon source (kind 3) and the icon library. */
typedef struct HLCIconSourceState {
    int valid;                    /* 1 when the id named an icon source */
    int iconIndex;                /* the selected icon */
    int iconCount;                /* icons in the library */
    char** iconNames;             /* file name of each icon, in library order; NULL with no icons */
    char** iconPaths;             /* absolute path of each icon image */
    char** iconCategories;        /* the icon's folder under "images" */
} HLCIconSourceState;

/* The state of a text source (kind 5 only; typewriter and scrolling texts give the zero record). */
typedef struct HLCTextSourceState {
    char* text;                   /* the displayed text */
    int fontSize;                 /* points, as requested (72 for a new source) */
    int valid;                    /* 1 when the id named a text source */
    float x;                      /* "X": left origin as a fraction of the frame width */
    float y;                      /* "Y": baseline as a fraction of the frame height */
    int fontIndex;                /* the selected editor font */
    int fontCount;                /* editor fonts */
    char** fontNames;             /* name of each editor font, in library order; NULL with none */
} HLCTextSourceState;

/* The icon source's choice and the library's icons.
 * Thread: handed to the engine. Fails: the zero record (NULL id, unknown id, other kind).
 * Frees: hlc_free_icon_source_state(&record). */
HLC_API HLCIconSourceState hlc_get_icon_source_state(const char* sourceId);

/* Frees the record's strings and arrays (not the record) and zeroes them; a zero record is fine.
 * Thread: any. Fails: nothing happens for NULL. Frees: nothing. */
HLC_API void hlc_free_icon_source_state(HLCIconSourceState* state);

/* Shows icon `index` (0 to the icon count - 1) in the icon source; other indexes change nothing.
 * Not recorded. Thread: queued, no wait; the last icon wins. Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_set_icon_source_icon(const char* sourceId, int index);

/* The text source's text, size, position and font choice, and the editor font names.
 * Thread: handed to the engine. Fails: the zero record. Frees: free() the text, each font name and
 * the fontNames array. */
HLC_API HLCTextSourceState hlc_get_text_source_state(const char* sourceId);

/* Replaces the text (the empty text too). Not recorded.
 * Thread: queued, no wait; the last text wins. Fails: nothing happens for NULL arguments or another kind. Frees: nothing. */
HLC_API void hlc_set_text_source_text(const char* sourceId, const char* text);

/* The requested size in points; the source loads its font clamped to 8..400.
 * Thread: queued, no wait; the last size wins. Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_set_text_source_font_size(const char* sourceId, int fontSize);

/* Chooses editor font `index` (0 to the font count - 1); other indexes change nothing.
 * Thread: queued, no wait; the last font wins. Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_set_text_source_font_index(const char* sourceId, int index);

/* Sets "X" and "Y" (their mirrors untouched).
 * Thread: queued, no wait; the last position wins. Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_set_text_source_position(const char* sourceId, float x, float y);

/* Centres the text's box in the frame by rewriting "X" and "Y"; needs a drawn frame and a font.
 * Thread: queued, no wait. Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_center_text_source(const char* sourceId);

/* Adds an image source showing `path` (NULL counts as ""); a NULL name counts as "Image".
 * Recorded; does not notify. Thread: handed to the engine. Fails: NULL. Frees: free(). */
HLC_API char* hlc_add_image_video_source(const char* name, const char* path);

/* Adds an icon source showing the first icon of the library; it is named "Icon" whatever `name` is.
 * Recorded; does not notify. Thread: handed to the engine. Fails: NULL. Frees: free(). */
HLC_API char* hlc_add_icon_video_source(const char* name);

/* Adds a text source; a NULL name counts as "Text". Recorded; notifies.
 * Thread: handed to the engine. Fails: NULL. Frees: free(). */
HLC_API char* hlc_add_text_video_source(const char* name);

/* Adds a webcam source for capture device `deviceIndex`; a NULL name counts as "Webcam". A missing
 * device gives an inactive source (log lines), not a failure. Recorded; does not notify.
 * Thread: handed to the engine. Fails: NULL. Frees: free(). */
HLC_API char* hlc_add_webcam_video_source(const char* name, int deviceIndex);

/* How many capture devices the camera back-end lists now (0 on a machine without a camera).
 * Thread: caller. Fails: 0. Frees: nothing. */
HLC_API int hlc_get_camera_count(void);

/* ---- end of text, image, icon and webcam sources ------------------------------------------ */

/* ---- Strands, workspaces' strand catalogue and the video library --------------------------
 * A strand is a saved piece of graph: a JSON file with a preview image beside it. The catalogue
 * lists the user's strands (the strands folder, and strands saved or remembered this session) and
 * the templates of the data folder. The video library is the web service's catalogue of clips,
 * downloaded into the library folder with resume ("<file>.part" until complete). */

typedef struct HLCStrandInfo {
    char* id;          /* the strand's id in the catalogue */
    char* name;        /* display name */
    char* previewPath; /* its preview image; "" when none */
} HLCStrandInfo;

/* The user's strands (saved this session first, then the strands folder), each path once.
 * Thread: any (a snapshot under the catalogue's lock). Fails: NULL, count 0. Frees: hlc_free_strands. */
HLC_API HLCStrandInfo* hlc_get_strands(int* count);
/* The template strands of the data folder. Thread: any. Fails: NULL, count 0. Frees: hlc_free_strands. */
HLC_API HLCStrandInfo* hlc_get_strand_templates(int* count);
/* Frees either list; NULL does nothing. Thread: any. */
HLC_API void hlc_free_strands(HLCStrandInfo* strands, int count);
/* The user's strands folder, ending with "/". Thread: any. Fails: never. Frees: free(). */
HLC_API char* hlc_get_strands_folder(void);

/* Merges the strand's file into the graph with fresh ids and returns the new nodes' ids (effects
 * first, then sources); calls the graph-changed callback once when any node was made.
 * Thread: handed to the engine. Fails: NULL, count 0 (unknown id, unreadable or broken file).
 * Frees: hlc_free_string_array. */
HLC_API char** hlc_load_strand(const char* strandId, int* count);
/* The same from strand JSON text (a shared strand). Thread: handed to the engine.
 * Fails: NULL, count 0 (text that does not parse). Frees: hlc_free_string_array. */
HLC_API char** hlc_load_strand_from_json(const char* json, int* count);
/* Saves the whole graph as a strand file at `path` (4-space indented JSON, "configType" "strand")
 * named `name` (one plain file-name component), records `previewPath` (NULL counts as ""; the
 * caller writes the image first), registers the strand and rescans the folders. The file is
 * written through a temporary file beside it.
 * Thread: handed to the engine. Fails: false (no node `nodeId`, NULL arguments, an invalid name, the
 * file could not be written: nothing is registered then). Frees: nothing. */
HLC_API bool hlc_save_strand_from_node_with_preview(const char* nodeId, const char* path, const char* name,
                                                    const char* previewPath);
/* Renames a user strand's file to `newName` + ".json" in its folder (a plain name; templates,
 * names in use and files outside the strands folder are refused with a log line).
 * Thread: handed to the engine. Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_rename_strand(const char* strandId, const char* newName);
/* Deletes a user strand's file and preview (only inside the strands folder) and forgets it;
 * templates are never deleted. Thread: handed to the engine. Fails: nothing changes. Frees: nothing. */
HLC_API void hlc_delete_strand(const char* strandId);

/* Called with no arguments after the strand catalogue changed; see hlc_register_strands_updated_callback. */

typedef struct HLCLibraryFileInfo {
    char* id;
    char* name;
    char* category;
    char* thumbnailPath; /* absolute path of its thumbnail in the library folder */
    int32_t onDisk;      /* 1 when the whole clip is in the library folder */
    int32_t downloading; /* 1 while a transfer runs */
    int32_t paused;      /* 1 when its download was paused */
    float progress;      /* downloaded fraction, 0 to 1 */
} HLCLibraryFileInfo;

/* Fetches the library's catalogue on a thread of its own, then calls the library-changed callback
 * there (also after a failure, which is logged). Returns at once.
 * Thread: any. Fails: logged. Frees: nothing. */
HLC_API void hlc_fetch_library(void);
/* The catalogue in id order. Thread: any. Fails: NULL, count 0. Frees: hlc_free_library_files. */
HLC_API HLCLibraryFileInfo* hlc_get_library_files(int* count);
HLC_API void hlc_free_library_files(HLCLibraryFileInfo* files, int count);
/* Why the last catalogue fetch failed (its log line's text), e.g. offline. Thread: any. Fails: NULL
 * once a fetch succeeded or while none has ended. Frees: hlc_free_string. */
HLC_API char* hlc_get_library_fetch_error(void);
/* Stops the running download of that library file at its next chunk, keeping what arrived.
 * Thread: any. Fails: nothing happens (unknown id, not downloading). Frees: nothing. */
HLC_API void hlc_pause_library_download(const char* libraryFileId);
/* Adds a library video source for that catalogue entry: it plays the clip when it is on disk and
 * downloads it first when not. Recorded; calls the graph-changed callback.
 * Thread: handed to the engine. Fails: NULL (unknown id). Frees: free(). */
HLC_API char* hlc_add_library_video_source(const char* libraryFileId);

typedef struct HLCLibrarySourceState {
    int32_t state;   /* 0 not started, 1 downloading, 2 ready (also for an id that is no library source),
                      * 3 failed: the download ended without the clip (the log says why); adding the
                      * clip again tries again */
    float progress;  /* the library file's download progress, 0 to 1 */
    int32_t paused;  /* 1 when its download is paused */
    char* fileId;    /* the library file's id, NULL when none */
} HLCLibrarySourceState;

/* The download state of a library video source. Thread: handed to the engine.
 * Fails: {2, 0, 0, NULL}. Frees: free() the fileId. */
HLC_API HLCLibrarySourceState hlc_get_library_source_state(const char* sourceId);

/* ---- Community ------------------------------------------------------------------------------
 * Requests to the web service (HALCYRA_WEB_URL overrides its address) over HTTPS with verified
 * certificates. Each entry returns at once and answers through its callback exactly once, on a
 * worker thread of its own; answers of several requests may come in any order. Slugs must match
 * [A-Za-z0-9_-]{1,128}: any other slug is answered with a failure without a request. */

typedef struct HLCSharedStrandInfo {
    char* slug;
    char* title;
    char* description;
    char* previewUrl;
    char* author;
    int32_t upvotes;
    int32_t downvotes;
    int32_t score;
    int32_t views;
    int32_t opens;
    char* createdAt;
    char* userVote;
} HLCSharedStrandInfo;

/* One page of the feed: done(ok, items, count, totalPages); the receiver frees the items with
 * hlc_free_shared_strands. A NULL voter id counts as "". Pages answer in the order they were asked
 * for; a newer page supersedes those still running, which answer done(false, ...) within about a
 * second. Thread: any. Fails: done(false, NULL, 0, 0); nothing at all for a NULL callback. */
HLC_API void hlc_fetch_community_feed(int page, int limit, const char* voterId,
                                      void (*done)(bool ok, HLCSharedStrandInfo* items, int count, int totalPages));
HLC_API void hlc_free_shared_strands(HLCSharedStrandInfo* items, int count);
/* The JSON text of one shared strand: done(ok, jsonOrError), the text freed by the receiver with
 * free(). Thread: any. Fails: done(false, "Strand not found" / "Server returned status N" /
 * "Network error" / "Failed to parse strand data"); nothing for NULL arguments. */
HLC_API void hlc_fetch_shared_strand(const char* slug, void (*done)(bool ok, char* jsonOrError));
/* A vote ("up", "down" or "none"): done(ok, upvotes, downvotes, score, userVote), userVote freed
 * by the receiver with free(). Thread: any. Fails: done(false, 0, 0, 0, ""); nothing for NULL. */
HLC_API void hlc_vote_strand(const char* slug, const char* voterId, const char* vote,
                             void (*done)(bool ok, int upvotes, int downvotes, int score, char* userVote));
/* Shares the connected part of the graph around `nodeId` with a title, description, author (NULL
 * counts as "") and an optional PNG preview: done(ok, slugOrError), the text freed with free().
 * Builds the strand on the engine thread (the caller waits for that), uploads on a worker thread.
 * Thread: any. Fails: done(false, "Failed to serialize strand") at once for an unknown node;
 * done(false, "Too many shares. Please wait." / "Server returned status N" / "Network error");
 * nothing for NULL nodeId, title or callback. */
HLC_API void hlc_share_strand(const char* nodeId, const char* title, const char* description, const char* author,
                              const void* png, int pngSize, void (*done)(bool ok, char* slugOrError));

/* ---- end of strands, library and community ------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* HALCYRA_ENGINE_H */
