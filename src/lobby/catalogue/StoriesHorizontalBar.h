// The 3D lobby's story bar: thumbnails in blocks of six (three over three),
// blocks side by side, slid sideways while an arrow is looked at.
#pragma once

#include <memory>
#include <vector>

#include "core/story/Story_MetaData.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/world.h"

class StoryThumbnail;

enum class Slide_Direction { NONE = 0, LEFT = 1, RIGHT = 2, UP = 1, DOWN = 2 };

class StoriesHorizontalBar : public engine::Component {
public:
    static engine::Weak<StoriesHorizontalBar> ins;

    engine::Template thumbnail_template;  // copied once per story; its tree holds a StoryThumbnail
    std::vector<engine::Weak<StoryThumbnail>> story_Thumbnails;
    float x_thumb_width = 0.0f;
    engine::Weak<engine::RectTransform> content_slider;
    engine::Weak<engine::RectTransform> left_x_reference, right_x_reference;
    bool is_3D_Lobby = true;
    engine::Weak<StoryThumbnail> last_thumb_with_greatest_x;
    engine::Weak<engine::Object> left_arrow, right_arrow;
    int x_cnt = -1;
    engine::Weak<engine::Object> Content_Slider;  // what the arrows move
    float slider_speed = 10.0f;                   // per frame, not per second
    Slide_Direction slide_Direction = Slide_Direction::NONE;

    StoryThumbnail* Add_New_Thumb(const std::shared_ptr<Story_MetaData>& _story_metadata);
    void Order_Thumbnails_X_Pos();
    // Destroys every listed thumbnail, shown or not.
    void Clear_The_Bar();
    void On_Left_Arrow() { slide_Direction = Slide_Direction::LEFT; }
    void On_Right_Arrow() { slide_Direction = Slide_Direction::RIGHT; }
    void On_Pointer_Exit();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void update() override;
};
