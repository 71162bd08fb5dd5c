/*
 * Builds, joins, removes, compares and runs lists of weakly bound actions. The two factories stamp
 * each action with a fresh identity that copies of the delegate share, and removal and comparison
 * recognise copies by it. An action whose target has died stays in the list until removed or
 * cleared: running, counting and comparing skip it, while removal still matches it.
 */
#include "engine/callback_delegate.h"

#include <algorithm>

bool Callback_Delegate::Action::same_as(const Action& other) const {
    if (bound != other.bound || target != other.target) return false;
    // A keyed action never equals an unkeyed one, even on the same target.
    if (has_method_key || other.has_method_key)
        return has_method_key && other.has_method_key && method_key == other.method_key;
    // Compares the pointers, since every identity holds the same 0; two null identities do not
    // match.
    return identity && identity == other.identity;
}

Callback_Delegate Callback_Delegate::bound_to(const engine::Tracked& owner, std::function<void()> function) {
    Callback_Delegate result;
    if (!function) return result;
    Action action;
    action.run = std::move(function);
    action.life = owner.life_token();
    action.bound = true;
    action.target = &owner;
    action.identity = std::make_shared<const int>(0);
    result.actions_.push_back(std::move(action));
    return result;
}

Callback_Delegate Callback_Delegate::unbound(std::function<void()> function) {
    Callback_Delegate result;
    if (!function) return result;
    Action action;
    action.run = std::move(function);
    action.identity = std::make_shared<const int>(0);
    result.actions_.push_back(std::move(action));
    return result;
}

Callback_Delegate& Callback_Delegate::operator+=(const Callback_Delegate& other) {
    // Copy first: `a += a` must not read what it is appending to.
    std::vector<Action> appended = other.actions_;
    for (Action& action : appended) actions_.push_back(std::move(action));
    return *this;
}

Callback_Delegate& Callback_Delegate::operator-=(const Callback_Delegate& other) {
    const auto& needle = other.actions_;
    if (needle.empty() || needle.size() > actions_.size()) return *this;
    // Searches from the back so that the last match goes: for A B A B minus A B, start begins at
    // 2, matches there, and A B remains. The size check above keeps the subtraction from wrapping.
    for (size_t start = actions_.size() - needle.size() + 1; start-- > 0;) {
        bool match = true;
        for (size_t i = 0; i < needle.size() && match; ++i) match = actions_[start + i].same_as(needle[i]);
        if (match) {
            actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(start),
                           actions_.begin() + static_cast<std::ptrdiff_t>(start + needle.size()));
            break;
        }
    }
    return *this;
}

void Callback_Delegate::invoke() const {
    // Life is tested just before each call, so an action that destroys a later action's target
    // keeps that one from running.
    std::vector<Action> snapshot = actions_;
    for (const Action& action : snapshot)
        if (action.live() && action.run) action.run();
}

bool Callback_Delegate::empty() const {
    return std::none_of(actions_.begin(), actions_.end(), [](const Action& a) { return a.live(); });
}

int Callback_Delegate::size() const {
    return static_cast<int>(std::count_if(actions_.begin(), actions_.end(), [](const Action& a) { return a.live(); }));
}

bool Callback_Delegate::operator==(const Callback_Delegate& other) const {
    // Dead actions are dropped before pairing, so a dead action followed by A equals A alone.
    std::vector<const Action*> mine, theirs;
    for (const Action& a : actions_)
        if (a.live()) mine.push_back(&a);
    for (const Action& a : other.actions_)
        if (a.live()) theirs.push_back(&a);
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!mine[i]->same_as(*theirs[i])) return false;
    return true;
}

bool Callback_Delegate::targets(const engine::Tracked& target) const {
    return std::any_of(actions_.begin(), actions_.end(),
                       [&](const Action& a) { return a.live() && a.bound && a.target == &target; });
}
