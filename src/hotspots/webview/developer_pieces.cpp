// The two developer components of the web panels: KeshHtmlParser and
// ContentTextFitter.
#include "engine/input.h"
#include "engine/world.h"
#include "hotspots/webview/ContentTextFitter.h"
#include "hotspots/webview/KeshHtmlParser.h"

void KeshHtmlParser::start() {
    if (label) label->text = html_text;
}

void ContentTextFitter::register_methods(engine::MethodTable& table) {
    // Registered because Inject_Text invokes it by this name.
    table.add("Update_Parent_Size", &ContentTextFitter::Update_Parent_Size);
}

const engine::MethodTable& ContentTextFitter::methods() const { return engine::methods_of<ContentTextFitter>(); }

void ContentTextFitter::update() {
    // The size is read every frame, so the 0.1 s delay after an injection gives this step time to
    // pick up the new text's size before the parent uses it.
    if (label_rect) {
        width = label_rect->rect_width();
        height = label_rect->rect_height();
    }
    if (world().input().key_down(engine::Key::I)) Inject_Text(text);
}

void ContentTextFitter::Inject_Text(const std::string& _text) {
    if (label) label->text = _text;
    invoke("Update_Parent_Size", 0.1f);
}

void ContentTextFitter::Update_Parent_Size() {
    // The padding is a total, not per side: width 200 with padding 20 gives 220.
    if (my_rect) my_rect->set_size({width + horizontal_padding, height + vertical_padding});
}
