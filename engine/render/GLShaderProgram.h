#pragma once
// One linked GLSL program built from a shader file with a vertex and a fragment section.

#include "engine/core/Math.h"

#include "engine/render/GLApi.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// A shader program for the OpenGL backend.
///
/// A shader file holds both stages, each inside `#ifdef VERTEX` / `#ifdef FRAGMENT`; the
/// version and precision lines are prepended here, so the same text compiles as GLSL 3.30 core
/// and as GLSL ES 3.00. Lines `//@default _Name v [v v v]` give the value a material
/// parameter takes when neither the material nor the renderer's block sets it; for a texture
/// the value is `white` (the default), `black` or `clear` (transparent). A line
/// `#include "Name.glsl"` takes the text of that file, from the same folder, in its place, so
/// that shaders can share a stage.
class GLShaderProgram {
public:
    /// A uniform the material (or property block) feeds: its name starts with '_'.
    struct MaterialUniform {
        std::string name;         ///< As the material names it, e.g. "_Color".
        GLenum type = GL_FLOAT;   ///< GL_FLOAT, GL_INT, GL_BOOL, GL_FLOAT_VEC4 or GL_SAMPLER_2D.
        GLint location = -1;
        Vector4 fallback{0.0f};   ///< Value without a setting (from the file's defaults); for samplers the colour of the texture read.
        int textureUnit = -1;     ///< Samplers: the unit they read.
    };

    /// Locations of the uniforms the engine itself sets (-1 where the shader has none).
    struct EngineUniforms {  // names as in the shader files: uModel, uViewProj, ...
        GLint model = -1, viewProj = -1, normalMatrix = -1, cameraPos = -1;
        GLint lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
        GLint pointCount = -1, pointPos = -1, pointColor = -1, pointRange = -1;
        GLint fogColor = -1, fogParams = -1;
        GLint shadowMatrix = -1, shadowMap = -1, shadowParams = -1;
        GLint alphaOnly = -1;
    };

    ~GLShaderProgram();
    GLShaderProgram(const GLShaderProgram&) = delete;
    GLShaderProgram& operator=(const GLShaderProgram&) = delete;

    /// Reads and builds `file`; null with `error` naming the file (and the compiler's log).
    static std::unique_ptr<GLShaderProgram> Load(const std::string& file, bool es, std::string& error);
    /// Reads `file` with its `#include` lines replaced by the files they name (a plain file name
    /// in the same folder, included files may include others, four deep at most). False with
    /// `error` = "FILE:LINE: what" when a file cannot be read or an include is not allowed.
    static bool ReadSource(const std::string& file, std::string& text, std::string& error);
    /// Builds from source text; `what` names it in errors.
    static std::unique_ptr<GLShaderProgram> Build(const std::string& source, const std::string& what, bool es,
                                                  std::string& error);
    /// The lines put before a stage's source.
    static std::string Header(bool es, const char* stageDefine);

    GLuint id() const { return id_; }  ///< The GL program object.
    /// Locations of the engine's own uniforms.
    const EngineUniforms& engineUniforms() const { return engine_; }
    /// The material-fed uniforms, samplers with their units.
    const std::vector<MaterialUniform>& materialUniforms() const { return material_; }
    /// Number of texture units the material samplers use (engine samplers come after).
    int materialUnitCount() const { return units_; }

private:
    GLShaderProgram() = default;
    GLuint id_ = 0;
    std::vector<MaterialUniform> material_;
    EngineUniforms engine_;
    int units_ = 0;
};

}  // namespace engine
