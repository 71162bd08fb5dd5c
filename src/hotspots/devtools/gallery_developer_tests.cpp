// The gallery's developer aids; each logs what it read.
#include "hotspots/devtools/gallery_developer_tests.h"

#include <string>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "engine/world.h"
#include "hotspots/ImageGalleryControls.h"

void T::update() {
    if (!world().input().key_down(engine::Key::D)) return;
    engine::Text* source = text.get();
    if (!source) return;
    std::vector<picture_metadata> read;
    // Whatever records are in `read` after the call are logged even when parsing fails; the error
    // line then follows them.
    base::Status parsed = gallery::parse_captions(source->text, read);
    for (const picture_metadata& record : read) {
        base::log_debug(record.image_title);
        base::log_debug(record.image_description);
        base::log_debug(record.order);
    }
    if (!parsed.ok()) base::log_debug(parsed.error().describe());
}

void ParseStringTest::start() {
    engine::Text* source = text.get();
    if (!source) return;
    std::string s = source->text;
    // Cuts the tail first, then all before "width"; a missing marker skips its cut. "width: 640px;
    // height: 360px;\">" loses its tail, "height" becomes the bar, and stripping the words, signs
    // and blanks leaves "640|360", which splits into 640 and 360.
    if (size_t end = s.find(";\">"); end != std::string::npos) s.resize(end);
    if (size_t at = s.find("width"); at != std::string::npos) s.erase(0, at);
    s = base::replace_all(s, "height", "|");
    for (const char* piece : {"width", ":", ";", "px", " ", "\t", "\r", "\n"}) s = base::remove_all(s, piece);
    const std::vector<std::string> parts = base::split(s, '|');
    auto w = parts.size() == 2 ? base::parse_int32(parts[0]) : base::parse_int32("");
    auto h = parts.size() == 2 ? base::parse_int32(parts[1]) : base::parse_int32("");
    // Both numbers are checked before either field is written, so a bad text leaves width and
    // height as they were.
    if (!w.ok() || !h.ok()) {
        base::log_debug("the size text is not \"width: W; height: H\": " + source->text);
        return;
    }
    width = w.value();
    height = h.value();
    base::log_debug(base::format_int(width) + " " + base::format_int(height));
}
