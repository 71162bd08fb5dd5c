// Callback_Delegate: an action without arguments or result that can hold
// several joined actions, run in the order joined. Each action is bound weakly
// to a target (a component or an object) and is skipped once that target is
// gone. Used for the gaze reticle's pending action, the hotspots' open
// callback and the event-trigger entries. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/weak.h"

class Callback_Delegate {
public:
    // Empty: nothing to run.
    Callback_Delegate() = default;
    Callback_Delegate(std::nullptr_t) {}

    // An action that calls `method` on `target` while the target lives.
    // Two delegates made this way from the same target and method are equal.
    template <typename T, typename C>
        requires std::is_base_of_v<engine::Tracked, T> && std::is_base_of_v<C, T>
    Callback_Delegate(T& target, void (C::*method)()) {
        Action action;
        action.life = target.life_token();
        action.bound = true;
        action.target = static_cast<const engine::Tracked*>(&target);
        action.method_key = key_of(method);
        action.has_method_key = true;
        C* receiver = &target;
        action.run = [receiver, method] { (receiver->*method)(); };
        actions_.push_back(std::move(action));
    }

    // An action running `function` while `owner` lives (a lambda that
    // captures the owner). Each such delegate is equal only to its own copies.
    static Callback_Delegate bound_to(const engine::Tracked& owner, std::function<void()> function);
    // An action that is not bound to any target and always runs (tests, and
    // actions that only touch long-lived state). Equal only to its own copies.
    static Callback_Delegate unbound(std::function<void()> function);

    // Joining: `a += b` appends b's actions behind a's (b itself unchanged).
    Callback_Delegate& operator+=(const Callback_Delegate& other);
    friend Callback_Delegate operator+(Callback_Delegate a, const Callback_Delegate& b) { return a += b; }
    // Removal: `a -= b` removes the last run of b's actions found in a, as a
    // whole; nothing when b's actions are not found in that order.
    Callback_Delegate& operator-=(const Callback_Delegate& other);

    // Runs every action whose target still lives, in join order, over a
    // snapshot (an action that changes this delegate does not change this run).
    void invoke() const;
    void operator()() const { invoke(); }

    // No action whose target still lives. Dead actions count as nothing pending.
    bool empty() const;
    explicit operator bool() const { return !empty(); }
    bool operator==(std::nullptr_t) const { return empty(); }
    void clear() { actions_.clear(); }
    // Live actions.
    int size() const;

    // Same live actions in the same order.
    bool operator==(const Callback_Delegate& other) const;

    // Whether this delegate is exactly the one action `method` on `target`.
    template <typename T, typename C>
    bool is(const T& target, void (C::*method)()) const {
        return *this == Callback_Delegate(const_cast<T&>(target), method);
    }
    // Whether any live action is `method` on `target`.
    template <typename T, typename C>
    bool contains(const T& target, void (C::*method)()) const {
        Callback_Delegate probe(const_cast<T&>(target), method);
        for (const Action& action : actions_)
            if (action.live() && action.same_as(probe.actions_.front())) return true;
        return false;
    }
    // Whether any live action is bound to `target`.
    bool targets(const engine::Tracked& target) const;

private:
    using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Action {
        std::function<void()> run;
        std::weak_ptr<const void> life;  // expired = target gone (bound actions only)
        bool bound = false;
        const engine::Tracked* target = nullptr;
        MethodKey method_key{};
        bool has_method_key = false;
        std::shared_ptr<const int> identity;  // for actions without a method key: equal to its own copies

        bool live() const { return !bound || !life.expired(); }
        bool same_as(const Action& other) const;
    };
    template <typename M>
    static MethodKey key_of(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey), "member function pointer too large");
        MethodKey key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    std::vector<Action> actions_;
};
