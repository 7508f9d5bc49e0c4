#include "app/stress/StallReport.h"

StallReport lastStallReport(const QString& log) {
    StallReport report;
    const qsizetype banner = log.lastIndexOf("=== ENGINE STALL");
    if (banner < 0) return report;
    report.found = true;
    // The stack dump resolves the stalling task's frames under the name of the entry that queued it.
    report.namesEngineStack =
        log.indexOf("(engine)", banner) >= 0 && log.indexOf("hlc_debug_stall_engine", banner) >= 0;
    return report;
}
