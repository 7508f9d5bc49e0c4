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
// start, never in a sound callback: waiting for the broker may hold it up to 300 ms (kBrokerWaitMs).
SoundPriority requestSoundPriority(SoundPriority wanted = SoundPriority::Realtime);

// The engine thread's nice level: ahead of the machine's ordinary threads, behind the sound threads.
inline constexpr int kEngineNice = -5;

// Raises the calling thread, the engine's, to kEngineNice: directly, else through the broker. Returns
// whether it runs raised; each outcome is logged once per process. Threads it starts later begin at
// normal priority (a clip's decoder must not crowd the rest of the program).
bool requestEngineThreadPriority();

// How long each call to the broker may take (it answers in milliseconds). The thread that asks is
// waited for 100 ms longer, for its connection's set-up and tear-down: 300 ms in all. A broker that
// has not answered by then is not asked again.
inline constexpr int kBrokerWaitMs = 200;
