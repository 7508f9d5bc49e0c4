#pragma once
// The watchdog's ENGINE STALL reports in engine.log, as the enginestall scenario judges them.
#include <QString>

struct StallReport {
    bool found = false;             // the log holds an "=== ENGINE STALL" banner
    bool namesEngineStack = false;  // after the last banner: the "(engine)" thread and the stalling entry
};

// Looks only at the last report, so older stalls of the same run do not count.
StallReport lastStallReport(const QString& log);
