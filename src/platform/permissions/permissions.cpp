// The desktop's permissions: all granted, nothing to ask.
#include "platform/permissions/permissions.h"

namespace platform {

namespace {

class DesktopPermissions : public Permissions {
public:
    bool granted(const std::string&) const override { return true; }
    void request(const std::string&) override {}
};

}  // namespace

std::shared_ptr<Permissions> make_desktop_permissions() { return std::make_shared<DesktopPermissions>(); }

}  // namespace platform
