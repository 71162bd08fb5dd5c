// The mobile web panel and the two holders beside it.
#include "core/shell/PANOMobileWebView.h"

#include "base/log.h"
#include "core/shell/shell_seams.h"
#include "engine/object.h"
#include "engine/singleton.h"

// Opens and closes the web panel and remembers which component asked for it. Start_The_Browser
// shows the panel and sets the flag behind opened(); Close_MWV undoes both, then passes the
// closing on to the hotspot's object. The url is only logged.
engine::Weak<PANOMobileWebView> PANOMobileWebView::ins;
engine::Weak<WindowsIndicatorCanvas> WindowsIndicatorCanvas::ins;

void PANOMobileWebView::register_methods(engine::MethodTable& table) {
    table.add("Close_MWV", &PANOMobileWebView::Close_MWV);
}

const engine::MethodTable& PANOMobileWebView::methods() const { return engine::methods_of<PANOMobileWebView>(); }

void PANOMobileWebView::awake() { engine::claim_newest(ins, *this); }

void PANOMobileWebView::Start_The_Browser(const std::string& url, engine::Component* gn) {
    base::log_debug("LOAD THE " + url);
    // A null opener clears the earlier one, so closing cannot reach the pop-up of a previous
    // hotspot.
    current_g_spot = gn ? engine::Weak<engine::Component>(gn) : engine::Weak<engine::Component>();
    if (mobile_web_view_panel) mobile_web_view_panel->set_active(true);
    opened_ = true;
}

void PANOMobileWebView::Close_MWV() {
    if (mobile_web_view_panel) mobile_web_view_panel->set_active(false);
    opened_ = false;
    // The opening hotspot may be gone (a scene change) or never set.
    engine::Component* spot = current_g_spot.get();
    if (!spot) return;
    for (int i = 0; i < spot->object().component_count(); ++i)
        if (auto* closer = dynamic_cast<shell::PopupCloser*>(spot->object().component(i))) {
            // The closer may be a different component from the one stored; the first found on the
            // same object is called and the search ends.
            closer->Close_Popup();
            return;
        }
}

void WindowsIndicatorCanvas::awake() { engine::claim_newest(ins, *this); }
