/*
 * Compiles GLSL stages, links them into one program and feeds its uniforms. Loading runs in a
 * fixed order: compile and attach the stages, bind attribute locations, then link, since bindings
 * count only at link time. begin() and end() form a chain through previous, with the kit's
 * current-shader pointer as its head; unload() and moving redirect that pointer when it names the
 * object being emptied. Uniform setters share one path that looks up the location, switches
 * programs if needed and switches back.
 */
#include "engine/kit/ofShader.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofTexture.h"
#include "engine/kit/ofUtils.h"

namespace {

const char* stageName(GLenum type) {
    switch (type) {
        case GL_VERTEX_SHADER: return "vertex";
        case GL_FRAGMENT_SHADER: return "fragment";
        case GL_GEOMETRY_SHADER: return "geometry";
        default: return "unknown";
    }
}

// The reported length counts the terminating NUL, so 1 or less means no text. Trailing newlines
// and NULs are cut; if nothing else is present, find_last_not_of gives npos, and npos + 1 wraps to
// 0, leaving an empty string.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return {};
    std::string log(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(log.find_last_not_of(std::string("\n\0", 2)) + 1);
    return log;
}

// Same steps as shaderLog(), but programs are queried through their own GL calls.
std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return {};
    std::string log(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(log.find_last_not_of(std::string("\n\0", 2)) + 1);
    return log;
}

// Quotes the source lines a compile log points at, so the user sees the text and not only a
// number. Drivers write "0:12(5): error" (Mesa), "0(12) : error" (NVIDIA) or "ERROR: 0:12:".
std::string quoteFailingLines(const std::string& log, const std::string& source) {
    // Only the second number is used, as the line: "0:12(5):" and "0(12) :" both yield 12. The
    // column 5 starts no match of its own, because ")" follows it.
    static const std::regex location(R"((\d+)[:(](\d+)[):(])");
    // A set, so a line named by several errors is quoted once, in ascending order; at most five
    // are collected.
    std::set<int> lines;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), location); it != std::sregex_iterator(); ++it) {
        lines.insert(std::stoi((*it)[2].str()));
        if (lines.size() >= 5) break;
    }
    std::vector<std::string> sourceLines;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) sourceLines.push_back(line);
    std::string quoted;
    for (int n : lines)
        if (n >= 1 && static_cast<size_t>(n) <= sourceLines.size())
            quoted += "\n  line " + std::to_string(n) + ": " + sourceLines[static_cast<size_t>(n) - 1];
    return quoted;
}

}  // namespace

ofShader::~ofShader() { unload(); }

ofShader::ofShader(ofShader&& other) noexcept { *this = std::move(other); }

// The old program is released first. Raw handles are exchanged for zeros so only one object
// deletes them, and if other was the kit's current shader, the kit is pointed here, so end() must
// now be called on this object.
ofShader& ofShader::operator=(ofShader&& other) noexcept {
    if (this == &other) return *this;
    unload();
    program = std::exchange(other.program, 0);
    stages = std::move(other.stages);
    other.stages.clear();
    linked = std::exchange(other.linked, false);
    lastLog = std::move(other.lastLog);
    label = std::move(other.label);
    locations = std::move(other.locations);
    other.locations.clear();
    previous = std::exchange(other.previous, nullptr);
    if (kit::detail::currentShader() == &other) kit::detail::setCurrentShader(this);
    return *this;
}

bool ofShader::load(const std::string& name) { return load(name + ".vert", name + ".frag"); }

// Any failure ends with nothing loaded, even if a program was loaded before. unload() leaves
// lastLog alone, so the reason is still readable afterwards.
bool ofShader::load(const std::string& vertPath, const std::string& fragPath) {
    unload();
    if (!setupShaderFromFile(GL_VERTEX_SHADER, vertPath) || !setupShaderFromFile(GL_FRAGMENT_SHADER, fragPath)) {
        unload();
        return false;
    }
    bindDefaults();
    if (!linkProgram()) {
        unload();
        return false;
    }
    return true;
}

bool ofShader::setupShaderFromFile(GLenum type, const std::string& path) {
    const std::string resolved = ofToDataPath(path);
    std::ifstream in(resolved, std::ios::binary);
    std::ostringstream text;
    // Opening a directory can succeed on some platforms, hence the separate test. An empty file
    // gets through and is compiled as empty text.
    if (in && !std::filesystem::is_directory(resolved)) text << in.rdbuf();
    if (!in || std::filesystem::is_directory(resolved)) {
        lastLog = "couldn't read " + std::string(stageName(type)) + " shader file \"" + resolved + "\"";
        ofLogError("ofShader") << lastLog;
        return false;
    }
    return setupShaderFromSource(type, text.str(), resolved);
}

// Compiling happens before the program is touched, so a failure leaves earlier stages and an
// earlier link as they were. A new stage has effect only after linkProgram().
bool ofShader::setupShaderFromSource(GLenum type, const std::string& source, const std::string& sourceName) {
    const GLuint shader = glCreateShader(type);
    if (!shader) {
        lastLog = "unsupported shader type for \"" + sourceName + "\"";
        ofLogError("ofShader") << lastLog;
        return false;
    }
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    lastLog = shaderLog(shader);
    if (!ok) {
        ofLogError("ofShader") << stageName(type) << " shader \"" << sourceName << "\" failed to compile:\n"
                               << lastLog << quoteFailingLines(lastLog, source);
        glDeleteShader(shader);
        return false;
    }
    if (!lastLog.empty()) ofLogVerbose("ofShader") << stageName(type) << " shader \"" << sourceName << "\":\n" << lastLog;

    if (!program) program = glCreateProgram();
    // One stage per type: a new vertex shader replaces the old one.
    for (auto it = stages.begin(); it != stages.end();) {
        GLint stageType = 0;
        glGetShaderiv(*it, GL_SHADER_TYPE, &stageType);
        if (static_cast<GLenum>(stageType) == type) {
            // Detach comes first because GL keeps a deleted shader alive while it is attached.
            glDetachShader(program, *it);
            glDeleteShader(*it);
            it = stages.erase(it);
        } else {
            ++it;
        }
    }
    glAttachShader(program, shader);
    stages.push_back(shader);
    label += (label.empty() ? "" : " + ") + sourceName;
    return true;
}

void ofShader::bindDefaults() {
    if (!program) return;
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "color");
    glBindAttribLocation(program, 2, "normal");
    glBindAttribLocation(program, 3, "texcoord");
}

bool ofShader::linkProgram() {
    if (!program) {
        lastLog = "linkProgram() with no compiled shader stage";
        ofLogError("ofShader") << lastLog;
        return false;
    }
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    lastLog = programLog(program);
    // A new link may assign different locations, so cached ones, including -1 entries, are dropped
    // even if it fails.
    locations.clear();
    linked = ok == GL_TRUE;
    if (!linked) ofLogError("ofShader") << "program \"" << label << "\" failed to link:\n" << lastLog;
    return linked;
}

// If this shader is current, the kit's pointer goes back to previous before the object is emptied.
// Shaders are still attached when flagged for deletion, and deleting the program frees them.
// Without a current context the ids are only forgotten.
void ofShader::unload() {
    if (kit::detail::currentShader() == this) kit::detail::setCurrentShader(previous);
    if (program && ofHasCurrentContext()) {
        for (GLuint s : stages) glDeleteShader(s);
        glDeleteProgram(program);  // GL defers this while the program is current
    }
    program = 0;
    stages.clear();
    linked = false;
    label.clear();
    locations.clear();
    previous = nullptr;
}

void ofShader::begin() {
    if (!linked) {
        ofLogWarning("ofShader") << "begin() on a program that is not loaded";
        return;
    }
    // A repeated begin() keeps the first previous; storing this there would make end() restore
    // this same shader.
    if (kit::detail::currentShader() != this) previous = kit::detail::currentShader();
    kit::detail::setCurrentShader(this);
    glUseProgram(program);
    kit::detail::uploadMatrices(*this);
}

void ofShader::end() {
    // Nested shaders must end in reverse order: after a.begin() and b.begin(), a.end() does
    // nothing until b.end() has made a current again.
    if (kit::detail::currentShader() != this) return;
    kit::detail::setCurrentShader(previous);
    glUseProgram(previous ? previous->program : 0);
    previous = nullptr;
}

GLint ofShader::getUniformLocation(const std::string& name) const {
    if (!linked) return -1;
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    const GLint location = glGetUniformLocation(program, name.c_str());
    // Missing names are cached as -1 too, so a setter called every frame asks GL once per name and
    // link.
    locations.emplace(name, location);
    return location;
}

template <class Fn>
void ofShader::withUniform(const std::string& name, Fn fn) const {
    const GLint location = getUniformLocation(name);
    if (location < 0) return;
    // GL 3.3 sets uniforms only on the current program; asking GL stays right after raw GL calls.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const bool swap = static_cast<GLuint>(current) != program;
    if (swap) glUseProgram(program);
    fn(location);
    if (swap) glUseProgram(static_cast<GLuint>(current));
}

void ofShader::setUniform1i(const std::string& name, int v) const {
    withUniform(name, [&](GLint l) { glUniform1i(l, v); });
}
void ofShader::setUniform2i(const std::string& name, int x, int y) const {
    withUniform(name, [&](GLint l) { glUniform2i(l, x, y); });
}
void ofShader::setUniform1f(const std::string& name, float v) const {
    withUniform(name, [&](GLint l) { glUniform1f(l, v); });
}
void ofShader::setUniform2f(const std::string& name, float x, float y) const {
    withUniform(name, [&](GLint l) { glUniform2f(l, x, y); });
}
void ofShader::setUniform3f(const std::string& name, float x, float y, float z) const {
    withUniform(name, [&](GLint l) { glUniform3f(l, x, y, z); });
}
void ofShader::setUniform4f(const std::string& name, float x, float y, float z, float w) const {
    withUniform(name, [&](GLint l) { glUniform4f(l, x, y, z, w); });
}
// In these array setters count is the number of array elements, not of scalars: setUniform3fv with
// count 2 reads 6 floats, so values must hold that many.
void ofShader::setUniform1iv(const std::string& name, const int* values, int count) const {
    withUniform(name, [&](GLint l) { glUniform1iv(l, count, values); });
}
void ofShader::setUniform1fv(const std::string& name, const float* values, int count) const {
    withUniform(name, [&](GLint l) { glUniform1fv(l, count, values); });
}
void ofShader::setUniform2fv(const std::string& name, const float* values, int count) const {
    withUniform(name, [&](GLint l) { glUniform2fv(l, count, values); });
}
void ofShader::setUniform3fv(const std::string& name, const float* values, int count) const {
    withUniform(name, [&](GLint l) { glUniform3fv(l, count, values); });
}
void ofShader::setUniform4fv(const std::string& name, const float* values, int count) const {
    withUniform(name, [&](GLint l) { glUniform4fv(l, count, values); });
}
// GL_FALSE means no transpose: GL takes the 16 floats in memory order as columns.
void ofShader::setUniformMatrix4f(const std::string& name, const ofMatrix4x4& m) const {
    withUniform(name, [&](GLint l) { glUniformMatrix4fv(l, 1, GL_FALSE, m.getPtr()); });
}

void ofShader::setUniformTexture(const std::string& name, const ofTexture& texture, int unit) const {
    setUniformTexture(name, GL_TEXTURE_2D, texture.getId(), unit);
}

// The texture is bound even if the program lacks the sampler name. Unit 0 is made active again
// because later binds act on the active unit.
void ofShader::setUniformTexture(const std::string& name, GLenum target, GLuint textureId, int unit) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(target, textureId);
    glActiveTexture(GL_TEXTURE0);
    setUniform1i(name, unit);
}
