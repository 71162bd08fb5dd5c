#include "lobby/catalogue/catalogue_prefab.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "core/input/ZarnActionEvent.h"
#include "engine/animator.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "engine/transform.h"
#include "engine/widgets.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/KeshTAD.h"
#include "lobby/catalogue/PanelSlider.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoriesVerticalBar.h"
#include "lobby/catalogue/Story3DListing.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/Story_Xml_Deserializer.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "lobby/catalogue/rect_placement.h"

namespace catalogue {
namespace {

using engine::Color;
using engine::Vec2;

// The look: dark panels, light text, one accent for actions.
constexpr Color kPanel{0.10f, 0.11f, 0.15f, 0.92f};
constexpr Color kThumbBack{0.22f, 0.24f, 0.30f, 1.0f};
constexpr Color kOverlay{0.0f, 0.0f, 0.0f, 0.62f};
constexpr Color kText{0.95f, 0.95f, 0.97f, 1.0f};
constexpr Color kSoftText{0.75f, 0.77f, 0.82f, 1.0f};
constexpr Color kAccent{0.10f, 0.55f, 0.95f, 1.0f};
constexpr Color kDanger{0.85f, 0.25f, 0.25f, 1.0f};
constexpr Color kUpdate{0.16f, 0.62f, 0.38f, 1.0f};
// The preview strip is solid: the sky's marks would show through its texts.
constexpr Color kStripBack{0.10f, 0.11f, 0.15f, 1.0f};
// A light edge sets a panel that opens over the strip apart from it.
constexpr Color kFrame{0.35f, 0.40f, 0.48f, 1.0f};
constexpr float kFrameWidth = 4.0f;

// Size of a thumbnail in the horizontal bar. The bar's right reference is worked out from the
// width, so a change here moves that too; the column's thumbnails have their own 960 x 440.
constexpr float kThumbWidth = 300.0f;
constexpr float kThumbHeight = 200.0f;

// The 3D lobby's places, in its 1920 x 1080 reference units (from the screen
// centre, y up). The client's logo takes the top 219 units (16 + 130 of the
// sign-in layout's 1280 x 720), the status line the bottom 72: the bar's top
// row (at +110 from the bar, 200 high) and the strip stay between them.
constexpr float kLayoutHeight = 1080.0f;  // the layout hangs from the window's top
constexpr float kBarY = 90.0f;
constexpr Vec2 kStripSize{1700.0f, 740.0f};
constexpr float kStripY = -70.0f;
// In the strip: the segments (image 480 high) 35 below its top edge, the
// buttons' row under them.
constexpr float kSegmentY = kStripSize.y / 2 - 35 - 240;
constexpr float kButtonsY = -265.0f;
constexpr Vec2 kStripButton{260.0f, 90.0f};
constexpr float kStripPlayX = -585.0f;

engine::Object& rect(engine::World& world, const char* name, engine::Object* parent, Vec2 size, Vec2 position,
                     Vec2 pivot = {0.5f, 0.5f}) {
    // With the default pivot, position names the rectangle's centre. A pivot of {0.5, 1} makes it
    // the middle of the top edge, which suits text that grows downward.
    engine::Object& object = world.create_object(name, parent);
    engine::RectTransform& r = object.add_component<engine::RectTransform>();
    r.size_delta = size;
    r.pivot = pivot;
    r.set_anchored_position(position);
    return object;
}

engine::Image& panel(engine::Object& object, Color color) {
    // The image is handed back so that a caller can bind it, as the thumbnails do for the sprite
    // that arrives later.
    engine::Image& image = object.add_component<engine::Image>();
    image.color = color;
    return image;
}

engine::Text& label(engine::World& world, const char* name, engine::Object* parent, Vec2 size, Vec2 position,
                    const std::string& text, int font_size, Color color,
                    engine::TextAnchor alignment = engine::TextAnchor::UpperLeft) {
    // The text gets an object of its own, so callers can hide it or change its pivot through
    // t.object() without touching the parent.
    engine::Object& object = rect(world, name, parent, size, position);
    engine::Text& t = object.add_component<engine::Text>();
    t.text = text;
    t.font_size = font_size;
    t.color = color;
    t.alignment = alignment;
    return t;
}

// A button: a coloured rectangle with its caption, reached by a click or a
// controller message through its pointer handlers, and by the gaze pointer
// alone through its enter and exit (a mouse resting on it does nothing).
template <typename T>
engine::Object& button(engine::World& world, const char* name, engine::Object* parent, Vec2 size, Vec2 position,
                       const std::string& caption, Color color, T& target,
                       void (std::type_identity_t<T>::*on_enter)(), void (T::*action)(),
                       void (std::type_identity_t<T>::*on_exit)()) {
    engine::Object& object = rect(world, name, parent, size, position);
    panel(object, color);
    label(world, "Caption", &object, size, {0, 0}, caption, 30, kText, engine::TextAnchor::MiddleCenter);
    object.add_component<engine::BoxCollider>().size = {size.x, size.y, 1.0f};
    engine::EventTrigger& trigger = object.add_component<engine::EventTrigger>();
    if (on_enter) trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(target, on_enter));
    if (on_exit) trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(target, on_exit));
    trigger.add(engine::PointerEvent::Click, Callback_Delegate(target, action));
    return object;
}

// One lobby thumbnail: the image, a dark band with title and author.
engine::Template thumbnail_template() {
    return [](engine::World& world) -> engine::Object& {
        engine::Object& root = rect(world, "Story Thumbnail", nullptr, {kThumbWidth, kThumbHeight}, {0, 0});
        engine::Image& image = panel(root, kThumbBack);
        engine::Object& overlay = rect(world, "Metadata", &root, {kThumbWidth, 64}, {0, -kThumbHeight / 2 + 32});
        panel(overlay, kOverlay);
        engine::Text& title = label(world, "Title", &overlay, {kThumbWidth - 20, 34}, {0, 12}, "", 24, kText);
        title.word_wrap = false;
        engine::Text& author = label(world, "Author", &overlay, {kThumbWidth - 20, 26}, {0, -18}, "", 18, kSoftText);
        author.word_wrap = false;
        overlay.set_active(false);
        ThumbMetadataUI& metadata = root.add_component<ThumbMetadataUI>();
        metadata.metadata_overlay = overlay.weak();
        metadata.title = engine::Weak<engine::Text>(title);
        metadata.author = engine::Weak<engine::Text>(author);
        StoryThumbnail& thumb = root.add_component<StoryThumbnail>();
        thumb.rect_transform = engine::Weak<engine::RectTransform>(root.get_component<engine::RectTransform>());
        thumb.thumb_image = engine::Weak<engine::Image>(image);
        thumb.anim = engine::Weak<engine::Animator>(root.add_component<engine::Animator>());
        thumb.thumb_metadata_UI = engine::Weak<ThumbMetadataUI>(metadata);
        root.add_component<engine::BoxCollider>().size = {kThumbWidth, kThumbHeight, 1.0f};
        engine::EventTrigger& trigger = root.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(thumb, &StoryThumbnail::On_Enter));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(thumb, &StoryThumbnail::On_Exit));
        trigger.add(engine::PointerEvent::Click, Callback_Delegate(thumb, &StoryThumbnail::Call_Back_Function));
        return root;
    };
}

// One segment of the preview strip: image left, texts right.
ThumbPreviewSegment& build_segment(engine::World& world, const char* name, engine::Object* parent) {
    engine::Object& root = rect(world, name, parent, {1500, 560}, {0, 0});
    ThumbPreviewSegment& segment = root.add_component<ThumbPreviewSegment>();
    segment.anim = engine::Weak<engine::Animator>(root.add_component<engine::Animator>());
    engine::Object& body = rect(world, "Body", &root, {1500, 560}, {0, 0});
    engine::Object& image = rect(world, "Image", &body, {720, 480}, {-340, 0});
    segment.img = engine::Weak<engine::Image>(panel(image, kThumbBack));
    // The texts beside the image, from its top edge down: the title's top
    // level with the image's, the author's line just under it (placed by its
    // lower edge), the description below that.
    engine::Object& content = rect(world, "Content", &body, {640, 480}, {420, 240}, {0.5f, 1.0f});
    KeshTAD& layout = root.add_component<KeshTAD>();
    layout.author_y_offset = 5.0f;  // the author just under the title
    layout.desc_y_offset = 14.0f;   // the description under the author's line
    engine::Text& title = label(world, "Title", &content, {640, 60}, {0, 0}, "", 44, kText);
    engine::Text& author = label(world, "Author", &content, {640, 36}, {0, -101}, "", 28, kSoftText);
    engine::Text& desc = label(world, "Description", &content, {640, 300}, {0, -115}, "", 26, kText);
    for (engine::Text* t : {&title, &author, &desc}) {
        engine::RectTransform& r = *t->object().get_component<engine::RectTransform>();
        r.anchor_min = r.anchor_max = {0.5f, 1.0f};
        r.pivot = {0.5f, t == &author ? 0.0f : 1.0f};
        r.set_anchored_position(r.anchored_position());
    }
    segment.title = engine::Weak<engine::Text>(title);
    segment.author = engine::Weak<engine::Text>(author);
    segment.desc = engine::Weak<engine::Text>(desc);
    layout.title = segment.title;
    layout.auth = segment.author;
    layout.desc = segment.desc;
    layout.title_rt = engine::Weak<engine::RectTransform>(title.object().get_component<engine::RectTransform>());
    layout.auth_rt = engine::Weak<engine::RectTransform>(author.object().get_component<engine::RectTransform>());
    layout.desc_rt = engine::Weak<engine::RectTransform>(desc.object().get_component<engine::RectTransform>());
    layout.desc_label_rt = layout.desc_rt;
    segment.kesh_tad = engine::Weak<KeshTAD>(layout);
    return segment;
}

// Places the bar's two references from what the bar holds, so that its
// arrows slide only while there is more to see: the right arrow until the
// rightmost thumbnail stands at `right_stop`, the left arrow until the first
// thumbnail is back where it rests. With every thumbnail in view neither
// slides. The bar's own stop tests stay as they are; only the places it
// tests against follow the thumbnails. Bar units, from the bar's centre.
class BarLimits : public engine::Component {
public:
    engine::Weak<StoriesHorizontalBar> bar;
    engine::Weak<engine::Object> slider;  // what the arrows move; rests at x 0 of its parent
    float right_stop = 0.0f;

protected:
    void update() override {
        StoriesHorizontalBar* b = bar.get();
        engine::Object* moved = slider.get();
        if (!b || !moved || b->story_Thumbnails.empty()) return;
        StoryThumbnail* first = b->story_Thumbnails.front().get();
        StoryThumbnail* last = b->last_thumb_with_greatest_x.get();
        engine::RectTransform* left = b->left_x_reference.get();
        engine::RectTransform* right = b->right_x_reference.get();
        if (!first || !last || !left || !right) return;
        const engine::Transform& frame = object().transform();
        const float first_x = frame.inverse_transform_point(first->transform().position()).x;
        const float span = frame.inverse_transform_point(last->transform().position()).x - first_x;
        const float offset = frame.inverse_transform_point(moved->transform().position()).x;
        const float rest = first_x - offset;
        // Half a unit inside each stop, so a bar at rest is not moved by rounding.
        left->set_anchored_position({std::min(rest, right_stop - span) + 0.5f, 0.0f});
        right->set_anchored_position({rest + span - 0.5f, 0.0f});
    }
};

// Stands in for the strip's animations: the current segment shows while the
// strip is open, the other one is hidden.
class StripPresenter : public engine::Component {
public:
    // Both references are weak and checked on each update, so the presenter does nothing once the
    // strip is gone.
    engine::Weak<HorizontalThumbPreview> strip;
    engine::Weak<engine::Object> strip_body;

protected:
    void update() override {
        HorizontalThumbPreview* s = strip.get();
        if (!s) return;
        // Visibility is copied from the strip's flags on each update, so an active state set
        // elsewhere on these bodies lasts only until the next one. To show or hide them, change
        // `open` or `is_current_segment`.
        if (engine::Object* body = strip_body.get()) body->set_active(s->open);
        for (auto& weak : s->segments)
            if (ThumbPreviewSegment* segment = weak.get())
                if (engine::Object* body = segment->object().find_child("Body"))
                    body->set_active(segment->is_current_segment);
    }
};


// A portrait thumbnail of the column: image with its band of title and author.
engine::Template column_thumbnail_template() {
    return [](engine::World& world) -> engine::Object& {
        engine::Object& root = rect(world, "Story Thumbnail", nullptr, {960, 440}, {0, 0});
        engine::Image& image = panel(root, kThumbBack);
        engine::Object& overlay = rect(world, "Metadata", &root, {960, 110}, {0, -220 + 55});
        panel(overlay, kOverlay);
        engine::Text& title = label(world, "Title", &overlay, {900, 56}, {0, 20}, "", 44, kText);
        title.word_wrap = false;
        engine::Text& author = label(world, "Author", &overlay, {900, 40}, {0, -30}, "", 32, kSoftText);
        author.word_wrap = false;
        overlay.set_active(false);
        ThumbMetadataUI& metadata = root.add_component<ThumbMetadataUI>();
        metadata.metadata_overlay = overlay.weak();
        metadata.title = engine::Weak<engine::Text>(title);
        metadata.author = engine::Weak<engine::Text>(author);
        StoryThumbnail& thumb = root.add_component<StoryThumbnail>();
        thumb.rect_transform = engine::Weak<engine::RectTransform>(root.get_component<engine::RectTransform>());
        thumb.thumb_image = engine::Weak<engine::Image>(image);
        thumb.anim = engine::Weak<engine::Animator>(root.add_component<engine::Animator>());
        thumb.thumb_metadata_UI = engine::Weak<ThumbMetadataUI>(metadata);
        root.add_component<engine::BoxCollider>().size = {960, 440, 1.0f};
        engine::EventTrigger& trigger = root.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(thumb, &StoryThumbnail::On_Enter));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(thumb, &StoryThumbnail::On_Exit));
        trigger.add(engine::PointerEvent::Click, Callback_Delegate(thumb, &StoryThumbnail::Call_Back_Function));
        return root;
    };
}

// Sizes and places of the preview's download controls; the portrait panel and
// the 3D strip share the controls and differ only in these.
struct DownloadControlsLayout {
    engine::Vec2 buttons_size, buttons_position;
    engine::Vec2 button_size;
    float play_x, cancel_x, delete_x;
    std::optional<engine::Vec2> update_position;  // none: no update control
    engine::Vec2 bar_size, bar_position;
    float bar_text_width;
    int bar_font;
    engine::Vec2 another_size, another_position;
    int another_font;
    engine::Vec2 confirm_size, confirm_position;
    engine::Vec2 question_size;
    float question_y;
    int question_font;
    engine::Vec2 answer_size, answer_position;  // "Delete" at -x, "Keep" at +x
    bool hang_from_top = false;                 // the confirmation's place hangs from the canvas's top
    float layout_height = 0.0f;                 // of the layout it hangs in
};

// Play, Download, Cancel and Delete with the progress bar, the "another story"
// label and the delete confirmation, bound to the preview panel. The buttons
// carry the names the headset controller's actions know them by.
PreviewDownloadControls& build_download_controls(engine::World& world, engine::Object& owner, engine::Object& body,
                                                 engine::Object* root, StoryPreviewPanel& preview,
                                                 DownloadSessionHooks hooks, const std::string& data_path,
                                                 const DownloadControlsLayout& at) {
    PreviewDownloadControls& controls = owner.add_component<PreviewDownloadControls>(std::move(hooks), data_path);
    engine::Object& buttons = rect(world, "Preview Buttons", &body, at.buttons_size, at.buttons_position);
    controls.play_button = button(world, "Play", &buttons, at.button_size, {at.play_x, 0}, "Play", kAccent, preview,
                                  &StoryPreviewPanel::On_Enter_Play, &StoryPreviewPanel::Call_Back_Function_Play,
                                  &StoryPreviewPanel::On_Exit_Any)
                               .weak();
    controls.download_button =
        button(world, "Download", &buttons, at.button_size, {at.play_x, 0}, "Download", kAccent, preview,
               &StoryPreviewPanel::On_Enter_Start_Download, &StoryPreviewPanel::Call_Back_Function_Start_Download,
               &StoryPreviewPanel::On_Exit_Any)
            .weak();
    controls.cancel_download_button =
        button(world, "Cancel_Downloading", &buttons, at.button_size, {at.cancel_x, 0}, "Cancel", kDanger, preview,
               &StoryPreviewPanel::On_Enter_CancelDownload, &StoryPreviewPanel::Call_Back_Function_CancelDownload,
               &StoryPreviewPanel::On_Exit_Any)
            .weak();
    controls.delete_button =
        button(world, "Delete", &buttons, at.button_size, {at.delete_x, 0}, "Delete", kDanger, preview,
               &StoryPreviewPanel::On_Enter_Open_Delete_Panel, &StoryPreviewPanel::Call_Back_Function_Open_Delete_Panel,
               &StoryPreviewPanel::On_Exit_Any)
            .weak();
    // Offered by the update check beside Play and Delete when the server's
    // document of a downloaded story has changed; hidden otherwise.
    if (at.update_position) {
        engine::Object& update = rect(world, "Update", &buttons, at.button_size, *at.update_position);
        panel(update, kUpdate);
        label(world, "Caption", &update, at.button_size, {0, 0}, "Update", 30, kText, engine::TextAnchor::MiddleCenter);
        update.add_component<engine::BoxCollider>().size = {at.button_size.x, at.button_size.y, 1.0f};
        engine::Weak<PreviewDownloadControls> self(controls);
        auto run = [self](std::function<void()> DownloadSessionHooks::*hook) {
            return Callback_Delegate::unbound([self, hook] {
                if (PreviewDownloadControls* c = self.get())
                    if (const auto& action = c->hooks.*hook) action();
            });
        };
        engine::EventTrigger& trigger = update.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::GazeEnter, run(&DownloadSessionHooks::update_gaze_enter));
        trigger.add(engine::PointerEvent::GazeExit, run(&DownloadSessionHooks::update_gaze_exit));
        trigger.add(engine::PointerEvent::Click, run(&DownloadSessionHooks::update_story));
        update.set_active(false);
        controls.update_button = update.weak();
        // Where the update control would stand, while the check runs.
        engine::Text& checking = label(world, "Checking For Update", &buttons, at.button_size, *at.update_position,
                                       "Checking for updates...", 24, kSoftText, engine::TextAnchor::MiddleCenter);
        checking.object().set_active(false);
        controls.checking_for_update = checking.object().weak();
    }
    engine::Object& progress = rect(world, "Downloading Panel", &buttons, at.bar_size, at.bar_position);
    panel(progress, kThumbBack);
    engine::Object& fill = rect(world, "Fill", &progress, at.bar_size, {0, 0});
    engine::Image& fill_image = panel(fill, kAccent);
    fill_image.fill_method = engine::FillMethod::Horizontal;
    fill_image.set_fill_amount(0.0f);
    controls.fill = engine::Weak<engine::Image>(fill_image);
    // The phase on the left of the bar, the percentage on its right.
    const engine::Vec2 bar_text{at.bar_text_width, at.bar_size.y};
    controls.status_text = engine::Weak<engine::Text>(
        label(world, "Status", &progress, bar_text, {0, 0}, "", at.bar_font, kText, engine::TextAnchor::MiddleLeft));
    controls.progress_text = engine::Weak<engine::Text>(
        label(world, "Progress", &progress, bar_text, {0, 0}, "", at.bar_font, kText, engine::TextAnchor::MiddleRight));
    controls.downloading_panel = progress.weak();
    controls.downloading_another_story_label =
        label(world, "Another Story Downloading", &buttons, at.another_size, at.another_position,
              "Another story is downloading", at.another_font, kSoftText, engine::TextAnchor::MiddleCenter)
            .object()
            .weak();

    engine::Object& confirm = rect(world, "Delete Confirmation", root, at.confirm_size, at.confirm_position);
    if (at.hang_from_top) hang(confirm, at.confirm_position, at.layout_height);
    panel(confirm, kFrame);
    panel(rect(world, "Back", &confirm, at.confirm_size - Vec2{2 * kFrameWidth, 2 * kFrameWidth}, {0, 0}),
          Color{0.16f, 0.17f, 0.22f, 1.0f});
    label(world, "Question", &confirm, at.question_size, {0, at.question_y}, "Delete this story's media?",
          at.question_font, kText, engine::TextAnchor::MiddleCenter);
    button(world, "DeleteBtn", &confirm, at.answer_size, {-at.answer_position.x, at.answer_position.y}, "Delete",
           kDanger, preview, &StoryPreviewPanel::On_Enter_Delete_Story_Data,
           &StoryPreviewPanel::Call_Back_Function_Delete_Story_Data, &StoryPreviewPanel::On_Exit_Any);
    button(world, "CancelBtn", &confirm, at.answer_size, at.answer_position, "Keep", kThumbBack, preview,
           &StoryPreviewPanel::On_Enter_Close_Delete_Panel, &StoryPreviewPanel::Call_Back_Function_Close_Delete_Panel,
           &StoryPreviewPanel::On_Exit_Any);
    confirm.set_active(false);
    controls.deleteConfirmationPanel = confirm.weak();
    return controls;
}

}  // namespace

FlatLobbyUi build_flat_lobby_story_ui(engine::World& world, engine::Object* parent, CatalogueServices services,
                                      DownloadSessionHooks hooks) {
    const std::string data_path = services.persistent_data_path;
    engine::Object& canvas_object = rect(world, "Lobby Story Canvas", parent, {1080, 1920}, {0, 0});
    engine::Canvas& canvas = canvas_object.add_component<engine::Canvas>();
    canvas.scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
    canvas.reference_resolution = {1080, 1920};
    canvas.match_width_or_height = 0.5f;
    engine::Object* root = &canvas_object;

    world.create_object("Story_Xml_Deserializer", root).add_component<Story_Xml_Deserializer>();
    Story3DListing& listing = world.create_object("Story3DListing", root).add_component<Story3DListing>(services);
    StoryThumbnail::inject_delay_seconds = services.inject_pacing_seconds;

    // The column: the slider moves the container; logo and footer ride in it.
    engine::Object& column = rect(world, "Stories Column", root, {1080, 1920}, {0, 0});
    engine::Object& slider = world.create_object("Content_Slider", &column);
    engine::Object& container = rect(world, "Stories Container", &slider, {1000, 400}, {0, 0});
    engine::Object& logo = rect(world, "Author Logo", &container, {640, 140}, {0, 0});
    panel(logo, kAccent);
    label(world, "Logo Text", &logo, {600, 100}, {0, 0}, "Stories", 64, kText, engine::TextAnchor::MiddleCenter);
    engine::Object& footer = rect(world, "Author Footer", &container, {1000, 100}, {0, 0});
    panel(footer, kPanel);
    label(world, "Footer Text", &footer, {960, 80}, {0, 0}, "360 stories", 32, kSoftText, engine::TextAnchor::MiddleCenter);
    engine::Object& start_anchor = rect(world, "Start Y Anchor", &column, {2, 2}, {0, 800});
    engine::Object& logo_rest = rect(world, "Logo Start Anchor", &column, {2, 2}, {0, 800});
    engine::Object& footer_rest = rect(world, "Footer Start Anchor", &column, {2, 2}, {0, -880});
    StoriesVerticalBar& bar = column.add_component<StoriesVerticalBar>();
    bar.stories_thumbnails_container = engine::Weak<engine::RectTransform>(container.get_component<engine::RectTransform>());
    bar.story_thumbnail_template = column_thumbnail_template();
    bar.author_logo = engine::Weak<engine::Image>(logo.get_component<engine::Image>());
    bar.author_footer = engine::Weak<engine::Image>(footer.get_component<engine::Image>());
    bar.y_spacing = 30.0f;
    bar.start_Y_Anchor_Ref = engine::Weak<engine::RectTransform>(start_anchor.get_component<engine::RectTransform>());
    bar.logo_start_anchor = engine::Weak<engine::RectTransform>(logo_rest.get_component<engine::RectTransform>());
    bar.footer_start_anchor = engine::Weak<engine::RectTransform>(footer_rest.get_component<engine::RectTransform>());
    bar.Content_Slider = slider.weak();
    bar.slider_speed = 20.0f;
    catalogue::set_local_position(footer, footer_rest.transform().local_position());
    catalogue::set_world_position(logo, start_anchor.transform().position());
    // As the bar's arrows: a click or the gaze starts the slide, any pointer leaving stops it.
    for (engine::Object* arrow :
         {&button(world, "Up Arrow", root, {90, 160}, {480, 300}, "^", kPanel, bar, &StoriesVerticalBar::On_Up_Arrow,
                  &StoriesVerticalBar::On_Up_Arrow, nullptr),
          &button(world, "Down Arrow", root, {90, 160}, {480, -300}, "v", kPanel, bar,
                  &StoriesVerticalBar::On_Down_Arrow, &StoriesVerticalBar::On_Down_Arrow, nullptr)})
        arrow->get_component<engine::EventTrigger>()->add(
            engine::PointerEvent::Exit, Callback_Delegate(bar, &StoriesVerticalBar::On_Pointer_Exit));

    engine::Text& downloading = label(world, "Downloading Stories", root, {900, 60}, {0, -700},
                                      "Downloading stories...", 40, kSoftText, engine::TextAnchor::MiddleCenter);
    downloading.object().set_active(false);
    listing.downloading_stories_label = downloading.object().weak();

    // The preview panel rests right of the screen and slides in over the column.
    engine::Object& hidden = rect(world, "Hidden Anchor", root, {2, 2}, {1080, 0});
    engine::Object& centre = rect(world, "Center Anchor", root, {2, 2}, {0, 0});
    engine::Object& panel_object = rect(world, "Story Preview Panel", root, {1080, 1920}, {1080, 0});
    panel(panel_object, Color{0.08f, 0.09f, 0.12f, 1.0f});
    engine::Object& image = rect(world, "Thumbnail", &panel_object, {1000, 560}, {0, 560});
    StoryPreviewPanel& preview = panel_object.add_component<StoryPreviewPanel>();
    preview.is_3D_lobby = false;
    preview.my_rectTransform = engine::Weak<engine::RectTransform>(panel_object.get_component<engine::RectTransform>());
    preview.thumbnail = engine::Weak<engine::Image>(panel(image, kThumbBack));
    // The text layout puts its content at y 0 of this holder, under the image.
    engine::Object& text_holder = rect(world, "Texts", &panel_object, {960, 2}, {0, 250});
    engine::Object& content = rect(world, "Content 2D", &text_holder, {960, 700}, {0, 0}, {0.5f, 1.0f});
    KeshTAD& texts = panel_object.add_component<KeshTAD>();
    texts.author_y_offset = 10.0f;
    texts.desc_y_offset = 60.0f;
    engine::Text& title = label(world, "Title", &content, {960, 70}, {0, 0}, "", 56, kText);
    engine::Text& author = label(world, "Author", &content, {960, 50}, {0, -80}, "", 38, kSoftText);
    engine::Text& desc = label(world, "Description", &content, {960, 400}, {0, -150}, "", 36, kText);
    for (engine::Text* t : {&title, &author, &desc}) t->object().get_component<engine::RectTransform>()->pivot = {0.5f, 1.0f};
    texts.title = engine::Weak<engine::Text>(title);
    texts.auth = engine::Weak<engine::Text>(author);
    texts.desc = engine::Weak<engine::Text>(desc);
    texts.title_rt = engine::Weak<engine::RectTransform>(title.object().get_component<engine::RectTransform>());
    texts.auth_rt = engine::Weak<engine::RectTransform>(author.object().get_component<engine::RectTransform>());
    texts.desc_rt = engine::Weak<engine::RectTransform>(desc.object().get_component<engine::RectTransform>());
    texts.desc_label_rt = texts.desc_rt;
    texts.content_2D = engine::Weak<engine::RectTransform>(content.get_component<engine::RectTransform>());
    preview.kesh_tad = engine::Weak<KeshTAD>(texts);

    const DownloadControlsLayout portrait{.buttons_size = {1000, 140}, .buttons_position = {0, -620},
                                          .button_size = {420, 120}, .play_x = -250, .cancel_x = 250, .delete_x = 250,
                                          .update_position = std::nullopt,
                                          .bar_size = {520, 80}, .bar_position = {-200, 0}, .bar_text_width = 480,
                                          .bar_font = 34, .another_size = {1000, 80}, .another_position = {0, 0},
                                          .another_font = 38, .confirm_size = {900, 360}, .confirm_position = {0, 0},
                                          .question_size = {840, 100},
                                          .question_y = 80, .question_font = 44, .answer_size = {320, 110},
                                          .answer_position = {180, -80}};
    PreviewDownloadControls& controls =
        build_download_controls(world, panel_object, panel_object, root, preview, std::move(hooks), data_path, portrait);
    controls.title_text = title.object().weak();
    controls.auth_text = author.object().weak();
    controls.desc_text = desc.object().weak();
    controls.Not_Downloaded_Layout();

    engine::Object& stack = world.create_object("PanelSlider", root);
    PanelSlider& panels = stack.add_component<PanelSlider>();
    stack.add_component<ScrollDragging>();
    panels.hiden_anchor = engine::Weak<engine::RectTransform>(hidden.get_component<engine::RectTransform>());
    panels.center_anchor = engine::Weak<engine::RectTransform>(centre.get_component<engine::RectTransform>());
    panels.lerp_speed = 90.0f;
    // The view modes: the player in VR or as a panorama.
    // The view modes enter the player, so they show with Play only.
    engine::Object& play = *controls.play_button.get();
    button(world, "VR", &play, {300, 110}, {-80, -180}, "VR", kThumbBack, panels, nullptr, &PanelSlider::GO_TO_VR, nullptr);
    button(world, "Panorama", &play, {300, 110}, {250, -180}, "Panorama", kThumbBack, panels, nullptr,
           &PanelSlider::GO_TO_LANDSCAPE, nullptr);
    panels.close_button = button(world, "Close", root, {110, 110}, {460, 880}, "X", kThumbBack, panels,
                                 &PanelSlider::On_Enter, &PanelSlider::Call_Back_Function, &PanelSlider::On_Exit)
                              .weak();
    panels.close_button->set_active(false);
    engine::Object& quit = rect(world, "Quit Panel", root, {900, 360}, {0, 0});
    panel(quit, Color{0.16f, 0.17f, 0.22f, 1.0f});
    label(world, "Question", &quit, {840, 100}, {0, 80}, "Quit the viewer?", 44, kText, engine::TextAnchor::MiddleCenter);
    button(world, "Quit Yes", &quit, {320, 110}, {-180, -80}, "Quit", kDanger, panels, nullptr, &PanelSlider::Windows_Quit,
           nullptr);
    button(world, "Quit No", &quit, {320, 110}, {180, -80}, "Stay", kThumbBack, panels, nullptr,
           &PanelSlider::Close_Quit_Panel, nullptr);
    quit.set_active(false);
    panels.quit_panel = quit.weak();

    return FlatLobbyUi{canvas_object, listing, bar, preview, controls, panels};
}

LobbyUi build_lobby_story_ui(engine::World& world, engine::Object* parent, CatalogueServices services,
                             DownloadSessionHooks hooks, const LobbyUiSettings& settings) {
    const std::string data_path = services.persistent_data_path;
    engine::Object& canvas_object = rect(world, "Lobby Story Canvas", parent, {1920, 1080}, {0, 0});
    engine::Canvas& canvas = canvas_object.add_component<engine::Canvas>();
    if (settings.world_space) {
        canvas.render_mode = engine::CanvasRenderMode::WorldSpace;
        canvas_object.transform().set_local_position({0, 0, 9.0f});
        const float s = settings.world_units_per_pixel;
        canvas_object.transform().set_local_scale({s, s, s});
    } else {
        // The whole reference layout stays on the screen at any window shape.
        canvas.scale_mode = engine::CanvasScaleMode::FitInsideScreen;
        canvas.reference_resolution = {1920, 1080};
    }
    engine::Object* root = &canvas_object;

    world.create_object("Story_Xml_Deserializer", root).add_component<Story_Xml_Deserializer>();
    Story3DListing& listing = world.create_object("Story3DListing", root).add_component<Story3DListing>(services);
    StoryThumbnail::inject_delay_seconds = services.inject_pacing_seconds;

    // The bar: a 3 x 2 block is 930 x 420; the bar shows two blocks. Its top
    // row stays below the client's logo, which hangs from the top of the
    // screen in a box up to 130 of the sign-in layout's units (195 here) high.
    engine::Object& bar_object = rect(world, "Stories Bar", root, {1920, 500}, {0, 0});
    hang(bar_object, {0, kBarY}, kLayoutHeight);
    // Thumbnails slid past the arrows are cut off between them.
    engine::Object& viewport = rect(world, "Viewport", &bar_object, {1780, 440}, {0, 0});
    viewport.add_component<engine::ScrollRect>();
    engine::Object& slider = world.create_object("Content_Slider", &viewport);
    // The bar's arrows move the slider along its own axes; turned half round,
    // its "right" is the screen's left, so the right arrow brings later
    // stories in. The content inside is turned back.
    slider.transform().set_local_euler_angles({0, 180, 0});
    // Under the turned slider, local x 880 is the screen's x -880, clear of the arrow.
    engine::Object& content = rect(world, "Content", &slider, {10, 420}, {960 - 80, 0}, {0.0f, 0.5f});
    content.transform().set_local_euler_angles({0, 180, 0});
    // The right arrow runs until the first thumbnail reaches the left
    // reference, the left arrow until the rightmost one reaches the right
    // one; BarLimits places both from the thumbnails.
    engine::Object& left_ref = rect(world, "Left Reference", &bar_object, {2, 2}, {0, 0});
    engine::Object& right_ref = rect(world, "Right Reference", &bar_object, {2, 2}, {0, 0});
    StoriesHorizontalBar& bar = bar_object.add_component<StoriesHorizontalBar>();
    bar.thumbnail_template = thumbnail_template();
    bar.content_slider = engine::Weak<engine::RectTransform>(content.get_component<engine::RectTransform>());
    bar.left_x_reference = engine::Weak<engine::RectTransform>(left_ref.get_component<engine::RectTransform>());
    bar.right_x_reference = engine::Weak<engine::RectTransform>(right_ref.get_component<engine::RectTransform>());
    bar.Content_Slider = slider.weak();
    bar.slider_speed = 12.0f;
    BarLimits& limits = bar_object.add_component<BarLimits>();
    limits.bar = engine::Weak<StoriesHorizontalBar>(bar);
    limits.slider = slider.weak();
    limits.right_stop = 960 - kThumbWidth / 2 - 80;  // the rightmost one's right edge 10 inside the view
    engine::Object& bar_left = button(world, "Bar Left Arrow", &bar_object, {60, 160}, {-920, 0}, "<", kPanel, bar,
                                      &StoriesHorizontalBar::On_Left_Arrow, &StoriesHorizontalBar::On_Left_Arrow,
                                      nullptr);
    engine::Object& bar_right = button(world, "Bar Right Arrow", &bar_object, {60, 160}, {920, 0}, ">", kPanel, bar,
                                       &StoriesHorizontalBar::On_Right_Arrow, &StoriesHorizontalBar::On_Right_Arrow,
                                       nullptr);
    // A click starts the slide (the gaze starts it by resting there); any
    // pointer leaving the arrow stops it, so a mouse resting there slides
    // nothing it was not clicked for.
    for (engine::Object* arrow : {&bar_left, &bar_right})
        arrow->get_component<engine::EventTrigger>()->add(
            engine::PointerEvent::Exit, Callback_Delegate(bar, &StoriesHorizontalBar::On_Pointer_Exit));
    // The controller ray acts on a "NavArrows" object every frame it rests
    // there and tells it when it leaves: the relay turns that into the slide
    // and its stop, as the gaze's resting does.
    for (auto [arrow, slide] : {std::pair{&bar_left, "On_Left_Arrow"}, std::pair{&bar_right, "On_Right_Arrow"}}) {
        arrow->set_tag("NavArrows");
        auto& relay = arrow->add_component<ZarnActionEvent>();
        relay.targeted_object = bar.object().weak();
        relay.function_name = slide;
    }
    bar.left_arrow = bar_left.weak();
    bar.right_arrow = bar_right.weak();
    bar_left.set_active(false);
    bar_right.set_active(false);

    engine::Text& downloading =
        label(world, "Downloading Stories", root, {900, 50}, {0, 0}, "Downloading stories...", 32, kSoftText,
              engine::TextAnchor::MiddleCenter);
    hang(downloading.object(), {0, -180}, kLayoutHeight);
    downloading.object().set_active(false);
    listing.downloading_stories_label = downloading.object().weak();

    // The preview strip, over the bar's place: below the logo and above the
    // status line at the foot of the screen.
    engine::Object& strip_object = rect(world, "Story Preview", root, {1920, 1080}, {0, 0});
    hang(strip_object, {0, 0}, kLayoutHeight);
    engine::Object& strip_body = rect(world, "Strip", &strip_object, kStripSize, {0, kStripY});
    panel(strip_body, kStripBack);
    ThumbPreviewSegment& segment_1 = build_segment(world, "Segment 1", &strip_body);
    ThumbPreviewSegment& segment_2 = build_segment(world, "Segment 2", &strip_body);
    for (ThumbPreviewSegment* s : {&segment_1, &segment_2})
        s->object().get_component<engine::RectTransform>()->set_anchored_position({0, kSegmentY});
    HorizontalThumbPreview& strip = strip_object.add_component<HorizontalThumbPreview>();
    strip.anim = engine::Weak<engine::Animator>(strip_object.add_component<engine::Animator>());
    strip.segments = {engine::Weak<ThumbPreviewSegment>(segment_1), engine::Weak<ThumbPreviewSegment>(segment_2)};
    strip.segment_1 = strip.segments[0];
    strip.segment_2 = strip.segments[1];
    segment_1.is_current_segment = true;
    strip.left_arrow = button(world, "L_Arrow", &strip_body, {70, 200}, {-800, kSegmentY}, "<", kThumbBack, strip,
                              &HorizontalThumbPreview::On_Left_Arrow, &HorizontalThumbPreview::Left_Arrow_Action,
                              &HorizontalThumbPreview::On_Exit)
                           .weak();
    strip.right_arrow = button(world, "R_Arrow", &strip_body, {70, 200}, {800, kSegmentY}, ">", kThumbBack, strip,
                               &HorizontalThumbPreview::On_Right_Arrow, &HorizontalThumbPreview::Right_Arrow_Action,
                               &HorizontalThumbPreview::On_Exit)
                            .weak();
    StripPresenter& presenter = strip_object.add_component<StripPresenter>();
    presenter.strip = engine::Weak<HorizontalThumbPreview>(strip);
    presenter.strip_body = strip_body.weak();
    strip_body.set_active(false);

    StoryPreviewPanel& preview = strip_object.add_component<StoryPreviewPanel>();
    preview.is_3D_lobby = true;
    preview.stories_bar = bar_object.weak();
    engine::Object& preview_image = rect(world, "Preview Thumbnail", &strip_object, {0, 0}, {0, 0});
    preview.thumbnail = engine::Weak<engine::Image>(preview_image.add_component<engine::Image>());
    preview_image.set_active(false);  // holds the opened story's sprite; the segments show it

    // The downloaded layout's row: Play, the two view modes, Delete, Update.
    const DownloadControlsLayout strip_layout{.buttons_size = {1500, 120}, .buttons_position = {0, kButtonsY},
                                              .button_size = kStripButton, .play_x = kStripPlayX, .cancel_x = 300,
                                              .delete_x = 240, .update_position = Vec2{515, 0}, .bar_size = {500, 60},
                                              .bar_position = {-150, 0},
                                              .bar_text_width = 460, .bar_font = 28, .another_size = {900, 60},
                                              .another_position = {-200, 0}, .another_font = 30,
                                              .confirm_size = {800, 300}, .confirm_position = {0, kStripY},
                                              .question_size = {740, 80},
                                              .question_y = 70, .question_font = 36, .answer_size = {260, 80},
                                              .answer_position = {150, -70}, .hang_from_top = true,
                                              .layout_height = kLayoutHeight};
    PreviewDownloadControls& controls =
        build_download_controls(world, strip_object, strip_body, root, preview, std::move(hooks), data_path, strip_layout);
    controls.Not_Downloaded_Layout();

    // The view modes: the story in VR (a view per eye, the reticle's gaze) or
    // as a panorama. They enter the player, so they ride on Play and show
    // only with it.
    engine::Object& stack = world.create_object("PanelSlider", root);
    PanelSlider& panels = stack.add_component<PanelSlider>();
    stack.add_component<ScrollDragging>();
    engine::Object& play = *controls.play_button.get();
    const float pitch = kStripButton.x + 15.0f;
    button(world, "VR", &play, kStripButton, {pitch, 0}, "VR", kThumbBack, panels, nullptr, &PanelSlider::GO_TO_VR,
           nullptr);
    button(world, "Panorama", &play, kStripButton, {2 * pitch, 0}, "Panorama", kThumbBack, panels, nullptr,
           &PanelSlider::GO_TO_LANDSCAPE, nullptr);

    // Closing the strip brings the bar back. Named as the controller's close
    // of a story pop-up.
    button(world, "Close", &strip_body, {80, 80}, {790, kStripSize.y / 2 - 55}, "X", kThumbBack, strip,
           &HorizontalThumbPreview::On_Enter_Open_Close_Story_Preview, &HorizontalThumbPreview::Open_Close_Story_Preview,
           &HorizontalThumbPreview::On_Exit);

    // The quit question: Escape in the lobby (the back key) asks it, over
    // everything else.
    engine::Object& quit = rect(world, "Quit Panel", root, {800, 300}, {0, 0});
    hang(quit, {0, kStripY}, kLayoutHeight);
    panel(quit, kFrame);
    panel(rect(world, "Back", &quit, Vec2{800, 300} - Vec2{2 * kFrameWidth, 2 * kFrameWidth}, {0, 0}),
          Color{0.16f, 0.17f, 0.22f, 1.0f});
    label(world, "Question", &quit, {740, 80}, {0, 70}, "Quit the viewer?", 36, kText,
          engine::TextAnchor::MiddleCenter);
    button(world, "Quit Yes", &quit, {260, 80}, {-150, -70}, "Quit", kDanger, panels, nullptr,
           &PanelSlider::Windows_Quit, nullptr);
    button(world, "Quit No", &quit, {260, 80}, {150, -70}, "Stay", kThumbBack, panels, nullptr,
           &PanelSlider::Close_Quit_Panel, nullptr);
    quit.set_active(false);
    panels.quit_panel = quit.weak();
    panels.can_open_quit_panel = true;

    return LobbyUi{canvas_object, listing, bar, preview, strip, controls, panels};
}

}  // namespace catalogue
