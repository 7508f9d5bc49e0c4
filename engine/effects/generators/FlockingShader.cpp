/*
 * Simulates a flock on the CPU and draws it as meshes, without a GLSL program. Each shade call
 * reads the clamped rules, moves the boids one step, builds the meshes of the chosen draw mode and
 * draws them over black. A grid of cells, rebuilt in each step, limits the neighbour search to
 * nearby boids and is used again for the connecting lines. Motion is counted in steps, not
 * seconds, so the flock's pace follows the rate of shade calls.
 */
#include "engine/effects/generators/FlockingShader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"

namespace {

const std::vector<ParameterRow> kFlockingRows = {
    {"Boid Count", ParameterType_Int, 200.0f, 10.0f, 500.0f, false},
    {"Separation", ParameterType_Float, 1.5f, 0.0f, 5.0f, true},
    {"Alignment", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Cohesion", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Max Speed", ParameterType_Float, 3.0f, 0.5f, 10.0f, true},
    {"Perception", ParameterType_Float, 50.0f, 10.0f, 200.0f, true},
    {"Boid Size", ParameterType_Float, 4.0f, 1.0f, 20.0f, true},
    {"Trail Length", ParameterType_Int, 0.0f, 0.0f, 40.0f, false},
    {"Scatter", ParameterType_Float, 0.0f, 0.0f, 20.0f, true},
    {"Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.2f, 0.6f, 1.0f, 1.0f}},
    {"Color Variation", ParameterType_Float, 0.3f, 0.0f, 1.0f, false},
    {"Draw Mode", ParameterType_Int, 0.0f, 0.0f, 2.0f, false},
};

// (x, y) scaled to `length` when its squared length exceeds length².
void limit(float& x, float& y, float length) {
    // Squared lengths avoid a root for vectors already short enough. With a length of 2.5, (3, 4)
    // has q = 25, above 6.25, and is halved to (1.5, 2).
    const float q = x * x + y * y;
    if (q > length * length) {
        const float scale = length / std::sqrt(q);
        x *= scale;
        y *= scale;
    }
}

// The steering toward the direction of (x, y) at `speed`, from velocity (vx, vy), limited to `force`.
void steerToward(float x, float y, float speed, float vx, float vy, float force, float& sx, float& sy) {
    // A zero direction stays zero, so the result is then a brake against the velocity. For
    // direction (10, 0), speed 3 and velocity (1, 0), the wanted change is (2, 0), which a force
    // of 0.5 cuts to (0.5, 0).
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.0f) {
        x /= length;
        y /= length;
    }
    sx = x * speed - vx;
    sy = y * speed - vy;
    limit(sx, sy, force);
}

}  // namespace

FlockingSettings::FlockingSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Flocking", kFlockingRows) {}

FlockingShader::FlockingShader(FlockingSettings* settings) : Shader(settings), typedSettings(settings) {}

// Stores the points of a unit circle once, so addDisc only has to scale and shift them. shade
// calls this itself when the ring is empty.
void FlockingShader::setup() {
    ring.resize(static_cast<size_t>(ringSegments));
    for (int k = 0; k < ringSegments; ++k) {
        const float a = static_cast<float>(k) * 6.2831855f / static_cast<float>(ringSegments);
        ring[k] = {std::cos(a), std::sin(a)};
    }
}

// Takes every value clamped to its row's range, so step can count on a perception of at least 10
// and a speed of at most 10.
FlockRules FlockingShader::rules() const {
    const TableSettings& s = *typedSettings;
    FlockRules r;
    r.count = s.clampedInt("Boid Count");
    r.separation = s.clampedValue("Separation");
    r.alignment = s.clampedValue("Alignment");
    r.cohesion = s.clampedValue("Cohesion");
    r.maxSpeed = s.clampedValue("Max Speed");
    r.perception = s.clampedValue("Perception");
    r.trailLength = s.clampedInt("Trail Length");
    r.scatter = s.clampedValue("Scatter");
    return r;
}

// Packs the column into the upper 32 bits and the row into the lower. With cells of 50, the point
// (120, 70) is column 2, row 1. The row is made unsigned first, or a negative one would spread its
// sign bits over the column. collectNeighbours builds the same key and must change with this.
int64_t FlockingShader::cellKey(float x, float y) const {
    const auto c = static_cast<int32_t>(x / cellSize);
    const auto r = static_cast<int32_t>(y / cellSize);
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(c)) << 32) | static_cast<uint32_t>(r));
}

// Starts the whole flock afresh at random places, so changing "Boid Count" scatters the existing
// boids too and drops their trails.
void FlockingShader::resetBoids(int n, float width, float height) {
    n = std::max(n, 0);
    boids.resize(static_cast<size_t>(n));
    for (Boid& b : boids) {
        b.y = ofRandom(0.0f, height);
        b.x = ofRandom(0.0f, width);
        b.vy = ofRandom(-2.0f, 2.0f);
        b.vx = ofRandom(-2.0f, 2.0f);
        b.phase = ofRandom(0.0f, 1.0f);
        b.ax = b.ay = 0.0f;
        b.trail.clear();
    }
    boidCount = n;
}

void FlockingShader::rebuildGrid(float size) {
    // The minimum keeps cellKey from dividing by zero.
    cellSize = std::max(size, 10.0f);
    for (auto& [key, cell] : grid) cell.clear();  // keeps the cells' storage for the next frame
    for (int i = 0; i < static_cast<int>(boids.size()); ++i) grid[cellKey(boids[i].x, boids[i].y)].push_back(i);
}

// Lists the other boids in the 3 by 3 block of cells around boid i. When the grid is built a cell
// is at least as wide as the perception, so the block holds every boid within it, along with some
// farther away; callers must test the distance. The search does not wrap around the picture's
// edges.
void FlockingShader::collectNeighbours(int i, std::vector<int>& out) const {
    out.clear();
    const auto c = static_cast<int32_t>(boids[i].x / cellSize);
    const auto r = static_cast<int32_t>(boids[i].y / cellSize);
    for (int32_t dc = -1; dc <= 1; ++dc) {
        for (int32_t dr = -1; dr <= 1; ++dr) {
            // The unsigned casts match cellKey, so a column or row of -1 finds its own key and
            // does not disturb the other half.
            const uint32_t column = static_cast<uint32_t>(c + dc), row = static_cast<uint32_t>(r + dr);
            const auto key = static_cast<int64_t>((static_cast<uint64_t>(column) << 32) | row);
            const auto cell = grid.find(key);
            if (cell == grid.end()) continue;
            for (int j : cell->second)
                if (j != i) out.push_back(j);
        }
    }
}

void FlockingShader::addDisc(ofMesh& mesh, ofVec2f centre, float radius, ofColor colour) const {
    // The centre's index in a mesh that may already hold other discs; the triangles count from it.
    const auto n = static_cast<ofIndexType>(mesh.getNumVertices());
    const auto k = static_cast<ofIndexType>(ring.size());
    const ofFloatColor c(colour);
    mesh.addVertex({centre.x, centre.y, 0.0f});
    mesh.addColor(c);
    for (const ofVec2f& p : ring) {
        mesh.addVertex({centre.x + radius * p.x, centre.y + radius * p.y, 0.0f});
        mesh.addColor(c);
    }
    // The modulo closes the circle: with 8 ring points, j = 8 gives the triangle n, n + 8, n + 1.
    for (ofIndexType j = 1; j <= k; ++j) mesh.addTriangle(n, n + j, n + 1 + (j % k));
}

// Works in two passes: the first derives each acceleration from positions and velocities nobody
// has changed yet, the second moves the boids. Merging them would let later boids react to
// neighbours that had already moved.
void FlockingShader::step(const FlockRules& r, float width, float height) {
    if (r.count != boidCount || boids.empty()) resetBoids(r.count, width, height);
    const float p = r.perception, s = r.maxSpeed;
    rebuildGrid(p);
    // Both limits are squared to compare with q. A perception of 50 gives 2500 and 400, so
    // separation acts within 20 pixels.
    const float p2 = p * p, close2 = (0.4f * p) * (0.4f * p);
    neighbours.reserve(64);
    for (int i = 0; i < static_cast<int>(boids.size()); ++i) {
        Boid& b = boids[i];
        collectNeighbours(i, neighbours);
        int count = 0, close = 0;
        float vxSum = 0, vySum = 0, xSum = 0, ySum = 0, pushX = 0, pushY = 0;
        for (int j : neighbours) {
            const Boid& o = boids[j];
            const float dx = b.x - o.x, dy = b.y - o.y, q = dx * dx + dy * dy;
            // A boid at exactly the same spot gives no direction to flee, and dividing by its q
            // would fail.
            if (q == 0.0f || q >= p2) continue;
            ++count;
            vxSum += o.vx;
            vySum += o.vy;
            xSum += o.x;
            ySum += o.y;
            if (q < close2) {
                ++close;
                // Dividing by the squared distance makes near boids count more: one 5 pixels away
                // adds 0.2, one 10 pixels away 0.1.
                pushX += dx / q;
                pushY += dy / q;
            }
        }
        b.ax = b.ay = 0.0f;
        float sx, sy;
        if (close > 0) {
            // Separation may steer with 0.5 against 0.3 for the other two rules. The weight is
            // applied after that limit, so the starting 1.5 allows up to 0.75.
            steerToward(pushX / close, pushY / close, s, b.vx, b.vy, 0.5f, sx, sy);
            b.ax += sx * r.separation;
            b.ay += sy * r.separation;
        }
        if (count > 0) {
            steerToward(vxSum / count, vySum / count, s, b.vx, b.vy, 0.3f, sx, sy);
            b.ax += sx * r.alignment;
            b.ay += sy * r.alignment;
            // The mean position is taken relative to the boid, since steerToward expects a
            // direction and not a place.
            steerToward(xSum / count - b.x, ySum / count - b.y, s, b.vx, b.vy, 0.3f, sx, sy);
            b.ax += sx * r.cohesion;
            b.ay += sy * r.cohesion;
        }
        if (r.scatter > 0.01f) {
            const float r1 = ofRandom(-1.0f, 1.0f);
            const float r2 = ofRandom(-1.0f, 1.0f);
            // At the maximum scatter of 20 this adds up to 2 on each axis, before the speed limit
            // below.
            b.ax += r2 * r.scatter * 0.1f;
            b.ay += r1 * r.scatter * 0.1f;
        }
    }
    const auto keep = static_cast<size_t>(std::max(r.trailLength, 0));
    for (Boid& b : boids) {
        b.vx += b.ax;
        b.vy += b.ay;
        limit(b.vx, b.vy, s);
        b.x += b.vx;
        b.y += b.vy;
        // One shift is enough for a boid that just crossed an edge. After the output shrinks, a
        // boid far outside comes back by one width or height per step.
        if (b.x < 0) b.x += width;
        if (b.x > width) b.x -= width;
        if (b.y < 0) b.y += height;
        if (b.y > height) b.y -= height;
        if (keep < 1) {
            b.trail.clear();
        } else {
            b.trail.push_back({b.x, b.y});
            // Drops the oldest positions from the front, and several at once when "Trail Length"
            // was lowered: from 40 to 5 it keeps the newest five.
            if (b.trail.size() > keep) b.trail.erase(b.trail.begin(), b.trail.end() - static_cast<long>(keep));
        }
    }
}

// Rebuilds only the meshes the given mode draws, so shade must draw with the same mode. It expects
// step to have run, because the lines use its grid and cell size.
void FlockingShader::buildMeshes(int drawMode, float boidSize, float colorVariation, const std::array<float, 4>& color) {
    const ofColor base(static_cast<int>(color[0] * 255.0f), static_cast<int>(color[1] * 255.0f),
                       static_cast<int>(color[2] * 255.0f), 255);
    const float hue = base.getHueAngle();
    colours.resize(boids.size());
    for (size_t i = 0; i < boids.size(); ++i) {
        colours[i] = base;
        // The phase is set once per boid, so its tint stays steady. Hue 200 with variation 0.5 and
        // phase 0.9 gives 362, which wraps to 2.
        colours[i].setHueAngle(std::fmod(hue + colorVariation * boids[i].phase * 360.0f, 360.0f));
    }
    if (drawMode == 0) {
        discMesh.clear();
        discMesh.setMode(OF_PRIMITIVE_TRIANGLES);
        for (size_t i = 0; i < boids.size(); ++i) addDisc(discMesh, {boids[i].x, boids[i].y}, boidSize, colours[i]);
        lineMesh.clear();
        lineMesh.setMode(OF_PRIMITIVE_LINES);
        // Lines end well inside the cell size: cells of 50 give a reach of 30. The grid still
        // holds the cells from before the last move.
        const float reach = 0.6f * std::max(cellSize, 10.0f);
        for (int i = 0; i < static_cast<int>(boids.size()); ++i) {
            collectNeighbours(i, neighbours);
            for (int j : neighbours) {
                // Both boids of a pair can list each other, so only the lower index draws the
                // line.
                if (j <= i) continue;
                const float dx = boids[i].x - boids[j].x, dy = boids[i].y - boids[j].y;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d >= reach) continue;
                // The alpha fades with distance, from 60 when touching to 30 at half the reach.
                const ofFloatColor c(ofColor(static_cast<int>(color[0] * 255.0f), static_cast<int>(color[1] * 255.0f),
                                             static_cast<int>(color[2] * 255.0f),
                                             static_cast<int>((1.0f - d / reach) * 60.0f)));
                lineMesh.addVertex({boids[i].x, boids[i].y, 0.0f});
                lineMesh.addColor(c);
                lineMesh.addVertex({boids[j].x, boids[j].y, 0.0f});
                lineMesh.addColor(c);
            }
        }
    } else if (drawMode == 1) {
        triangleMesh.clear();
        triangleMesh.setMode(OF_PRIMITIVE_TRIANGLES);
        const float sz = boidSize;
        for (size_t i = 0; i < boids.size(); ++i) {
            const Boid& b = boids[i];
            // The triangle points along the velocity; a boid at rest gets angle 0 and points
            // right.
            const float theta = std::atan2(b.vy, b.vx);
            const float fx = std::cos(theta), fy = std::sin(theta), px = -fy, py = fx;
            // The tip lies two sizes ahead, the base one size behind and one to each side, so size
            // 4 gives a triangle 12 long and 8 wide.
            const float bx = b.x - sz * fx, by = b.y - sz * fy;
            const ofFloatColor c(colours[i]);
            for (const ofVec3f& v : {ofVec3f(b.x + 2 * sz * fx, b.y + 2 * sz * fy, 0), ofVec3f(bx - sz * px, by - sz * py, 0),
                                     ofVec3f(bx + sz * px, by + sz * py, 0)}) {
                triangleMesh.addVertex(v);
                triangleMesh.addColor(c);
            }
        }
    } else {
        discMesh.clear();
        discMesh.setMode(OF_PRIMITIVE_TRIANGLES);
        for (size_t i = 0; i < boids.size(); ++i) {
            const Boid& b = boids[i];
            const size_t m = b.trail.size();
            for (size_t k = 1; k < m; ++k) {  // the oldest position is never drawn
                // Newer positions are larger and more opaque: with four stored, the drawn ones get
                // 0.25, 0.5 and 0.75 of the size and alphas of 50, 100 and 150.
                const float g = static_cast<float>(k) / static_cast<float>(m);
                ofColor faded = colours[i];
                faded.a = ofColor::clamp(static_cast<int>(g * 200.0f));
                addDisc(discMesh, b.trail[k], g * boidSize, faded);
            }
            // Added after its trail, so the body covers the newest trail disc, which lies at the
            // same place.
            addDisc(discMesh, {b.x, b.y}, boidSize, colours[i]);
        }
    }
}

// The simulation uses the output's size in pixels, so speed and perception are in pixels as well.
// Without an allocated output the flock does not move at all.
void FlockingShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    (void)input;
    if (!output || !output->isAllocated()) return;
    if (ring.empty()) setup();
    const auto width = static_cast<float>(output->getWidth());
    const auto height = static_cast<float>(output->getHeight());
    step(rules(), width, height);
    const TableSettings& s = *typedSettings;
    // Read once, so that building and drawing agree on the mode.
    const int mode = s.clampedInt("Draw Mode");
    buildMeshes(mode, s.clampedValue("Boid Size"), s.clampedValue("Color Variation"), s.color("Color"));
    output->begin();
    // The whole picture is wiped each time; trails come from the stored positions and not from
    // earlier frames.
    ofClear(0, 0, 0, 255);
    // The faded lines and trail discs need blending for their alpha to show.
    ofEnableAlphaBlending();
    ofSetColor(255);
    if (mode == 0) {
        discMesh.draw();
        // Drawn after the discs, so the lines lie over them.
        lineMesh.draw();
    } else if (mode == 1) {
        triangleMesh.draw();
    } else {
        discMesh.draw();
    }
    ofDisableAlphaBlending();
    output->end();
}
