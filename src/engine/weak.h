// Weak<T>: a handle to an Object or Component that reads as absent once its
// target has been destroyed, never as freed memory. The system's static `ins`
// fields, pending callbacks and registries of other components hold these.
// Main thread only; handles are not shared with worker threads.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

// Base of everything a Weak<T> can point at. The life token exists for exactly
// as long as the target may be used: the engine drops it when it really
// destroys the target (at the end of the frame of a destroy request, or when
// the World goes away), before the memory is released.
class Tracked {
public:
    Tracked() : life_(std::make_shared<char>(0)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;

    std::weak_ptr<const void> life_token() const { return life_; }

protected:
    friend class World;
    void expire_life_token() { life_.reset(); }

private:
    std::shared_ptr<char> life_;
};

// Rules:
//  - A handle to a target becomes null when the engine destroys the target.
//    A destroy request alone does not null it: until the end of that frame the
//    target still exists (and `destroying()` on it says so).
//  - Comparison compares what the handles currently point at, so a dead handle
//    equals nullptr and equals every other dead handle.
//  - Memory reuse cannot revive a handle: each target has its own token.
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* target) : target_(target) {
        if (target) token_ = target->life_token();
    }
    Weak(T& target) : Weak(&target) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Weak(const Weak<U>& other) : target_(other.get()) {
        if (target_) token_ = other.token();
    }

    // The target, or nullptr when it is gone (or was never set).
    T* get() const { return token_.expired() ? nullptr : target_; }
    bool alive() const { return !token_.expired(); }
    explicit operator bool() const { return alive(); }
    T* operator->() const {
        assert(alive());
        return target_;
    }
    T& operator*() const {
        assert(alive());
        return *target_;
    }
    void reset() {
        target_ = nullptr;
        token_.reset();
    }

    const std::weak_ptr<const void>& token() const { return token_; }

    friend bool operator==(const Weak& a, std::nullptr_t) { return !a.alive(); }
    friend bool operator==(const Weak& a, const Weak& b) { return a.get() == b.get(); }
    friend bool operator==(const Weak& a, const T* b) { return a.get() == b; }

private:
    T* target_ = nullptr;
    std::weak_ptr<const void> token_;
};

// A handle of another type to the same target when it is a U; null otherwise.
template <typename U, typename T>
Weak<U> weak_cast(const Weak<T>& handle) {
    return Weak<U>(dynamic_cast<U*>(handle.get()));
}

}  // namespace engine
