#include "engine/hook_list.h"

#include <algorithm>

namespace engine {

HookId HookList::add(std::function<void()> hook) {
    HookId id = next_id_++;
    hooks_.emplace_back(id, std::move(hook));
    return id;
}

void HookList::remove(HookId id) {
    std::erase_if(hooks_, [id](const auto& entry) { return entry.first == id; });
}

void HookList::run() {
    // The hooks present at the start, each only while it is still added: a
    // hook may remove itself or another one (whose owner may be gone).
    std::vector<HookId> ids;
    ids.reserve(hooks_.size());
    for (const auto& entry : hooks_) ids.push_back(entry.first);
    for (HookId id : ids) {
        auto it = std::find_if(hooks_.begin(), hooks_.end(), [id](const auto& entry) { return entry.first == id; });
        if (it == hooks_.end()) continue;
        std::function<void()> hook = it->second;  // a copy: removing itself must not free the running function
        hook();
    }
}

}  // namespace engine
