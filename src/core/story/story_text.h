// story_text: one text member of a story record. Like an optional string
// (absent is not the same as empty) and read like one, but immutable and
// shared: copies share one block by reference count, so the session's
// hotspots and the record tree hold the same texts instead of copies, and a
// document's thousands of "0" and "#ffffff" can be one block each. Copies
// may be made and dropped on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class story_text {
public:
    using value_type = std::string;

    story_text() noexcept = default;
    story_text(std::nullopt_t) noexcept {}
    story_text(std::string text) : block_(new Block(std::move(text))) {}
    story_text(std::string_view text) : block_(new Block(std::string(text))) {}
    story_text(const char* text) : block_(new Block(std::string(text))) {}
    story_text(const std::optional<std::string>& text) : block_(text ? new Block(*text) : nullptr) {}
    story_text(std::optional<std::string>&& text) : block_(text ? new Block(std::move(*text)) : nullptr) {}

    story_text(const story_text& other) noexcept : block_(other.block_) { retain(); }
    story_text(story_text&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    story_text& operator=(const story_text& other) noexcept {
        if (block_ != other.block_) {
            other.retain();
            release();
            block_ = other.block_;
        }
        return *this;
    }
    story_text& operator=(story_text&& other) noexcept {
        if (this != &other) {
            release();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }
    story_text& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    ~story_text() { release(); }

    bool has_value() const noexcept { return block_ != nullptr; }
    explicit operator bool() const noexcept { return block_ != nullptr; }
    // Only with a value, as for std::optional.
    const std::string& operator*() const noexcept { return block_->text; }
    const std::string* operator->() const noexcept { return &block_->text; }
    const std::string& value() const {
        if (!block_) throw std::bad_optional_access();
        return block_->text;
    }
    std::string value_or(std::string_view fallback) const {
        return block_ ? block_->text : std::string(fallback);
    }
    void reset() noexcept {
        release();
        block_ = nullptr;
    }
    template <class... Args>
    const std::string& emplace(Args&&... args) {
        *this = story_text(std::string(std::forward<Args>(args)...));
        return block_->text;
    }

    operator std::optional<std::string>() const {
        return block_ ? std::optional<std::string>(block_->text) : std::nullopt;
    }

    // True when both share one block (a copy of the other, or one interned text).
    bool shares_with(const story_text& other) const noexcept { return block_ != nullptr && block_ == other.block_; }

    friend bool operator==(const story_text& a, const story_text& b) noexcept {
        if (a.block_ == b.block_) return true;
        if (!a.block_ || !b.block_) return false;
        return a.block_->text == b.block_->text;
    }
    friend bool operator==(const story_text& a, std::nullopt_t) noexcept { return !a.block_; }
    friend bool operator==(const story_text& a, std::string_view b) noexcept { return a.block_ && a.block_->text == b; }
    friend bool operator==(const story_text& a, const char* b) noexcept {
        return a.block_ && a.block_->text == std::string_view(b);
    }
    friend bool operator==(const story_text& a, const std::string& b) noexcept { return a.block_ && a.block_->text == b; }
    friend bool operator==(const story_text& a, const std::optional<std::string>& b) noexcept {
        if (!a.block_ || !b) return !a.block_ && !b;
        return a.block_->text == *b;
    }

private:
    struct Block {
        explicit Block(std::string value) : text(std::move(value)) {}
        std::atomic<std::size_t> references{1};
        const std::string text;
    };

    void retain() const noexcept {
        if (block_) block_->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (block_ && block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    }

    Block* block_ = nullptr;
};
