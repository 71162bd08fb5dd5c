/*
 * Tests each byte against plain ASCII ranges, so the locale plays no part and a multi-byte
 * character is refused at its first byte.
 */
#include "lobby/catalogue/story_id.h"

namespace catalogue {

bool is_safe_story_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxStoryIdLength) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace catalogue
