/*
 * Names the calling thread; a name that pthreads refuses is silently ignored.
 */
#include "engine/platform/ThreadName.h"

#include <pthread.h>

void setCurrentThreadName(const char* name) { pthread_setname_np(pthread_self(), name); }
