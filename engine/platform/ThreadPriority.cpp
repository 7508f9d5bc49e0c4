#include "engine/platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

bool requestSoundPriority() {
    sched_param parameters{};
    parameters.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), 1);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}
