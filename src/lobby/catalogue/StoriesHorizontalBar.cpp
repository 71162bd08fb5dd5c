/*
 * Lays story thumbnails out in a grid that grows sideways and slides it while an arrow holds a
 * direction. Each added thumbnail updates the shared width, then the whole grid is placed again,
 * and only then is the new thumbnail compared with the rightmost one known so far. The arrow
 * handlers only set a direction; the per-frame update does the moving, using the first and the
 * rightmost thumbnail as its ends. Clearing empties the list and forgets the rightmost one.
 */
#include "lobby/catalogue/StoriesHorizontalBar.h"

#include "base/log.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/story/ScenesManager.h"
#include "engine/singleton.h"
#include "lobby/catalogue/Story3DListing.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/rect_placement.h"

engine::Weak<StoriesHorizontalBar> StoriesHorizontalBar::ins;

void StoriesHorizontalBar::register_methods(engine::MethodTable& table) {
    table.add("On_Pointer_Exit", &StoriesHorizontalBar::On_Pointer_Exit);
    table.add("On_Left_Arrow", &StoriesHorizontalBar::On_Left_Arrow);
    table.add("On_Right_Arrow", &StoriesHorizontalBar::On_Right_Arrow);
    table.add("Clear_The_Bar", &StoriesHorizontalBar::Clear_The_Bar);
}

const engine::MethodTable& StoriesHorizontalBar::methods() const { return engine::methods_of<StoriesHorizontalBar>(); }

void StoriesHorizontalBar::awake() { engine::claim_newest(ins, *this); }

StoryThumbnail* StoriesHorizontalBar::Add_New_Thumb(const std::shared_ptr<Story_MetaData>& _story_metadata) {
    engine::RectTransform* parent = content_slider.get();
    if (!thumbnail_template || !parent) {
        base::log_error("StoriesHorizontalBar: no thumbnail template or content; story not shown");
        return nullptr;
    }
    engine::Object& copy = world().instantiate(thumbnail_template, &parent->object(), parent->world_position(),
                                               engine::Quat::identity());
    StoryThumbnail* thumb = copy.get_component_in_children<StoryThumbnail>(true);
    if (!thumb) {
        base::log_error("StoriesHorizontalBar: the thumbnail template has no StoryThumbnail");
        // The copy already hangs under the content, so it has to go again or an unlisted object
        // would stay in the bar.
        copy.destroy();
        return nullptr;
    }
    thumb->Init(_story_metadata);
    story_Thumbnails.emplace_back(thumb);
    // The width must be known before the ordering below. The latest thumbnail's width is used for
    // the whole grid.
    if (engine::RectTransform* rect = thumb->rect_transform.get()) x_thumb_width = rect->rect_width();
    Order_Thumbnails_X_Pos();
    ScenesManager* scenes = ScenesManager::ins.get();
    if (scenes && !thumb->guid.empty() && thumb->guid == scenes->last_opened_guid) thumb->Call_Back_Function();
    StoryThumbnail* greatest = last_thumb_with_greatest_x.get();
    // World positions are compared, so this has to follow the ordering. The comparison is strict:
    // of two thumbnails in the same column the earlier one stays.
    if (!greatest || thumb->transform().position().x > greatest->transform().position().x)
        last_thumb_with_greatest_x = engine::Weak<StoryThumbnail>(thumb);
    return thumb;
}

// Recomputes the grid from the first entry. With a width of 100 the first block has x 60, 170 and
// 280, in the upper row and again in the lower; the second block starts at 400.
void StoriesHorizontalBar::Order_Thumbnails_X_Pos() {
    if (engine::Object* a = left_arrow.get()) a->set_active(true);
    if (engine::Object* a = right_arrow.get()) a->set_active(true);
    const float W = x_thumb_width;
    x_cnt = -1;
    float X = 0.0f, S = 0.0f, F = 0.0f;
    for (std::size_t i = 0; i < story_Thumbnails.size(); ++i) {
        ++x_cnt;
        float y = 110.0f;
        if (i == 0) {
            X = W * 0.5f + 10.0f;
            F = X;
            y = 110.0f;
        } else if (x_cnt == 1 || x_cnt == 2) {
            X += W + 10.0f;
            y = 110.0f;
        } else if (x_cnt == 3) {
            // Starts the lower row under the block's first column. For the second block at width
            // 100: 330 + 60 - 110 = 280, then 10 and 110 more give 400, the x of entry 6 above it.
            X = S + F - (W + 10.0f);
            if (S != 0.0f) X += 10.0f;
            X += W + 10.0f;
            y = -110.0f;
        } else if (x_cnt == 4 || x_cnt == 5) {
            X += W + 10.0f;
            y = -110.0f;
        } else if (x_cnt == 6) {
            // The seventh entry opens a new block and counts as its position 0, so x_cnt runs from
            // 0 to 5 again.
            x_cnt = 0;
            S += (W + 10.0f) * 3.0f;
            X = S - W * 0.5f + 10.0f;
            X += W + 10.0f;
            y = 110.0f;
        }
        StoryThumbnail* thumb = story_Thumbnails[i].get();
        // An expired entry is skipped only after its x was worked out, so it leaves a hole and the
        // others keep their places.
        if (!thumb) continue;
        catalogue::set_local_position(thumb->object(), {X, y, 0.0f});
        thumb->id_in_list = static_cast<int>(i);
        if (Story3DListing* listing = Story3DListing::ins.get())
            if (engine::Object* label = listing->downloading_stories_label.get()) label->set_active(false);
    }
}

void StoriesHorizontalBar::Clear_The_Bar() {
    for (auto& weak : story_Thumbnails)
        if (StoryThumbnail* thumb = weak.get()) thumb->object().destroy();
    story_Thumbnails.clear();
    if (engine::Object* a = left_arrow.get()) a->set_active(false);
    if (engine::Object* a = right_arrow.get()) a->set_active(false);
    // The next thumbnail added then becomes the rightmost one without a comparison.
    last_thumb_with_greatest_x = nullptr;
}

void StoriesHorizontalBar::On_Pointer_Exit() {
    slide_Direction = Slide_Direction::NONE;
    if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get()) reticle->Shrink();
}

void StoriesHorizontalBar::update() {
    if (slide_Direction == Slide_Direction::NONE || !is_3D_Lobby || story_Thumbnails.empty()) return;
    engine::Object* slider = Content_Slider.get();
    if (!slider) return;
    if (slide_Direction == Slide_Direction::RIGHT) {
        StoryThumbnail* first = story_Thumbnails.front().get();
        engine::RectTransform* limit = left_x_reference.get();
        // The limit is tested in world x, while the step goes along the slider's own axis, so
        // turning the slider changes the world direction of the step but not the test.
        if (first && limit && first->transform().position().x > limit->world_position().x)
            slider->transform().translate(engine::Vec3::right() * slider_speed, engine::Space::Self);
        catalogue::sync_anchored_position(*slider);
    }
    if (slide_Direction == Slide_Direction::LEFT) {
        StoryThumbnail* last = last_thumb_with_greatest_x.get();
        engine::RectTransform* limit = right_x_reference.get();
        if (last && limit && last->transform().position().x < limit->world_position().x)
            slider->transform().translate(engine::Vec3::right() * -slider_speed, engine::Space::Self);  // own left
        catalogue::sync_anchored_position(*slider);
    }
}
