#pragma once
// Scheduling for the threads that feed or read the sound server, and for the engine thread: they
// must run within a few milliseconds of being woken however busy the machine is, or the sound is
// heard late and frames are lost.
//
// An ordinary user may not raise a thread himself; a desktop grants it to audio programs through
// its real-time broker (RealtimeKit on the system bus), which is asked where the direct request is
// refused. Each outcome is logged once per process (module "ThreadPriority"), so the log says
// whether the sound threads run raised.

// What a thread asks for and what it was granted, from least to most.
enum class SoundPriority {
    Normal,    // the scheduling it had
    Raised,    // a raised nice level (kSoundNice, or the broker's lowest allowed above it)
    Realtime,  // the real-time class at its lowest priority, below the sound server's own threads
};

inline constexpr int kSoundNice = -10;

// Raises the calling thread to `wanted`, or as near below it as the system grants: directly, else
// through the broker (Realtime, then Raised). Returns what was granted. Called once at a thread's
// start, never in a sound callback: the broker may take up to kBrokerWaitMs to answer.
SoundPriority requestSoundPriority(SoundPriority wanted = SoundPriority::Realtime);

// The engine thread's nice level: ahead of the machine's ordinary threads, behind the sound threads.
inline constexpr int kEngineNice = -5;

// Raises the calling thread, the engine's, to kEngineNice: directly, else through the broker. Returns
// whether it runs raised; each outcome is logged once per process. Threads it starts later begin at
// normal priority (a clip's decoder must not crowd the rest of the program).
bool requestEngineThreadPriority();

// How long a thread waits for the broker (it answers in milliseconds): less than the system audio
// capture's start is waited for. A broker that has not answered by then is not asked again.
inline constexpr int kBrokerWaitMs = 200;
