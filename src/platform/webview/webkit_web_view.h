// The web view service over WebKitGTK: each view renders off-screen in its
// own GTK off-screen window and hands its snapshots out as frames. GTK needs
// a display server (an X server, Xvfb on a machine without a screen); without
// one the service cannot be made and the caller carries on without web views.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/webview/web_view.h"

namespace platform {

// The process's one WebKit service (GTK runs once per process and on the
// calling thread, which must be the main thread). Fails with Unsupported
// when no display can be opened. `refused_prefixes`, asked at each view's
// making, names addresses no page may reach (the content server's API once
// it is known); unset or empty: none beyond the near networks.
base::Result<std::shared_ptr<WebViewService>> make_webkit_web_view_service(
    std::function<std::vector<std::string>()> refused_prefixes = {});

}  // namespace platform
