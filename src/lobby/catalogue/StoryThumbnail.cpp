/*
 * Fills one catalogue thumbnail from a story record and, when it is chosen, makes that story the
 * current one. Init copies the texts, image and paths and arms a delayed request for the next
 * record, so the bar fills one thumbnail after another. Choosing runs Call_Back_Function, which
 * hands the story to the download session, the preview panel and ScenesManager in a fixed order,
 * then corrects the buttons for a running download or update check. Gaze reaches the same function
 * after a delay.
 */
#include "lobby/catalogue/StoryThumbnail.h"

#include "base/log.h"
#include "core/input/GazeProtocol.h"
#include "core/shell/AnalyticsManager.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/PanelSlider.h"
#include "lobby/catalogue/Story3DListing.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "lobby/catalogue/thumbnail_image.h"
#include "platform/files/file_system.h"

// One value shared by all thumbnails, and the least pause between two hand-outs: at 0.1, a list of
// 30 stories needs about 3 seconds to appear.
float StoryThumbnail::inject_delay_seconds = 0.1f;

void ThumbMetadataUI::Setup_Info(const std::string& _title, const std::string& _author) {
    // With neither text the overlay is left in the state it already had; it is not hidden here.
    if (_title.empty() && _author.empty()) return;
    if (engine::Object* overlay = metadata_overlay.get()) overlay->set_active(true);
    if (engine::Text* t = title.get()) t->text = _title;
    if (engine::Text* a = author.get()) a->text = "by " + _author;
}

void StoryThumbnail::register_methods(engine::MethodTable& table) {
    // Init and On_Enter pass "Invoke_Inject" and "Can_Start_Entering" to invoke() as strings, so
    // these names must match theirs.
    table.add("Invoke_Inject", &StoryThumbnail::Invoke_Inject);
    table.add("Can_Start_Entering", &StoryThumbnail::Can_Start_Entering);
    table.add("Call_Back_Function", &StoryThumbnail::Call_Back_Function);
    table.add("OculusAction", &StoryThumbnail::OculusAction);
    table.add("Clear", &StoryThumbnail::Clear);
}

const engine::MethodTable& StoryThumbnail::methods() const { return engine::methods_of<StoryThumbnail>(); }

// The alternate name wins over the real one. Otherwise first and second name are joined by a
// space, or the one that is filled stands alone with no stray space. A hidden or missing author
// gives an empty text.
std::string StoryThumbnail::Author_Text(const Export& document) {
    const author* who = document._author.get();
    if (!who || who->authorVisible == 0) return {};
    const std::string alternate = who->alternateAuthor.value_or("");
    if (!alternate.empty()) return alternate;
    const std::string first = who->firstName.value_or("");
    const std::string second = who->secondName.value_or("");
    if (!first.empty() && !second.empty()) return first + " " + second;
    return first.empty() ? second : first;
}

std::string StoryThumbnail::Zip_Address(const std::string& story_url) {
    std::string address = story_url;
    // The search resumes at the cut itself, because the rest has moved up to that place:
    // "a/play/play" becomes "a/play" and then "a". Skipping ahead after the cut would miss the
    // second one.
    for (std::size_t at = address.find("/play"); at != std::string::npos; at = address.find("/play", at))
        address.erase(at, 5);
    return address + "/zip?test_case=true";
}

void StoryThumbnail::Init(const std::shared_ptr<Story_MetaData>& _story_metadata) {
    story_metadata = _story_metadata;
    // A null record ends here, before the next hand-out is armed.
    if (!story_metadata) return;
    const Export* document = story_metadata->xml.get();
    // A record without a document or story element is still shown, with empty texts, so each later
    // use of s is guarded.
    const story* s = document ? document->_story.get() : nullptr;
    story_title = s ? s->title.value_or("") : "";
    story_description = s ? s->description.value_or("") : "";
    story_author = document ? Author_Text(*document) : "";
    // One decode per thumbnail: the texture is shared by the sprite, the
    // preview and the strip, and freed with the last of them.
    sprite = Load_Thumb_Image(story_metadata->thumb_path);
    if (engine::Image* image = thumb_image.get()) {
        if (sprite) {
            image->sprite = sprite;
            image->color = engine::Color::white();
        }
    }
    // The next story's hand-out is armed for every thumbnail, image or not: a
    // story without a thumbnail must not stop the rest of the list.
    invoke("Invoke_Inject", inject_delay_seconds);
    guid = story_metadata->guid;
    story_path = story_metadata->story_folder_path;
    story_xml_path = story_metadata->story_xml_path;
    request_story_url = s ? s->storyURL.value_or("") : "";
    if (ThumbMetadataUI* overlay = thumb_metadata_UI.get()) overlay->Setup_Info(story_title, story_author);
}

// Returns null both for a missing file and for one that does not load; callers treat the two
// alike.
engine::SpriteHandle StoryThumbnail::Load_Thumb_Image(const std::string& _path) {
    if (!platform::file_exists(_path)) return nullptr;
    engine::TextureHandle texture = catalogue::load_thumbnail_texture(_path);
    if (!texture) return nullptr;
    return engine::make_sprite(texture, {0.5f, 0.5f}, 100.0f);
}

void StoryThumbnail::Invoke_Inject() {
    if (Story3DListing* listing = Story3DListing::ins.get()) listing->Inject_Story_Into_Thumb();
}

void StoryThumbnail::Inject_Story_Url() {
    // The guid is noted for ScenesManager and analytics even during a drag; the return below only
    // keeps the session and the preview image on the previous story.
    if (ScenesManager* scenes = ScenesManager::ins.get()) scenes->last_opened_guid = guid;
    if (AnalyticsManager* analytics = AnalyticsManager::ins.get()) analytics->story_guid = guid;
    const std::string zip_address = Zip_Address(request_story_url);
    ScrollDragging* dragging = ScrollDragging::ins.get();
    if (dragging && dragging->is_dragging) return;
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get()) {
        session->url = zip_address;
        session->guid = guid;
        session->previewing_story_path = story_path;
    }
    if (StoryPreviewPanel* panel = StoryPreviewPanel::ins.get())
        if (engine::Image* image = panel->thumbnail.get()) {
            // The sprite is assigned even when null, so the previous story's picture does not
            // remain. The dark tint then stands in for the missing image.
            image->sprite = sprite;
            image->color = sprite ? engine::Color::white() : engine::Color{0.25f, 0.25f, 0.3f, 1.0f};
        }
}

// The order matters: Inject_Story_Url sets the panel's image before Open_Story_Panel, which may
// pass that sprite on to the strip. The button changes come last, after the panel has opened and
// the update check has been requested.
void StoryThumbnail::Call_Back_Function() {
    if (AnalyticsManager* analytics = AnalyticsManager::ins.get()) analytics->story_guid = guid;
    PreviewDownloadControls* session = PreviewDownloadControls::ins.get();
    if (session) session->current_opened_thumbnail = engine::Weak<StoryThumbnail>(this);
    Inject_Story_Url();
    if (StoryPreviewPanel* panel = StoryPreviewPanel::ins.get())
        panel->Open_Story_Panel(story_title, story_author, story_description, id_in_list, this);
    // Repeated here because Open_Story_Panel returns before setting the index when it uses the 2D
    // sliding panel.
    if (HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get())
        strip->current_selected_thumb_index = id_in_list;
    // Play refuses to start while ScenesManager holds no scenes, so this has to run for each
    // chosen story.
    if (ScenesManager* scenes = ScenesManager::ins.get()) scenes->Initialize_Scenes(story_path, story_metadata);
    if (session) {
        if (session->hooks.check_for_update) session->hooks.check_for_update();
        // Only this story's own download is cancelled from its preview.
        const catalogue::Download_State state = session->download_state();
        // Empty means that no story is being downloaded, which is also the result when the hook is
        // unset. The two tests below use it in opposite ways: the first needs this story's guid,
        // the second needs it empty.
        const std::string downloading = session->hooks.currently_downloading_story_guid
                                            ? session->hooks.currently_downloading_story_guid()
                                            : std::string();
        // While story A downloads, opening B compares "A" with "B" and leaves B's buttons alone;
        // opening A swaps Download for Cancel.
        if ((state == catalogue::Download_State::DOWNLOADING || state == catalogue::Download_State::EXTRACTING) &&
            downloading == guid) {
            if (engine::Object* button = session->download_button.get()) button->set_active(false);
            if (engine::Object* button = session->cancel_download_button.get()) button->set_active(true);
        }
        // The indicator stands while a check runs on a downloaded story,
        // the only kind it can offer an update for; a story to download
        // keeps its Download control through the check.
        engine::Object* checking = session->checking_for_update.get();
        // The media folder inside the story's folder is what marks the story as downloaded.
        if (checking && session->download_state() == catalogue::Download_State::DOWNLOADING_XML &&
            downloading.empty() && platform::directory_exists(story_path + "/media")) {
            checking->set_active(true);
            if (engine::Object* button = session->download_button.get()) button->set_active(false);
        }
    }
}

void StoryThumbnail::OculusAction() { Call_Back_Function(); }

void StoryThumbnail::On_Enter() {
    // As the last sibling the thumbnail is drawn over its neighbours while it grows.
    object().set_as_last_sibling();
    if (engine::Animator* a = anim.get()) a->play("Grow");
    // Looking has to last one second before the gaze callback is placed; On_Exit cancels the wait,
    // so a brief glance selects nothing.
    invoke("Can_Start_Entering", 1.0f);
}

void StoryThumbnail::Can_Start_Entering() {
    PreviewDownloadControls* session = PreviewDownloadControls::ins.get();
    // The state is tested once, when the second is over. Only DOWNLOADING blocks the gaze choice;
    // EXTRACTING does not, and OculusAction bypasses this test.
    if (session && session->download_state() == catalogue::Download_State::DOWNLOADING) return;
    gaze::place(gaze::Placement::Append, Callback_Delegate(*this, &StoryThumbnail::Call_Back_Function));
}

void StoryThumbnail::On_Exit() {
    cancel_all_invokes();
    if (engine::Animator* a = anim.get()) a->play("Shrink");
    gaze::leave();
}

// Weak references to this thumbnail, such as the session's current_opened_thumbnail, become empty
// once the object is gone, so holders must test them before use.
void StoryThumbnail::Clear() { object().destroy(); }
