#pragma once
// Geometry for GL: vertices with optional per-vertex colours, normals and texcoords, optional
// indices. Attribute locations: position 0, color 1, normal 2, texcoord 3 (see ofShader::bindDefaults).
//
// draw() keeps a VAO and buffers of the context current at the first draw and re-uploads only
// after a change. Copies share no GL objects (a copy uploads its own on its first draw).
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/kit/ofColor.h"
#include "engine/kit/ofVectorMath.h"

enum ofPrimitiveMode {
    OF_PRIMITIVE_TRIANGLES,
    OF_PRIMITIVE_TRIANGLE_STRIP,
    OF_PRIMITIVE_TRIANGLE_FAN,
    OF_PRIMITIVE_LINES,
    OF_PRIMITIVE_LINE_STRIP,
    OF_PRIMITIVE_LINE_LOOP,
    OF_PRIMITIVE_POINTS
};

using ofIndexType = uint32_t;

class ofMesh {
public:
    ofMesh() = default;
    explicit ofMesh(ofPrimitiveMode mode) : mode(mode) {}
    ~ofMesh();
    ofMesh(const ofMesh& other);
    ofMesh& operator=(const ofMesh& other);
    ofMesh(ofMesh&& other) noexcept;
    ofMesh& operator=(ofMesh&& other) noexcept;

    // A textured rectangle (triangle strip): texcoord (0, 0) at the top-left corner (x, y), which
    // samples a texture's top row as drawn.
    static ofMesh quad(float x, float y, float w, float h);

    void setMode(ofPrimitiveMode m);
    ofPrimitiveMode getMode() const { return mode; }

    void addVertex(const ofVec3f& v);
    void addVertices(const std::vector<ofVec3f>& vs);
    void addColor(const ofFloatColor& c);
    void addNormal(const ofVec3f& n);
    void addTexCoord(const ofVec2f& t);
    void addIndex(ofIndexType i);
    void addIndices(const std::vector<ofIndexType>& is);
    void addTriangle(ofIndexType a, ofIndexType b, ofIndexType c);
    void setVertex(size_t i, const ofVec3f& v);
    void setColor(size_t i, const ofFloatColor& c);
    void setTexCoord(size_t i, const ofVec2f& t);
    // Removes all data, keeps the mode.
    void clear();

    // Mutable access marks the mesh changed.
    std::vector<ofVec3f>& getVertices();
    std::vector<ofFloatColor>& getColors();
    std::vector<ofVec3f>& getNormals();
    std::vector<ofVec2f>& getTexCoords();
    std::vector<ofIndexType>& getIndices();
    const std::vector<ofVec3f>& getVertices() const { return vertices; }
    const std::vector<ofFloatColor>& getColors() const { return colors; }
    const std::vector<ofVec3f>& getNormals() const { return normals; }
    const std::vector<ofVec2f>& getTexCoords() const { return texCoords; }
    const std::vector<ofIndexType>& getIndices() const { return indices; }

    size_t getNumVertices() const { return vertices.size(); }
    size_t getNumIndices() const { return indices.size(); }
    // An attribute is used only when it has at least one entry per vertex.
    bool hasColors() const { return !vertices.empty() && colors.size() >= vertices.size(); }
    bool hasNormals() const { return !vertices.empty() && normals.size() >= vertices.size(); }
    bool hasTexCoords() const { return !vertices.empty() && texCoords.size() >= vertices.size(); }

    // Draws with the ofShader between begin/end if there is one, else with the kit's default
    // program: textured when an ofTexture is bound on unit 0 and the mesh has texcoords. Vertex
    // colours multiply the current colour.
    void draw() const;

private:
    void releaseGpu();
    void upload() const;

    ofPrimitiveMode mode = OF_PRIMITIVE_TRIANGLES;
    std::vector<ofVec3f> vertices;
    std::vector<ofFloatColor> colors;
    std::vector<ofVec3f> normals;
    std::vector<ofVec2f> texCoords;
    std::vector<ofIndexType> indices;

    // GL cache, filled lazily by draw() (hence mutable).
    mutable GLuint vao = 0, vbo = 0, ebo = 0;
    mutable bool dirty = true;
};
