#pragma once
// Bone hierarchy of a skinned mesh, as loaded with it.

#include "engine/core/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One bone at bind time, relative to its parent bone (or to the model root).
struct SkeletonBone {
    std::string name;                                ///< Node name in the model file.
    int parent = -1;                                 ///< Index of the parent bone, -1 for a root.
    Vector3 localPosition{0.0f};                     ///< Offset from the parent (units).
    Quaternion localRotation = Math::Identity();     ///< Rotation relative to the parent.
    Vector3 localScale{1.0f};                        ///< Scale relative to the parent.
};

/// Bones in bone-index order (the indices a mesh's BoneWeight and bind poses use).
struct Skeleton {
    std::vector<SkeletonBone> bones;  ///< Parents always come before their children.

    bool empty() const { return bones.empty(); }  ///< True for a mesh without bones.
    /// Index of the bone called `name`, or -1.
    int FindBone(std::string_view name) const {
        for (std::size_t i = 0; i < bones.size(); ++i) {
            if (bones[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
};

}  // namespace engine
