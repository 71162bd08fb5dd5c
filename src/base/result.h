// Result<T>: a value or an Error with its kind and reason. Failures travel as
// values across layers; nothing here throws.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

enum class ErrorKind {
    InvalidArgument,  // the caller's input was refused (a bad name, a malformed number)
    NotFound,         // a file, key or entry that must exist does not
    Malformed,        // outside data that does not parse or breaks its own format
    TooLarge,         // a size above a configured cap, refused before allocating
    Io,               // the file system failed (full disk, permissions)
    Network,          // transport failure: refused, reset, DNS
    Timeout,          // a bounded wait ran out
    HttpStatus,       // a reply arrived with a status outside 2xx
    Cancelled,        // stopped on request
    Unsupported,      // a feature this build or platform does not offer
    Internal,         // a broken invariant of our own
};

const char* error_kind_name(ErrorKind kind);

struct Error {
    ErrorKind kind = ErrorKind::Internal;
    std::string reason;  // short, human-readable; names the path or offset where useful

    std::string describe() const;  // "<kind>: <reason>"
};

inline Error make_error(ErrorKind kind, std::string reason) { return Error{kind, std::move(reason)}; }

// Result<T> holds either a T or an Error. Result<void> is spelled Status.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : storage_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(storage_); }
    const T& value() const& { assert(ok()); return std::get<0>(storage_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(storage_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { assert(!ok()); return std::get<1>(storage_); }

    T value_or(T fallback) const& { return ok() ? std::get<0>(storage_) : std::move(fallback); }

private:
    std::variant<T, Error> storage_;
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}
    static Status success() { return Status(); }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { assert(!ok()); return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace base
