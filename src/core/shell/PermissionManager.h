// PermissionManager: asks for the storage permissions one at a time, reading
// first, polling each frame for the answer, and switches itself off once both
// are granted. A refused permission is not asked again: the component keeps
// waiting for it. On a desktop both are granted and it is done at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "platform/permissions/permissions.h"

inline constexpr const char* kReadExternalStorage = "android.permission.READ_EXTERNAL_STORAGE";
inline constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

class PermissionManager : public engine::Component {
public:
    explicit PermissionManager(std::shared_ptr<platform::Permissions> permissions_service = nullptr);

    std::vector<std::string> permissions;  // still to obtain, in order; filled before the first frame
    bool requesting_permission = false;    // a request is open

protected:
    void start() override;
    void update() override;

private:
    std::shared_ptr<platform::Permissions> service_;
};
