// FakePermissions: scripted permissions for tests. `granted_set` holds what
// is granted; every request is recorded in order; a test grants one when it
// wants the user to have said yes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/permissions/permissions.h"

namespace platform {

class FakePermissions : public Permissions {
public:
    std::set<std::string> granted_set;
    std::vector<std::string> requests;

    bool granted(const std::string& permission) const override { return granted_set.count(permission) != 0; }
    void request(const std::string& permission) override { requests.push_back(permission); }
    void grant(const std::string& permission) { granted_set.insert(permission); }
};

}  // namespace platform
