// ViewerUi: the viewer's one UI pass. It owns the font families, the text
// engine (whose cache keeps unchanged labels from being shaped again, so it
// lives across frames and scene loads) and the UI builder, and turns a World's
// canvases into the renderer's draw lists each frame. The pointers hit what
// the World's UI layout says, which is what this draws. No GL here: the
// renderer draws what it returns.
#pragma once

#include <vector>

#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/world.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "render/ui_draw_list.h"

namespace app {

class ViewerUi {
public:
    ViewerUi();
    ViewerUi(const ViewerUi&) = delete;
    ViewerUi& operator=(const ViewerUi&) = delete;

    // The registry's families as widget fonts, number 1 first (for
    // AppContext::font_families and so FontManagerZarn).
    std::vector<engine::FontHandle> font_families() const;

    // This frame's lists, after the World ran the frame.
    const std::vector<render::UiDrawList>& build(engine::World& world, engine::Vec2 screen_size);

    // The height `text` takes when drawn, broken at `width` when it wraps.
    float text_height(const engine::Text& text, float width);

    render::FontRegistry& fonts() { return fonts_; }
    render::TextEngine& text() { return text_; }
    const render::UiBuilder& builder() const { return builder_; }

private:
    render::FontRegistry fonts_;
    render::TextEngine text_;
    render::UiBuilder builder_;
    std::vector<render::UiDrawList> lists_;
};

}  // namespace app
