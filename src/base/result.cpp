/*
 * Gives each ErrorKind a fixed wording and joins it with the reason, so NotFound with the reason
 * "a.txt" reads "not found: a.txt".
 */
#include "base/result.h"

namespace base {

const char* error_kind_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::InvalidArgument: return "invalid argument";
    case ErrorKind::NotFound: return "not found";
    case ErrorKind::Malformed: return "malformed";
    case ErrorKind::TooLarge: return "too large";
    case ErrorKind::Io: return "i/o error";
    case ErrorKind::Network: return "network error";
    case ErrorKind::Timeout: return "timed out";
    case ErrorKind::HttpStatus: return "http status";
    case ErrorKind::Cancelled: return "cancelled";
    case ErrorKind::Unsupported: return "unsupported";
    case ErrorKind::Internal: return "internal error";
    }
    // Reached only by a value outside the enumerators; with no default case above, compilers can
    // warn when a new kind lacks its text.
    return "unknown error";
}

std::string Error::describe() const { return std::string(error_kind_name(kind)) + ": " + reason; }

}  // namespace base
