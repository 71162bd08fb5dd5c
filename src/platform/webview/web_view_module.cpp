/*
 * Loads a shared library, looks up its one entry by name and lets that entry build the service. A
 * failed step returns an error at once, and a successful result holds a non-null service.
 */
#include "platform/webview/web_view_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace platform {

WebViewServiceResult load_web_view_module(const std::string& path, RefusedPrefixes refused) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return base::make_error(base::ErrorKind::NotFound, "no web view module at " + path);
    // Never unloaded: views and their callbacks run the module's code.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        // dlerror() may return null; the path then serves as the reason.
        const char* reason = ::dlerror();
        return base::make_error(base::ErrorKind::Unsupported,
                                "the web view module does not load: " + std::string(reason ? reason : path));
    }
    auto entry = reinterpret_cast<WebViewModuleEntry>(::dlsym(module, kWebViewModuleEntry));
    if (!entry) return base::make_error(base::ErrorKind::Unsupported, "the web view module " + path + " has no entry");
    // The entry returns nothing and writes its result here. Starting from a null success means an
    // entry that writes nothing is still reported as an error.
    WebViewServiceResult made = std::shared_ptr<WebViewService>();
    entry(&made, &refused);
    if (made.ok() && !*made) return base::make_error(base::ErrorKind::Unsupported, "the web view module made no service");
    return made;
}

}  // namespace platform
