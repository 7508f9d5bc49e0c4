/*
 * Turns tap times into a tempo by numbering each tap with a whole beat and fitting time against
 * beat number, so the slope is seconds per beat. addTap filters the tap, then calls estimateTempo
 * and, if that succeeded, tempoChanged, which relies on the beat numbers just stored. Taps at
 * 10.0, 10.5, 11.5 and 12.0 get beats 0, 1, 3 and 4, a slope of 0.5 and 120 bpm.
 */
#include "engine/parameters/TapTempoEstimator.h"

#include <algorithm>
#include <cmath>

namespace {

struct Line {
    double slope = 0.0;
    double intercept = 0.0;
};

// Least-squares line of y against x over the first n points, leaving out index `skipped` (or
// none for -1). False when fewer than two points remain, the x values do not spread, or the
// slope is not positive.
bool fitLine(const std::vector<double>& x, const std::vector<double>& y, size_t n, long skipped, Line& line) {
    double count = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t k = 0; k < n; ++k) {
        if (static_cast<long>(k) == skipped) continue;
        count += 1.0;
        sx += x[k];
        sy += y[k];
        sxx += x[k] * x[k];
        sxy += x[k] * y[k];
    }
    if (count < 2.0) return false;
    // Zero when all x are equal. The negated comparison also turns away NaN.
    double d = count * sxx - sx * sx;
    if (!(d > 0.0)) return false;
    double slope = (count * sxy - sx * sy) / d;
    if (!(slope > 0.0)) return false;
    line = {slope, (sy - slope * sx) / count};
    return true;
}

}  // namespace

void TapTempoEstimator::addTap(double t) {
    if (!std::isfinite(t)) return;
    if (!taps.empty()) {
        double gap = t - taps.back();
        double beatSeconds = valid ? 60.0 / bpm : 0.5;
        // At 120 bpm a beat is 0.5 s, so the 2 s floor applies; at 40 bpm the limit is 3.75 s.
        if (gap < 0.0 || gap > std::max(2.5 * beatSeconds, 2.0)) {
            taps.clear();
        } else if (gap < (valid ? 0.35 * beatSeconds : 0.2)) {
            return;  // a bounce of the finger
        }
    }
    taps.push_back(t);
    if (taps.size() > kMaxTaps) taps.erase(taps.begin());
    estimateTempo();
    if (valid && tempoChanged()) {
        // tempoChanged needs eight taps to return true, so two exist to keep; their single
        // interval sets the new tempo.
        taps.erase(taps.begin(), taps.end() - 2);
        estimateTempo();
    }
}

void TapTempoEstimator::estimateTempo() {
    valid = false;
    const size_t n = taps.size();
    tapCount = static_cast<int>(n);
    if (n < 2) return;

    std::vector<double> intervals(n - 1);
    for (size_t k = 1; k < n; ++k) intervals[k - 1] = taps[k] - taps[k - 1];
    std::sort(intervals.begin(), intervals.end());
    // The median interval, the upper one for an even count, so a single missed beat barely
    // matters: 0.5, 0.5, 1.0 gives 0.5.
    double c = intervals[(n - 1) / 2];

    std::vector<double> x(n, 0.0);
    Line line;
    // The second pass renumbers the beats with the fitted slope, which draws on all taps instead
    // of one interval.
    for (int pass = 0; pass < 2; ++pass) {
        x[0] = 0.0;
        // At least one beat per tap keeps the numbers rising: a 0.2 s gap at 0.5 s per beat would
        // round to 0.
        for (size_t k = 1; k < n; ++k) x[k] = x[k - 1] + std::max(1.0, std::round((taps[k] - taps[k - 1]) / c));
        if (!fitLine(x, taps, n, -1, line)) return;
        c = line.slope;
    }

    long outlier = 0;
    double largest = -1.0;
    for (size_t k = 0; k < n; ++k) {
        double residual = std::fabs(taps[k] - (line.slope * x[k] + line.intercept));
        if (residual > largest) {
            largest = residual;
            outlier = static_cast<long>(k);
        }
    }
    Line refit;
    // With four taps, three remain after the drop. The outlier must miss by over a fifth of a
    // beat, 0.1 s at 120 bpm, and it stays in taps.
    if (n >= 4 && largest > 0.2 * line.slope && fitLine(x, taps, n, outlier, refit)) line = refit;

    intercept = line.intercept;
    period = line.slope;
    beatIndices = x;
    valid = true;
    bpm = 60.0 / period;
    lastBeatTime = period * x[n - 1] + intercept;
}

bool TapTempoEstimator::tempoChanged() const {
    const size_t n = taps.size();
    if (n < 8 || beatIndices.size() != n) return false;
    const size_t m = n - 4;
    Line line;
    if (!fitLine(beatIndices, taps, m, -1, line)) return false;

    double squares = 0.0, meanX = 0.0;
    for (size_t k = 0; k < m; ++k) {
        double r = taps[k] - (line.slope * beatIndices[k] + line.intercept);
        squares += r * r;
        meanX += beatIndices[k];
    }
    meanX /= static_cast<double>(m);
    // The divisor is m - 2 because the line uses up two degrees of freedom. The 10 ms floor keeps
    // very even tapping from making the limit tiny.
    double s = std::max(std::sqrt(squares / static_cast<double>(m - 2)), 0.01);
    double sxx = 0.0;
    for (size_t k = 0; k < m; ++k) sxx += (beatIndices[k] - meanX) * (beatIndices[k] - meanX);

    int above = 0;
    double newest = 0.0;
    for (size_t k = m; k < n; ++k) {
        newest = taps[k] - (line.slope * beatIndices[k] + line.intercept);
        if (newest > 0.0) ++above;
    }
    bool isOneSided = above == 4 || above == 0;
    double dx = beatIndices[n - 1] - meanX;
    // The allowance widens with distance from the earlier taps: for beats 0 to 7 and s = 0.01, it
    // is 0.04 * sqrt(30.25 / 5 + 0.25 + 1), about 0.108 s.
    double limit = 4.0 * s * std::sqrt(dx * dx / sxx + 1.0 / static_cast<double>(m) + 1.0);
    return isOneSided && std::fabs(newest) > limit && std::fabs(newest) > 0.12 * line.slope;
}

void TapTempoEstimator::clear() {
    taps.clear();
    valid = false;
    bpm = 0.0;
    lastBeatTime = 0.0;
    tapCount = 0;
}
