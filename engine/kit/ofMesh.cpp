/*
 * Keeps mesh data in CPU vectors and mirrors it into GL objects only when something is drawn.
 * Changes to the data set a shared dirty flag; draw() checks it, lets upload() refill the buffers
 * if needed, and otherwise just rebinds the vertex array. Copying transfers only the CPU data,
 * while moving also hands over the GL objects. Deleting those needs a current GL context.
 */
#include "engine/kit/ofMesh.h"

#include <utility>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"

// The buffers are filled straight from these vectors.
static_assert(sizeof(ofVec3f) == 3 * sizeof(float));
static_assert(sizeof(ofVec2f) == 2 * sizeof(float));
static_assert(sizeof(ofFloatColor) == 4 * sizeof(float));

namespace {

GLenum glMode(ofPrimitiveMode mode) {
    switch (mode) {
        case OF_PRIMITIVE_TRIANGLES: return GL_TRIANGLES;
        case OF_PRIMITIVE_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
        case OF_PRIMITIVE_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
        case OF_PRIMITIVE_LINES: return GL_LINES;
        case OF_PRIMITIVE_LINE_STRIP: return GL_LINE_STRIP;
        case OF_PRIMITIVE_LINE_LOOP: return GL_LINE_LOOP;
        case OF_PRIMITIVE_POINTS: return GL_POINTS;
    }
    return GL_TRIANGLES;
}

enum Attribute : GLuint { kPosition = 0, kColor = 1, kNormal = 2, kTexCoord = 3 };

}  // namespace

ofMesh::~ofMesh() { releaseGpu(); }

// The GL handles are left at their initial zeros and dirty at true, so the copy never deletes the
// source's objects.
ofMesh::ofMesh(const ofMesh& other)
    : mode(other.mode),
      vertices(other.vertices),
      colors(other.colors),
      normals(other.normals),
      texCoords(other.texCoords),
      indices(other.indices) {}

// This mesh keeps its own GL objects; dirty makes the next draw refill them with the copied data.
ofMesh& ofMesh::operator=(const ofMesh& other) {
    if (this == &other) return *this;
    mode = other.mode;
    vertices = other.vertices;
    colors = other.colors;
    normals = other.normals;
    texCoords = other.texCoords;
    indices = other.indices;
    dirty = true;
    return *this;
}

ofMesh::ofMesh(ofMesh&& other) noexcept { *this = std::move(other); }

// Its own GL objects go first, as their ids are overwritten below. dirty travels with the handles:
// a source already uploaded stays uploaded here and draws without another transfer. The source
// ends empty, with zero handles, and keeps its mode.
ofMesh& ofMesh::operator=(ofMesh&& other) noexcept {
    if (this == &other) return *this;
    releaseGpu();
    mode = other.mode;
    vertices = std::move(other.vertices);
    colors = std::move(other.colors);
    normals = std::move(other.normals);
    texCoords = std::move(other.texCoords);
    indices = std::move(other.indices);
    vao = std::exchange(other.vao, 0);
    vbo = std::exchange(other.vbo, 0);
    ebo = std::exchange(other.ebo, 0);
    dirty = std::exchange(other.dirty, true);
    other.clear();
    return *this;
}

// The corners run in zigzag order so the strip's two triangles share the diagonal. quad(10, 20,
// 100, 50) gives (10, 20), (10, 70), (110, 20), (110, 70); texcoords are appended in the same
// order.
ofMesh ofMesh::quad(float x, float y, float w, float h) {
    ofMesh m(OF_PRIMITIVE_TRIANGLE_STRIP);
    m.addVertices({{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}});
    for (const ofVec2f& t : {ofVec2f(0, 0), ofVec2f(0, 1), ofVec2f(1, 0), ofVec2f(1, 1)}) m.addTexCoord(t);
    return m;
}

// dirty stays as it is, because the mode is passed with each draw call and not stored in the
// buffers.
void ofMesh::setMode(ofPrimitiveMode m) { mode = m; }

void ofMesh::addVertex(const ofVec3f& v) {
    vertices.push_back(v);
    dirty = true;
}

void ofMesh::addVertices(const std::vector<ofVec3f>& vs) {
    vertices.insert(vertices.end(), vs.begin(), vs.end());
    dirty = true;
}

void ofMesh::addColor(const ofFloatColor& c) {
    colors.push_back(c);
    dirty = true;
}

void ofMesh::addNormal(const ofVec3f& n) {
    normals.push_back(n);
    dirty = true;
}

void ofMesh::addTexCoord(const ofVec2f& t) {
    texCoords.push_back(t);
    dirty = true;
}

void ofMesh::addIndex(ofIndexType i) {
    indices.push_back(i);
    dirty = true;
}

void ofMesh::addIndices(const std::vector<ofIndexType>& is) {
    indices.insert(indices.end(), is.begin(), is.end());
    dirty = true;
}

void ofMesh::addTriangle(ofIndexType a, ofIndexType b, ofIndexType c) { addIndices({a, b, c}); }

// at() throws std::out_of_range for a bad index, so these setters can replace an entry but not
// append one.
void ofMesh::setVertex(size_t i, const ofVec3f& v) { getVertices().at(i) = v; }
void ofMesh::setColor(size_t i, const ofFloatColor& c) { getColors().at(i) = c; }
void ofMesh::setTexCoord(size_t i, const ofVec2f& t) { getTexCoords().at(i) = t; }

void ofMesh::clear() {
    vertices.clear();
    colors.clear();
    normals.clear();
    texCoords.clear();
    indices.clear();
    dirty = true;
}

// The flag is set when the reference is handed out, so writing through one kept past a draw() goes
// unnoticed; fetch it again for each round of changes.
std::vector<ofVec3f>& ofMesh::getVertices() {
    dirty = true;
    return vertices;
}
std::vector<ofFloatColor>& ofMesh::getColors() {
    dirty = true;
    return colors;
}
std::vector<ofVec3f>& ofMesh::getNormals() {
    dirty = true;
    return normals;
}
std::vector<ofVec2f>& ofMesh::getTexCoords() {
    dirty = true;
    return texCoords;
}
std::vector<ofIndexType>& ofMesh::getIndices() {
    dirty = true;
    return indices;
}

// Without a current context nothing can be deleted, so the ids are just forgotten.
void ofMesh::releaseGpu() {
    if ((vao || vbo || ebo) && ofHasCurrentContext()) {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ebo) glDeleteBuffers(1, &ebo);
    }
    vao = vbo = ebo = 0;
    dirty = true;
}

// Leaves the VAO bound. Attributes sit in one buffer, one block after another.
void ofMesh::upload() const {
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);

    const size_t n = vertices.size();
    struct Block {
        GLuint location;
        GLint components;
        const void* data;
        size_t bytes;
    };
    // With 4 vertices, colours and texcoords but no normals, the blocks take 48, 64, 0 and 32
    // bytes: colours start at 48, texcoords at 112, and the total is 144. Surplus entries beyond n
    // are not sent.
    const Block blocks[] = {
        {kPosition, 3, vertices.data(), n * sizeof(ofVec3f)},
        {kColor, 4, colors.data(), hasColors() ? n * sizeof(ofFloatColor) : 0},
        {kNormal, 3, normals.data(), hasNormals() ? n * sizeof(ofVec3f) : 0},
        {kTexCoord, 2, texCoords.data(), hasTexCoords() ? n * sizeof(ofVec2f) : 0},
    };
    size_t total = 0;
    for (const Block& b : blocks) total += b.bytes;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_DYNAMIC_DRAW);
    size_t offset = 0;
    for (const Block& b : blocks) {
        if (b.bytes == 0) {
            // The VAO remembers enabled attributes, so one from an earlier upload must be switched
            // off for draw()'s constant to apply.
            glDisableVertexAttribArray(b.location);
            continue;
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(b.bytes), b.data);
        glVertexAttribPointer(b.location, b.components, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
        glEnableVertexAttribArray(b.location);
        offset += b.bytes;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (!indices.empty()) {
        if (!ebo) glGenBuffers(1, &ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);  // recorded in the VAO
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(ofIndexType)),
                     indices.data(), GL_DYNAMIC_DRAW);
    }
    dirty = false;
}

void ofMesh::draw() const {
    if (vertices.empty()) return;
    const bool textured = hasTexCoords() && kit::detail::textureBound();
    if (!kit::detail::prepareDraw(textured)) return;
    if (dirty || !vao)
        upload();
    else
        glBindVertexArray(vao);
    // Missing attributes read these constants (context state, so set on every draw).
    if (!hasColors()) glVertexAttrib4f(kColor, 1, 1, 1, 1);
    if (!hasNormals()) glVertexAttrib3f(kNormal, 0, 0, 1);
    if (!hasTexCoords()) glVertexAttrib2f(kTexCoord, 0, 0);
    // nullptr is offset 0 in the element buffer recorded in the VAO; GL_UNSIGNED_INT matches the
    // 32-bit ofIndexType.
    if (!indices.empty())
        glDrawElements(glMode(mode), static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    else
        glDrawArrays(glMode(mode), 0, static_cast<GLsizei>(vertices.size()));
    // Later element buffer bindings would otherwise be recorded in this mesh's VAO.
    glBindVertexArray(0);
}
