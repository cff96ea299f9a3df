#include "engine/render/MeshPrimitives.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace engine {

namespace {

constexpr int kRoundSegments = 24;     // around the y axis
constexpr int kSphereRings = 16;       // pole to pole
constexpr int kCapRings = 8;           // pole to equator of each capsule end

// Collects vertices and triangles; each triangle is wound so that its front faces the way its
// vertex normals point, which keeps the winding rule in one place for every shape.
struct Builder {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> indices;

    int Add(Vector3 p, Vector3 n, Vector2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<int>(positions.size()) - 1;
    }

    void Triangle(int a, int b, int c) {
        Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::dot(face, face) < 1e-20f) return;  // collapsed at a pole
        if (glm::dot(face, normals[a] + normals[b] + normals[c]) < 0.0f) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    // Corners in order around the quad.
    void Quad(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A ring of `kRoundSegments` + 1 vertices (the seam repeated) per row; neighbouring rows are
    // joined by quads. Row: height y, ring radius, normal's radial and y parts, texture v.
    struct Row {
        float y, radius, normalRadial, normalY, v;
    };
    void Lathe(const std::vector<Row>& rows) {
        const int first = static_cast<int>(positions.size());
        const int stride = kRoundSegments + 1;
        for (const Row& row : rows) {
            for (int i = 0; i <= kRoundSegments; ++i) {
                const int k = i % kRoundSegments;  // exact seam: same angle at both ends
                const float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) /
                                  static_cast<float>(kRoundSegments);
                const float c = std::cos(phi), s = std::sin(phi);
                // x = cos, z = sin: u then runs so the texture reads unmirrored from outside.
                Add(Vector3(row.radius * c, row.y, row.radius * s),
                    Vector3(row.normalRadial * c, row.normalY, row.normalRadial * s),
                    Vector2(static_cast<float>(i) / static_cast<float>(kRoundSegments), row.v));
            }
        }
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
            for (int i = 0; i < kRoundSegments; ++i) {
                const int a = first + static_cast<int>(r) * stride + i;
                const int b = a + 1;
                Quad(a, b, b + stride, a + stride);
            }
        }
    }

    // Flat disc at height y facing up (+y) or down; texture laid on x and z.
    void Cap(float y, float radius, bool up) {
        const Vector3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
        const float vSign = up ? 1.0f : -1.0f;
        const int centre = Add(Vector3(0.0f, y, 0.0f), n, Vector2(0.5f));
        for (int i = 0; i < kRoundSegments; ++i) {
            const float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                              static_cast<float>(kRoundSegments);
            const float c = std::cos(phi), s = std::sin(phi);
            Add(Vector3(radius * c, y, radius * s), n, Vector2(0.5f + 0.5f * c, 0.5f + 0.5f * vSign * s));
        }
        for (int i = 0; i < kRoundSegments; ++i) {
            Triangle(centre, centre + 1 + i, centre + 1 + (i + 1) % kRoundSegments);
        }
    }

    std::shared_ptr<Mesh> Finish(const char* name) {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = name;
        mesh->SetVertices(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUVs(0, std::move(uvs));
        mesh->SetTriangles(std::move(indices));
        mesh->RecalculateBounds();
        mesh->RecalculateTangents();
        return mesh;
    }
};

// Hemisphere or sphere rows from latitude `fromDeg` to `toDeg` around centre height `cy`.
void AddLatitudeRows(std::vector<Builder::Row>& rows, float cy, float radius, float fromDeg,
                     float toDeg, int steps, float vBottom, float vHeight) {
    for (int j = 0; j <= steps; ++j) {
        const float deg = fromDeg + (toDeg - fromDeg) * static_cast<float>(j) / static_cast<float>(steps);
        float c = std::cos(glm::radians(deg));
        float s = std::sin(glm::radians(deg));
        if (deg <= -90.0f || deg >= 90.0f) c = 0.0f;  // poles meet exactly
        const float y = cy + radius * s;
        rows.push_back({y, radius * c, c, s, (y - vBottom) / vHeight});
    }
}

}  // namespace

std::shared_ptr<Mesh> MeshPrimitives::Cube() {
    Builder b;
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : axes) {
        const Vector3 up = n.y != 0.0f ? Vector3(0, 0, n.y) : Vector3(0, 1, 0);
        const Vector3 right = glm::cross(n, up);
        const Vector3 c = n * 0.5f;
        const int v0 = b.Add(c - right * 0.5f - up * 0.5f, n, {0, 0});
        const int v1 = b.Add(c + right * 0.5f - up * 0.5f, n, {1, 0});
        const int v2 = b.Add(c + right * 0.5f + up * 0.5f, n, {1, 1});
        const int v3 = b.Add(c - right * 0.5f + up * 0.5f, n, {0, 1});
        b.Quad(v0, v1, v2, v3);
    }
    return b.Finish("Cube");
}

std::shared_ptr<Mesh> MeshPrimitives::Sphere() {
    Builder b;
    std::vector<Builder::Row> rows;
    AddLatitudeRows(rows, 0.0f, 0.5f, -90.0f, 90.0f, kSphereRings, -0.5f, 1.0f);
    b.Lathe(rows);
    return b.Finish("Sphere");
}

std::shared_ptr<Mesh> MeshPrimitives::Capsule() {
    Builder b;
    std::vector<Builder::Row> rows;
    // The quads between the two equator rows form the straight middle part.
    AddLatitudeRows(rows, -0.5f, 0.5f, -90.0f, 0.0f, kCapRings, -1.0f, 2.0f);
    AddLatitudeRows(rows, 0.5f, 0.5f, 0.0f, 90.0f, kCapRings, -1.0f, 2.0f);
    b.Lathe(rows);
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> MeshPrimitives::Cylinder() {
    Builder b;
    b.Lathe({{-1.0f, 0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 1.0f, 0.0f, 1.0f}});
    b.Cap(1.0f, 0.5f, true);
    b.Cap(-1.0f, 0.5f, false);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> MeshPrimitives::Plane() {
    Builder b;
    constexpr int kCells = 10;
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            const float u = static_cast<float>(i) / kCells, v = static_cast<float>(j) / kCells;
            b.Add(Vector3(-5.0f + 10.0f * u, 0.0f, -5.0f + 10.0f * v), Vector3(0, 1, 0), Vector2(u, v));
        }
    }
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const int a = j * (kCells + 1) + i;
            b.Quad(a, a + 1, a + kCells + 2, a + kCells + 1);
        }
    }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> MeshPrimitives::Quad() {
    Builder b;
    const Vector3 n(0, 0, -1);
    const int v0 = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
    const int v1 = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
    const int v2 = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
    const int v3 = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
    b.Quad(v0, v1, v2, v3);
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> MeshPrimitives::ByName(std::string_view name) {
    if (name == "cube") return Cube();
    if (name == "sphere") return Sphere();
    if (name == "capsule") return Capsule();
    if (name == "cylinder") return Cylinder();
    if (name == "plane") return Plane();
    if (name == "quad") return Quad();
    return nullptr;
}

}  // namespace engine
