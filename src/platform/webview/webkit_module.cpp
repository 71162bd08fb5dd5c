// The entry of the WebKit adapter built as the module the viewer loads when
// the first web panel opens (web_view_module.h).
#include "platform/webview/web_view_module.h"
#include "platform/webview/webkit_web_view.h"

extern "C" __attribute__((visibility("default"))) void viewer360_make_web_view_service(
    platform::WebViewServiceResult* out, const platform::RefusedPrefixes* refused) {
    *out = platform::make_webkit_web_view_service(refused ? *refused : platform::RefusedPrefixes{});
}
