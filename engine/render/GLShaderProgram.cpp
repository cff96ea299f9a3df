/*
 * Turns one shader text into a linked GL program and a table of the uniforms to feed. Load expands
 * the includes through ReadSource and passes the text to Build, which compiles it twice, with a
 * different define in front each time to switch on one stage's section. After linking, Build looks
 * up the engine's uniforms by fixed names and collects the material's from the program's active
 * uniforms, giving each a fallback from the text's default lines. Failures come back as null or
 * false with a message in `error`. Building and destroying a program both need a current GL
 * context.
 */
#include "engine/render/GLShaderProgram.h"

#include <exception>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// GL counts the terminating zero in the length, so the buffer has room for it, and returning
// through c_str() cuts the text there. With no log the buffer is still one zero byte and the
// result is empty.
std::string CompileLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

std::string LinkLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.c_str();
}

// Returns a shader the caller must delete, or 0 with `error` set and nothing left to free.
GLuint Compile(GLenum stage, const std::string& text, const std::string& what, std::string& error) {
    GLuint s = glCreateShader(stage);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = what + ": " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage does not compile: " +
                CompileLog(s);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// "//@default _Name 1 0 0 1" lines.
std::unordered_map<std::string, Vector4> Defaults(const std::string& source) {
    std::unordered_map<std::string, Vector4> out;
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        // The marker may stand anywhere in a line, and the 10 skipped below is its length. When a
        // name appears twice, the later line wins.
        const auto at = line.find("//@default");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 10));
        std::string name;
        words >> name;
        std::string first;
        words >> first;
        if (name.empty() || first.empty()) continue;
        if (first == "white" || first == "black" || first == "clear") {
            out[name] = first == "white" ? Vector4(1.0f) : first == "black" ? Vector4(0, 0, 0, 1) : Vector4(0.0f);
            continue;
        }
        Vector4 v(0.0f);
        int n = 0;
        try {
            v[n++] = std::stof(first);
        } catch (const std::exception&) {
            continue;
        }
        // Components not given stay 0: "_Name 1 0.5" yields (1, 0.5, 0, 0). Reading stops at four
        // values or at the first word that is no number.
        for (float f; n < 4 && words >> f; ++n) v[n] = f;
        out[name] = v;
    }
    return out;
}

}  // namespace

std::string GLShaderProgram::Header(bool es, const char* stageDefine) {
    std::string h = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
                       : "#version 330 core\n";
    h += "#define ";
    h += stageDefine;
    h += "\n";
    return h;
}

namespace {

constexpr int kIncludeDepth = 4;

// Appends to `out` as it goes, so included text lands exactly where its line stood; after a
// failure `out` holds the part read so far.
bool ReadExpanded(const std::string& file, int depth, std::string& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot read the shader file";
        return false;
    }
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0: the folder is empty and
    // includes are opened relative to the working directory.
    const std::string folder = file.substr(0, file.find_last_of('/') + 1);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 8, "#include") != 0) {
            out += line;
            out += '\n';
            continue;
        }
        const std::string where = file + ":" + std::to_string(number) + ": ";
        const std::size_t open = line.find('"', start + 8);
        const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        // The file is opened as binary, so a Windows line end leaves a '\r' after the closing
        // quote, which is allowed here.
        if (close == std::string::npos || line.find_first_not_of(" \t\r", close + 1) != std::string::npos) {
            error = where + "expected #include \"Name.glsl\"";
            return false;
        }
        const std::string name = line.substr(open + 1, close - open - 1);
        // Only files of the shader's own folder: an include cannot reach anything else.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name == "." || name == "..") {
            error = where + "cannot include \"" + name + "\": only a file of the same folder can be included";
            return false;
        }
        // The top file has depth 0, so a file at depth 4 is still read but may include nothing.
        // This also ends a file that includes itself.
        if (depth >= kIncludeDepth) {
            error = where + "cannot include \"" + name + "\": includes nest more than " +
                    std::to_string(kIncludeDepth) + " deep";
            return false;
        }
        if (!ReadExpanded(folder + name, depth + 1, out, error)) {
            // Each level puts its own place in front, so the message leads from the outermost file
            // to the actual fault.
            error = where + "in the file it includes: " + error;
            return false;
        }
    }
    return true;
}

}  // namespace

bool GLShaderProgram::ReadSource(const std::string& file, std::string& text, std::string& error) {
    text.clear();
    return ReadExpanded(file, 0, text, error);
}

std::unique_ptr<GLShaderProgram> GLShaderProgram::Load(const std::string& file, bool es, std::string& error) {
    std::string text;
    if (!ReadSource(file, text, error)) return nullptr;
    return Build(text, file, es, error);
}

std::unique_ptr<GLShaderProgram> GLShaderProgram::Build(const std::string& source, const std::string& what, bool es,
                                                        std::string& error) {
    if (source.find("#ifdef VERTEX") == std::string::npos || source.find("#ifdef FRAGMENT") == std::string::npos) {
        error = what + ": expected an \"#ifdef VERTEX\" and an \"#ifdef FRAGMENT\" section";
        return nullptr;
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, Header(es, "VERTEX") + source, what, error);
    if (!vs) return nullptr;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, Header(es, "FRAGMENT") + source, what, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    std::unique_ptr<GLShaderProgram> p(new GLShaderProgram());
    p->id_ = glCreateProgram();
    glAttachShader(p->id_, vs);
    glAttachShader(p->id_, fs);
    glLinkProgram(p->id_);
    // GL keeps attached shaders alive until the program goes, so they can be released here, before
    // the link result is known.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p->id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = what + ": does not link: " + LinkLog(p->id_);
        // Dropping `p` deletes the failed program.
        return nullptr;
    }

    EngineUniforms& e = p->engine_;
    auto at = [&](const char* n) { return glGetUniformLocation(p->id_, n); };
    e.model = at("uModel");
    e.viewProj = at("uViewProj");
    e.normalMatrix = at("uNormalMatrix");
    e.cameraPos = at("uCameraPos");
    e.lightDir = at("uLightDir");
    e.lightColor = at("uLightColor");
    e.ambientSky = at("uAmbientSky");
    e.ambientGround = at("uAmbientGround");
    e.pointCount = at("uPointCount");
    e.pointPos = at("uPointPos");
    e.pointColor = at("uPointColor");
    e.pointRange = at("uPointRange");
    e.fogColor = at("uFogColor");
    e.fogParams = at("uFogParams");
    e.shadowMatrix = at("uShadowMatrix");
    e.shadowMap = at("uShadowMap");
    e.shadowParams = at("uShadowParams");
    e.alphaOnly = at("uAlphaOnly");

    const auto defaults = Defaults(source);
    GLint count = 0;
    glGetProgramiv(p->id_, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1i writes to the program in use, so this one must be bound while sampler units are
    // assigned. Build leaves no program bound afterwards.
    glUseProgram(p->id_);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p->id_, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        std::string n(name, static_cast<std::size_t>(length));
        if (n.empty() || n[0] != '_') continue;
        if (type != GL_FLOAT && type != GL_INT && type != GL_BOOL && type != GL_FLOAT_VEC4 && type != GL_SAMPLER_2D)
            continue;
        MaterialUniform u;
        u.name = n;
        u.type = type;
        u.location = glGetUniformLocation(p->id_, name);
        // White comes first so that a default line can replace it; other types start from zero.
        if (type == GL_SAMPLER_2D) u.fallback = Vector4(1.0f);
        if (auto it = defaults.find(n); it != defaults.end()) u.fallback = it->second;
        if (type == GL_SAMPLER_2D) {
            u.textureUnit = p->units_++;
            glUniform1i(u.location, u.textureUnit);
        }
        p->material_.push_back(std::move(u));
    }
    // With two material samplers on units 0 and 1, the shadow map gets 2. Left at its initial 0 it
    // would share a unit with a sampler of another type, which GL refuses at draw time.
    if (e.shadowMap >= 0) glUniform1i(e.shadowMap, p->units_);  // the first unit after the material's
    glUseProgram(0);
    return p;
}

GLShaderProgram::~GLShaderProgram() {
    if (id_) glDeleteProgram(id_);
}


}  // namespace engine
