// The 3D lobby's preview: a strip of two segments that take turns, the new
// story sliding in from one side while the old one slides out, with arrows to
// step through the stories of the horizontal bar.
#pragma once

#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class KeshTAD;
class StoryThumbnail;

class ThumbPreviewSegment : public engine::Component {
public:
    engine::Weak<engine::Text> title, author, desc;
    engine::Weak<engine::Image> img;
    std::string story_title, story_author, story_desc;
    engine::SpriteHandle thumbnail;
    engine::Weak<StoryThumbnail> story_thumb_nail;
    engine::Weak<engine::Animator> anim;  // "Left_Slide_In", "Left_Slide_Out", "Right_Slide_In", "Right_Slide_Out"
    bool is_current_segment = false;
    engine::Weak<KeshTAD> kesh_tad;

    void Init(const std::string& _story_title, const std::string& _story_author, const std::string& _story_desc,
              engine::SpriteHandle _sprite, StoryThumbnail* _story_thumb_nail);
};

class HorizontalThumbPreview : public engine::Component {
public:
    static engine::Weak<HorizontalThumbPreview> ins;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    int current_selected_thumb_index = 0;
    engine::Weak<engine::Object> left_arrow, right_arrow;
    engine::Weak<engine::Animator> anim;  // "Open", "CloseIt"
    bool open = false;
    std::vector<engine::Weak<ThumbPreviewSegment>> segments;  // the two segments
    engine::Weak<ThumbPreviewSegment> segment_1, segment_2, new_segment, old_segment;

    // Step to the previous or next story; does nothing at either end.
    void Left_Arrow_Action();
    void Right_Arrow_Action();
    void Slide_New_Segment(const std::string& _story_title, const std::string& _story_author,
                           const std::string& _story_desc, engine::SpriteHandle _thumbnail, bool left_right,
                           StoryThumbnail* _story_thumb_nail);
    void Open_Close_Story_Preview();
    // Arrow visibility for the current index; with an empty bar it checks
    // again after 1 s. At most one check is pending at any time.
    void Re_Check_Arrows();

    void On_Left_Arrow();
    void On_Right_Arrow();
    void On_Enter_Open_Close_Story_Preview();
    void On_Exit();

protected:
    void awake() override;

private:
    void step_to(int index, bool left_right);
};
