#pragma once

#include "curves/BendLayout.h"
#include "curves/CubicBezierCurve.h"
#include "curves/CurveSample.h"
#include "curves/Event.h"
#include "curves/SlotSampler.h"
#include "curves/SourceMesh.h"
#include "curves/Spline.h"
#include "curves/TangentSolver.h"
#include "engine/async/ShareChoice.h"
#include "engine/async/WorkTeam.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

/// How a bender lays its source along the interval.
enum class FillingMode {
    Once = 0,               ///< The whole source once, from the interval start on, at its own length.
    Repeat = 1,             ///< As many whole copies as fit the interval, one after the other.
    StretchToInterval = 2,  ///< One copy stretched or squeezed to fill the interval exactly.
};

/// Lays a prepared source mesh along a spline interval (or one curve) and writes the bent
/// vertices into the mesh its object shows. Recomputes in its own frame step when dirty.
class MeshBender : public engine::Component {
public:
    /// True while a background preparation of the source is running; fill once waits for it.
    bool buildData = false;
    /// The result must be recomputed.
    bool isDirty = false;

    MeshBender() = default;
    ~MeshBender() override;

    /// Takes the mesh holder's mesh as the result, or gives the holder a new one.
    void OnEnable() override;
    /// Computes when dirty.
    void Update() override;
    /// Stops following the spline or curve.
    void OnDestroy() override;

    /// The source being bent.
    const SourceMesh& Source() const { return source; }
    /// Replaces the source unless it is equal to the current one (same mesh object, equal
    /// transform), which keeps the current one and its prepared data.
    void SetSource(const SourceMesh& value);
    /// How the source is laid along the interval.
    FillingMode Mode() const { return mode; }
    /// Changes the filling mode; a different mode makes the bender dirty.
    void SetMode(FillingMode value);

    /// Bends along `spline` from `intervalStart` to `intervalEnd` (units; 0 = the spline's
    /// end). A start outside [0, Length) is ignored; a missing spline is std::invalid_argument,
    /// a bad end std::out_of_range.
    void SetInterval(Spline* spline, float intervalStart, float intervalEnd = 0.0f);
    /// Bends along one curve, followed for changes. A missing curve is std::invalid_argument.
    void SetInterval(std::shared_ptr<CubicBezierCurve> curve);

    /// Marks the result for recomputation.
    void SetDirty() { isDirty = true; }
    /// Compute() when dirty.
    void ComputeIfNeeded();
    /// Clears the dirty mark and fills the result by the current mode.
    void Compute();
    /// The source's build has handed back (or failed): a later fill may go on.
    void OnBuildData();

    /// The threads that share fill once's work on large sources (nullptr: the main thread
    /// alone). The default team unless set; the result is the same either way. Fill by fill the
    /// bender shares the work or does it alone, whichever has lately been faster (see
    /// ShareChoice): a team whose cores other work keeps busy would only slow it down. With
    /// `chooseEachFill` false every fill shares (to measure the team itself).
    void SetTeam(engine::WorkTeam* team, bool chooseEachFill = true) {
        team_ = team;
        chooseEachFill_ = chooseEachFill;
    }
    engine::WorkTeam* team() const { return team_; }

    /// The mesh the bender writes.
    const std::shared_ptr<engine::Mesh>& result() const { return result_; }
    /// The spline followed, if any and still alive.
    Spline* spline() const { return spline_.get(); }
    /// The single curve followed, if any.
    const std::shared_ptr<CubicBezierCurve>& curve() const { return curve_; }
    /// Interval start along the spline (units).
    float intervalStart() const { return intervalStart_; }
    /// Interval end along the spline (units); 0 stands for the spline's end.
    float intervalEnd() const { return intervalEnd_; }
    /// True when bending along a spline interval, false along a single curve.
    bool useSpline() const { return useSpline_; }

private:
    void AttachResult();
    void FillOnce();
    void FillRepeat();
    void FillStretch();
    void StartBuild();
    void RequirePath() const;
    void RequirePrepared(const char* mode) const;
    void StopFollowingSpline();
    void StopFollowingCurve();

    std::shared_ptr<engine::Mesh> result_;
    bool useSpline_ = false;
    engine::Ref<Spline> spline_;
    Event<>::Token splineToken_ = 0;
    float intervalStart_ = 0.0f;
    float intervalEnd_ = 0.0f;
    std::shared_ptr<CubicBezierCurve> curve_;
    Event<>::Token curveToken_ = 0;
    std::map<float, CurveSample> sampleCache;  // by distance, within one fill (repeat, stretch)
    SourceMesh source;
    FillingMode mode = FillingMode::StretchToInterval;

    // Fill once's flat sample cache: one sample per distinct source x, kept in ascending x.
    BendLayout layout_;
    SlotSampler sampler_;
    std::vector<BendLayout::Slot> slots_;
    std::vector<engine::Vector3> positions_;  // scratch, swapped with the mesh's buffers
    std::vector<engine::Vector3> normals_;
    TangentSolver tangents_;
    engine::WorkTeam* team_ = &engine::WorkTeam::Default();
    engine::ShareChoice shareChoice_;  // between team_ and the main thread alone
    bool chooseEachFill_ = true;
    // The source mesh, and its version, from which fill once last wrote the result's faces.
    const engine::Mesh* layoutSource_ = nullptr;
    std::uint64_t layoutSourceVersion_ = 0;
};
