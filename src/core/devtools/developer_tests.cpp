// The player's developer aids; each acts on its key and logs.
#include "core/devtools/developer_tests.h"

#include <cmath>
#include <string>

#include "base/log.h"
#include "base/text.h"
#include "engine/event_trigger.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"

// Wires the three pointer events to handlers that each log one digit: 1 for a click, 2 for enter
// and 3 for exit.
void EventTest::start() {
    auto& trigger = object().add_component<engine::EventTrigger>();
    trigger.add(engine::PointerEvent::Click, Callback_Delegate(*this, &EventTest::Test_1));
    trigger.add(engine::PointerEvent::Enter, Callback_Delegate(*this, &EventTest::Test_2));
    trigger.add(engine::PointerEvent::Exit, Callback_Delegate(*this, &EventTest::Test_3));
}

void EventTest::Test_1() { base::log_debug("1"); }
void EventTest::Test_2() { base::log_debug("2"); }
void EventTest::Test_3() { base::log_debug("3"); }

// Acts on the key press alone; a value of i outside 1 to 4 logs nothing.
void SwitchTest::update() {
    if (!world().input().key_down(engine::Key::A)) return;
    if (i == 1 || i == 2) base::log_debug("case is " + base::format_int(i));
    if (i == 3 || i == 4) base::log_debug("It IS " + base::format_int(i));
}

void PosTest::update() {
    if (world().input().key_down(engine::Key::A)) PositiomThem();
}

// The order matters: the reset empties the lists that the next two steps append to, and the rows
// are sized and filled from the thumbnails made just before.
void PosTest::PositiomThem() {
    Reset_Poitions();
    Generate_Thumbs();
    Generate_Containers();
}

void PosTest::Reset_Poitions() {
    // The lists hold weak references, so each one is tested before use; an object that has already
    // gone is skipped.
    for (const auto& thumb : thumbs)
        if (engine::Object* o = thumb.get()) o->destroy();
    for (const auto& row : containers)
        if (engine::RectTransform* r = row.get()) r->object().destroy();
    thumbs.clear();
    containers.clear();
    thumbs_rects.clear();
    previous_thumb = nullptr;
    container_y = 0.0f;
    // The next layout must start again from the first thumbnail, as Position_The_Thumbs takes up
    // at this index.
    last_ind = 0;
}

void PosTest::Generate_Thumbs() {
    if (!radial_thumb) return;
    engine::Object* parent = container.get();
    for (int k = 0; k < number; ++k) {
        // This parent is only a first home: Position_The_Thumbs later moves the thumbnail under
        // its row. Without a container, this component's own object serves.
        engine::Object& made = world().instantiate(radial_thumb, parent ? parent : &object());
        engine::RectTransform* rect = made.get_component<engine::RectTransform>();
        if (!rect) rect = &made.add_component<engine::RectTransform>();
        thumbs.push_back(made.weak());
        thumbs_rects.emplace_back(*rect);
    }
}

void PosTest::Generate_Containers() {
    engine::RectTransform* holder = radial_thumbs_holder.get();
    const float w = thumb_width_with_offset;
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones.
    if (!holder || !row_template || !(w > 0.0f)) return;
    // A holder narrower than one cell still gets one thumbnail per row, so
    // the row count never divides by zero.
    const double quotient = (static_cast<double>(holder->rect_width()) - 20.0) / w;
    const double rounded = std::nearbyint(quotient);
    // The upper limit keeps the cast within int, and a NaN quotient fails the comparison and gives
    // 1. A holder 520 wide with cells of 100 gives (520 - 20) / 100 = 5 per row.
    const int per_row = rounded >= 1.0 && rounded < 1e6 ? static_cast<int>(rounded) : 1;
    const int count = static_cast<int>(thumbs_rects.size());
    // Rounds up so that a partly filled row counts: 12 thumbnails at 5 per row give (12 + 4) / 5 =
    // 3 rows.
    const int rows = (count + per_row - 1) / per_row;
    holder->set_anchored_position_3d({0.0f, w * static_cast<float>(rows) - w, 0.0f});
    for (int i = 0; i < rows; ++i) {
        engine::Object& made = world().instantiate(row_template, &holder->object());
        engine::RectTransform* row = made.get_component<engine::RectTransform>();
        if (!row) row = &made.add_component<engine::RectTransform>();
        containers.emplace_back(*row);
        row->set_size({w * static_cast<float>(i), w});
        container_y = w * static_cast<float>(i);
        // Rows stack downward from the holder, so with cells of 100 the third row sits at -200.
        row->set_anchored_position_3d({0.0f, -w * static_cast<float>(i), 0.0f});
        Position_The_Thumbs(*row, per_row);
    }
}

// Fills one row with the next n thumbnails, starting at last_ind, and moves last_ind on when the
// row is complete. Calls must therefore follow row order after a reset.
void PosTest::Position_The_Thumbs(engine::RectTransform& row, int n) {
    const float w = thumb_width_with_offset;
    row.set_size({w * static_cast<float>(n), w});
    for (int k = 0; k < n; ++k) {
        const int index = last_ind + k;
        // The thumbnails ran out within this row, so it shrinks to the children it has. With 12
        // thumbnails at 5 per row, the third row starts at index 10 and stops at 12. A last row
        // that is exactly full never comes here.
        if (index >= static_cast<int>(thumbs_rects.size())) {
            row.set_size({w * static_cast<float>(row.object().child_count()), w});
            const engine::Vec3 at = row.anchored_position_3d();
            row.set_anchored_position_3d({0.0f, at.y, at.z});
            base::log_debug("Exit");
            return;
        }
        engine::RectTransform* thumb = thumbs_rects[static_cast<size_t>(index)].get();
        if (!thumb) continue;
        thumb->object().set_parent(&row.object(), false);
        // Each thumbnail is placed one cell after the one before: with cells of 100, a row runs
        // 2.5, 102.5, 202.5.
        const float x = k == 0 || !previous_thumb ? 2.5f : previous_thumb->anchored_position().x + w;
        thumb->set_anchored_position_3d({x, 0.0f, 0.0f});
        previous_thumb = *thumb;
    }
    last_ind += n;
}

void VertexTest::update() {
    if (world().input().key_down(engine::Key::U)) Up_date();
}

// Replaces the old markers with new ones at the two chosen vertices, then logs the distance
// between them and stretches the bar to that length.
void VertexTest::Up_date() {
    for (const auto& cube : cubes)
        if (engine::Object* o = cube.get()) o->destroy();
    cubes.clear();
    engine::MeshFilter* filter = mesh_filter.get();
    if (!filter || !filter->mesh || !small_cube) return;
    const std::vector<engine::Vec3>& vertices = filter->mesh->vertices();
    for (size_t k = 0; k < vertices.size(); ++k) {
        // Markers are made in vertex order, not in the order of the two fields: with v_1 = 7 and
        // v_2 = 3, cubes[0] marks vertex 3. Equal or out-of-range indices leave fewer than two
        // markers.
        if (static_cast<int>(k) != v_1 && static_cast<int>(k) != v_2) continue;
        engine::Object& marker = world().instantiate(small_cube, &object());
        marker.transform().set_local_position(vertices[k]);
        cubes.push_back(marker.weak());
    }
    // Fewer than two markers: nothing to measure or draw.
    if (cubes.size() < 2) return;
    const engine::Vec3 first = cubes[0]->transform().position();
    const engine::Vec3 second = cubes[1]->transform().position();
    const float d = (second - first).magnitude();
    base::log_debug(base::format_float(d));
    if (engine::RectTransform* bar = image_rect.get()) {
        bar->set_size({d, 0.2f});
        bar->transform().set_position({second.x + d * 0.5f, first.y + 0.1f, first.z});
    }
}

void textmeshprotest::update() {
    if (world().input().key_down(engine::Key::R)) FR();
}

void textmeshprotest::RE() { FR(); }

void textmeshprotest::FR() {
    engine::Text* text = tm.get();
    if (!text) return;
    // Reading bytes as unsigned keeps values above 127 positive when they are widened to char32_t.
    for (unsigned char c : text->text) {
        const float advance = f ? f(static_cast<char32_t>(c)) : 0.0f;
        base::log_debug(base::format_float(advance));
        // The sum carries over from one call to the next, since nothing here sets it back to zero.
        width += advance;
    }
}
