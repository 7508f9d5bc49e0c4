/*
 * Builds a smoothed copy of a line and passes points to the kit's line-strip drawing.
 */
#include "engine/kit/ofPolyline.h"

#include <algorithm>

#include "engine/kit/ofGraphics.h"

ofPolyline ofPolyline::getSmoothed(int smoothingSize, float smoothingShape) const {
    ofPolyline result = *this;
    const int n = static_cast<int>(points.size());
    if (n == 0 || smoothingSize <= 1) return result;
    smoothingSize = std::min(smoothingSize, n);
    for (int i = 0; i < n; ++i) {
        // Sums read points and never result, so already smoothed values do not feed the next ones.
        // With size 3 and shape 0 the neighbours weigh 2/3 and 1/3.
        ofVec3f sum = points[i];
        float weightSum = 1.0f;
        for (int j = 1; j < smoothingSize; ++j) {
            const float weight = 1.0f - (static_cast<float>(j) / smoothingSize) * (1.0f - smoothingShape);
            int left = i - j;
            int right = i + j;
            // The size is capped at n, so j < n and one added n keeps left from going negative.
            if (closed) {
                left = (left + n) % n;
                right = right % n;
            }
            if (left >= 0) {
                sum = sum + points[left] * weight;
                weightSum += weight;
            }
            if (right < n) {
                sum = sum + points[right] * weight;
                weightSum += weight;
            }
        }
        result.points[i] = sum * (1.0f / weightSum);
    }
    return result;
}

void ofPolyline::draw() const {
    kit::detail::drawLineStrip(points, closed);
}
