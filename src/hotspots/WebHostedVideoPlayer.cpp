// The hosted-video player's embed address and its web view.
#include "hotspots/WebHostedVideoPlayer.h"

#include <algorithm>
#include <chrono>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/log.h"
#include "platform/webview/web_content_policy.h"

namespace hotspots {
namespace {

// The service's ids are short, so a longer text is taken as no id at all.
constexpr std::size_t kMaxIdLength = 64;
constexpr int kMaxSide = 4096;  // the web view's own limit

// The id goes into the embed address unescaped, so this test keeps out '/', '?', '&' and '%',
// which would change the address. The lambda takes unsigned char because std::isalnum is undefined
// for negative values.
bool valid_id(const std::string& id) {
    return !id.empty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '_';
           });
}

// The text from `begin` up to the next '/', '?', '#' or '&'.
std::string segment_at(const std::string& text, std::size_t begin) {
    // A `begin` equal to the length gives an empty text, which valid_id turns down later; a larger
    // one would make substr throw, so callers pass only a position they have matched up to.
    const std::size_t end = text.find_first_of("/?#&", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

std::optional<std::string> hosted_video_id(const std::string& address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::size_t path_begin = address.find_first_of("/?#", scheme + 3);
    std::string host = address.substr(scheme + 3, path_begin == std::string::npos ? std::string::npos
                                                                                  : path_begin - scheme - 3);
    // Host names ignore case, so the host is lowered for the comparison below; the path keeps its
    // case because ids are case-sensitive.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (path_begin == std::string::npos) return std::nullopt;
    const std::string rest = address.substr(path_begin);
    std::string id;
    if (host == "youtu.be") {
        // `rest` starts with whichever of '/', '?' or '#' ended the host, so only a real path is
        // read as an id.
        if (rest[0] == '/') id = segment_at(rest, 1);
    } else if (rest.rfind("/watch", 0) == 0 && (rest.size() == 6 || rest[6] == '?' || rest[6] == '#')) {
        // The `v` parameter, wherever it stands in the query.
        std::size_t at = rest.find_first_of("?&");
        // Matching right after a separator keeps a name that merely ends in "v" from being taken.
        // For "/watch?list=x&v=abc&t=9" the first stop sees "li", the second sees "v=" and yields
        // "abc". An empty `v=` leaves the id empty and the search goes on.
        while (at != std::string::npos && id.empty()) {
            if (rest.compare(at + 1, 2, "v=") == 0) id = segment_at(rest, at + 3);
            at = rest.find('&', at + 1);
        }
    } else {
        for (const char* prefix : {"/embed/", "/shorts/", "/live/"})
            if (rest.rfind(prefix, 0) == 0) id = segment_at(rest, std::strlen(prefix));
    }
    // Every branch above ends here, so an address that matched none of them leaves the id empty
    // and gives none.
    if (!valid_id(id)) return std::nullopt;
    return id;
}

// Id "abc" from second 90 gives the base followed by "abc?autoplay=1&start=90"; from 0 or below
// the start part is left out.
std::string hosted_embed_address(const std::string& embed_base, const std::string& id, int from_second) {
    std::string address = embed_base + id + "?autoplay=1";
    if (from_second > 0) address += "&start=" + std::to_string(from_second);
    return address;
}

WebHostedVideoPlayer::WebHostedVideoPlayer(std::shared_ptr<platform::WebViewService> web, HostedVideoOptions options)
    : web_(std::move(web)), options_(std::move(options)) {}

WebHostedVideoPlayer::~WebHostedVideoPlayer() = default;

// The texture is replaced in any case, but a size with a side of 0 or less keeps the previous one.
// The size is read only when Play creates a view, so a page already open keeps its own.
void WebHostedVideoPlayer::set_target(engine::TextureHandle texture, int width, int height) {
    target_ = std::move(texture);
    if (width > 0 && height > 0) {
        width_ = std::min(width, kMaxSide);
        height_ = std::min(height, kMaxSide);
    }
}

double WebHostedVideoPlayer::now() const {
    if (clock_) return clock_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// With a page open, the count stays at the start second until the first picture. Starting at 30
// with the first picture at clock 100, clock 112 gives 42. The max keeps a clock that steps back
// from giving a time before the start.
double WebHostedVideoPlayer::time() const {
    if (!view_) return stopped_at_;
    const double start = from_second_ > 0 ? static_cast<double>(from_second_) : 0.0;
    return showing_since_ ? start + std::max(0.0, now() - *showing_since_) : start;
}

void WebHostedVideoPlayer::Play(const std::string& address, int from_second) {
    // Stop comes first because it works out the old video's position from `from_second_` and
    // writes `stopped_at_`; both are then set for the new one. If a check below returns early,
    // time() reports the requested second.
    Stop();
    from_second_ = from_second;
    stopped_at_ = from_second > 0 ? from_second : 0;
    if (!web_) {
        base::log_warning("hosted video: no web view on this platform; " + address + " is not played");
        return;
    }
    const std::optional<std::string> id = hosted_video_id(address);
    if (!id) {
        base::log_warning("hosted video: no video id in the address; nothing is played");
        return;
    }
    const std::string embed = hosted_embed_address(options_.embed_base, *id, from_second);
    if (!platform::is_web_address(embed)) {
        base::log_error("hosted video: the embed address is not an http(s) address: " + embed);
        return;
    }
    base::Result<std::unique_ptr<platform::WebView>> made = web_->create(width_, height_);
    if (!made.ok()) {
        base::log_warning("hosted video: no web view: " + made.error().describe());
        return;
    }
    view_ = std::move(*made);
    // The handler reads this member when it runs, not a captured copy, so it is set before the
    // handler is attached.
    embed_address_ = embed;
    // The view is ours and dies first, so its handler never outlives this.
    view_->set_on_initialized([this] {
        if (!view_) return;
        if (base::Status loaded = view_->load_url(embed_address_); !loaded.ok())
            base::log_warning("hosted video: the embed page was refused: " + loaded.error().describe());
    });
}

void WebHostedVideoPlayer::Stop() {
    // The position has to be taken while the view and the first-picture time still exist. A second
    // Stop finds no view and keeps the position already stored.
    if (view_) stopped_at_ = time();
    showing_since_.reset();
    view_.reset();
    embed_address_.clear();
    // Back to 0 so that the next view's first frame counts as new even if its serials start over.
    shown_serial_ = 0;
    // The last picture of the page does not stay on the panel.
    if (target_ && !target_->pixels.empty()) {
        std::fill(target_->pixels.begin(), target_->pixels.end(), 0);
        // The raised revision tells readers that compare revisions that the picture has changed.
        ++target_->revision;
    }
}

void WebHostedVideoPlayer::update() {
    if (!view_ || !target_) return;
    const platform::WebFrame& frame = view_->frame();
    // Serial 0 means no frame yet, and an equal serial means this frame is already on the texture,
    // so the copy is skipped.
    if (frame.serial == 0 || frame.serial == shown_serial_) return;
    const std::size_t row = static_cast<std::size_t>(frame.width) * 4;
    // The row copies below rely on exactly four bytes per pixel, so a frame of any other size is
    // dropped before the texture is touched.
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != row * static_cast<std::size_t>(frame.height))
        return;
    // Pages come top-down, the panel's textures are bottom-up.
    target_->width = frame.width;
    target_->height = frame.height;
    target_->format = engine::TextureFormat::Rgba8;
    target_->pixels.resize(frame.rgba.size());
    // With a height of 3, page row 0 lands in texture row 2, row 1 stays, and row 2 lands in row
    // 0.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(&target_->pixels[static_cast<std::size_t>(frame.height - 1 - y) * row],
                    &frame.rgba[static_cast<std::size_t>(y) * row], row);
    ++target_->revision;
    if (!showing_since_) showing_since_ = now();  // the video runs from its first picture
    shown_serial_ = frame.serial;
}

}  // namespace hotspots
