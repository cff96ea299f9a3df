#pragma once
// The contortionist: lays the combined body along the spline from a balance-driven rate.

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <memory>
#include <vector>

namespace engine {
class Material;
class Mesh;
class SceneObject;
class Transform;
}  // namespace engine
class MeshBender;
class Spline;

/// The game's part of a fall off the curve, played by whoever holds the contortion (the bent
/// section).
class ContortionFall {
public:
    /// Once a frame while the body is falling.
    virtual void WhileFalling() = 0;
    /// The body has left the curve and comes down at `landing` (world units); the fall is over
    /// when the task ends.
    virtual engine::Task Fall(engine::Vector3 landing) = 0;

protected:
    ~ContortionFall() = default;
};

/// On the contortion object of a bent section, next to its Spline.
class ContortAlong : public engine::Component {
public:
    engine::Ref<engine::SceneObject> leftCollision, rightCollision;  ///< Moved up and down with the rate, mirrored.
    engine::Ref<engine::Transform> generatedTransform;              ///< Child that shows the bent body.
    engine::Ref<engine::SceneObject> generated;
    std::shared_ptr<engine::Mesh> bendMesh;
    engine::Ref<Spline> spline;
    engine::Ref<MeshBender> meshBender;
    engine::Vector3 rotation{0.0f};     ///< Euler angles (degrees) applied to the body before bending.
    engine::Vector3 scale{1.0f};        ///< Scale applied to the body before bending.
    bool falling = false;
    bool contortAlongEnabled = false;
    float DurationInSecond = 10.0f;     ///< Seconds for the drag to move the rate through [0, 1].
    float rate = 0.0f;
    static constexpr float rateStart = 0.905f;
    static constexpr float fallLeft = 0.81f;
    engine::Vector3 splineStartPosition{0.0f};
    engine::Vector3 leftCollisionStartPosition{0.0f}, rightCollisionStartPosition{0.0f};

    float Rate() const { return rate; }
    void SetRateValue(float r) { rate = r; }

    void SetEnabled(std::shared_ptr<engine::Mesh> mesh, const std::vector<std::shared_ptr<engine::Material>>& materials);
    void SetDisabled();
    void Reset();
    void SetRate(float r);
    /// Who plays the game's part of a fall, for as long as `holder` lives (it is usually `fall`
    /// itself). Without one, a fall only hides the body and lasts a second.
    void SetFall(engine::Component& holder, ContortionFall& fall);
    /// Leaves the curve: hides the body and hands the fall to the game.
    engine::Task FallDown();
    void UpdateCollision();
    void Contort();
    void Init();
    /// Signed distance of the rate from the balance point, with the wrap placed at 0.5.
    float BalanceOffset() const;

    void OnCreate() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Task EveryFrame();
    /// Off balance the body slides down the curve's long leg, under the floor: it is lifted so
    /// that its lowest point never sinks below where it lay at the start of the contortion.
    void KeepAboveFloor();

    ContortionFall* fall() const { return fallHolder_ ? fall_ : nullptr; }

    engine::Ref<engine::Component> fallHolder_;
    ContortionFall* fall_ = nullptr;
    engine::Vector3 generatedStartPosition_{0.0f};
    float lowestAtBalance_ = 0.0f;
    bool lowestKnown_ = false;
};
