// A web view service that makes its real one when the first view is asked
// for: a story without web panels never starts the browser engine (its
// processes, its display connection, its memory).
#pragma once

#include <functional>
#include <memory>

#include "base/result.h"
#include "platform/webview/web_view.h"

namespace platform {

using WebViewServiceMaker = std::function<base::Result<std::shared_ptr<WebViewService>>()>;

// `make` runs once, on the first create(), on the calling (main) thread. When
// it fails, that create() and every later one fail with its error (logged
// once); pump() does nothing until a service exists.
std::shared_ptr<WebViewService> make_deferred_web_view_service(WebViewServiceMaker make);

}  // namespace platform
