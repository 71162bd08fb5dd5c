// List panel set-up, sliding and selection.
#include "core/player/NavigationList.h"

#include "base/log.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"

namespace {

// Builds the panel's rows from the story's navigation, slides them and passes selections to the
// player. Init creates the rows top to bottom and keeps weak references to them, which update()
// later uses to see how far the list may slide. The arrows only store a direction; update() moves
// the content on each call until On_Pointer_Exit clears it. In gaze mode, hovering over a row or
// the close control hands over a callback to the method that does the work, and leaving calls
// gaze::leave().
const navigation* story_navigation() {
    ScenesManager* session = ScenesManager::ins.get();
    if (!session || !session->scene_export || !session->scene_export->_story) return nullptr;
    return session->scene_export->_story->_navigation.get();
}

// Outside gaze mode a hover does nothing here, and a row is then selected by its pointer click.
void place_when_gazing(const Callback_Delegate& action) {
    if (!Oculus_Check::gaze_mode_on()) return;
    gaze::place(gaze::Placement::SetWhenFree, action);
}

}  // namespace

// ---- ThumbNavigationList ----

void ThumbNavigationList::register_methods(engine::MethodTable& table) {
    table.add("On_Hover", &ThumbNavigationList::On_Hover);
    table.add("Off_Hovering", &ThumbNavigationList::Off_Hovering);
    table.add("Transit_To_Scene", &ThumbNavigationList::Transit_To_Scene);
}

void ThumbNavigationList::On_Hover() {
    place_when_gazing(Callback_Delegate(*this, &ThumbNavigationList::Transit_To_Scene));
}
void ThumbNavigationList::Off_Hovering() { gaze::leave(); }

void ThumbNavigationList::Transit_To_Scene() {
    Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
    // Tested before the reset below, so a selection that cannot load anything leaves the jump time
    // as it was.
    if (!player) return;
    // A move by the navigation starts the next video from its beginning.
    if (ScenesManager* session = ScenesManager::ins.get()) session->jump_time_for_next_scene = 0.0f;
    player->Load_Next_Scene(id);
}

// ---- NavigationList ----

void NavigationList::register_methods(engine::MethodTable& table) {
    table.add("Open_Navigation_List", &NavigationList::Open_Navigation_List);
    table.add("Close_Navigation_List", &NavigationList::Close_Navigation_List);
    table.add("On_Up_Arrow", &NavigationList::On_Up_Arrow);
    table.add("On_Down_Arrow", &NavigationList::On_Down_Arrow);
    table.add("On_Pointer_Exit", &NavigationList::On_Pointer_Exit);
    table.add("Hover_Close", &NavigationList::Hover_Close);
    table.add("Off_Hovering", &NavigationList::Off_Hovering);
}

// Meant to run once per component: it adds to navigation_thumbs and y_offset without resetting
// either, so a second run would put its rows below the first ones.
void NavigationList::Init() {
    const navigation* nav = story_navigation();
    if (!nav) return;
    std::vector<std::shared_ptr<item>> list;
    // A navigation without an items list still goes on with an empty one: the content height
    // becomes 0 and the always-open flag is still taken over.
    if (nav->_itemsList) list = nav->_itemsList->items_List;
    // 50 units for each entry, while rows are set 45 apart from 25 down. Six entries give a height
    // of 300, with the last row at 25 + 5 * 45 = 250.
    content_size = static_cast<float>(static_cast<int>(list.size()) * 50);
    if (content) content->set_size({content->rect_width(), content_size});
    for (const auto& entry : list) {
        if (!entry || !row_template || !content) continue;
        engine::Object& row = world().instantiate(row_template, &content->object());
        ThumbNavigationList* thumb = row.get_component<ThumbNavigationList>();
        if (!thumb) continue;
        navigation_thumbs.emplace_back(thumb);
        thumb->id = entry->vrmedia_id;
        if (thumb->text_label) thumb->text_label->text = entry->name.value_or("");
        row.transform().set_local_rotation(engine::Quat{});
        if (engine::RectTransform* rect = row.get_component<engine::RectTransform>())
            rect->set_anchored_position_3d({0.0f, -y_offset, 0.0f});
        // Reached only for a row that was set up, so a skipped entry leaves no gap between the
        // rows.
        y_offset += 45.0f;
    }
    // The flag belongs to the story being played.
    if (ScenesManager* session = ScenesManager::ins.get()) session->nav_always_opened = nav->always_open == 1;
}

void NavigationList::Open_Navigation_List() {
    Offline_Player_Manager* player = offline_player_manager.get();
    if (!player) return;
    if (player->nav_list_rect_transform) player->nav_list_rect_transform->object().set_active(true);
    // The order of these two calls counts: where both share a parent, rotate_follower ends up
    // after the video controls.
    if (player->video_controls_transform) player->video_controls_transform->set_as_last_sibling();
    if (player->rotate_follower) player->rotate_follower->set_as_last_sibling();
}

void NavigationList::Close_Navigation_List() {
    Offline_Player_Manager* player = offline_player_manager.get();
    if (!player) return;
    if (player->nav_list_rect_transform) player->nav_list_rect_transform->object().set_active(false);
    // The follower is turned back on only while the video controls are closed; open controls leave
    // its state alone.
    if (!player->video_ctr_open) player->seams.set_follower_rotate(true);
    if (player->navigation_button) player->navigation_button->object().set_active(true);
}

void NavigationList::update() {
    if (slide_Direction == Slide_Direction::NONE) return;
    if (static_cast<int>(navigation_thumbs.size()) < kSlideFromRows || !Content_Slider) return;
    // The first and last rows stand for the whole list, which holds because Init adds them from
    // top to bottom. Either reference may be empty once its row is gone.
    const auto& first = navigation_thumbs.front();
    const auto& last = navigation_thumbs.back();
    if (!first || !last) return;
    engine::Transform& slider = Content_Slider->transform();
    // The content moves up while the last row is still below the lower mark. The test comes before
    // the step, so the row can stop past the mark by less than one step.
    if (slide_Direction == Slide_Direction::UP && bottom_Y_reference &&
        last->transform().position().y < bottom_Y_reference->transform().position().y)
        slider.translate({0.0f, slider_speed, 0.0f});
    // The mirror case: the content moves down while the first row is still above the upper mark.
    if (slide_Direction == Slide_Direction::DOWN && top_Y_reference &&
        first->transform().position().y > top_Y_reference->transform().position().y)
        slider.translate({0.0f, -slider_speed, 0.0f});
}

// The arrows slide the rows the other way: the up arrow brings the rows
// above into view by moving the content down.
void NavigationList::On_Up_Arrow() { slide_Direction = Slide_Direction::DOWN; }
void NavigationList::On_Down_Arrow() { slide_Direction = Slide_Direction::UP; }

// Without this call the stored direction stays, and update() goes on sliding until a row reaches
// its mark.
void NavigationList::On_Pointer_Exit() {
    slide_Direction = Slide_Direction::NONE;
    if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get()) reticle->Shrink();
}

void NavigationList::Hover_Close() {
    place_when_gazing(Callback_Delegate(*this, &NavigationList::Close_Navigation_List));
}
void NavigationList::Off_Hovering() { gaze::leave(); }

// ---- NavListArrow ----

void NavListArrow::register_methods(engine::MethodTable& table) {
    table.add("Up", &NavListArrow::Up);
    table.add("Down", &NavListArrow::Down);
    table.add("Oculus_Go_Hover_Out", &NavListArrow::Oculus_Go_Hover_Out);
}

// Forwards the arrow's name, not the slide direction: Up ends in Slide_Direction::DOWN. With no
// list set, the message is dropped.
void NavListArrow::Up() {
    if (nav_list) nav_list->On_Up_Arrow();
}
void NavListArrow::Down() {
    if (nav_list) nav_list->On_Down_Arrow();
}
void NavListArrow::Oculus_Go_Hover_Out() {
    if (nav_list) nav_list->On_Pointer_Exit();
}
