#pragma once

#include "curves/CubicBezierCurve.h"
#include "curves/CurveSample.h"
#include "curves/Event.h"
#include "curves/ListChangedEventArgs.h"
#include "curves/SplineNode.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

/// A chain of cubic Bezier curves through control nodes, sampled by arc length. Curve i joins
/// node i and node i + 1; the curves are built when the component is enabled.
class Spline : public engine::Component {
public:
    /// Control nodes (level data); at least 2 for a usable spline.
    std::vector<std::shared_ptr<SplineNode>> nodes;
    /// The spline closes on itself (level data): benders wrap distances past the end, and while
    /// the loop is bound (SetIsLoop, node edits) the last node mirrors the first.
    bool isLoop = false;

    Spline() = default;
    ~Spline() override;

    /// Level data: `nodes` and `isLoop`.
    void Reflect(engine::FieldVisitor& visitor) override;
    /// Builds the curves from the nodes (RefreshCurves).
    void OnEnable() override;

    /// Rebuilds every curve from `nodes`, raises NodeListChanged (clear), then recomputes Length.
    void RefreshCurves();
    /// Length = sum of the curve lengths; raises CurveChanged.
    void UpdateAfterCurveChanged();

    /// Sample at distance `d` (units) in [0, Length] along the whole spline; its distance and
    /// time are relative to the curve that holds it. std::invalid_argument outside the range.
    CurveSample GetSampleAtDistance(float d) const;
    /// Sample at spline time `t` in [0, node count - 1] (time i..i+1 covers curve i).
    CurveSample GetSample(float t) const;
    /// The curve at spline time `t`.
    const std::shared_ptr<CubicBezierCurve>& GetCurve(float t) const;
    /// Index of the curve (and its start node) at spline time `t`; the last node's time belongs
    /// to the last curve. std::invalid_argument outside [0, node count - 1].
    int GetNodeIndexForTime(float t) const;
    /// The curves, in order (read only).
    const std::vector<std::shared_ptr<CubicBezierCurve>>& GetCurves() const { return curves; }

    /// Total arc length (units).
    float Length() const { return length; }

    /// Whether the spline is a loop.
    bool IsLoop() const { return isLoop; }
    /// Stores the flag and binds the loop: while true, the first and last node copy each other.
    void SetIsLoop(bool value);

    /// Appends `node` and the curve that reaches it.
    void AddNode(std::shared_ptr<SplineNode> node);
    /// Inserts `node` at `index` (1 .. node count - 1), splitting the curve that ran through it.
    /// Index 0 is refused with std::invalid_argument, other indices outside with std::out_of_range.
    void InsertNode(int index, std::shared_ptr<SplineNode> node);
    /// Removes `node` and one curve; refused (std::invalid_argument) with 2 nodes or fewer, or
    /// when the node is not in the spline.
    void RemoveNode(const std::shared_ptr<SplineNode>& node);

    /// The authoring tool's reset: two nodes, (5, 0, 0) towards (5, 0, -3) and (10, 0, 0)
    /// towards (10, 0, 3).
    void Reset();

    /// First node while the loop is bound; otherwise null.
    const std::shared_ptr<SplineNode>& start() const { return start_; }
    /// Last node while the loop is bound; otherwise null.
    const std::shared_ptr<SplineNode>& end() const { return end_; }

    /// Raised after Length was recomputed.
    Event<> CurveChanged;
    /// Raised when the node list was rebuilt or edited; the sender is this spline.
    Event<const Spline&, const ListChangedEventArgs<SplineNode>&> NodeListChanged;

private:
    std::shared_ptr<CubicBezierCurve> MakeCurve(std::shared_ptr<SplineNode> from, std::shared_ptr<SplineNode> to,
                                                Event<>::Token& token);
    void DropCurves();
    void CheckCurvesBuilt(const char* operation) const;
    void CheckHasCurve(const char* operation) const;
    void RaiseNodeListChanged(ListChangeType type, std::shared_ptr<SplineNode> newItem,
                              std::shared_ptr<SplineNode> removedItem, int insertIndex, int removeIndex);
    void UpdateLoopBinding();
    void UnbindLoop();
    void StartNodeChanged();
    void EndNodeChanged();

    std::vector<std::shared_ptr<CubicBezierCurve>> curves;
    std::vector<Event<>::Token> curveTokens;  // parallel to `curves`: our listener on each
    float length = 0.0f;

    std::shared_ptr<SplineNode> start_;
    std::shared_ptr<SplineNode> end_;
    Event<const SplineNode&>::Token startToken = 0;
    Event<const SplineNode&>::Token endToken = 0;
};
