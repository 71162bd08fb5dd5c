// VIEWER_TRY and VIEWER_TRY_ASSIGN: the early return of a failure, for the
// chains of steps where each step's error is the caller's error as it
// stands. Where an error is rewrapped or logged first, write the `if` out.
#pragma once

#include <utility>

#include "base/result.h"

#define VIEWER_TRY_CONCAT_INNER(a, b) a##b
#define VIEWER_TRY_CONCAT(a, b) VIEWER_TRY_CONCAT_INNER(a, b)

// Evaluates a Status or Result once; a failure returns its Error from the
// enclosing function (which returns a Status or a Result).
#define VIEWER_TRY(expression)                                      \
    do {                                                            \
        if (auto viewer_try_result = (expression); !viewer_try_result.ok()) \
            return viewer_try_result.error();                       \
    } while (false)

// Declares `declaration` (e.g. `std::string path`) from a Result's value, or
// returns the Result's Error from the enclosing function. One per line.
#define VIEWER_TRY_ASSIGN(declaration, expression)                                   \
    auto VIEWER_TRY_CONCAT(viewer_try_result_, __LINE__) = (expression);             \
    if (!VIEWER_TRY_CONCAT(viewer_try_result_, __LINE__).ok())                       \
        return VIEWER_TRY_CONCAT(viewer_try_result_, __LINE__).error();              \
    declaration = std::move(VIEWER_TRY_CONCAT(viewer_try_result_, __LINE__)).value()
