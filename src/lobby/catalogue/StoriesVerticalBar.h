// The 2D lobby's story bar: one column of thumbnails between the author logo
// and the author footer; the column grows with every thumbnail and slides up
// and down while an arrow is looked at.
#pragma once

#include <memory>
#include <vector>

#include "core/story/Story_MetaData.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"

class StoryThumbnail;

class StoriesVerticalBar : public engine::Component {
public:
    static engine::Weak<StoriesVerticalBar> ins;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    engine::Weak<engine::RectTransform> stories_thumbnails_container;
    engine::Template story_thumbnail_template;
    std::vector<engine::Weak<StoryThumbnail>> story_Thumbnails;
    engine::Weak<engine::Image> author_logo, author_footer;
    float y_spacing = 20.0f;
    float y_thumb_height = 0.0f;
    float last_thumb_y_pos = 0.0f;
    engine::Weak<engine::RectTransform> start_Y_Anchor_Ref;
    engine::Weak<engine::RectTransform> footer_start_anchor, logo_start_anchor;
    engine::Vec3 start_container_position{};
    float start_container_Y_size = 0.0f;
    bool is_3D_Lobby = true;
    engine::Weak<engine::Object> Content_Slider;
    float slider_speed = 10.0f;  // per frame
    Slide_Direction slide_Direction = Slide_Direction::NONE;

    StoryThumbnail* Add_New_Thumb(const std::shared_ptr<Story_MetaData>& _story_meta_data);
    void Order_Thumbnails_Y_Pos();
    // Destroys every listed thumbnail, shown or not.
    void Clear_The_Bar();
    void On_Up_Arrow() { slide_Direction = Slide_Direction::DOWN; }
    void On_Down_Arrow() { slide_Direction = Slide_Direction::UP; }
    void On_Pointer_Exit() { slide_Direction = Slide_Direction::NONE; }

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    bool creation_stored_ = false;
    void store_creation();
};
