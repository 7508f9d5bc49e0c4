#include "engine/graph/TimeParameters.h"

TimeParameters& TimeParameters::instance() {
    static TimeParameters* record = new TimeParameters();
    return *record;
}

void TimeParameters::registerWithServices() {}

void TimeParameters::advance(float elapsedSeconds) {
    time = frozenTime >= 0.0f ? frozenTime : elapsedSeconds * timeSpeed + timeOffset;
}
