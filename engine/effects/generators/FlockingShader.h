#pragma once
// Flocking (ShaderType 163): a flock of boids simulated on the CPU and drawn with meshes, without a
// program. Each frame every boid steers by separation, alignment and cohesion (and an optional
// random scatter) from the neighbours a uniform grid finds for it, moves, wraps at the canvas
// edges, and is drawn in one of three modes: discs linked to close neighbours, arrows along the
// velocity, or discs with fading trails. Positions are in output pixels and steps per frame.
//
// Threads: engine thread only.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/effects/generators/TableSettings.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofColor.h"
#include "engine/kit/ofMesh.h"
#include "engine/kit/ofVectorMath.h"

class FlockingSettings : public TableSettings {
public:
    FlockingSettings(std::string shaderId, nlohmann::json json);
};

struct Boid {
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float ax = 0, ay = 0;
    float phase = 0;             // fixed in [0, 1): spreads the hues
    std::vector<ofVec2f> trail;  // past positions, oldest first
};

// The knobs of one step, read from the settings with every value inside its range.
struct FlockRules {
    int count = 200;
    float separation = 1.5f;
    float alignment = 1.0f;
    float cohesion = 1.0f;
    float maxSpeed = 3.0f;
    float perception = 50.0f;
    int trailLength = 0;
    float scatter = 0.0f;
};

class FlockingShader : public Shader {
public:
    explicit FlockingShader(FlockingSettings* settings);
    ShaderType type() override { return 163; }
    // Builds the unit ring of the discs; loads no program.
    void setup() override;
    // One step of the flock, then the drawing into `output`; the input is not used.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    // The rules of the current settings.
    FlockRules rules() const;
    // One simulation step on a width x height canvas: respawns when the count changed or the flock
    // is empty, rebuilds the grid, steers every boid from the state at the start of the step, then
    // moves and wraps them and keeps their trails.
    void step(const FlockRules& rules, float width, float height);
    // Fills the mesh of the draw mode (0 discs and links, 1 arrows, other trails) from the flock.
    void buildMeshes(int drawMode, float boidSize, float colorVariation, const std::array<float, 4>& color);

    // Makes n boids at random places, velocities and phases (all of them, old and new).
    void resetBoids(int n, float width, float height);
    // Files every boid under its grid cell; cells are max(size, 10) pixels.
    void rebuildGrid(float size);
    // The other boids of the 3 x 3 cells around boid i, into `out` (emptied first, storage kept).
    void collectNeighbours(int i, std::vector<int>& out) const;
    // A filled disc of the ring's points: the centre, then the ring, and a fan of triangles.
    void addDisc(ofMesh& mesh, ofVec2f centre, float radius, ofColor colour) const;
    // The grid key of a position.
    int64_t cellKey(float x, float y) const;

    FlockingSettings* typedSettings;  // owned by the base
    std::vector<Boid> boids;
    int boidCount = 0;
    std::unordered_map<int64_t, std::vector<int>> grid;
    float cellSize = 50.0f;
    ofMesh discMesh;
    ofMesh lineMesh;
    ofMesh triangleMesh;
    std::vector<ofVec2f> ring;
    int ringSegments = 8;

private:
    std::vector<int> neighbours;  // reused by every boid of a frame
    std::vector<ofColor> colours;  // one per boid, this frame
};
