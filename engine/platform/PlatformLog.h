#pragma once
// The operating-system layers' log lines. The kit, which stands above these layers, defines it to
// hand each line to its logger (engine/kit/ofLog.cpp), so the layers include nothing of the kit.
#include <string>

enum class PlatformLogLevel { Notice, Warning };

void platformLog(PlatformLogLevel level, const char* module, const std::string& message);
