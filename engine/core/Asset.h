#pragma once
// Base of every loadable asset (meshes, materials, textures, clips, configuration records).

#include <memory>
#include <string>

namespace engine {

class FieldVisitor;

/// Shared, reference-counted content loaded by resource path or made at run time.
class Asset {
public:
    virtual ~Asset() = default;

    std::string name;          ///< Display name (the file name for loaded assets).
    std::string resourcePath;  ///< Path it was loaded from, without extension; empty when made in code.

    /// Data assets (configuration records) list their serialised fields here; others list none.
    virtual void Reflect(FieldVisitor& visitor) {}
};

}  // namespace engine
