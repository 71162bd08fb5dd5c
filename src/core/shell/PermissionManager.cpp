// The storage permissions, one request at a time.
#include "core/shell/PermissionManager.h"

PermissionManager::PermissionManager(std::shared_ptr<platform::Permissions> permissions_service)
    : service_(std::move(permissions_service)) {}

void PermissionManager::start() {
    if (!service_) return;  // no permissions service: nothing to ask, done next frame
    for (const char* permission : {kReadExternalStorage, kWriteExternalStorage})
        if (!service_->granted(permission)) permissions.emplace_back(permission);
}

void PermissionManager::update() {
    if (permissions.empty()) {
        set_enabled(false);
        return;
    }
    if (service_->granted(permissions.front())) {
        permissions.erase(permissions.begin());
        requesting_permission = false;
    } else if (!requesting_permission) {
        service_->request(permissions.front());
        requesting_permission = true;
    }
}
