#pragma once
// A GLSL program. Owns its GL objects (deleted on destruction or unload; move-only).
//
// Failures of outside input (missing file, shader text that does not compile or link) log under
// "ofShader" with the file name and the driver's log, and return false; getLastLog() keeps that log
// for the user interface.
//
// Uniform setters act on this program even outside begin()/end() (the kit swaps it in and back);
// names the program lacks are ignored. Locations are cached per name until the next link.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/kit/ofVectorMath.h"

class ofTexture;

class ofShader {
public:
    ofShader() = default;
    ~ofShader();
    ofShader(const ofShader&) = delete;
    ofShader& operator=(const ofShader&) = delete;
    ofShader(ofShader&& other) noexcept;
    ofShader& operator=(ofShader&& other) noexcept;

    // Reads "<name>.vert" and "<name>.frag" through ofToDataPath, binds the default attribute
    // locations and links.
    bool load(const std::string& name);
    bool load(const std::string& vertPath, const std::string& fragPath);
    // Compiles one stage and attaches it, replacing an earlier stage of that type. sourceName is
    // what log lines call the text.
    bool setupShaderFromSource(GLenum type, const std::string& source, const std::string& sourceName = "source");
    bool setupShaderFromFile(GLenum type, const std::string& path);
    // Attribute locations position 0, color 1, normal 2, texcoord 3; takes effect at the next link.
    void bindDefaults();
    bool linkProgram();
    void unload();
    bool isLoaded() const { return linked; }

    // Makes the program current for kit draws and uploads modelViewProjectionMatrix (and
    // modelViewMatrix, projectionMatrix) when it has them. end() restores the previous ofShader.
    void begin();
    void end();

    GLuint getProgram() const { return program; }
    // The most recent compile or link log (errors and warnings); empty when the driver said nothing.
    const std::string& getLastLog() const { return lastLog; }
    // -1 for names the program lacks.
    GLint getUniformLocation(const std::string& name) const;

    void setUniform1i(const std::string& name, int v) const;
    void setUniform2i(const std::string& name, int x, int y) const;
    void setUniform1f(const std::string& name, float v) const;
    void setUniform2f(const std::string& name, float x, float y) const;
    void setUniform3f(const std::string& name, float x, float y, float z) const;
    void setUniform4f(const std::string& name, float x, float y, float z, float w) const;
    void setUniform2f(const std::string& name, const ofVec2f& v) const { setUniform2f(name, v.x, v.y); }
    void setUniform3f(const std::string& name, const ofVec3f& v) const { setUniform3f(name, v.x, v.y, v.z); }
    void setUniform1iv(const std::string& name, const int* values, int count = 1) const;
    void setUniform1fv(const std::string& name, const float* values, int count = 1) const;
    void setUniform2fv(const std::string& name, const float* values, int count = 1) const;
    void setUniform3fv(const std::string& name, const float* values, int count = 1) const;
    void setUniform4fv(const std::string& name, const float* values, int count = 1) const;
    void setUniformMatrix4f(const std::string& name, const ofMatrix4x4& m) const;
    // Binds the texture on the unit (leaving GL_TEXTURE0 active) and points the sampler at it.
    // Unit 0 is where kit draws bind their own texture; use 1 and up for extra inputs.
    void setUniformTexture(const std::string& name, const ofTexture& texture, int unit) const;
    void setUniformTexture(const std::string& name, GLenum target, GLuint textureId, int unit) const;

private:
    // Runs fn with the program current, then restores whatever the kit had current.
    template <class Fn>
    void withUniform(const std::string& name, Fn fn) const;

    GLuint program = 0;
    std::vector<GLuint> stages;
    bool linked = false;
    std::string lastLog;
    std::string label;  // names the sources in link errors
    mutable std::unordered_map<std::string, GLint> locations;
    ofShader* previous = nullptr;  // the shader current before begin()
};
