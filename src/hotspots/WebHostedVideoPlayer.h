// WebHostedVideoPlayer: the hosted-video player on the platform web view. A
// play opens the service's embed page for the video (autoplay, from the
// whole start second) in a web view of the panel's size and copies its
// frames into the video panel's texture; a stop closes the page. It does not
// drive the page's own controls and reads nothing back from it: where the
// video is, it counts itself, from the start second and the time the page
// has been showing, so a pause (which closes the page) can resume there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/resources.h"
#include "hotspots/hotspot_services.h"
#include "platform/webview/web_view.h"

namespace hotspots {

struct HostedVideoOptions {
    // The embed pages' address up to the video id; a setting of the build,
    // never of a story. Tests point it at a local page.
    std::string embed_base = "https://www.youtube.com/embed/";
};

// The video id of a hosted address: the `v` parameter of a "/watch" page,
// the path of a short link ("youtu.be/ID"), or the segment after "/embed/",
// "/shorts/" or "/live/"; only letters, digits, '-' and '_', 1 to 64 of
// them. None for anything else (the caller has checked the host).
std::optional<std::string> hosted_video_id(const std::string& address);
// The embed page that plays `id` by itself from `from_second` (0 and below:
// the beginning).
std::string hosted_embed_address(const std::string& embed_base, const std::string& id, int from_second);

class WebHostedVideoPlayer : public HostedVideoPlayer {
public:
    explicit WebHostedVideoPlayer(std::shared_ptr<platform::WebViewService> web, HostedVideoOptions options = {});
    ~WebHostedVideoPlayer() override;

    void Play(const std::string& address, int from_second) override;
    void Stop() override;
    // The embed page draws its own controls on the picture: no canvas of ours.
    void set_controller_canvas(engine::Object* /*canvas*/) override {}
    void set_target(engine::TextureHandle texture, int width, int height) override;
    void update() override;
    double time() const override;
    // The clock its time is counted on, in seconds (tests set their own); a
    // steady clock by default.
    void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

    // The page open now; null when stopped.
    platform::WebView* view() const { return view_.get(); }
    // The embed page the open view loads; empty when stopped.
    const std::string& embed_address() const { return embed_address_; }

private:
    std::shared_ptr<platform::WebViewService> web_;
    HostedVideoOptions options_;
    engine::TextureHandle target_;
    int width_ = 560, height_ = 315;  // the panel's picture in pixels
    std::unique_ptr<platform::WebView> view_;
    std::string embed_address_;
    std::uint64_t shown_serial_ = 0;
    int from_second_ = 0;
    std::optional<double> showing_since_;  // the clock when the page's first picture came
    double stopped_at_ = 0.0;
    std::function<double()> clock_;
    double now() const;
};

}  // namespace hotspots
