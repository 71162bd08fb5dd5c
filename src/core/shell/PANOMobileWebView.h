// PANOMobileWebView: the phones' full-screen web panel. It only opens and
// closes (its content is not loaded here); closing it also closes the pop-up
// of the hotspot that opened it, when that hotspot still exists. The back
// paths close an open panel first (input::MobileWebPanel). The newest takes
// `ins`.
#pragma once

#include <string>

#include "core/input/input_seams.h"
#include "engine/component.h"
#include "engine/weak.h"

class PANOMobileWebView : public engine::Component, public input::MobileWebPanel {
public:
    static engine::Weak<PANOMobileWebView> ins;

    engine::Weak<engine::Object> mobile_web_view_panel;  // set in the scene
    // The hotspot that opened the panel (its Generic_Hotspot); its object's
    // shell::PopupCloser is closed with the panel.
    engine::Weak<engine::Component> current_g_spot;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void Start_The_Browser(const std::string& url, engine::Component* gn);
    void Close_MWV() override;
    // The panel's open flag.
    bool opened() const override { return opened_; }

protected:
    void awake() override;

private:
    bool opened_ = false;
};

// The desktop build's canvas for off-screen indicators; the newest takes `ins`.
class WindowsIndicatorCanvas : public engine::Component {
public:
    static engine::Weak<WindowsIndicatorCanvas> ins;

protected:
    void awake() override;
};

// A component without behaviour.
class DataResetKesh : public engine::Component {};
