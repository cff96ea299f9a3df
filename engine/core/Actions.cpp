#include "engine/core/Actions.h"

#include "engine/core/Field.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, std::function<void()>>& Table() {
    static std::map<std::string, std::function<void()>> table;
    return table;
}
}  // namespace

void Actions::Register(const std::string& name, std::function<void()> action) { Table()[name] = std::move(action); }

std::function<void()> Actions::Find(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? std::function<void()>() : it->second;
}

std::vector<std::string> Actions::Names() {
    std::vector<std::string> out;
    for (auto& [n, a] : Table()) out.push_back(n);
    return out;
}

}  // namespace engine
