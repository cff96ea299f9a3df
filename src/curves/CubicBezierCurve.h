#pragma once

#include "curves/CurveSample.h"
#include "curves/Event.h"
#include "curves/SplineNode.h"
#include "engine/core/Math.h"

#include <memory>
#include <vector>

/// One cubic Bezier segment between two nodes, with a 31-sample arc-length table that follows
/// every change of either node. Listens to its nodes, so it is neither copied nor moved.
class CubicBezierCurve {
public:
    /// Parameter steps of the table (the table holds STEP_COUNT + 1 samples).
    static constexpr int STEP_COUNT = 30;
    /// Parameter step of the table, 1/30 in single precision.
    static constexpr float T_STEP = 1.0f / STEP_COUNT;

    /// Curve from `n1` to `n2`; listens to both and computes the table. Throws
    /// std::invalid_argument when a node is missing.
    CubicBezierCurve(std::shared_ptr<SplineNode> n1, std::shared_ptr<SplineNode> n2);
    ~CubicBezierCurve();

    CubicBezierCurve(const CubicBezierCurve&) = delete;
    CubicBezierCurve& operator=(const CubicBezierCurve&) = delete;

    /// Makes `node` the start node (listening moves with it) and recomputes the table.
    void ConnectStart(std::shared_ptr<SplineNode> node);
    /// Makes `node` the end node (listening moves with it) and recomputes the table.
    void ConnectEnd(std::shared_ptr<SplineNode> node);

    /// Point at parameter `t` (units); `t` is not checked.
    engine::Vector3 GetLocation(float t) const;
    /// Unit direction at parameter `t`; zero where the curve has no direction.
    engine::Vector3 GetTangent(float t) const;
    /// Up vector at `t`, blended between the nodes.
    engine::Vector3 GetUp(float t) const;
    /// Cross-section scale at `t`, blended between the nodes.
    engine::Vector2 GetScale(float t) const;
    /// Roll at `t` (degrees), blended between the nodes.
    float GetRoll(float t) const;

    /// Sample at parameter `time` in [0, 1]; std::invalid_argument outside it.
    CurveSample GetSample(float time) const;
    /// Sample at arc length `d` in [0, Length]; std::invalid_argument outside it.
    CurveSample GetSampleAtDistance(float d) const;

    /// Arc length (units): length of the polyline through the table's samples.
    float Length() const { return length; }
    /// Start node.
    const std::shared_ptr<SplineNode>& N1() const { return n1; }
    /// End node.
    const std::shared_ptr<SplineNode>& N2() const { return n2; }
    /// The arc-length table, first sample at distance 0 and time 0, last at Length and time 1.
    const std::vector<CurveSample>& Samples() const { return samples; }

    /// Raised after the table was recomputed.
    Event<> Changed;

private:
    void ComputeSamples();
    CurveSample CreateSample(float distance, float time) const;
    Event<const SplineNode&>::Token Listen(SplineNode& node);

    std::shared_ptr<SplineNode> n1;
    std::shared_ptr<SplineNode> n2;
    Event<const SplineNode&>::Token n1Token = 0;
    Event<const SplineNode&>::Token n2Token = 0;
    std::vector<CurveSample> samples;
    float length = 0.0f;
    bool distancesOrdered = false;  // lookups may bisect the table by distance
    bool timesOrdered = false;      // lookups may bisect the table by time
};
