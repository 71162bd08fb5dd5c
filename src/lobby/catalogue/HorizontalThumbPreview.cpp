/*
 * Shows one story at a time in a pair of segments that swap roles on each step. An arrow action
 * goes through step_to, which checks the new index against the horizontal bar, stores it, and has
 * Slide_New_Segment fill the idle segment and play both slide animations. The stored index also
 * decides which arrows are visible, so it has to be set before the slide starts. The gaze handlers
 * at the end only queue these actions, and do so only when the device is not flagged as
 * is_oculus_go.
 */
#include "lobby/catalogue/HorizontalThumbPreview.h"

#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "engine/singleton.h"
#include "lobby/catalogue/KeshTAD.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/preview_download_controls.h"

engine::Weak<HorizontalThumbPreview> HorizontalThumbPreview::ins;

void ThumbPreviewSegment::Init(const std::string& _story_title, const std::string& _story_author,
                               const std::string& _story_desc, engine::SpriteHandle _sprite,
                               StoryThumbnail* _story_thumb_nail) {
    story_title = _story_title;
    story_author = _story_author;
    story_desc = _story_desc;
    thumbnail = std::move(_sprite);
    story_thumb_nail = engine::Weak<StoryThumbnail>(_story_thumb_nail);
    // Without a sprite the image turns into a dark grey block; the colour is set in both cases
    // because the segment is reused and may still carry the other one.
    if (engine::Image* image = img.get()) {
        image->sprite = thumbnail;
        image->color = thumbnail ? engine::Color::white() : engine::Color{0.25f, 0.25f, 0.3f, 1.0f};
    }
    // Inject_Data writes the bare author name and schedules the layout. The direct writes come
    // after it, so if both refer to the same author text, the "by " form is what remains.
    if (KeshTAD* texts = kesh_tad.get()) texts->Inject_Data(story_title, story_author, story_desc);
    if (engine::Text* t = title.get()) t->text = story_title;
    if (engine::Text* a = author.get()) a->text = "by " + story_author;
    if (engine::Text* d = desc.get()) d->text = story_desc;
}

void HorizontalThumbPreview::register_methods(engine::MethodTable& table) {
    // Re_Check_Arrows is also started by name through invoke and cancel_invoke, so this string and
    // theirs must stay the same.
    table.add("Re_Check_Arrows", &HorizontalThumbPreview::Re_Check_Arrows);
    table.add("Left_Arrow_Action", &HorizontalThumbPreview::Left_Arrow_Action);
    table.add("Right_Arrow_Action", &HorizontalThumbPreview::Right_Arrow_Action);
    table.add("Open_Close_Story_Preview", &HorizontalThumbPreview::Open_Close_Story_Preview);
}

const engine::MethodTable& HorizontalThumbPreview::methods() const {
    return engine::methods_of<HorizontalThumbPreview>();
}

void HorizontalThumbPreview::awake() { engine::claim_newest(ins, *this); }

namespace {
int bar_count() {
    StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
    return bar ? static_cast<int>(bar->story_Thumbnails.size()) : 0;
}
}  // namespace

// An arrow shows only if there is a story on its side. With three stories, index 0 shows the right
// arrow, 1 shows both and 2 the left; a single story or an empty bar shows neither.
void HorizontalThumbPreview::Re_Check_Arrows() {
    // Drops a check that is still waiting, so that a direct call and the retry below cannot pile
    // up.
    cancel_invoke("Re_Check_Arrows");
    const int n = bar_count();
    const int i = current_selected_thumb_index;
    if (engine::Object* left = left_arrow.get()) left->set_active(n > 0 && i > 0);
    if (engine::Object* right = right_arrow.get()) right->set_active(n > 0 && i >= 0 && i < n - 1);
    if (n == 0) invoke("Re_Check_Arrows", 1.0f);
}

void HorizontalThumbPreview::Slide_New_Segment(const std::string& _story_title, const std::string& _story_author,
                                               const std::string& _story_desc, engine::SpriteHandle _thumbnail,
                                               bool left_right, StoryThumbnail* _story_thumb_nail) {
    // The arrows are set at once and again 1 s later. With an empty bar the first call has already
    // queued a retry, which is cancelled so that only one stays pending.
    Re_Check_Arrows();
    cancel_invoke("Re_Check_Arrows");
    invoke("Re_Check_Arrows", 1.0f);
    // Flips the flag on both segments: the current one becomes old_segment, the other new_segment.
    // This relies on exactly one of the two being flagged beforehand.
    for (auto& weak : segments) {
        ThumbPreviewSegment* segment = weak.get();
        if (!segment) continue;
        if (segment->is_current_segment) {
            old_segment = weak;
            segment->is_current_segment = false;
        } else {
            new_segment = weak;
            segment->is_current_segment = true;
        }
    }
    ThumbPreviewSegment* incoming = new_segment.get();
    if (incoming) incoming->Init(_story_title, _story_author, _story_desc, std::move(_thumbnail), _story_thumb_nail);
    if (_story_thumb_nail) _story_thumb_nail->Inject_Story_Url();
    ThumbPreviewSegment* outgoing = old_segment.get();
    auto play = [](ThumbPreviewSegment* segment, const char* state) {
        if (segment)
            if (engine::Animator* a = segment->anim.get()) a->play(state);
    };
    // A right step passes true and plays the "Left_" pair, a left step passes false and plays the
    // "Right_" pair; both segments must use the same side to move together.
    play(incoming, left_right ? "Left_Slide_In" : "Right_Slide_In");
    // If both references lead to the same segment, playing the slide out would replace the slide
    // in just started on it.
    if (outgoing != incoming) play(outgoing, left_right ? "Left_Slide_Out" : "Right_Slide_Out");
    // Stepping while the preview is closed also opens it.
    if (!open) {
        if (engine::Animator* a = anim.get()) a->play("Open");
        open = true;
    }
}

// The index changes only once the target is known to exist. With three stories at index 2, a right
// step asks for 3 and returns, leaving 2 selected.
void HorizontalThumbPreview::step_to(int index, bool left_right) {
    StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
    if (!bar) return;
    const int n = static_cast<int>(bar->story_Thumbnails.size());
    if (index < 0 || index >= n) return;  // also an index left stale by a refilled bar
    StoryThumbnail* thumb = bar->story_Thumbnails[static_cast<std::size_t>(index)].get();
    if (!thumb) return;
    // Stored before the slide, because Slide_New_Segment calls Re_Check_Arrows, which reads it.
    current_selected_thumb_index = index;
    Slide_New_Segment(thumb->story_title, thumb->story_author, thumb->story_description, thumb->sprite, left_right,
                      thumb);
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get())
        session->On_Story_Info_Panel_Open_Or_Segment_Slide(thumb->story_metadata, thumb->guid);
}

void HorizontalThumbPreview::Left_Arrow_Action() { step_to(current_selected_thumb_index - 1, false); }
void HorizontalThumbPreview::Right_Arrow_Action() { step_to(current_selected_thumb_index + 1, true); }

// Neither branch touches the segments or the index, so reopening shows the story that was there
// before. Closing also makes the stories bar active again.
void HorizontalThumbPreview::Open_Close_Story_Preview() {
    if (open) {
        if (StoryPreviewPanel* panel = StoryPreviewPanel::ins.get())
            if (engine::Object* bar = panel->stories_bar.get()) bar->set_active(true);
        if (engine::Animator* a = anim.get()) a->play("CloseIt");
        open = false;
    } else {
        if (engine::Animator* a = anim.get()) a->play("Open");
        open = true;
    }
}

namespace {
bool headset_controller() {
    Oculus_Check* device = Oculus_Check::ins.get();
    // With no device object the answer is false, so gaze stays in use.
    return device && device->is_oculus_go;
}
}  // namespace

// Entering an arrow does not step yet; it hands the action to the gaze protocol as a delegate, and
// On_Exit tells the protocol that the gaze has left.
void HorizontalThumbPreview::On_Left_Arrow() {
    if (!headset_controller())
        gaze::place(gaze::Placement::Append, Callback_Delegate(*this, &HorizontalThumbPreview::Left_Arrow_Action));
}
void HorizontalThumbPreview::On_Right_Arrow() {
    if (!headset_controller())
        gaze::place(gaze::Placement::Append, Callback_Delegate(*this, &HorizontalThumbPreview::Right_Arrow_Action));
}
void HorizontalThumbPreview::On_Enter_Open_Close_Story_Preview() {
    if (!headset_controller())
        gaze::place(gaze::Placement::Append,
                    Callback_Delegate(*this, &HorizontalThumbPreview::Open_Close_Story_Preview));
}
void HorizontalThumbPreview::On_Exit() {
    if (!headset_controller()) gaze::leave();
}
