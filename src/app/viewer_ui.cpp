/*
 * Builds a World's draw lists and measures text through one shared text engine, so both use the
 * same shaping cache.
 */
#include "app/viewer_ui.h"

#include "engine/object.h"

namespace app {

// The text engine is built on fonts_ and the builder on text_, so the members must stay declared
// in that order.
ViewerUi::ViewerUi() : text_(fonts_), builder_(text_) {}

std::vector<engine::FontHandle> ViewerUi::font_families() const {
    std::vector<engine::FontHandle> families;
    for (int number = 1; number <= fonts_.family_count(); ++number) families.push_back(fonts_.font(number));
    return families;
}

// The returned reference is to lists_, which the next build overwrites.
const std::vector<render::UiDrawList>& ViewerUi::build(engine::World& world, engine::Vec2 screen_size) {
    lists_ = builder_.build(world, screen_size);
    return lists_;
}

float ViewerUi::text_height(const engine::Text& text, float width) {
    if (text.text.empty()) return 0.0f;
    const render::TextStyle style{text.font, text.font_style, static_cast<float>(text.font_size), text.line_spacing};
    // A width of 0 stands for no wrapping here.
    return text_.measure(text.text, style, text.word_wrap ? width : 0.0f).y;
}

}  // namespace app
