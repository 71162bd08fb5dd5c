/*
 * Fills a preview's texts and then stacks their rectangles. Inject_Data and Inject_Data_2D each
 * write the texts, record the menu kind in is_3D_menu and schedule the matching layout, while
 * Update_UI repeats the layout for the kind last recorded. Each layout fits the text heights
 * first, since all positions are sums of those heights, with y running negative downwards.
 */
#include "lobby/catalogue/KeshTAD.h"

void KeshTAD::register_methods(engine::MethodTable& table) {
    // The two Update_UI_Elements names are passed to invoke as strings and must match these
    // entries.
    table.add("Update_UI_Elements", &KeshTAD::Update_UI_Elements);
    table.add("Update_UI_Elements_2D", &KeshTAD::Update_UI_Elements_2D);
    table.add("Update_UI", &KeshTAD::Update_UI);
}

const engine::MethodTable& KeshTAD::methods() const { return engine::methods_of<KeshTAD>(); }

void KeshTAD::Inject_Data(const std::string& _title, const std::string& _author, const std::string& _desc) {
    if (engine::Text* t = title.get()) t->text = _title;
    if (engine::Text* a = auth.get()) a->text = _author;
    if (engine::Text* d = desc.get()) d->text = _desc;
    is_3D_menu = true;
    invoke("Update_UI_Elements", 0.1f);
}

void KeshTAD::Inject_Data_2D(const std::string& _title, const std::string& _author, const std::string& _desc) {
    // The title and description are set too: left as they were, the panel
    // would show the previous story's texts under this story's author.
    if (engine::Text* t = title.get()) t->text = _title;
    if (engine::Text* a = auth.get()) a->text = "by " + _author;
    if (engine::Text* d = desc.get()) d->text = _desc;
    is_3D_menu = false;
    invoke("Update_UI_Elements_2D", 0.1f);
}

void KeshTAD::Update_UI() {
    if (is_3D_menu) {
        Update_UI_Elements();
    } else {
        Update_UI_Elements_2D();
    }
}

namespace {
// A missing rectangle counts as height 0, so it takes no room in the sums.
float height(const engine::Weak<engine::RectTransform>& rect) {
    engine::RectTransform* r = rect.get();
    return r ? r->rect_height() : 0.0f;
}
// Changes y alone; x and z are read back and kept.
void set_y(const engine::Weak<engine::RectTransform>& rect, float y) {
    if (engine::RectTransform* r = rect.get()) {
        engine::Vec3 p = r->anchored_position_3d();
        p.y = y;
        r->set_anchored_position_3d(p);
    }
}
void set_height(const engine::Weak<engine::RectTransform>& rect, float h) {
    if (engine::RectTransform* r = rect.get()) r->set_size({r->rect_width(), h});
}
}  // namespace

// Keeps each width and asks the text for the height it needs at that width. It has to run before
// any height is read for the layout.
void KeshTAD::fit_heights() {
    if (!fit_text_heights) return;
    auto fit = [](const engine::Weak<engine::Text>& text, const engine::Weak<engine::RectTransform>& rect) {
        engine::Text* t = text.get();
        engine::RectTransform* r = rect.get();
        if (t && r) r->set_size({r->rect_width(), t->preferred_height(r->rect_width())});
    };
    fit(title, title_rt);
    fit(auth, auth_rt);
    fit(desc, desc_rt);
}

void KeshTAD::Update_UI_Elements() {
    fit_heights();
    const bool no_author = !auth.get() || auth->text.empty();
    // Title 40, author 20 and offset 10 put the author at -70 and the description at -90. Without
    // an author the description moves up to -70.
    const float author_y = -height(title_rt) - height(auth_rt) - author_y_offset;
    set_y(auth_rt, author_y);
    set_y(desc_rt, no_author ? -height(title_rt) - height(auth_rt) - author_y_offset : author_y - desc_y_offset);
    // The content takes the height of desc_label_rt, which fit_heights does not set; y 0 then
    // clears an offset left from the previous story.
    set_height(content_rt, height(desc_label_rt));
    set_y(content_rt, 0.0f);
}

void KeshTAD::Update_UI_Elements_2D() {
    fit_heights();
    // Title 40 and description 200 give 290; the fixed 50 is the room for the author line and
    // gaps.
    set_height(content_2D, height(title_rt) + 50.0f + height(desc_rt));
    set_y(content_2D, 0.0f);
    const bool no_author = !auth.get() || auth->text.empty();
    // Unlike the 3D layout, the author's own height is not subtracted: title 40 and offset 10 give
    // -50, with the description at -70, or at -50 without an author.
    const float author_y = -height(title_rt) - author_y_offset;
    set_y(auth_rt, author_y);
    set_y(desc_rt, no_author ? -height(title_rt) - author_y_offset : author_y - desc_y_offset);
    set_height(content_rt, height(desc_label_rt));
    set_y(content_rt, 0.0f);
}
