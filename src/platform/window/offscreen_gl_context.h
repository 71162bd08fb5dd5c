// An OpenGL ES 3.0 context without any window or display (EGL on Mesa's
// surfaceless platform, which renders with llvmpipe when there is no GPU).
// Drawing goes to framebuffer objects only. For tests, and for the viewer
// when no display is available.
#pragma once

#include <memory>

#include "base/result.h"

namespace platform {

class OffscreenGlContext {
public:
    // Made current on the calling thread.
    static base::Result<std::unique_ptr<OffscreenGlContext>> create();
    ~OffscreenGlContext();
    OffscreenGlContext(const OffscreenGlContext&) = delete;
    OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

    bool make_current();

    struct Impl;

private:
    explicit OffscreenGlContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
