// HookList: callbacks run in the order added, each under an id that removes
// it. The World keeps its frame pumps and present passes in these. Running
// the list is safe against a callback adding or removing callbacks: one added
// meanwhile first runs on the next run, one removed meanwhile does not run.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using HookId = std::uint64_t;

class HookList {
public:
    HookId add(std::function<void()> hook);
    void remove(HookId id);
    void run();
    bool empty() const { return hooks_.empty(); }

private:
    std::vector<std::pair<HookId, std::function<void()>>> hooks_;
    HookId next_id_ = 1;
};

}  // namespace engine
