/*
 * Stacks story thumbnails downwards from the author logo, puts the author footer below them and
 * slides the column while an arrow holds a direction. The container's original position and height
 * are stored once, before the first thumbnail changes them. Each addition moves the container back
 * to that position, makes it taller and lays out the whole column again, with last_thumb_y_pos
 * carrying the y from one thumbnail to the next. Clearing destroys the thumbnails and restores the
 * stored height.
 */
#include "lobby/catalogue/StoriesVerticalBar.h"

#include "base/log.h"
#include "core/story/ScenesManager.h"
#include "engine/singleton.h"
#include "lobby/catalogue/Story3DListing.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/rect_placement.h"

engine::Weak<StoriesVerticalBar> StoriesVerticalBar::ins;

void StoriesVerticalBar::register_methods(engine::MethodTable& table) {
    table.add("On_Pointer_Exit", &StoriesVerticalBar::On_Pointer_Exit);
    table.add("On_Up_Arrow", &StoriesVerticalBar::On_Up_Arrow);
    table.add("On_Down_Arrow", &StoriesVerticalBar::On_Down_Arrow);
    table.add("Clear_The_Bar", &StoriesVerticalBar::Clear_The_Bar);
}

const engine::MethodTable& StoriesVerticalBar::methods() const { return engine::methods_of<StoriesVerticalBar>(); }

void StoriesVerticalBar::awake() { engine::claim_first(ins, *this); }

void StoriesVerticalBar::start() { store_creation(); }

// Runs from start or from the first addition, whichever comes first. The flag keeps a later call
// from storing an already grown height, which clearing would then restore.
void StoriesVerticalBar::store_creation() {
    if (creation_stored_) return;
    creation_stored_ = true;
    if (engine::Image* logo = author_logo.get()) last_thumb_y_pos = logo->transform().local_position().y;
    if (engine::RectTransform* container = stories_thumbnails_container.get()) {
        start_container_position = container->world_position();
        start_container_Y_size = container->rect_height();
    }
}

StoryThumbnail* StoriesVerticalBar::Add_New_Thumb(const std::shared_ptr<Story_MetaData>& _story_meta_data) {
    store_creation();  // a thumbnail may come before the first frame
    engine::RectTransform* container = stories_thumbnails_container.get();
    engine::RectTransform* anchor = start_Y_Anchor_Ref.get();
    if (!story_thumbnail_template || !container || !anchor) {
        base::log_error("StoriesVerticalBar: no thumbnail template, container or anchor; story not shown");
        return nullptr;
    }
    // The layout turns the anchor's world position into a y inside the container. If the container
    // were still displaced, the logo and the whole column would come out shifted by the same
    // amount.
    catalogue::set_world_position(container->object(), start_container_position);
    engine::Object& copy = world().instantiate(story_thumbnail_template, &container->object(), anchor->world_position(),
                                               engine::Quat::identity());
    StoryThumbnail* thumb = copy.get_component_in_children<StoryThumbnail>(true);
    if (!thumb) {
        base::log_error("StoriesVerticalBar: the thumbnail template has no StoryThumbnail");
        copy.destroy();
        return nullptr;
    }
    catalogue::sync_anchored_position(copy);
    thumb->Init(_story_meta_data);
    if (engine::RectTransform* rect = thumb->rect_transform.get()) y_thumb_height = rect->rect_height();
    story_Thumbnails.emplace_back(thumb);
    // Grows by one thumbnail and one gap. A container of 600 with thumbnails of 200 and a spacing
    // of 20 becomes 820, then 1040.
    container->set_size({container->rect_width(), container->rect_height() + y_thumb_height + y_spacing});
    Order_Thumbnails_Y_Pos();
    ScenesManager* scenes = ScenesManager::ins.get();
    if (scenes && !thumb->guid.empty() && thumb->guid == scenes->last_opened_guid) thumb->Call_Back_Function();
    return thumb;
}

void StoriesVerticalBar::Order_Thumbnails_Y_Pos() {
    engine::RectTransform* container = stories_thumbnails_container.get();
    engine::RectTransform* anchor = start_Y_Anchor_Ref.get();
    if (!container || !anchor) return;
    // The anchor is handed back to the container's parent, not to a remembered one, so it has to
    // be a sibling of the container for its place in the tree to survive this method.
    engine::Object* anchor_home = container->object().parent();
    anchor->object().set_parent(&container->object(), true);
    catalogue::sync_anchored_position(anchor->object());
    if (engine::Image* logo = author_logo.get()) {
        catalogue::set_world_position(logo->object(), anchor->world_position());
        // The logo's local y is where the chain of thumbnails begins, so the logo is moved first
        // and read afterwards.
        last_thumb_y_pos = logo->transform().local_position().y;
    }
    anchor->object().set_parent(anchor_home, true);
    catalogue::sync_anchored_position(anchor->object());
    const float H = y_thumb_height;
    int placed = 0;
    for (std::size_t j = 0; j < story_Thumbnails.size(); ++j) {
        StoryThumbnail* thumb = story_Thumbnails[j].get();
        // Hidden and expired thumbnails take no room in the column; the next shown one closes up.
        if (!thumb || !thumb->object().active_self()) continue;
        // The first entry's negative gap lets it sit closer to the logo. With a logo y of 500, a
        // height of 200 and a spacing of 20, the thumbnails land at 330, 110 and -110.
        const float gap = j == 0 ? -30.0f : y_spacing;
        engine::Vec3 p = thumb->transform().local_position();
        p.y = last_thumb_y_pos - (H + gap);
        catalogue::set_local_position(thumb->object(), p);
        last_thumb_y_pos = p.y;
        ++placed;
    }
    if (engine::Image* footer = author_footer.get()) {
        engine::Transform& t = footer->transform();
        // From three shown thumbnails on, the footer follows the last one at half of both heights:
        // with a last y of -110, a height of 200 and a footer of 60 it goes to -240. With fewer it
        // stays at its start anchor.
        if (placed > 2) {
            engine::RectTransform* rect = footer->object().get_component<engine::RectTransform>();
            const float footer_height = rect ? rect->rect_height() : 0.0f;
            catalogue::set_local_position(footer->object(),
                                          {0.0f, last_thumb_y_pos - (H * 0.5f + footer_height * 0.5f), t.local_position().z});
        } else if (engine::RectTransform* rest = footer_start_anchor.get()) {
            // The local position is copied as it is, so footer and anchor need the same parent
            // space to coincide.
            catalogue::set_local_position(footer->object(), rest->transform().local_position());
        }
    }
    if (Story3DListing* listing = Story3DListing::ins.get())
        if (engine::Object* label = listing->downloading_stories_label.get()) label->set_active(false);
}

void StoriesVerticalBar::Clear_The_Bar() {
    for (auto& weak : story_Thumbnails)
        if (StoryThumbnail* thumb = weak.get()) thumb->object().destroy();
    story_Thumbnails.clear();
    if (engine::RectTransform* container = stories_thumbnails_container.get())
        container->set_size({container->rect_width(), start_container_Y_size});
}

void StoriesVerticalBar::update() {
    if (slide_Direction == Slide_Direction::NONE || !is_3D_Lobby) return;
    engine::Object* slider = Content_Slider.get();
    if (!slider) return;
    // The up arrow sets DOWN: the content moves down to bring its upper part into view, until the
    // logo is no longer above its start anchor. The limit is tested before the step, so the last
    // step can pass it by less than one slider_speed.
    if (slide_Direction == Slide_Direction::DOWN) {
        engine::Image* logo = author_logo.get();
        engine::RectTransform* limit = logo_start_anchor.get();
        if (logo && limit && logo->transform().position().y > limit->world_position().y)
            slider->transform().translate(engine::Vec3::up() * -slider_speed, engine::Space::Self);
        catalogue::sync_anchored_position(*slider);
    } else {
        // The opposite case, set by the down arrow: the content rises until the footer has come up
        // to its start anchor.
        engine::Image* footer = author_footer.get();
        engine::RectTransform* limit = footer_start_anchor.get();
        if (footer && limit && footer->transform().position().y < limit->world_position().y)
            slider->transform().translate(engine::Vec3::up() * slider_speed, engine::Space::Self);
        catalogue::sync_anchored_position(*slider);
    }
}
