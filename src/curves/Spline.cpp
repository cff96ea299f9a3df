/*
 * Keeps a chain of curves in step with a list of nodes and turns a distance or a time into a
 * sample on one of them. A change in a curve comes back through its Changed event, which re-sums
 * the length and raises CurveChanged. Node edits keep one order: check, change nodes and curves
 * together, raise NodeListChanged, recompute the length, rebind the loop. Edits and time lookups
 * need the curves built first and throw std::logic_error when their number does not fit the nodes.
 */
#include "curves/Spline.h"

#include "engine/core/Field.h"
#include "engine/core/Math.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

using engine::Vector3;
namespace Math = engine::Math;

namespace {

// Absorbs the rounding between Length and the running sum of curve lengths.
constexpr float kCurveEndTolerance = 0.0001f;

// Goes through the setters, so each value that differs raises the target's Changed on its own and
// equal values raise nothing.
void CopyNode(const SplineNode& from, SplineNode& to) {
    to.SetPosition(from.Position());
    to.SetDirection(from.Direction());
    to.SetRoll(from.Roll());
    to.SetScale(from.Scale());
    to.SetUp(from.Up());
}

}  // namespace

Spline::~Spline() {
    // Curves may outlive the spline (a bender can hold one); none may call back into it.
    UnbindLoop();
    DropCurves();
}

// Loading fills in only these two; curves and length stay as they were until OnEnable rebuilds
// them.
void Spline::Reflect(engine::FieldVisitor& visitor) {
    visitor("nodes", nodes);
    visitor("isLoop", isLoop);
}

void Spline::OnEnable() { RefreshCurves(); }

// The listener captures this spline, so the token must be kept beside the curve: unsubscribing
// with it is what stops a surviving curve from calling a destroyed spline.
std::shared_ptr<CubicBezierCurve> Spline::MakeCurve(std::shared_ptr<SplineNode> from, std::shared_ptr<SplineNode> to,
                                                    Event<>::Token& token) {
    auto curve = std::make_shared<CubicBezierCurve>(std::move(from), std::move(to));
    token = curve->Changed.Subscribe([this] { UpdateAfterCurveChanged(); });
    return curve;
}

void Spline::DropCurves() {
    for (std::size_t i = 0; i < curves.size(); ++i) curves[i]->Changed.Unsubscribe(curveTokens[i]);
    curves.clear();
    curveTokens.clear();
}

// Four nodes need three curves; none or one need zero, a case handled apart because size() - 1
// would wrap around on an empty list.
void Spline::CheckCurvesBuilt(const char* operation) const {
    const std::size_t expected = nodes.size() < 2 ? 0 : nodes.size() - 1;
    if (curves.size() != expected) {
        throw std::logic_error(std::string("A spline cannot ") + operation + " before its curves are built from its " +
                               std::to_string(nodes.size()) + " nodes (enable it or call RefreshCurves)");
    }
}

// A null item leaves its list empty. Callers recompute the length only afterwards, so a listener
// reading Length here can still get the sum from before the edit.
void Spline::RaiseNodeListChanged(ListChangeType type, std::shared_ptr<SplineNode> newItem,
                                  std::shared_ptr<SplineNode> removedItem, int insertIndex, int removeIndex) {
    ListChangedEventArgs<SplineNode> args;
    args.type = type;
    if (newItem) args.newItems.push_back(std::move(newItem));
    if (removedItem) args.removedItems.push_back(std::move(removedItem));
    args.insertIndex = insertIndex;
    args.removeIndex = removeIndex;
    NodeListChanged.Raise(*this, args);
}

void Spline::RefreshCurves() {
    DropCurves();
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        Event<>::Token token = 0;
        curves.push_back(MakeCurve(nodes[i], nodes[i + 1], token));
        curveTokens.push_back(token);
    }
    RaiseNodeListChanged(ListChangeType::clear, nullptr, nullptr, 0, 0);
    UpdateAfterCurveChanged();
}

void Spline::UpdateAfterCurveChanged() {
    length = 0.0f;
    for (const auto& curve : curves) length += curve->Length();
    CurveChanged.Raise();
}

// With curves of length 4 and 6, distance 7 passes the first, leaves 3 and samples the second at
// 3. A distance of exactly 4 belongs to the end of the first.
CurveSample Spline::GetSampleAtDistance(float d) const {
    if (d < 0.0f || d > length) {
        throw std::invalid_argument("Distance must be between 0 and spline length (" + Math::FloatText(length) +
                                    "). Given distance was " + Math::FloatText(d) + ".");
    }
    // A walk with running subtraction, not a search over prefix sums: the remaining distance
    // handed to the curve must round exactly as it always has.
    for (const auto& curve : curves) {
        const float curveLength = curve->Length();
        // An overshoot within the tolerance snaps back: 4.00005 on a curve of length 4 becomes 4
        // instead of spilling into the next curve, or past the last one.
        if (curveLength < d && d < curveLength + kCurveEndTolerance) d = curveLength;
        if (d <= curveLength) return curve->GetSampleAtDistance(d);
        d -= curveLength;
    }
    // Reached, for example, without curves: the length is 0, so distance 0 passes the range check
    // but there is nothing to walk.
    throw std::runtime_error("Something went wrong with GetSampleAtDistance.");
}

int Spline::GetNodeIndexForTime(float t) const {
    const int lastIndex = static_cast<int>(nodes.size()) - 1;
    if (t < 0.0f || t > static_cast<float>(lastIndex)) {
        throw std::invalid_argument("Time must be between 0 and last node index (" + std::to_string(lastIndex) +
                                    "). Given time was " + Math::FloatText(t) + ".");
    }
    int index = static_cast<int>(std::floor(t));
    // With four nodes, time 3 floors to 3 and becomes curve 2, which GetSample then reads at local
    // time 1. A single node gives -1 here, so callers run CheckHasCurve before indexing.
    if (index == lastIndex) index -= 1;
    return index;
}

// The reference points into the curve list, so it does not survive a node edit or a rebuild.
const std::shared_ptr<CubicBezierCurve>& Spline::GetCurve(float t) const {
    const int index = GetNodeIndexForTime(t);
    CheckCurvesBuilt("look up a curve");
    CheckHasCurve("look up a curve");
    return curves[static_cast<std::size_t>(index)];
}

CurveSample Spline::GetSample(float t) const {
    const int index = GetNodeIndexForTime(t);
    CheckCurvesBuilt("look up a sample");
    CheckHasCurve("look up a sample");
    return curves[static_cast<std::size_t>(index)]->GetSample(t - static_cast<float>(index));
}

void Spline::CheckHasCurve(const char* operation) const {
    // One node passes the time check at t = 0 but has no curve for it to land on.
    if (curves.empty())
        throw std::invalid_argument(std::string("Can't ") + operation + " because a spline needs at least 2 nodes.");
}

void Spline::SetIsLoop(bool value) {
    isLoop = value;
    UpdateLoopBinding();
}

void Spline::AddNode(std::shared_ptr<SplineNode> node) {
    if (!node) throw std::invalid_argument("Can't add a missing node to a spline");
    // Checked before the list grows, so a refusal leaves the spline unchanged.
    CheckCurvesBuilt("add a node");
    nodes.push_back(node);
    if (nodes.size() > 1) {
        Event<>::Token token = 0;
        curves.push_back(MakeCurve(nodes[nodes.size() - 2], node, token));
        curveTokens.push_back(token);
    }
    RaiseNodeListChanged(ListChangeType::Add, node, nullptr, 0, 0);
    UpdateAfterCurveChanged();
    // On a loop the new node is now the last one and takes over the first node's values.
    UpdateLoopBinding();
}

void Spline::InsertNode(int index, std::shared_ptr<SplineNode> node) {
    if (index == 0) throw std::invalid_argument("Can't insert a node at index 0");
    if (index < 0 || index >= static_cast<int>(nodes.size())) {
        throw std::out_of_range("Can't insert a node at index " + std::to_string(index) + ": the spline has " +
                                std::to_string(nodes.size()) + " nodes");
    }
    if (!node) throw std::invalid_argument("Can't insert a missing node into a spline");
    CheckCurvesBuilt("insert a node");
    const auto at = static_cast<std::size_t>(index);
    // Read before the insertion shifts it. Inserting X at 1 into A, B, C turns curve A-B into A-X
    // and puts X-B at curve index 1, ahead of B-C.
    std::shared_ptr<SplineNode> next = nodes[at];
    nodes.insert(nodes.begin() + index, node);
    curves[at - 1]->ConnectEnd(node);
    Event<>::Token token = 0;
    auto curve = MakeCurve(node, next, token);
    curves.insert(curves.begin() + index, std::move(curve));
    curveTokens.insert(curveTokens.begin() + index, token);
    RaiseNodeListChanged(ListChangeType::Insert, node, nullptr, index, 0);
    UpdateAfterCurveChanged();
    UpdateLoopBinding();
}

void Spline::RemoveNode(const std::shared_ptr<SplineNode>& node) {
    if (nodes.size() <= 2) throw std::invalid_argument("Can't remove the node because a spline needs at least 2 nodes.");
    std::size_t index = 0;
    while (index < nodes.size() && nodes[index] != node) ++index;
    if (index == nodes.size()) throw std::invalid_argument("Can't remove a node that is not in the spline");
    CheckCurvesBuilt("remove a node");
    // Own copy, because the argument may refer to the very list element that the erase below
    // overwrites.
    std::shared_ptr<SplineNode> removed = nodes[index];
    const bool isLast = index == nodes.size() - 1;
    // From A, B, C, removing A drops curve 0, removing B joins curve 0 to C and drops curve 1, and
    // removing C drops curve 1.
    const std::size_t dropped = isLast ? index - 1 : index;
    if (index != 0 && !isLast) curves[index - 1]->ConnectEnd(nodes[index + 1]);
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(index));
    curves[dropped]->Changed.Unsubscribe(curveTokens[dropped]);
    curves.erase(curves.begin() + static_cast<std::ptrdiff_t>(dropped));
    curveTokens.erase(curveTokens.begin() + static_cast<std::ptrdiff_t>(dropped));
    RaiseNodeListChanged(ListChangeType::Remove, nullptr, removed, 0, static_cast<int>(index));
    UpdateAfterCurveChanged();
    UpdateLoopBinding();
}

// Nodes and curves are emptied together, so AddNode's check passes; listeners hear two Add events
// and no clear.
void Spline::Reset() {
    UnbindLoop();
    DropCurves();
    nodes.clear();
    AddNode(std::make_shared<SplineNode>(Vector3(5, 0, 0), Vector3(5, 0, -3)));
    AddNode(std::make_shared<SplineNode>(Vector3(10, 0, 0), Vector3(10, 0, 3)));
}

// The held pointers still reach the bound nodes after they have left the list, so their listeners
// can be removed even then.
void Spline::UnbindLoop() {
    if (start_) start_->Changed.Unsubscribe(startToken);
    if (end_) end_->Changed.Unsubscribe(endToken);
    start_.reset();
    end_.reset();
    startToken = 0;
    endToken = 0;
}

// Runs after each edit because either end may have changed. Binding copies first to last at once,
// so the first node's values win.
void Spline::UpdateLoopBinding() {
    UnbindLoop();
    if (!isLoop || nodes.empty()) return;
    start_ = nodes.front();
    end_ = nodes.back();
    startToken = start_->Changed.Subscribe([this](const SplineNode&) { StartNodeChanged(); });
    endToken = end_->Changed.Subscribe([this](const SplineNode&) { EndNodeChanged(); });
    StartNodeChanged();
}

// Each copy runs with the receiving node's listener detached, so the two nodes do not echo
// each other's writes back and forth.
void Spline::StartNodeChanged() {
    // Only the loop's own listener is detached; others on the last node still hear each write.
    end_->Changed.Unsubscribe(endToken);
    CopyNode(*start_, *end_);
    endToken = end_->Changed.Subscribe([this](const SplineNode&) { EndNodeChanged(); });
}

void Spline::EndNodeChanged() {
    start_->Changed.Unsubscribe(startToken);
    CopyNode(*end_, *start_);
    startToken = start_->Changed.Subscribe([this](const SplineNode&) { StartNodeChanged(); });
}
