#pragma once
// Crash and freeze reports on standard error, which start-up has sent into logs/engine.log. Three
// banners exist and the diagnostics count them by their first words: "=== CRASH", "=== ENGINE STALL"
// and "=== HANG".

// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write "=== CRASH" and the faulting thread's
// frames, then end the process with the signal's default action. Call once, after the log redirection.
void installCrashHandler();

// The GUI thread's sign of life; start-up ticks it from a 250 ms timer.
void heartbeat();

// Starts the detached watchdog thread ("hlc-watchdog"), called on the GUI thread. Every 100 ms it writes
// one ENGINE STALL report when an engine frame has run for 700 ms or more, and one HANG report when the
// heartbeat is hangThresholdMs or more old; each episode is reported once.
void startWatchdog(int hangThresholdMs);

// Ends the HANG checks once the event loop has returned: shutting down blocks the GUI thread while
// the engine stops, which is no hang. Engine stalls are still reported.
void stopHangChecks();

// Writes a line break, the banner, and the frames of every other thread of the process: the GUI
// thread first, then the engine thread, then the rest. Runs on an ordinary thread (not in a handler).
void dumpThreadStacks(const char* banner);
