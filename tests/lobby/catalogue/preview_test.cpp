// The thumbnail's texts and zip address, the preview's controls and its six
// actions per download state, the 3D strip's arrows, the gaze road and the
// hand-out chain past stories without a thumbnail.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "catalogue_fixture.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/story/ScenesManager.h"
#include "core/story/story_xml_reader.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/preview_download_controls.h"

namespace catalogue_test {
namespace {

namespace fs = std::filesystem;
using catalogue::Download_State;

// The rows fix the order of the rules: an authorVisible of 0 gives an empty text even with an
// alternate author, then the alternate author replaces both names, then the names are joined. The
// space appears only between two names, so "" and "Byron" give "Byron" with nothing in front.
TEST(StoryThumbnailTexts, AuthorText) {
    struct Case {
        const char* alternate;
        const char* first;
        const char* second;
        int visible;
        const char* expected;
    };
    const Case cases[] = {
        {"Studio", "Ada", "Byron", 1, "Studio"}, {"", "Ada", "Byron", 1, "Ada Byron"}, {"", "", "Byron", 1, "Byron"},
        {"", "Ada", "", 1, "Ada"},               {"Studio", "Ada", "Byron", 0, ""},   {"", "", "", 1, ""},
    };
    for (const Case& c : cases) {
        StoryDoc doc;
        doc.alternate = c.alternate;
        doc.first_name = c.first;
        doc.second_name = c.second;
        doc.author_visible = c.visible;
        auto xml = story_xml::read_story_bytes(story_xml(doc));
        // The check stops the test before `**xml` below, where the first star opens the result and
        // the second reaches the document it holds.
        ASSERT_TRUE(xml.ok());
        EXPECT_EQ(StoryThumbnail::Author_Text(**xml), c.expected) << c.alternate << "|" << c.first << "|" << c.second;
    }
    // Absent elements count as empty.
    auto bare = story_xml::read_story_bytes("<export><author><authorVisible>1</authorVisible></author></export>");
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(StoryThumbnail::Author_Text(**bare), "");
}

// The cases show plain text removal: each "/play" goes, wherever it stands, and
// "/zip?test_case=true" is added at the end. It does not look at whole path parts, so
// "/player/abc" loses "/play" and leaves "er/abc" joined to the host. An address without "/play",
// even an empty one, just gets the ending.
TEST(StoryThumbnailTexts, ZipAddress) {
    EXPECT_EQ(StoryThumbnail::Zip_Address("https://c.example/s/abc/play"), "https://c.example/s/abc/zip?test_case=true");
    EXPECT_EQ(StoryThumbnail::Zip_Address("https://c.example/play/abc/play"), "https://c.example/abc/zip?test_case=true");
    EXPECT_EQ(StoryThumbnail::Zip_Address("https://c.example/player/abc"), "https://c.exampleer/abc/zip?test_case=true");
    EXPECT_EQ(StoryThumbnail::Zip_Address("https://c.example/abc"), "https://c.example/abc/zip?test_case=true");
    EXPECT_EQ(StoryThumbnail::Zip_Address(""), "/zip?test_case=true");
}

// The document has a title but no author and no storyURL, so this covers how Init fills the fields
// and the overlay when elements are absent.
TEST(StoryThumbnailTexts, OverlayAndAbsentStoryUrl) {
    engine::World world;
    auto xml = story_xml::read_story_bytes("<export><story><title>Only a title</title></story></export>");
    ASSERT_TRUE(xml.ok());
    engine::Object& object = world.create_object("Thumb");
    ThumbMetadataUI& overlay = object.add_component<ThumbMetadataUI>();
    engine::Object& band = world.create_object("Band", &object);
    // The band starts hidden so that the later check on active_self proves that Init switched it
    // on.
    band.set_active(false);
    overlay.metadata_overlay = band.weak();
    overlay.title = engine::Weak<engine::Text>(band.add_component<engine::Text>());
    engine::Object& author = world.create_object("Author", &band);
    overlay.author = engine::Weak<engine::Text>(author.add_component<engine::Text>());
    StoryThumbnail& thumb = object.add_component<StoryThumbnail>();
    // The overlay has to be linked before Init, which writes the title and author texts through
    // it.
    thumb.thumb_metadata_UI = engine::Weak<ThumbMetadataUI>(overlay);
    thumb.Init(std::make_shared<Story_MetaData>("/none/thumb.jpg", *xml, "X", "/none", "/none/Story.xml"));
    EXPECT_EQ(thumb.request_story_url, "");
    EXPECT_EQ(thumb.story_author, "");
    EXPECT_TRUE(band.active_self());
    EXPECT_EQ(overlay.title->text, "Only a title");
    // The "by " is written even when there is no author: story_author is "" and the label holds
    // the prefix alone.
    EXPECT_EQ(overlay.author->text, "by ");
}

// A preview with its controls, a 3D strip and a bar of stories on disk.
class PreviewTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so `w` already has its listing and bar
    // and has run one frame. Scene 1 is registered with an empty builder to give Play a scene it
    // can load and a test can recognise by number.
    void SetUp() override {
        world.register_scene(1, [](engine::World&) {});
        scenes = &world.create_object("ScenesManager").add_component<ScenesManager>();
        catalogue::DownloadSessionHooks hooks;
        // The hooks capture `this` and read the fixture's fields when they are called. A test can
        // therefore change `state`, `downloading` or `online` between two clicks without building
        // the controls again. The other hooks only count their calls, so no real download starts.
        hooks.download_state = [this] { return state; };
        hooks.currently_downloading_story_guid = [this] { return downloading; };
        hooks.Start_Download = [this] { ++starts; };
        hooks.Cancel_Downloading = [this] { ++cancels; };
        hooks.online = [this] { return online; };
        hooks.close_curtains = [this] { ++curtains; };
        engine::Object& holder = world.create_object("Preview");
        // The controls get the same data folder as the listing, so a delete acts on the files that
        // stories() wrote.
        controls = &holder.add_component<PreviewDownloadControls>(hooks, w.data.path());
        // Each slot gets an object of its own, so a test can tell which controls are on. A slot
        // left out here would be an empty weak reference when on() reads it.
        for (auto* slot : {&controls->play_button, &controls->delete_button, &controls->cancel_download_button,
                           &controls->downloading_panel, &controls->download_button,
                           &controls->downloading_another_story_label, &controls->title_text,
                           &controls->deleteConfirmationPanel})
            *slot = world.create_object("Control").weak();
        // Closed at the start, so that opening it in a test is a visible change.
        controls->deleteConfirmationPanel->set_active(false);
        preview = &holder.add_component<StoryPreviewPanel>();
        preview->is_3D_lobby = true;
        preview->thumbnail = engine::Weak<engine::Image>(world.create_object("Img").add_component<engine::Image>());
        strip = &holder.add_component<HorizontalThumbPreview>();
        strip->anim = engine::Weak<engine::Animator>(holder.add_component<engine::Animator>());
        // Two segments are needed because the strip alternates between them: while one slides out
        // with the old story, the other slides in with the new one.
        for (int i = 0; i < 2; ++i) {
            engine::Object& s = world.create_object("Segment");
            ThumbPreviewSegment& segment = s.add_component<ThumbPreviewSegment>();
            segment.anim = engine::Weak<engine::Animator>(s.add_component<engine::Animator>());
            segment.title = engine::Weak<engine::Text>(s.add_component<engine::Text>());
            strip->segments.emplace_back(segment);
        }
        // One segment is marked as current by hand, so the strip has a starting point for that
        // alternation before any story is opened.
        strip->segments[0]->is_current_segment = true;
        strip->left_arrow = world.create_object("Left").weak();
        strip->right_arrow = world.create_object("Right").weak();
        world.run_frame(1.0f / 60.0f);
    }
    // Stories on disk, listed and handed out to the bar.
    void stories(int count, bool media_for_first = false) {
        // Ids are "story0", "story1" and so on, and the index in the id is also the place in the
        // bar that thumb() expects.
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            const std::string id = "story" + std::to_string(i);
            StoryDoc doc;
            doc.title = "Title " + std::to_string(i);
            write_file(w.users() + id + "/Story.xml", story_xml(doc));
            // Story 0 deliberately gets no picture, so each test that uses this helper also passes
            // a story without a thumbnail at the head of the chain.
            if (i > 0) write_file(w.users() + id + "/thumb.jpg", png_bytes(2, 2, {10, 20, 30}));
            ids.push_back(id);
        }
        // An empty media folder is enough: in the control tests its presence alone separates a
        // story that can be played from one that must be downloaded.
        if (media_for_first) fs::create_directories(w.users() + "story0/media");
        w.listing->Stories_Check(ids);
        // The simulated time grows with the number of stories, because they reach the bar over
        // several frames: 3 stories get 0.2 * 3 + 0.5 = 1.1 seconds. Too short a wait would leave
        // the bar partly filled and make thumb() read past its end.
        w.world.run_for(0.2f * static_cast<float>(count) + 0.5f, 1.0f / 60.0f);
    }
    // The index is not checked, so it must be below the count given to stories(), and the
    // thumbnail must still exist.
    StoryThumbnail& thumb(int i) { return *w.bar->story_Thumbnails[static_cast<std::size_t>(i)].get(); }
    bool on(const engine::Weak<engine::Object>& o) { return o->active_self(); }

    CatalogueWorld w{catalogue::CatalogueServices{}};
    // A reference into `w`, so `w` has to be declared first. Objects made through `world` live in
    // the same World as the bar and the listing.
    engine::World& world = w.world;
    ScenesManager* scenes = nullptr;
    PreviewDownloadControls* controls = nullptr;
    StoryPreviewPanel* preview = nullptr;
    HorizontalThumbPreview* strip = nullptr;
    Download_State state = Download_State::NONE;
    std::string downloading;
    bool online = true;
    int starts = 0, cancels = 0, curtains = 0;
};

TEST_F(PreviewTest, HandOutPassesStoriesWithoutThumbnail) {
    stories(3);  // the first has no thumb.jpg
    // The order of the ids given to Stories_Check is the order in the bar; story0 keeps the first
    // place although it has no picture to load.
    EXPECT_EQ(w.bar_ids(), (std::vector<std::string>{"story0", "story1", "story2"}));
    EXPECT_FALSE(thumb(0).sprite);
    ASSERT_TRUE(thumb(1).sprite);
    EXPECT_EQ(thumb(1).sprite->pixels_per_unit, 100.0f);
}

// Story 0 has a media folder and story 1 has none, so the `story` column also chooses between
// downloaded and not downloaded. The rows combine that with the download state and with whether
// the running download belongs to the opened story or to the other one.
TEST_F(PreviewTest, ControlsPerDownloadState) {
    stories(2, true);
    struct Case {
        Download_State state;
        std::string downloading;
        bool online;
        int story;
        // play, delete, cancel, panel, download, another, texts
        bool expect[7];
    };
    const Case cases[] = {
        {Download_State::NONE, "", true, 0, {true, true, false, false, false, false, true}},
        {Download_State::DOWNLOADING_XML, "", true, 0, {true, true, false, false, false, false, true}},
        {Download_State::NONE, "", true, 1, {false, false, false, false, true, false, true}},
        {Download_State::DOWNLOADING, "story1", true, 1, {false, false, true, true, false, false, false}},
        // Another story downloading: its label and no control of that
        // download (its cancel belongs on its own story's preview).
        {Download_State::DOWNLOADING, "story0", true, 1, {false, false, false, false, false, true, true}},
        {Download_State::EXTRACTING, "story0", true, 1, {false, false, false, false, false, true, true}},
        {Download_State::EXTRACTING, "story1", true, 1, {false, false, true, true, false, false, false}},
    };
    // The rows share the same controls with no reset between them, so a click must also switch off
    // what the row before had on. Row 4, for instance, leaves cancel and the panel visible, and
    // row 5 expects both hidden.
    for (const Case& c : cases) {
        SCOPED_TRACE(thumb(c.story).guid + " state " + std::to_string(static_cast<int>(c.state)));
        state = c.state;
        downloading = c.downloading;
        online = c.online;
        // The three fields have to be set before this call, since the layout is chosen from the
        // hooks during the click.
        thumb(c.story).Call_Back_Function();
        // The order here must match the order listed above `expect`, because the two arrays are
        // compared by index.
        const bool got[7] = {on(controls->play_button), on(controls->delete_button), on(controls->cancel_download_button),
                             on(controls->downloading_panel), on(controls->download_button),
                             on(controls->downloading_another_story_label), on(controls->title_text)};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.expect[i]) << "control " << i;
        EXPECT_EQ(controls->currently_opened_story_guid, thumb(c.story).guid);
    }
    // Offline, not downloaded: the layout stays as it was.
    state = Download_State::NONE;
    online = false;
    // Story 0 has its media, so opening it offline shows Play. Story 1 would hide Play when
    // online, as row 3 of the table shows; offline, opening it leaves Play on.
    thumb(0).Call_Back_Function();
    thumb(1).Call_Back_Function();
    EXPECT_TRUE(on(controls->play_button));
}

// The actions run one after another on the same preview, so the order matters: the counters add
// up, and Play comes last, after the media folder has been deleted.
TEST_F(PreviewTest, TheSixActions) {
    stories(2, true);
    // Placed here so that the delete below has a zip file to remove along with the media folder.
    write_file(w.data.path() + "/Zarn360Data/story.zip", "zip");
    thumb(0).Call_Back_Function();
    // Opening the preview is what fills the scene list, and Play needs that list to be filled.
    ASSERT_FALSE(scenes->scenes.empty());

    // Start download: the chooser with buttons shows its panel; without, the download starts.
    int chooser_panels = 0;
    // Captured by reference in the hook, so assigning 0 further down changes what the next call
    // returns.
    int resolutions = 2;
    controls->hooks.spawn_resolution_thumbs = [&] { return resolutions; };
    controls->hooks.show_resolution_panel = [&] { ++chooser_panels; };
    preview->Call_Back_Function_Start_Download();
    EXPECT_EQ(chooser_panels, 1);
    EXPECT_EQ(starts, 0);
    // With 2 resolutions the panel opened and `starts` stayed 0. A count of 0 starts the download
    // directly, and so does a hook that is not set at all, which makes 2 starts by the end.
    resolutions = 0;
    preview->Call_Back_Function_Start_Download();
    controls->hooks.spawn_resolution_thumbs = nullptr;
    preview->Call_Back_Function_Start_Download();
    EXPECT_EQ(starts, 2);

    preview->Call_Back_Function_CancelDownload();
    EXPECT_EQ(cancels, 1);

    preview->Call_Back_Function_Open_Delete_Panel();
    EXPECT_TRUE(on(controls->deleteConfirmationPanel));
    preview->Call_Back_Function_Close_Delete_Panel();
    EXPECT_FALSE(on(controls->deleteConfirmationPanel));
    // Opened again because the check after the deletion has to show that deleting closes the panel
    // by itself.
    preview->Call_Back_Function_Open_Delete_Panel();
    preview->Call_Back_Function_Delete_Story_Data();
    EXPECT_FALSE(fs::exists(w.users() + "story0/media"));
    EXPECT_FALSE(fs::exists(w.data.path() + "/Zarn360Data/story.zip"));
    EXPECT_TRUE(fs::exists(w.users() + "story0/Story.xml")) << "the story itself stays";
    EXPECT_FALSE(on(controls->deleteConfirmationPanel));
    // The layout changes from Play to Download as part of the deletion; the story is not clicked
    // again in between.
    EXPECT_FALSE(on(controls->play_button));
    EXPECT_TRUE(on(controls->download_button));

    // Play still works here because it depends on the loaded scene list, which deleting the media
    // folder does not empty.
    preview->Call_Back_Function_Play();
    EXPECT_EQ(curtains, 1);
    // The curtains close at once but the scene changes later. After 0.9 seconds scene 1 must not
    // be active yet and after 1.2 it must be, so the delay lies between the two.
    world.run_for(0.9f, 1.0f / 60.0f);
    EXPECT_NE(world.active_scene(), 1);
    world.run_for(0.3f, 1.0f / 60.0f);
    EXPECT_EQ(world.active_scene(), 1);
}

TEST_F(PreviewTest, PlayWithoutScenesAndDeleteOutsideTheStoriesDoNothing) {
    stories(1);
    thumb(0).Call_Back_Function();
    // Cleared after the click, since opening the preview fills the list.
    scenes->scenes.clear();
    preview->Call_Back_Function_Play();
    // Longer than the 1.2 seconds within which a normal Play has changed the scene, so a late
    // change would be noticed too.
    world.run_for(1.5f, 1.0f / 60.0f);
    EXPECT_EQ(curtains, 0);
    EXPECT_NE(world.active_scene(), 1);

    // This is the folder that a delete would hit if it accepted the stories root as a story and
    // added "/media" to it. The second path names the same root by way of "..", so comparing the
    // text of the paths would not be enough to refuse it, and the third is the root's parent.
    fs::create_directories(w.data.path() + "/Zarn360Data/Users/media");
    for (const std::string& path : {w.data.path() + "/Zarn360Data/Users", w.data.path() + "/Zarn360Data/Users/../Users",
                                    w.data.path() + "/Zarn360Data"}) {
        controls->previewing_story_path = path;
        controls->Delete_Story();
    }
    EXPECT_TRUE(fs::exists(w.data.path() + "/Zarn360Data/Users/media"));
}

TEST_F(PreviewTest, StripArrowsAndSlides) {
    stories(3);
    thumb(0).Call_Back_Function();
    EXPECT_TRUE(strip->open);
    EXPECT_FALSE(on(strip->left_arrow));
    EXPECT_TRUE(on(strip->right_arrow));
    // Kept to compare with later: after one step to the right this segment must be the one
    // leaving.
    ThumbPreviewSegment* first = strip->new_segment.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->anim->played().back(), "Right_Slide_In");
    EXPECT_EQ(first->title->text, "Title 0");

    strip->Left_Arrow_Action();  // at the first story: nothing
    EXPECT_EQ(strip->current_selected_thumb_index, 0);
    EXPECT_EQ(strip->new_segment.get(), first);

    // A step to the right plays two animations, Left_Slide_In on the incoming segment and
    // Left_Slide_Out on the outgoing one. It also moves the download controls to the new story, so
    // the buttons act on what is shown.
    strip->Right_Arrow_Action();
    EXPECT_EQ(strip->current_selected_thumb_index, 1);
    ASSERT_NE(strip->new_segment.get(), first) << "the segments take turns";
    EXPECT_EQ(strip->new_segment->anim->played().back(), "Left_Slide_In");
    EXPECT_EQ(first->anim->played().back(), "Left_Slide_Out");
    EXPECT_EQ(controls->guid, "story1");

    strip->Right_Arrow_Action();
    EXPECT_EQ(strip->current_selected_thumb_index, 2);
    EXPECT_TRUE(on(strip->left_arrow));
    EXPECT_FALSE(on(strip->right_arrow));
    // Index 2 is the last of three stories, so another step neither moves on nor wraps round to
    // the first.
    strip->Right_Arrow_Action();
    EXPECT_EQ(strip->current_selected_thumb_index, 2);

    // With an index that names no place in the bar, both arrow actions and the check have to
    // return without reaching for a thumbnail.
    strip->current_selected_thumb_index = StoryThumbnail::kNotPlaced;  // stale after a refill
    strip->Right_Arrow_Action();
    strip->Left_Arrow_Action();
    strip->Re_Check_Arrows();
    EXPECT_FALSE(on(strip->right_arrow));

    w.bar->Clear_The_Bar();
    strip->Re_Check_Arrows();
    // 3.5 seconds cover several of the one-second checks, so the pending call found afterwards
    // shows that the check keeps scheduling itself and does not run just once.
    world.run_for(3.5f, 1.0f / 60.0f);
    EXPECT_TRUE(strip->is_invoking("Re_Check_Arrows")) << "an empty bar checks again every second";
    EXPECT_FALSE(on(strip->left_arrow));
    EXPECT_FALSE(on(strip->right_arrow));
}

TEST_F(PreviewTest, GazeOnAThumbnail) {
    stories(1);
    ReticleAndFillbar& reticle = world.create_object("Reticle").add_component<ReticleAndFillbar>();
    world.run_frame(1.0f / 60.0f);
    StoryThumbnail& t = thumb(0);
    // The template in the fixture adds no Animator, so one is linked here; its record of played
    // names is what the test reads.
    t.anim = engine::Weak<engine::Animator>(t.object().add_component<engine::Animator>());

    t.On_Enter();
    world.run_for(0.5f, 1.0f / 60.0f);
    // The gaze lasted half a second. The full second that follows shows that leaving cancels the
    // pending fill; without that, it would come due in this wait.
    t.On_Exit();  // looked away before the second
    world.run_for(1.0f, 1.0f / 60.0f);
    EXPECT_TRUE(reticle.callback_delegate.empty());
    // The grow and shrink animations follow the gaze itself and play even though the fill never
    // started.
    EXPECT_EQ(t.anim->played(), (std::vector<std::string>{"Grow", "Shrink"}));

    state = Download_State::DOWNLOADING;
    t.On_Enter();
    // 1.1 seconds is just past the one-second dwell, so here only the download state can keep the
    // reticle empty.
    world.run_for(1.1f, 1.0f / 60.0f);
    EXPECT_TRUE(reticle.callback_delegate.empty()) << "no fill while a story downloads";
    // Ends this gaze, so the next On_Enter begins a new dwell from zero.
    t.On_Exit();

    state = Download_State::NONE;
    t.On_Enter();
    world.run_for(1.1f, 1.0f / 60.0f);
    // The same wait with no download running hands the click to the reticle, which also shows that
    // the empty results above did not come from missing wiring. The check covers both the
    // thumbnail and the method.
    EXPECT_TRUE(reticle.callback_delegate.contains(t, &StoryThumbnail::Call_Back_Function));
}

}  // namespace
}  // namespace catalogue_test
