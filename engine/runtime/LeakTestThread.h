#pragma once
// The leak test's own thread: it drives the running engine through the flat interface.

// Starts the detached thread that waits 3 s and runs the leak test with `cycles` cycles.
void startLeakTestThread(int cycles);
