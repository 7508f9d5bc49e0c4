/* Halcyra engine: the flat interface.
 *
 * Threads
 *   The engine owns one thread ("hlc-engine") that runs paced frame steps. Set-up entries
 *   (hlc_set_data_path, hlc_set_shared_gl_context, hlc_engine_init, hlc_engine_start) run on the
 *   user-interface thread. Entries that touch engine state are handed to the engine thread and the
 *   caller waits for the next frame step; called on the engine thread itself, or while the engine
 *   is not running, they run at once on the caller's thread. Figures (fps, frame elapsed time)
 *   are read on the caller's thread without a lock.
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

/* Starts the engine thread unless it runs. The context moves from the caller to the engine thread.
 * Thread: user interface. Fails: nothing happens. Frees: nothing. */
HLC_API void hlc_engine_start(void);

/* Clears the running flag and waits 200 ms; the engine thread ends after its current step.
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

/* Seeds the engine's random generator, renders exactly `frames` steps, and returns once the engine
 * has begun one more step; rendering stays suspended afterwards.
 * Thread: any but the engine thread. Fails: returns early when the engine stops. Frees: nothing. */
HLC_API void hlc_debug_render_frames(int frames, unsigned seed);

/* Queues a task that blocks the engine thread for `milliseconds`; returns at once.
 * Thread: any. Fails: never. Frees: nothing. */
HLC_API void hlc_debug_stall_engine(int milliseconds);

/* Live, constructed and destroyed counts per engine class:
 * {"live":{...},"constructed":{...},"destroyed":{...}}.
 * Thread: any. Fails: NULL. Frees: free(). */
HLC_API char* hlc_dump_object_counts(void);

/* Adds and removes nodes `cycles` times and prints "LEAK_TEST..." lines with memory and counts on
 * standard output; returns the final object counts as hlc_dump_object_counts does.
 * Thread: any but the engine thread. Fails: NULL. Frees: free(). */
HLC_API char* hlc_run_leak_test(int cycles);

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
