// Seams to the components the controller ray, the view switcher and the back
// handling reach but that are built elsewhere: the web-view gazer's click, the
// video timeline's seek, the mobile web panel and the lobby's quit paths.
// Each is a small interface that the later component implements beside
// engine::Component, so it is found on its object by the usual get_component
// / find_component lookups and nothing here needs rewiring when it lands.
#pragma once

#include "engine/vec.h"

namespace engine {
class World;
}

namespace input {

// Zarn_WebView_Gazer: the player's controller ray clicks the web view directly.
class WebViewClickTarget {
public:
    virtual ~WebViewClickTarget() = default;
    virtual void Click() = 0;
};

// VideoControls: a click on the video's "TimelineSlider" seeks to the point
// of the slider the ray hit (world space).
class VideoTimeTarget {
public:
    virtual ~VideoTimeTarget() = default;
    virtual void Oculus_Change_Video_Time(engine::Vec3 hit_point) = 0;
};

// PANOMobileWebView: the back action closes an open panel before anything
// leaves the player.
class MobileWebPanel {
public:
    virtual ~MobileWebPanel() = default;
    virtual bool opened() const = 0;
    virtual void Close_MWV() = 0;
};

// The app shell's answers to Escape in the lobby (To_Lobby's quit, the quit
// panel): where one lives, the headset back handling leaves Escape there to
// it, so one press is one quit (or one panel), never a second one beside it.
class LobbyEscapeOwner {
public:
    virtual ~LobbyEscapeOwner() = default;
};

// A lobby Escape owner lives on an object active in the hierarchy.
bool lobby_escape_owned(const engine::World& world);

// A lobby control that asks before the lobby's Escape quits (the panel
// stack's quit question): while it has one, the app's quit leaves that
// Escape to it, and its own Quit answer quits.
class LobbyQuitQuestion {
public:
    virtual ~LobbyQuitQuestion() = default;
    virtual bool asks_before_quit() const = 0;
};

// Such a question lives on an object active in the hierarchy and asks.
bool lobby_quit_asked(const engine::World& world);

// The first mobile web panel on a live object active in the hierarchy;
// nullptr when the scene has none.
MobileWebPanel* find_mobile_web_panel(const engine::World& world);

// Closes the scene's web panel when one is open; returns whether it did. The
// back paths call this first, so one back press only closes the panel.
bool close_open_web_panel(const engine::World& world);

}  // namespace input
