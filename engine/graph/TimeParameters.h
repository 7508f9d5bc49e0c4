#pragma once
// The global time that effects read: "Time" = elapsed seconds * "Time Speed" + "Time Offset",
// or the frozen time while one is set.
class TimeParameters {
public:
    static TimeParameters& instance();

    // Engine set-up: hands the time values to the oscillation and parameter services.
    void registerWithServices();
    // Frame step: writes "Time" from the kit's elapsed seconds.
    void advance(float elapsedSeconds);

    float time = 0.0f;
    float timeSpeed = 1.0f;
    float timeOffset = 0.0f;
    float frozenTime = -1.0f;  // negative: not frozen

private:
    TimeParameters() = default;
};
