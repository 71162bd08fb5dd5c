// The vertical text stack.
#include "lobby/ZarnVerticalTextAlign.h"

#include <cmath>

#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/widgets.h"

engine::Weak<ZarnVerticalTextAlign> ZarnVerticalTextAlign::instance;

namespace {
constexpr float kTop = -10.0f;        // y of the first child
constexpr float kIndent = 5.0f;       // x of every child
constexpr float kMargins = 30.0f;     // taken from the reference width
constexpr float kFallbackWidth = 100.0f;
constexpr float kEmptyStep = 10.0f;   // a child without text
}  // namespace

void ZarnVerticalTextAlign::start() {
    if (!_rectTransform) _rectTransform = object().get_component<engine::RectTransform>();
    engine::claim_newest(instance, *this);
}

void ZarnVerticalTextAlign::UpdateLayout() {
    if (ZarnVerticalTextAlign* live = instance.get()) live->layout();
}

// Needs its own rectangle, at least one child and a rectangle two levels up; without any of these
// the children stay as they were.
void ZarnVerticalTextAlign::layout() {
    engine::RectTransform* own = _rectTransform.get();
    if (own == nullptr) return;
    const engine::Rect seen{own->anchored_position().x, own->anchored_position().y, own->rect_width(), own->rect_height()};
    if (seen.x != _rect.x || seen.y != _rect.y || seen.width != _rect.width || seen.height != _rect.height) _rect = seen;
    if (object().child_count() == 0) return;
    own->set_anchored_position({0.0f, 0.0f});
    engine::Object* parent = object().parent();
    engine::Object* reference = parent ? parent->parent() : nullptr;
    const engine::RectTransform* reference_rect = reference ? reference->get_component<engine::RectTransform>() : nullptr;
    if (reference_rect == nullptr) return;
    // A reference 400 wide gives children 370 wide; one 20 wide gives -10, which is replaced by
    // the fallback of 100.
    float width = std::fabs(reference_rect->rect_width()) - kMargins;
    if (width < 0.0f) width = kFallbackWidth;
    float y = kTop;
    for (engine::Object* child : object().children()) {
        auto* rect = child->get_component<engine::RectTransform>();
        if (rect == nullptr) continue;
        // With the pivot at the top left corner, y is the child's top edge, so stacking only has
        // to lower y.
        rect->pivot = {0.0f, 1.0f};
        rect->set_anchored_position({kIndent, y});
        rect->set_size({width, 2.0f});
        if (const auto* text = child->get_component<engine::Text>()) {
            // The rectangle is 2 taller than the step down: a text 40 high starting at -10 gets a
            // height of 42, and the next child starts at -50.
            const float height = text->preferred_height(width);
            rect->set_size({width, height + 2.0f});
            y -= height;
        } else {
            y -= kEmptyStep;
        }
    }
    // y runs downwards from the top, so its sign is dropped to get a height: children ending at
    // -50 make this rectangle 60 high.
    own->set_size({0.0f, std::fabs(y - 10.0f)});
}
