// Input scripts: any bytes parsed as a script, and a script that parses played to its end.

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto script = engine::InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", error);
    if (!script) return 0;
    engine::Input::Reset();
    for (const auto& action : script->actions()) {
        engine::Input::BeginFrame();
        script->Apply(action.frame);
        engine::Input::EndFeed();
    }
    engine::Input::Reset();
    return 0;
}
