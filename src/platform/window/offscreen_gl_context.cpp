// EGL adapter of OffscreenGlContext.
#include "platform/window/offscreen_gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {

// eglGetError returns the calling thread's last error and resets it, so call this right after the
// failing step and only once. The code is padded to four hex digits, as in 0x3009.
std::string egl_error(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

// One display for the process, initialised once and kept: terminating it
// would pull it from under other contexts made on it.
EGLDisplay shared_display(std::string* reason) {
    // The first call does the work and later ones get the same outcome, a failure included: it is
    // not tried again, and its text stays in `failure` for each later caller.
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
        auto get_platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay d = EGL_NO_DISPLAY;
        if (get_platform_display) d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY) {
            failure = "no surfaceless EGL display";
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(d, &major, &minor)) {
            failure = egl_error("eglInitialize");
            return;
        }
        // Published only after eglInitialize has succeeded, so callers get either a usable display
        // or EGL_NO_DISPLAY.
        display = d;
    });
    if (display == EGL_NO_DISPLAY && reason) *reason = failure;
    return display;
}

}  // namespace

struct OffscreenGlContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

OffscreenGlContext::OffscreenGlContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

base::Result<std::unique_ptr<OffscreenGlContext>> OffscreenGlContext::create() {
    std::string reason;
    EGLDisplay display = shared_display(&reason);
    if (display == EGL_NO_DISPLAY) return base::make_error(base::ErrorKind::Unsupported, reason);
    // The bound API is per-thread state and decides which kind of context eglCreateContext makes,
    // so it comes first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return base::make_error(base::ErrorKind::Unsupported, egl_error("eglBindAPI"));
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT) {
        // Without EGL_KHR_no_config_context: any ES 3 config serves, nothing is drawn to a surface.
        const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, hence the test of the count.
        if (eglChooseConfig(display, config_attributes, &config, 1, &count) && count > 0)
            context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    }
    if (context == EGL_NO_CONTEXT)
        return base::make_error(base::ErrorKind::Unsupported, egl_error("eglCreateContext (OpenGL ES 3.0)"));
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->context = context;
    std::unique_ptr<OffscreenGlContext> made(new OffscreenGlContext(std::move(impl)));
    // On failure the error text is built before `made` goes out of scope, whose destructor makes
    // further EGL calls and would replace the error.
    if (!made->make_current()) return base::make_error(base::ErrorKind::Unsupported, egl_error("eglMakeCurrent"));
    return made;
}

OffscreenGlContext::~OffscreenGlContext() {
    // A context that is still current is only marked for deletion, so it is released from this
    // thread first. Another context that is current here stays so.
    if (eglGetCurrentContext() == impl_->context)
        eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(impl_->display, impl_->context);
}

bool OffscreenGlContext::make_current() {
    // With no surface bound there is no default framebuffer to draw into; callers must bind their
    // own framebuffer object.
    return eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context) == EGL_TRUE;
}

}  // namespace platform
