// Draws analytics session ids from a caller's random engine.
#include "core/shell/Session_Id.h"

namespace analytics {

static_assert(kSessionIdAlphabet.size() == 61);

std::string make_session_id(std::mt19937_64& random) {
    std::uniform_int_distribution<int> length(kSessionIdMinChars, kSessionIdMaxChars);
    std::uniform_int_distribution<std::size_t> pick(0, kSessionIdAlphabet.size() - 1);
    const int count = length(random);
    std::string id(kSessionIdPrefix);
    for (int i = 0; i < count; ++i) id += kSessionIdAlphabet[pick(random)];
    return id;
}

}  // namespace analytics
