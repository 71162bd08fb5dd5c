// Permissions: the platform's runtime permissions as the app shell asks for
// them - is one granted, and ask the user for one (one open request at a
// time; the answer shows up in later granted() calls). A desktop has no such
// permissions: its service answers "granted" to every name and never asks.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Permissions {
public:
    virtual ~Permissions() = default;
    virtual bool granted(const std::string& permission) const = 0;
    virtual void request(const std::string& permission) = 0;
};

// The desktop's answer: everything is granted.
std::shared_ptr<Permissions> make_desktop_permissions();

}  // namespace platform
