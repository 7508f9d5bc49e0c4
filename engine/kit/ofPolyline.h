#pragma once
// A line through points, open unless closed, drawn at the current colour and line width.
#include <vector>

#include "engine/kit/ofVectorMath.h"

class ofPolyline {
public:
    void addVertex(float x, float y, float z = 0.0f) { points.emplace_back(x, y, z); }
    void addVertex(const ofVec3f& p) { points.push_back(p); }
    void close() { closed = true; }
    bool isClosed() const { return closed; }
    size_t size() const { return points.size(); }
    const std::vector<ofVec3f>& getVertices() const { return points; }

    // Each point replaced by the weighted mean of its neighbours up to `smoothingSize` - 1 away on each
    // side; a neighbour j steps away weighs 1 - (j / smoothingSize) (1 - smoothingShape). Points
    // beyond an open line's ends are left out of the mean.
    ofPolyline getSmoothed(int smoothingSize, float smoothingShape = 0.0f) const;
    void draw() const;

private:
    std::vector<ofVec3f> points;
    bool closed = false;
};
