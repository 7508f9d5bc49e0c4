#pragma once
// The hook a client sets to copy what its views poll: called on the engine thread at the end of
// every frame step (a suspended one too), after frames, audio and MIDI are up to date. Any thread
// may set it; the callback must return within a small part of a frame.
#include <atomic>

extern std::atomic<void (*)()> engineStepEnded;
