/*
 * Appends every played state to a record and keeps bool parameters in a map searched by
 * string_view, building a string key only on first insertion.
 */
#include "engine/animator.h"

namespace engine {

void Animator::play(std::string_view state) {
    current_ = std::string(state);
    played_.push_back(current_);
}

void Animator::set_bool(std::string_view name, bool value) {
    auto it = bools_.find(name);
    if (it == bools_.end())
        bools_.emplace(std::string(name), value);
    else
        it->second = value;
}

bool Animator::get_bool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

}  // namespace engine
