#pragma once
// Small helpers the curve tests share.

#include "curves/SplineNode.h"
#include "engine/core/Math.h"

#include <memory>
#include <string>

namespace curve_test {

/// A shared node at `position` with its outgoing control point at `direction`.
inline std::shared_ptr<SplineNode> Node(engine::Vector3 position, engine::Vector3 direction) {
    return std::make_shared<SplineNode>(position, direction);
}

/// The text of the `Exception` that `call` raises, or "<no error>".
template <typename Exception, typename Call>
std::string ErrorText(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace curve_test
