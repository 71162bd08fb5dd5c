// A small file system of its own for tests of full disks: a tmpfs of a given
// size and inode count mounted on a fresh folder, unmounted at the end. Needs
// the right to mount (root in the test machines); mount() says why when it
// cannot, so the test can take another way or skip.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "support/temp_folder.h"

namespace test_support {

class SmallFilesystem {
public:
    static std::unique_ptr<SmallFilesystem> mount(uint64_t bytes, uint64_t inodes, std::string& why_not) {
        auto made = std::unique_ptr<SmallFilesystem>(new SmallFilesystem());
        const std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes) + ",mode=0777";
        if (::mount("tmpfs", made->folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_not = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return nullptr;
        }
        made->mounted_ = true;
        return made;
    }
    ~SmallFilesystem() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    const std::string& path() const { return folder_.path(); }
    std::string operator/(const std::string& name) const { return folder_ / name; }

private:
    SmallFilesystem() = default;
    TempFolder folder_;
    bool mounted_ = false;
};

}  // namespace test_support
