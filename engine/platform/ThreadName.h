#pragma once
// Names the calling thread for debuggers and crash reports ("hlc-engine"); at most 15 characters.
void setCurrentThreadName(const char* name);
