#pragma once
// Scheduling for the threads that feed or read the sound server: they must run within a few
// milliseconds of being woken however busy the machine is, or the sound is heard late or not at all.

// Puts the calling thread in the real-time class at its lowest priority, below the sound server's
// own threads: what a desktop grants audio programs (rtkit). False where the system refuses it
// (a user without the right): the thread then keeps its class.
bool requestSoundPriority();
