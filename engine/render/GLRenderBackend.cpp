/*
 * Draws camera passes, debug lines and UI quads with OpenGL into an off-screen image, then copies
 * that image to the window. Init must succeed first; each frame then runs from BeginFrame through
 * the draw calls to EndFrame, after which ReadFrame can fetch the result. GPU copies of meshes,
 * skins, textures and render targets are made on first use, refreshed when out of date and dropped
 * once their source is gone. A draw picks its program, fills in material values, then camera
 * values, then issues geometry. GL state persists between calls, so the order of binds matters
 * throughout.
 */
#include "engine/render/GLRenderBackend.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/ColorVertex.h"
#include "engine/render/GLShaderProgram.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/UIDrawList.h"

#include "engine/render/GLApi.h"
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

// Sizes the light arrays in CameraState and caps what Prepare copies into them; further point
// lights are left out for that camera.
constexpr int kMaxPointLights = 4;
// Attribute locations shared by the mesh and stream layouts. The shaders' inputs have to use the
// same numbers, or they read the wrong data.
constexpr GLuint kPosition = 0, kNormal = 1, kUV = 2, kColor = 3, kLocal = 4, kUV1 = 5;
// 3 + 3 + 2 + 4 + 2 floats, 56 bytes a vertex. PackVertex and MeshAttributes both spell out this
// layout and must change together with it.
constexpr int kMeshFloats = 14;  // position, normal, uv, colour, second uv
constexpr int kMeshStride = kMeshFloats * sizeof(float);

// Interleaves one vertex of a mesh for upload; a mesh without colours is white.
void PackVertex(float* p, const Mesh& mesh, std::size_t i, Vector3 position, Vector3 normal) {
    const auto& uv = mesh.uv(0);
    const auto& uv1 = mesh.uv(1);
    const auto& colors = mesh.colors();
    p[0] = position.x, p[1] = position.y, p[2] = position.z;
    p[3] = normal.x, p[4] = normal.y, p[5] = normal.z;
    // Missing texture coordinates are skipped, not written, so the caller must hand over zeroed
    // memory; both callers fill `packed` with 0 first.
    if (i < uv.size()) p[6] = uv[i].x, p[7] = uv[i].y;
    const Color c = i < colors.size() ? colors[i] : Color(1.0f);
    p[8] = c.r, p[9] = c.g, p[10] = c.b, p[11] = c.a;
    if (i < uv1.size()) p[12] = uv1[i].x, p[13] = uv1[i].y;
}

// GPU copy of a mesh, cached under its address. The weak owner lets the mesh die and also tells a
// new mesh at a reused address from the old one; a vao of 0 means no GL objects exist yet.
struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    int indexSize = 2;
    std::vector<SubMeshDescriptor> subMeshes;
};

// World-space vertices of one skinned renderer. `bakedFrame` is the frame of the last attempt and
// `baked` whether it succeeded, so a failure is not retried for every sub-mesh and camera of the
// frame. Indices come from the mesh's own buffer.
struct GpuSkin {
    std::shared_ptr<detail::Liveness> life;
    GLuint vao = 0, vbo = 0;
    int bakedFrame = -1;
    bool baked = false;
};

// GPU copy of an image. Filter and wrap are remembered apart from the version because they can
// change without the pixels changing, and then only the sampling parameters are set again.
struct GpuTexture {
    std::weak_ptr<Texture> owner;
    std::uint64_t version = 0;
    GLuint id = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
};

struct GpuTarget {
    std::weak_ptr<Texture> owner;
    std::uint64_t version = 0;
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

// What every draw of one camera shares.
struct CameraState {
    Matrix4x4 viewProj{1.0f};
    Vector3 position{0.0f};
    Vector3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    bool orthographic = false;
    Vector3 lightDir{0, -1, 0};
    Vector3 lightColor{0.0f};
    int pointCount = 0;
    Vector3 pointPos[kMaxPointLights];
    Vector3 pointColor[kMaxPointLights];
    float pointRange[kMaxPointLights] = {};
    Vector3 fogColor{1.0f};
    Vector3 fogParams{0.0f};
    bool shadowOn = false;
    Matrix4x4 shadowMatrix{1.0f};
    float normalOffset = 0.0f;
};

// View matrix for a left-handed pose: the inverse moves the world in front of the viewer, then z
// flips. From the origin with no rotation, (0, 0, 5) becomes (0, 0, -5), which glm's right-handed
// projections treat as in front.
Matrix4x4 MirroredView(Vector3 position, Quaternion rotation) {
    return glm::scale(Matrix4x4(1.0f), Vector3(1, 1, -1)) * glm::inverse(Math::TRS(position, rotation, Vector3(1.0f)));
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::char_traits<char>::length(tail);
    // The length test comes first: with a shorter string the subtraction would wrap round to a
    // huge unsigned position.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void DeleteMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
}

}  // namespace

// Everything that lives as long as the backend: programs, per-object GPU caches, the shared render
// targets and scratch vectors that keep their capacity between draws. Caches are keyed by raw
// pointer, so each entry also holds something that tells whether the object is still the same.
struct GLRenderBackend::Impl {
    std::string directory;
    std::unordered_map<std::string, std::unique_ptr<GLShaderProgram>> programs;
    // Names already reported, so that each unknown shader is logged once rather than on every
    // draw.
    std::unordered_set<std::string> unknownShaders;
    GLShaderProgram* lit = nullptr;
    GLShaderProgram* ui = nullptr;
    GLShaderProgram* shadow = nullptr;
    GLShaderProgram* line = nullptr;

    GLuint white = 0, black = 0, clear = 0;
    GLuint streamVao = 0, streamVbo = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Renderer*, GpuSkin> skins;
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::unordered_map<const Texture*, GpuTarget> targets;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 2048;  // texels a side of the shadow map
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, resolveFbo = 0, resolveColor = 0;
    int sceneWidth = 0, sceneHeight = 0, samples = 0;
    int frame = 0;
    // True while the resolve image holds a finished frame; a resize clears it.
    bool frameComplete = false;
    bool reportedError = false;

    // Scratch space shared by the draws: its contents must be uploaded before the next draw
    // refills it.
    std::vector<ColorVertex> stream;
    std::vector<float> packed;
    std::vector<Vector3> bakedPositions, bakedNormals;
    Material blank{"UI"};

    // ----- resources -----

    GLShaderProgram* ProgramFor(const std::string& shader) {
        if (auto it = programs.find(shader); it != programs.end()) return it->second.get();
        // Any other name containing "Transparent" shares the Unlit program; blending is not
        // decided here but by the draw's render queue.
        if (shader.find("Transparent") != std::string::npos) return programs["Unlit"].get();
        if (unknownShaders.insert(shader).second)
            Log::Error("shader \"" + shader + "\" is not known; drawing with Lit");
        return lit;
    }

    // Returns the up-to-date GPU copy, uploading when the mesh is new, its version moved on, or
    // the address now belongs to another mesh. Existing GL objects are reused for the new
    // contents. After an upload no vertex array is bound, so callers bind the one they draw with.
    GpuMesh* MeshFor(const std::shared_ptr<Mesh>& mesh) {
        if (!mesh) return nullptr;
        GpuMesh& g = meshes[mesh.get()];
        if (g.vao && g.owner.lock() == mesh && g.version == mesh->version()) return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.owner = mesh;
        g.version = mesh->version();
        const auto& v = mesh->vertices();
        const auto& n = mesh->normals();
        packed.assign(v.size() * kMeshFloats, 0.0f);
        for (std::size_t i = 0; i < v.size(); ++i) {
            PackVertex(&packed[i * kMeshFloats], *mesh, i, v[i], i < n.size() ? n[i] : Vector3(0, 1, 0));
        }
        // The vertex array must be bound before the buffers: the attribute pointers and the index
        // buffer are recorded in whichever one is current.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(float)), packed.data(), GL_STATIC_DRAW);
        MeshAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        const auto& idx = mesh->indexBuffer();
        if (mesh->indexFormat() == IndexFormat::UInt16) {
            // Indices are narrowed to 16 bits, so the mesh may only claim this format when each
            // index is at most 65535.
            std::vector<std::uint16_t> small(idx.begin(), idx.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(small.size() * 2), small.data(), GL_STATIC_DRAW);
            g.indexType = GL_UNSIGNED_SHORT;
            g.indexSize = 2;
        } else {
            std::vector<std::uint32_t> wide(idx.begin(), idx.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(wide.size() * 4), wide.data(), GL_STATIC_DRAW);
            g.indexType = GL_UNSIGNED_INT;
            g.indexSize = 4;
        }
        g.subMeshes.clear();
        for (int s = 0; s < mesh->subMeshCount(); ++s) g.subMeshes.push_back(mesh->GetSubMesh(s));
        // Unbound so that a later index-buffer bind cannot overwrite the one recorded here.
        glBindVertexArray(0);
        return &g;
    }

    // Position, normal, uv, colour, second uv; the quad-local coordinate reads the uv too.
    static void MeshAttributes() {
        // Each pointer takes the array buffer bound at this moment, so callers bind the target
        // vertex array and buffer first. Offsets count floats: position 0, normal 3, uv 6, colour
        // 8, second uv 12.
        glEnableVertexAttribArray(kPosition);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(kNormal);
        glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(kUV);
        glVertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(kLocal);
        glVertexAttribPointer(kLocal, 2, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(kColor);
        glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(8 * sizeof(float)));
        glEnableVertexAttribArray(kUV1);
        glVertexAttribPointer(kUV1, 2, GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<void*>(12 * sizeof(float)));
    }

    // Deformed once per frame, however many cameras and sub-meshes draw it.
    GpuSkin* SkinFor(const SkinnedMeshRenderer& r, const GpuMesh& mesh) {
        GpuSkin& s = skins[&r];
        // A dead life means the entry was left by an earlier renderer at this address. Its GL
        // objects are taken over, and -1 forces a bake because frames count from 0.
        if (!s.vao || !s.life || !s.life->alive) {
            if (!s.vao) {
                glGenVertexArrays(1, &s.vao);
                glGenBuffers(1, &s.vbo);
            }
            s.life = r.liveness();
            s.bakedFrame = -1;
        }
        if (s.bakedFrame != frame) {
            s.bakedFrame = frame;
            s.baked = r.BakeWorld(bakedPositions, bakedNormals);
            if (s.baked) {
                packed.assign(bakedPositions.size() * kMeshFloats, 0.0f);
                for (std::size_t i = 0; i < bakedPositions.size(); ++i) {
                    // Only positions and normals are deformed; uv and colour come from the shared
                    // mesh by the same index. BakeWorld has to fill as many normals as positions.
                    PackVertex(&packed[i * kMeshFloats], *r.sharedMesh, i, bakedPositions[i], bakedNormals[i]);
                }
                glBindVertexArray(s.vao);
                glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(float)), packed.data(),
                             GL_STREAM_DRAW);
                MeshAttributes();
            }
        }
        // Null sends DrawMeshItem on to the undeformed mesh.
        if (!s.baked) return nullptr;
        glBindVertexArray(s.vao);
        // Bound again on each call because the index buffer belongs to the mesh, which can change
        // while this vertex array stays the same.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
        return &s;
    }

    // Null for anything that is not a render texture with a real size. The storage is made again
    // when the version changes, under the same GL names.
    GpuTarget* TargetFor(const std::shared_ptr<Texture>& tex) {
        auto* rt = dynamic_cast<RenderTexture*>(tex.get());
        if (!rt || rt->width() <= 0 || rt->height() <= 0) return nullptr;
        GpuTarget& t = targets[rt];
        if (t.fbo && t.owner.lock() == tex && t.version == rt->version()) return &t;
        if (!t.fbo) {
            glGenFramebuffers(1, &t.fbo);
            glGenTextures(1, &t.color);
            glGenRenderbuffers(1, &t.depth);
        }
        t.owner = tex;
        t.version = rt->version();
        t.width = rt->width();
        t.height = rt->height();
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        const GLint filter = rt->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        const GLint wrap = rt->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        // Colour goes to a texture so that materials can sample it later, whereas depth is only
        // needed while drawing and uses a renderbuffer.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        if (rt->depthBits() > 0) {
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, rt->depthBits() == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                                  t.width, t.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("render texture \"" + rt->name + "\" cannot be drawn into");
        return &t;
    }

    // The GL texture of `tex` (white when there is none), with its size in `size`.
    GLuint TextureId(const std::shared_ptr<Texture>& tex, Vector2& size) {
        size = Vector2(1.0f);
        if (!tex || tex->isDestroyed() || tex->width() <= 0 || tex->height() <= 0) return white;
        size = Vector2(static_cast<float>(tex->width()), static_cast<float>(tex->height()));
        if (GpuTarget* t = TargetFor(tex)) return t->color;
        auto* image = dynamic_cast<Texture2D*>(tex.get());
        if (!image || image->pixels().empty()) return white;
        GpuTexture& g = textures[image];
        const bool fresh = !g.id || g.owner.lock() != tex || g.version != image->version();
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        if (fresh) {
            g.owner = tex;
            g.version = image->version();
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width(), image->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         image->pixels().data());
            // Needed whatever the filter: a later switch to a smooth filter only changes
            // parameters, and without mipmaps the texture would then be incomplete.
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        if (fresh || g.filter != image->filterMode || g.wrap != image->wrapMode) {
            g.filter = image->filterMode;
            g.wrap = image->wrapMode;
            const bool point = g.filter == FilterMode::Point;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
            const GLint wrap = g.wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        }
        return g.id;
    }

    // Reads a sampler's fallback as one of three one-texel images. Alpha below 0.5 means clear,
    // whatever the colour; otherwise red decides, so (0, 0, 0, 1) is black and (1, 1, 1, 1) is
    // white.
    GLuint DefaultTexture(Vector4 color) const {
        if (color.a < 0.5f) return clear;
        return color.r < 0.5f ? black : white;
    }

    // ----- parameters -----

    // Sources in priority order: per-draw values, the renderer's block, the material.
    struct Sources {
        const ShaderParameters* list[3] = {nullptr, nullptr, nullptr};
    };

    // The first source with the name wins, whether it stores a float or an int; a lower source is
    // not asked even if its type fits better. The uniform's fallback comes last.
    static float FloatOf(const Sources& s, const GLShaderProgram::MaterialUniform& u) {
        for (const ShaderParameters* p : s.list) {
            if (!p) continue;
            if (p->HasFloat(u.name)) return p->GetFloat(u.name);
            if (p->HasInt(u.name)) return static_cast<float>(p->GetInt(u.name));
        }
        return u.fallback.x;
    }
    static int IntOf(const Sources& s, const GLShaderProgram::MaterialUniform& u) {
        for (const ShaderParameters* p : s.list) {
            if (!p) continue;
            if (p->HasInt(u.name)) return p->GetInt(u.name);
            // Rounded, not cut off: 1.6 becomes 2.
            if (p->HasFloat(u.name)) return static_cast<int>(std::lround(p->GetFloat(u.name)));
        }
        return static_cast<int>(std::lround(u.fallback.x));
    }
    static Vector4 VectorOf(const Sources& s, const std::string& name, Vector4 fallback) {
        for (const ShaderParameters* p : s.list) {
            if (!p) continue;
            if (p->HasColor(name)) return p->GetColor(name);
            if (p->HasVector(name)) return p->GetVector(name);
        }
        return fallback;
    }
    // A source that reports the name ends the search even if the texture it returns is null; the
    // caller then picks a default.
    static std::shared_ptr<Texture> TextureOf(const Sources& s, const std::string& name) {
        for (const ShaderParameters* p : s.list)
            if (p && p->HasTexture(name)) return p->GetTexture(name);
        return nullptr;
    }

    // Sets the program's material uniforms from the sources. The program must already be in use,
    // since glUniform calls act on the current one, and unit 0 is made active again at the end for
    // the code that follows.
    void ApplyMaterial(GLShaderProgram& p, const Sources& s) {
        for (const auto& u : p.materialUniforms()) {
            switch (u.type) {
                case GL_FLOAT: glUniform1f(u.location, FloatOf(s, u)); break;
                case GL_INT:
                case GL_BOOL: glUniform1i(u.location, IntOf(s, u)); break;
                case GL_FLOAT_VEC4:
                    if (EndsWith(u.name, "_TexelSize")) {
                        // Size only: uploading here would rebind the active unit of another sampler.
                        const auto tex = TextureOf(s, u.name.substr(0, u.name.size() - 10));
                        const bool sized = tex && !tex->isDestroyed() && tex->width() > 0 && tex->height() > 0;
                        const Vector2 size = sized ? Vector2(static_cast<float>(tex->width()), static_cast<float>(tex->height()))
                                                   : Vector2(1.0f);
                        // The suffix's 10 characters are cut off to find the texture:
                        // "_MainTex_TexelSize" reads "_MainTex", and 256 by 128 texels give
                        // (1/256, 1/128, 256, 128).
                        glUniform4f(u.location, 1.0f / size.x, 1.0f / size.y, size.x, size.y);
                    } else {
                        glUniform4fv(u.location, 1, glm::value_ptr(VectorOf(s, u.name, u.fallback)));
                    }
                    break;
                case GL_SAMPLER_2D: {
                    Vector2 size;
                    const auto tex = TextureOf(s, u.name);
                    // TextureId binds while it uploads, so the sampler's own unit must be the active one.
                    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
                    GLuint id = TextureId(tex, size);
                    // The sampler's fallback applies only where no live texture was given; one
                    // that exists without pixels stays white.
                    if (id == white && (!tex || tex->isDestroyed())) id = DefaultTexture(u.fallback);
                    glBindTexture(GL_TEXTURE_2D, id);
                    break;
                }
                default: break;
            }
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // Uploads what the camera and the object's placement decide. Uniforms a shader lacks have
    // location -1, and testing for it saves the work; GL would ignore the call anyway. Like
    // ApplyMaterial it needs the program in use.
    void ApplyCamera(GLShaderProgram& p, const CameraState& cs, const Matrix4x4& model, bool receiveShadows) {
        const auto& e = p.engineUniforms();
        glUniformMatrix4fv(e.viewProj, 1, GL_FALSE, glm::value_ptr(cs.viewProj));
        glUniformMatrix4fv(e.model, 1, GL_FALSE, glm::value_ptr(model));
        if (e.normalMatrix >= 0) {
            // Normals need the inverse transpose, or a non-uniform scale would tilt them: a slope
            // stretched along x has normals that lean away from x, not towards it.
            const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix3fv(e.normalMatrix, 1, GL_FALSE, glm::value_ptr(n));
        }
        if (e.cameraPos >= 0) glUniform3fv(e.cameraPos, 1, glm::value_ptr(cs.position));
        if (e.lightDir >= 0) glUniform3fv(e.lightDir, 1, glm::value_ptr(cs.lightDir));
        if (e.lightColor >= 0) glUniform3fv(e.lightColor, 1, glm::value_ptr(cs.lightColor));
        if (e.ambientSky >= 0) glUniform3fv(e.ambientSky, 1, glm::value_ptr(Vector3(RenderSettings::ambientSky)));
        if (e.ambientGround >= 0)
            glUniform3fv(e.ambientGround, 1, glm::value_ptr(Vector3(RenderSettings::ambientGround)));
        if (e.pointCount >= 0) {
            glUniform1i(e.pointCount, cs.pointCount);
            if (cs.pointCount > 0) {
                glUniform3fv(e.pointPos, cs.pointCount, glm::value_ptr(cs.pointPos[0]));
                glUniform3fv(e.pointColor, cs.pointCount, glm::value_ptr(cs.pointColor[0]));
                glUniform1fv(e.pointRange, cs.pointCount, cs.pointRange);
            }
        }
        if (e.fogColor >= 0) glUniform3fv(e.fogColor, 1, glm::value_ptr(cs.fogColor));
        if (e.fogParams >= 0) glUniform3fv(e.fogParams, 1, glm::value_ptr(cs.fogParams));
        if (e.shadowParams >= 0) {
            const bool on = cs.shadowOn && receiveShadows;
            // Strength and filter come from the global settings. The filter is either 9 taps or 1:
            // a setting of 4 gives 1 and 16 gives 9.
            glUniform4f(e.shadowParams, on ? 1.0f : 0.0f, RenderSettings::shadowStrength, cs.normalOffset,
                        RenderSettings::shadowFilterTaps >= 9 ? 9.0f : 1.0f);
            glUniformMatrix4fv(e.shadowMatrix, 1, GL_FALSE, glm::value_ptr(cs.shadowMatrix));
            // The shadow map takes the unit just past the material's samplers, so it displaces
            // none of their textures.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p.materialUnitCount()));
            glBindTexture(GL_TEXTURE_2D, shadowTex);
            glActiveTexture(GL_TEXTURE0);
        }
    }

    // ----- geometry -----

    void DrawStream(const std::vector<ColorVertex>& verts, GLenum mode) {
        if (verts.empty()) return;
        glBindVertexArray(streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
        // Replaces the whole buffer, which lets the driver hand out fresh memory instead of
        // waiting for earlier draws. The buffer name stays the same, so the pointers recorded in
        // Init still hold.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ColorVertex)), verts.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(mode, 0, static_cast<GLsizei>(verts.size()));
    }

    static void DrawRange(const GpuMesh& g, int subMesh) {
        if (subMesh < 0 || subMesh >= static_cast<int>(g.subMeshes.size())) return;
        const SubMeshDescriptor& d = g.subMeshes[static_cast<std::size_t>(subMesh)];
        if (d.indexCount <= 0) return;
        // GL wants the start in bytes: indexStart 300 is offset 600 with 16-bit indices and 1200
        // with 32-bit ones.
        glDrawElements(GL_TRIANGLES, d.indexCount, g.indexType,
                       reinterpret_cast<void*>(static_cast<std::size_t>(d.indexStart) * static_cast<std::size_t>(g.indexSize)));
    }

    // Binds and draws a mesh or skinned item; `model` is set to what the vertices need.
    template <class SetModel>
    void DrawMeshItem(const DrawItem& item, SetModel&& setModel) {
        GpuMesh* g = MeshFor(item.mesh);
        if (!g) return;
        if (item.kind == RendererKind::SkinnedMesh) {
            // SkinFor leaves its own vertex array bound on success. On failure control falls
            // through and the mesh is drawn undeformed at the item's placement.
            if (SkinFor(static_cast<const SkinnedMeshRenderer&>(*item.renderer), *g)) {
                setModel(Matrix4x4(1.0f));  // already in world space
                DrawRange(*g, item.subMesh);
                return;
            }
        }
        glBindVertexArray(g->vao);
        setModel(item.localToWorld);
        DrawRange(*g, item.subMesh);
    }

    // ----- passes -----

    CameraState Prepare(const CameraPass& pass) {
        // Gathers a camera's shared values, choosing its lights, and may draw the shadow map on
        // the way. That changes framebuffer, viewport and depth state, so DrawCamera binds its
        // target only afterwards.
        CameraState cs;
        cs.viewProj = pass.projection * pass.view;
        cs.position = pass.position;
        cs.right = pass.rotation * Vector3(1, 0, 0);
        cs.up = pass.rotation * Vector3(0, 1, 0);
        cs.forward = pass.rotation * Vector3(0, 0, 1);
        cs.orthographic = pass.orthographic;
        const LightData* sun = nullptr;
        std::vector<const LightData*> points;
        for (const LightData& l : pass.lights) {
            if (l.type == LightType::Directional) {
                // The first directional light in the pass is the sun; later ones are ignored.
                if (!sun) sun = &l;
            } else {
                points.push_back(&l);
            }
        }
        if (sun) {
            cs.lightDir = sun->direction;
            cs.lightColor = Vector3(sun->color);
        }
        // The nearest point lights matter most.
        std::sort(points.begin(), points.end(), [&](const LightData* a, const LightData* b) {
            return glm::length(a->position - pass.position) < glm::length(b->position - pass.position);
        });
        cs.pointCount = std::min(static_cast<int>(points.size()), kMaxPointLights);
        for (int i = 0; i < cs.pointCount; ++i) {
            cs.pointPos[i] = points[static_cast<std::size_t>(i)]->position;
            cs.pointColor[i] = Vector3(points[static_cast<std::size_t>(i)]->color);
            cs.pointRange[i] = points[static_cast<std::size_t>(i)]->range;
        }
        // A fog colour with zero alpha means follow the camera's background, so distant objects
        // fade into what was cleared behind them.
        cs.fogColor = RenderSettings::fogColor.a > 0.0f ? Vector3(RenderSettings::fogColor) : Vector3(pass.clearColor);
        cs.fogParams = Vector3(RenderSettings::fogStart, RenderSettings::fogEnd, RenderSettings::fog ? 1.0f : 0.0f);
        // Without a sun that casts shadows, or without casters, the map would be of no use, so it
        // is not drawn and ApplyCamera sends 0 for shadows.
        cs.shadowOn = sun && sun->shadows && !pass.shadowCasters.empty();
        if (cs.shadowOn) RenderShadowMap(pass, cs);
        return cs;
    }

    void RenderShadowMap(const CameraPass& pass, CameraState& cs) {
        // Fit the light's box round the part of the view where shadows are drawn.
        const float aspect = pass.height > 0 ? static_cast<float>(pass.width) / static_cast<float>(pass.height) : 1.0f;
        const float nearD = pass.nearClip;
        // Shadows stop at shadowDistance even when the camera sees further, which keeps the map's
        // texels small. The extra 0.1 keeps the box from collapsing when that distance is below
        // the near plane.
        const float farD = std::max(nearD + 0.1f, std::min(pass.farClip, RenderSettings::shadowDistance));
        Vector3 corners[8];
        int k = 0;
        for (float d : {nearD, farD}) {
            // Half the view height at distance d: with a 90 degree field of view it is d itself,
            // so the far corners spread with distance; orthographic views keep one size.
            const float hy = pass.orthographic ? pass.orthographicSize : std::tan(glm::radians(pass.fieldOfView) * 0.5f) * d;
            const float hx = hy * aspect;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) corners[k++] = pass.position + pass.rotation * Vector3(sx * hx, sy * hy, d);
        }
        Vector3 center(0.0f);
        for (const Vector3& c : corners) center += c / 8.0f;
        float radius = 0.0f;
        // A sphere round the corners does not change size when the camera turns, unlike a tight
        // box.
        for (const Vector3& c : corners) radius = std::max(radius, glm::length(c - center));
        radius = std::ceil(radius);  // a steady size keeps shadow edges from crawling

        const Vector3 dir = cs.lightDir;
        // Straight up or down, the usual up vector would be parallel to the light and give no
        // rotation, so z takes its place.
        const Quaternion rot = Math::LookRotation(dir, std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0));
        // World size of a shadow texel: a radius of 32 over 2048 texels gives 0.03125 units.
        const float texel = 2.0f * radius / static_cast<float>(shadowSize);
        Vector3 lc = glm::inverse(rot) * center;
        // Snapping the centre to whole texels, in light space, makes the map move in steps, so
        // edges do not shimmer as the camera glides. With texel 0.5 an x of 3.7 becomes 3.5.
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        center = rot * lc;
        const float back = radius + 60.0f;  // casters behind the view still throw shadows into it
        const Matrix4x4 view = MirroredView(center - dir * back, rot);
        // The eye stands `back` behind the centre: radius 32 gives an eye distance of 92 and a far
        // plane of 124, which reaches the sphere's far side.
        const Matrix4x4 proj = glm::ortho(-radius, radius, -radius, radius, 0.05f, back + radius);
        cs.shadowMatrix = proj * view;
        cs.normalOffset = texel * 1.5f;

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        // glClear respects the depth mask, so writing has to be on before the map is cleared.
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes stored depths slightly away from the light, more on steep slopes, so that
        // surfaces do not shadow themselves.
        glPolygonOffset(2.0f, 4.0f);
        glUseProgram(shadow->id());
        const auto& e = shadow->engineUniforms();
        glUniformMatrix4fv(e.viewProj, 1, GL_FALSE, glm::value_ptr(cs.shadowMatrix));
        const Quaternion inv = glm::inverse(rot);
        for (const DrawItem& item : pass.shadowCasters) {
            const Bounds b = item.renderer->bounds();
            // The caster is tested as a sphere in light space, sideways only; depth is left to the
            // clip planes. With radius 32 and extents of length 3 it is dropped when x or y lies
            // beyond 35.
            const Vector3 local = inv * (b.center - center);
            const float reach = radius + glm::length(b.extents);
            if (std::abs(local.x) > reach || std::abs(local.y) > reach) continue;
            DrawMeshItem(item, [&](const Matrix4x4& m) { glUniformMatrix4fv(e.model, 1, GL_FALSE, glm::value_ptr(m)); });
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    void DrawOne(const DrawItem& item, const CameraState& cs) {
        const Material& m = *item.material;
        GLShaderProgram* p = ProgramFor(m.shader());
        glUseProgram(p->id());

        if (item.renderQueue > RenderSystem::kOpaqueQueueLimit) {
            glEnable(GL_BLEND);
            // Colour blends by source alpha, while alpha adds up as coverage: drawing at 0.5 over
            // an opaque pixel keeps alpha at 1, where the colour factors would leave 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent items test depth but do not write it, so they do not hide one another
            // and rely on the order of the pass's list.
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        const bool solid = item.kind == RendererKind::Mesh || item.kind == RendererKind::SkinnedMesh;
        // 0 draws both sides, 1 culls the front, other values the back, which is the default. An
        // int entry goes before a float one. Sprites, lines and particles are flat and show from
        // both sides.
        const int cull = solid ? (m.HasInt("_Cull") ? m.GetInt("_Cull") : static_cast<int>(m.GetFloat("_Cull", 2.0f))) : 0;
        if (cull == 0) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
        }

        ShaderParameters perDraw;
        Sources sources;
        sources.list[1] = &item.renderer->propertyBlock();
        sources.list[2] = &m;
        if (item.kind == RendererKind::Sprite) {
            const auto& sr = static_cast<const SpriteRenderer&>(*item.renderer);
            // The sprite's own image goes in the first slot, so it beats a `_MainTex` from the
            // material or the property block.
            perDraw.SetTexture("_MainTex", sr.sprite ? sr.sprite->texture : nullptr);
            sources.list[0] = &perDraw;
        }
        ApplyMaterial(*p, sources);
        const bool receive = item.renderer->receiveShadows;

        switch (item.kind) {
            case RendererKind::Mesh:
            case RendererKind::SkinnedMesh:
                // Which model matrix applies is known only once the mesh or skin is bound, so the
                // camera values are set from inside the callback.
                DrawMeshItem(item, [&](const Matrix4x4& model) { ApplyCamera(*p, cs, model, receive); });
                break;
            case RendererKind::Sprite: {
                const auto& sr = static_cast<const SpriteRenderer&>(*item.renderer);
                const auto q = sr.Quad();
                stream.clear();
                auto corner = [&](int i) {
                    return ColorVertex{q[static_cast<std::size_t>(i)].position, q[static_cast<std::size_t>(i)].uv, sr.color,
                                       Vector2(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f)};
                };
                // Two triangles over corners 0, 1, 2 and 0, 2, 3. In `local` the corners are (0,
                // 0), (1, 0), (1, 1) and (0, 1).
                stream = {corner(0), corner(1), corner(2), corner(0), corner(2), corner(3)};
                // Quad positions are local to the object, hence its matrix; lines and particles
                // below are built in world space and get the identity.
                ApplyCamera(*p, cs, item.localToWorld, receive);
                DrawStream(stream, GL_TRIANGLES);
                break;
            }
            case RendererKind::Line:
                stream.clear();
                static_cast<const LineRenderer&>(*item.renderer).BuildStrip(cs.position, cs.forward, cs.orthographic, stream);
                ApplyCamera(*p, cs, Matrix4x4(1.0f), receive);
                DrawStream(stream, GL_TRIANGLES);
                break;
            case RendererKind::Particles:
                stream.clear();
                static_cast<const ParticleSystem&>(*item.renderer).BuildBillboards(cs.right, cs.up, stream);
                ApplyCamera(*p, cs, Matrix4x4(1.0f), receive);
                DrawStream(stream, GL_TRIANGLES);
                break;
        }
    }

    // ----- frame targets -----

    void MakeSceneTarget(int w, int h) {
        if (sceneFbo && w == sceneWidth && h == sceneHeight) return;
        if (!sceneFbo) {
            glGenFramebuffers(1, &sceneFbo);
            glGenRenderbuffers(1, &sceneColor);
            glGenRenderbuffers(1, &sceneDepth);
            glGenFramebuffers(1, &resolveFbo);
            glGenRenderbuffers(1, &resolveColor);
            GLint maxSamples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
            // Settled once, when the target is first made, and limited by the hardware: asking for
            // 8 where 4 is the maximum gives 4.
            samples = std::min(RenderSettings::msaaSamples, static_cast<int>(maxSamples));
            if (samples <= 1) samples = 0;  // a plain image, still resolved the same way
        }
        sceneWidth = w;
        sceneHeight = h;
        // The second round runs only if the first target was refused; 0 samples is then kept for
        // later sizes too.
        for (int attempt = 0; attempt < 2; ++attempt) {
            glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) break;
            samples = 0;  // no multisampling here: draw plain
        }
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
        // The new storage holds nothing defined yet, so ReadFrame must wait for the next EndFrame.
        frameComplete = false;
    }

    // Frees the GL objects of sources that are gone, since the caches do not keep them alive. It
    // needs the GL context current, and erase hands back the next entry so the loop never steps
    // from a removed one.
    void Purge() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired()) {
                DeleteMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = skins.begin(); it != skins.end();) {
            if (!it->second.life || !it->second.life->alive) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                it = skins.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = targets.begin(); it != targets.end();) {
            if (it->second.owner.expired()) {
                glDeleteFramebuffers(1, &it->second.fbo);
                glDeleteTextures(1, &it->second.color);
                glDeleteRenderbuffers(1, &it->second.depth);
                it = targets.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Deletes what Init and the frames made. The programs go too, which leaves `lit` and its
    // fellows dangling, so nothing may be drawn afterwards. Names still 0, such as a scene target
    // that was never made, are ignored by GL.
    void ReleaseAll() {
        for (auto& [k, m] : meshes) DeleteMesh(m);
        for (auto& [k, s] : skins) {
            glDeleteVertexArrays(1, &s.vao);
            glDeleteBuffers(1, &s.vbo);
        }
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [k, t] : targets) {
            glDeleteFramebuffers(1, &t.fbo);
            glDeleteTextures(1, &t.color);
            glDeleteRenderbuffers(1, &t.depth);
        }
        meshes.clear();
        skins.clear();
        textures.clear();
        targets.clear();
        programs.clear();
        glDeleteTextures(1, &white);
        glDeleteTextures(1, &black);
        glDeleteTextures(1, &clear);
        glDeleteVertexArrays(1, &streamVao);
        glDeleteBuffers(1, &streamVbo);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
        glDeleteFramebuffers(1, &sceneFbo);
        glDeleteRenderbuffers(1, &sceneColor);
        glDeleteRenderbuffers(1, &sceneDepth);
        glDeleteFramebuffers(1, &resolveFbo);
        glDeleteRenderbuffers(1, &resolveColor);
    }
};

GLRenderBackend::GLRenderBackend(std::string shaderDirectory) : impl_(std::make_unique<Impl>()) {
    impl_->directory = std::move(shaderDirectory);
}

GLRenderBackend::~GLRenderBackend() {
    // Init makes `white` after all programs have loaded, so a zero id means there are no GL
    // textures or buffers to delete.
    if (impl_->white) impl_->ReleaseAll();
}

bool GLRenderBackend::UsesES() { return gl::kES; }

const std::vector<std::string>& GLRenderBackend::ShaderNames() {
    static const std::vector<std::string> names = {"Lit",  "Unlit", "Sprite",    "Canvas", "Stars",
                                                   "UI",   "Line",  "Particles", "Shadow"};
    return names;
}

bool GLRenderBackend::Init(std::string& error) {
    Impl& d = *impl_;
    // Drops errors left by earlier GL calls, which the check at the end would otherwise blame on
    // this setup.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (const std::string& n : ShaderNames()) {
        auto p = GLShaderProgram::Load(d.directory + "/" + n + ".glsl", UsesES(), error);
        if (!p) return false;
        d.programs[n] = std::move(p);
    }
    d.lit = d.programs["Lit"].get();
    d.ui = d.programs["UI"].get();
    d.shadow = d.programs["Shadow"].get();
    d.line = d.programs["Line"].get();

    auto solid = [](GLuint& id, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        const std::uint8_t texel[4] = {r, g, b, a};
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // The default minifying filter wants mipmaps; with this single level the texture would
        // count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    };
    solid(d.white, 255, 255, 255, 255);
    solid(d.black, 0, 0, 0, 255);
    solid(d.clear, 0, 0, 0, 0);

    glGenVertexArrays(1, &d.streamVao);
    glGenBuffers(1, &d.streamVbo);
    glBindVertexArray(d.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.streamVbo);
    const GLsizei stride = sizeof(ColorVertex);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(kUV);
    glVertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ColorVertex, uv)));
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ColorVertex, color)));
    glEnableVertexAttribArray(kLocal);
    glVertexAttribPointer(kLocal, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ColorVertex, local)));
    // Stream vertices carry no normal, so this attribute reads the constant that BeginFrame sets.
    glDisableVertexAttribArray(kNormal);
    glBindVertexArray(0);

    glGenTextures(1, &d.shadowTex);
    glBindTexture(GL_TEXTURE_2D, d.shadowTex);
    // Out-of-range settings are pulled into 256 to 4096, and later changes have no effect because
    // the texture is made once.
    d.shadowSize = std::clamp(RenderSettings::shadowMapSize, 256, 4096);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, d.shadowSize, d.shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling compares a reference depth with the stored one and returns how far it passes;
    // together with linear filtering this can soften the edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &d.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadowTex, 0);
    const GLenum none = GL_NONE;
    // A framebuffer without colour must say so, or desktop drivers may report it as incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map cannot be drawn into";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

void GLRenderBackend::BeginFrame(int screenWidth, int screenHeight) {
    Impl& d = *impl_;
    d.MakeSceneTarget(std::max(screenWidth, 1), std::max(screenHeight, 1));
    // Attributes a vertex layout lacks read these constants.
    glVertexAttrib3f(kNormal, 0.0f, 0.0f, -1.0f);
    glVertexAttrib4f(kColor, 1.0f, 1.0f, 1.0f, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, d.sceneFbo);
    glViewport(0, 0, d.sceneWidth, d.sceneHeight);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLRenderBackend::DrawCamera(const CameraPass& pass) {
    Impl& d = *impl_;
    GLuint fbo = d.sceneFbo;
    int w = d.sceneWidth, h = d.sceneHeight;
    if (pass.target) {
        GpuTarget* t = d.TargetFor(pass.target);
        // A target without a usable size skips the whole camera rather than drawing it to the
        // screen.
        if (!t) return;
        fbo = t->fbo;
        w = t->width;
        h = t->height;
    }
    const CameraState cs = d.Prepare(pass);  // may draw the shadow map first

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    if (pass.clearFlags == CameraClearFlags::SolidColor) {
        glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a surface drawn again at the same place still shows.
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // front faces run clockwise on screen in the left-handed world
    // The pass decides the order; nothing is sorted here, which matters for blended items.
    for (const DrawItem& item : pass.draws) d.DrawOne(item, cs);
    // The last item may have been transparent; later clears need depth writes back on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GLRenderBackend::DrawDebugLines(const CameraPass& pass, const std::vector<DebugLine>& lines) {
    Impl& d = *impl_;
    glBindFramebuffer(GL_FRAMEBUFFER, d.sceneFbo);
    glViewport(0, 0, d.sceneWidth, d.sceneHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    d.stream.clear();
    for (const DebugLine& l : lines) {
        d.stream.push_back(ColorVertex{l.from, Vector2(0.0f), l.color, Vector2(0.0f)});
        d.stream.push_back(ColorVertex{l.to, Vector2(1.0f), l.color, Vector2(1.0f)});
    }
    glUseProgram(d.line->id());
    Impl::Sources s;
    // Only the material slot is filled; uniforms it lacks take their fallbacks.
    s.list[2] = &d.blank;
    d.ApplyMaterial(*d.line, s);
    const auto& e = d.line->engineUniforms();
    const Matrix4x4 vp = pass.projection * pass.view;
    glUniformMatrix4fv(e.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(e.model, 1, GL_FALSE, glm::value_ptr(Matrix4x4(1.0f)));
    d.DrawStream(d.stream, GL_LINES);
    glDisable(GL_BLEND);
}

void GLRenderBackend::DrawUI(const UIDrawList& list) {
    Impl& d = *impl_;
    if (list.commands.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, d.sceneFbo);
    glViewport(0, 0, d.sceneWidth, d.sceneHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The list's units map onto the whole target, so a list laid out at 960 wide still fills a
    // 1920 wide image; y runs up from the bottom.
    const float w = static_cast<float>(list.screenWidth > 0 ? list.screenWidth : d.sceneWidth);
    const float h = static_cast<float>(list.screenHeight > 0 ? list.screenHeight : d.sceneHeight);
    const Matrix4x4 proj = glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f);
    const auto& cmds = list.commands;
    for (std::size_t i = 0; i < cmds.size();) {
        // Neighbouring quads with the same texture and material go in one draw.
        std::size_t j = i + 1;
        // Only neighbours are joined, because quads overlap in list order: textures A, A, B, A
        // take three draws, not two.
        while (j < cmds.size() && cmds[j].texture == cmds[i].texture && cmds[j].material == cmds[i].material &&
               cmds[j].alphaOnlyTexture == cmds[i].alphaOnlyTexture)
            ++j;
        d.stream.clear();
        for (std::size_t k = i; k < j; ++k) {
            const UIDrawCommand& c = cmds[k];
            const Vector4 uv = c.uvRect;
            // uvRect holds the corner for `min` in x, y and the one for `max` in z, w.
            const ColorVertex a{Vector3(c.min.x, c.min.y, 0), Vector2(uv.x, uv.y), c.color, Vector2(0, 0)};
            const ColorVertex b{Vector3(c.max.x, c.min.y, 0), Vector2(uv.z, uv.y), c.color, Vector2(1, 0)};
            const ColorVertex e{Vector3(c.max.x, c.max.y, 0), Vector2(uv.z, uv.w), c.color, Vector2(1, 1)};
            const ColorVertex f{Vector3(c.min.x, c.max.y, 0), Vector2(uv.x, uv.w), c.color, Vector2(0, 1)};
            d.stream.insert(d.stream.end(), {a, b, e, a, e, f});
        }
        const UIDrawCommand& first = cmds[i];
        GLShaderProgram* p = first.material ? d.ProgramFor(first.material->shader()) : d.ui;
        glUseProgram(p->id());
        ShaderParameters perDraw;
        // With a material but no texture of its own, the command leaves `_MainTex` to the
        // material.
        if (first.texture || !first.material) perDraw.SetTexture("_MainTex", first.texture);
        Impl::Sources s;
        s.list[0] = &perDraw;
        s.list[2] = first.material ? static_cast<const ShaderParameters*>(first.material.get()) : &d.blank;
        d.ApplyMaterial(*p, s);
        const auto& u = p->engineUniforms();
        glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(proj));
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(Matrix4x4(1.0f)));
        if (u.alphaOnly >= 0) glUniform1i(u.alphaOnly, first.alphaOnlyTexture ? 1 : 0);
        d.DrawStream(d.stream, GL_TRIANGLES);
        i = j;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GLRenderBackend::EndFrame() {
    Impl& d = *impl_;
    const int w = d.sceneWidth, h = d.sceneHeight;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolveFbo);
    // Blitting a multisampled image merges its samples and requires equal sizes, so it goes to the
    // resolve image first and from there to the window. The resolve image stays intact for
    // ReadFrame.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    d.frameComplete = true;
    // Makes the skins stale, so the next frame bakes them again.
    ++d.frame;
    d.Purge();
    if (GLenum e = glGetError(); e != GL_NO_ERROR && !d.reportedError) {
        d.reportedError = true;  // once: a broken driver state would otherwise flood the log
        Log::Error("OpenGL error " + std::to_string(e) + " during frame " + std::to_string(d.frame));
    }
}

bool GLRenderBackend::ReadFrame(int& width, int& height, std::vector<std::uint8_t>& rgba) {
    Impl& d = *impl_;
    // False, with the outputs untouched, until a frame has ended at the current size.
    if (!d.frameComplete) return false;
    width = d.sceneWidth;
    height = d.sceneHeight;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL counts rows from the bottom; images count from the top.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    rgba.resize(rows.size());
    // With height 3, output row 0 comes from GL row 2 and output row 2 from GL row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(&rows[static_cast<std::size_t>(height - 1 - y) * stride], stride, &rgba[static_cast<std::size_t>(y) * stride]);
    return true;
}

}  // namespace engine
