#include "curves/SourceMesh.h"

#include "curves/CurveMath.h"
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

using engine::Quaternion;
using engine::Vector3;

SourceMesh SourceMesh::Build(std::shared_ptr<engine::Mesh> mesh) {
    SourceMesh source;
    source.mesh = std::move(mesh);
    return source;
}

SourceMesh SourceMesh::WithTransform(Vector3 newTranslation, Quaternion newRotation, Vector3 newScale) const {
    SourceMesh copy;
    copy.mesh = mesh;
    copy.translation = newTranslation;
    copy.rotation = newRotation;
    copy.scale = newScale;
    copy.OnBuildData = OnBuildData;
    return copy;
}

SourceMesh SourceMesh::Translate(Vector3 value) const { return WithTransform(value, rotation, scale); }

SourceMesh SourceMesh::Rotate(Quaternion value) const { return WithTransform(translation, value, scale); }

SourceMesh SourceMesh::Scale(Vector3 value) const { return WithTransform(translation, rotation, value); }

SourceMesh::ThreadInitResult SourceMesh::ThreadInit(std::span<const Vector3> meshVertices,
                                                    std::span<const Vector3> normals, Quaternion rotation,
                                                    Vector3 scale, Vector3 translation, std::span<const int>) {
    if (normals.size() != meshVertices.size()) {
        throw std::invalid_argument("Source mesh has " + std::to_string(meshVertices.size()) + " vertices but " +
                                    std::to_string(normals.size()) + " normals");
    }
    const bool rotate = !CurveMath::Equal(rotation, engine::Math::Identity());
    const bool rescale = !CurveMath::Equal(scale, Vector3(1.0f));
    const bool move = !CurveMath::Equal(translation, Vector3(0.0f));

    ThreadInitResult result;
    result.vertices.reserve(meshVertices.size());
    for (std::size_t i = 0; i < meshVertices.size(); ++i) {
        MeshVertex v(meshVertices[i], normals[i]);
        if (rotate) {
            v.position = rotation * v.position;
            v.normal = rotation * v.normal;
        }
        if (rescale) {
            v.position *= scale;
            v.normal *= scale;
        }
        if (move) v.position += translation;
        result.vertices.push_back(v);
    }

    float minX = std::numeric_limits<float>::max();
    float maxX = -std::numeric_limits<float>::max();
    for (const MeshVertex& v : result.vertices) {
        maxX = std::max(maxX, v.position.x);
        minX = std::min(minX, v.position.x);
    }
    result.minX = minX;
    result.length = std::abs(maxX - minX);
    return result;
}

void SourceMesh::OnInitComplete(float newMinX, float newLength, std::vector<MeshVertex> newVertices) {
    minX = newMinX;
    length = newLength;
    vertices = std::move(newVertices);
    if (OnBuildData) OnBuildData();
}

bool SourceMesh::operator==(const SourceMesh& other) const {
    return mesh == other.mesh && CurveMath::Equal(translation, other.translation) &&
           CurveMath::Equal(rotation, other.rotation) && CurveMath::Equal(scale, other.scale);
}
