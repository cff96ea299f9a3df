/*
 * Guards which stage a camera slot may hold, and moves it to and from level data. Both code and
 * level data fill a slot through Set, which checks the role. Reading builds the complete new stage
 * aside and hands it over last, while writing stores the settings plus the kind's name.
 */
#include "engine/vcam/CameraStageSlot.h"

#include <nlohmann/json.hpp>

namespace engine {

bool CameraStageSlot::Set(std::unique_ptr<CameraStage> stage) {
    // On a refusal the old stage stays, but the rejected one is destroyed with the parameter.
    if (stage && stage->role() != role_) return false;
    stage_ = std::move(stage);
    return true;
}

std::string CameraStageSlot::KindsFor(CameraStageRole role) {
    std::string out;
    for (auto& [kind, name] : EnumNames<CameraStageKind>::Get()) {
        if (CameraStage::Create(kind)->role() != role) continue;
        out += (out.empty() ? "" : " or ") + std::string(name);
    }
    return out;
}

void FieldTraits<CameraStageSlot>::Read(CameraStageSlot& f, const nlohmann::json& v, ReadContext& ctx) {
    if (v.is_null()) {
        f.Set(nullptr);
        return;
    }
    const std::string kinds = CameraStageSlot::KindsFor(f.role());
    if (!v.is_object()) ctx.Fail("expected null or {\"kind\": " + kinds + ", ...}");
    std::unique_ptr<CameraStage> stage;
    if (v.contains("kind")) {
        detail::PathScope scope(ctx, "kind");
        const auto& k = v["kind"];
        auto kind = k.is_string() ? EnumFromName<CameraStageKind>(k.get<std::string>()) : std::nullopt;
        if (!kind) ctx.Fail("expected " + kinds);
        // Settings are read into a clone, so keys left out keep their current values and the
        // slot's own stage is untouched until the final Set.
        if (f.get() && f.get()->kind() == *kind) {
            stage = f.get()->Clone();
        } else {
            stage = CameraStage::Create(*kind);
            if (stage->role() != f.role()) ctx.Fail("a " + k.get<std::string>() + " stage does not fit here; expected " + kinds);
        }
    } else if (f.get()) {
        stage = f.get()->Clone();
    } else {
        ctx.Fail("missing \"kind\" (expected " + kinds + ")");
    }
    ReadFields(*stage, v, ctx, {"kind"});
    f.Set(std::move(stage));
}

void FieldTraits<CameraStageSlot>::Write(const CameraStageSlot& f, nlohmann::json& out) {
    if (!f.get()) {
        out = nullptr;
        return;
    }
    WriteFields(*f.get(), out);
    out["kind"] = EnumName(f.get()->kind());
}

}  // namespace engine
