// GIF frame folders after a download and their playback, on a temporary
// story folder and the engine's stepped clock: folder names and contents,
// re-runs, failures, the registry's sharing and its 9999, and the timing of
// the playback chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/media/AnimatedGif.h"
#include "core/media/ZarnGif.h"
#include "core/media/ZarnGifExtractor.h"
#include "core/media/ZarnGifLoader.h"
#include "core/media/gif_builder.h"
#include "core/shell/notification_prefab.h"
#include "engine/world.h"
#include "platform/image/image_codec.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using gif_test::GifBuilder;
using gif_test::Rgb;

// 1/256 s: exact in binary, so clock times add up without drift; a 0.05 s
// step then takes 13 frames (0.0508 s).
constexpr float kDt = 1.0f / 256.0f;

// The parent folders are made first because opening an ofstream does not create them. An existing
// file is replaced whole, which the tests use to swap a GIF between two runs.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// `frames` frames of 2 x 2 over a red top row; frame i's bottom row has red
// channel 10 * i.
std::vector<uint8_t> animation(int frames, uint16_t delay = 10) {
    // Palette entry 0 is the shared red and entry i + 1 belongs to frame i. Keep `frames` at 26 or
    // below: beyond that 10 * i no longer fits in a byte and the red values wrap.
    std::vector<Rgb> colors = {{255, 0, 0}};
    for (int i = 0; i < frames; ++i) colors.push_back(Rgb{static_cast<uint8_t>(10 * i), 0, 200});
    GifBuilder gif(2, 2, colors);
    for (int i = 0; i < frames; ++i) {
        const uint8_t own = static_cast<uint8_t>(i + 1);
        // The indexes run row by row from the top: two zeros for the red row, then two of the
        // frame's own colour. For frame 2 that is {0, 0, 3, 3}, a bottom row of (20, 0, 200). The
        // delay is in hundredths of a second, so the default 10 means 0.1 s.
        gif.control(1, delay).image(0, 0, 2, 2, {0, 0, own, own});
    }
    return gif.trailer().bytes();
}

// Sorted by name, since a directory listing comes in no particular order. A missing folder gives
// the same empty list as an empty one, so a test that must tell them apart also asks is_directory.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the extractor against a temporary folder. It asks for the current story through a callback
// that reads story_id_, so a test changes story by setting that field before it starts an
// extraction.
class GifExtraction : public ::testing::Test {
protected:
    GifExtraction() {
        popup_ = &world_.create_object("Waiting");
        // Hidden at first, so when a test finds the popup active it was the extractor that showed
        // it.
        popup_->set_active(false);
        extractor_ = &world_.create_object("Extractor").add_component<ZarnGifExtractor>(temp_.path());
        extractor_->popup_message = popup_;
        extractor_->currently_downloading_story_guid = [this] { return story_id_; };
    }
    std::string media(const std::string& story) const {
        return temp_.path() + "/Zarn360Data/Users/" + story + "/media/Media";
    }
    // One whole run: 0.35 s takes the clock past the 0.3 s listing delay. The ASSERT only leaves
    // this helper, so after a refused start the calling test still goes on to its own checks.
    void extract(const std::string& story) {
        story_id_ = story;
        ASSERT_TRUE(extractor_->Start_Gif_Extraction().ok());
        world_.run_for(0.35f, kDt);
    }

    // Declared first, so it is there when the constructor takes its path and is destroyed after
    // the world that uses it.
    test_support::TempFolder temp_;
    engine::World world_;
    engine::Object* popup_ = nullptr;
    ZarnGifExtractor* extractor_ = nullptr;
    std::string story_id_;
};

TEST_F(GifExtraction, EveryGifBecomesNumberedFullScreenFramesTopRowFirst) {
    // The inputs cover the naming rules: an upper-case extension counts, ".gif" may stand in the
    // middle of a name, and a folder called dir.gif is passed over. The contents of x.gif.png are
    // GIF data despite the last extension.
    const std::string m = media("s1");
    write_file(m + "/anim.gif", animation(3));
    write_file(m + "/logo.GIF", animation(1));
    write_file(m + "/x.gif.png", animation(2));
    write_file(m + "/notes.txt", {'n'});
    fs::create_directories(m + "/dir.gif");

    story_id_ = "s1";
    ASSERT_TRUE(extractor_->Start_Gif_Extraction().ok());
    EXPECT_TRUE(popup_->active_self());
    EXPECT_EQ(extractor_->gifs_folder_path, m + "/");
    // Still short of the 0.3 s delay; the further 0.1 s brings the total to 0.35 s and past it.
    world_.run_for(0.25f, kDt);
    EXPECT_FALSE(fs::exists(m + "/anim")) << "listing waits 0.3 s";
    world_.run_for(0.1f, kDt);

    EXPECT_FALSE(popup_->active_self());
    EXPECT_EQ(files_in(m + "/anim"), (std::vector<std::string>{"0.png", "1.png", "2.png"}));
    EXPECT_EQ(files_in(m + "/logo"), std::vector<std::string>{"0.png"});
    // Only the ".gif" is taken out of the name, wherever it stands, so x.gif.png yields the folder
    // x.png.
    EXPECT_EQ(files_in(m + "/x.png"), (std::vector<std::string>{"0.png", "1.png"}));
    // Folders are not GIFs, and other files get no frame folder.
    EXPECT_EQ(files_in(m), (std::vector<std::string>{"anim", "anim.gif", "dir.gif", "logo", "logo.GIF", "notes.txt",
                                                     "x.gif.png", "x.png"}));
    // Frames pass through a private folder beside the media folder, and a finished run leaves
    // nothing of it behind.
    EXPECT_FALSE(fs::exists(temp_.path() + "/Zarn360Data/Users/s1/media/" + ZarnGifExtractor::kPartialFolder));

    for (int frame = 0; frame < 3; ++frame) {
        base::Result<platform::Texture> png =
            platform::decode_image_file(m + "/anim/" + std::to_string(frame) + ".png",
                                        {platform::ChannelChoice::Rgba, platform::kDefaultMaxPixels});
        ASSERT_TRUE(png.ok());
        ASSERT_EQ(png->width(), 2);
        ASSERT_EQ(png->height(), 2);
        // The texture keeps the bottom row at y 0: the GIF's top row is y 1.
        EXPECT_EQ(png->get_pixel(0, 1), (platform::Color32{255, 0, 0, 255}));
        // Each frame's bottom row has its own red value, 0, 10 and 20, so frames saved under the
        // wrong number would be caught here.
        EXPECT_EQ(png->get_pixel(1, 0), (platform::Color32{static_cast<uint8_t>(10 * frame), 0, 200, 255}));
    }
}

TEST_F(GifExtraction, ReRunsSkipFilledFoldersAndEachStoryListsItsOwn) {
    write_file(media("s1") + "/anim.gif", animation(3));
    extract("s1");
    ASSERT_EQ(files_in(media("s1") + "/anim").size(), 3u);
    // The file now has one frame, but the folder from the first run holds three. Being filled is
    // what counts, so the last run for s1 must still find three.
    write_file(media("s1") + "/anim.gif", animation(1));  // changed, but its folder holds files
    write_file(media("s2") + "/other.gif", animation(2));
    extract("s2");
    EXPECT_EQ(files_in(media("s2") + "/other").size(), 2u);
    extract("s1");
    EXPECT_EQ(files_in(media("s1") + "/anim").size(), 3u);
    // s2 was listed in between; its GIF must not carry over into the next listing for s1.
    EXPECT_FALSE(fs::exists(media("s1") + "/other"));
}

// The first start falls due at 0.3 s and the second, made at 0.1 s, at 0.4 s. The checks at 0.35 s
// and 0.45 s therefore see one story done, then both.
TEST_F(GifExtraction, TwoStartsWithinTheDelayBothExtract) {
    write_file(media("s1") + "/a.gif", animation(2));
    write_file(media("s2") + "/b.gif", animation(2));
    story_id_ = "s1";
    ASSERT_TRUE(extractor_->Start_Gif_Extraction().ok());
    world_.run_for(0.1f, kDt);
    story_id_ = "s2";
    ASSERT_TRUE(extractor_->Start_Gif_Extraction().ok());
    world_.run_for(0.25f, kDt);
    EXPECT_EQ(files_in(media("s1") + "/a").size(), 2u);
    // The first story finishing must not hide the popup while another start is outstanding.
    EXPECT_TRUE(popup_->active_self()) << "the second story is still waiting";
    world_.run_for(0.1f, kDt);
    EXPECT_EQ(files_in(media("s2") + "/b").size(), 2u);
    EXPECT_FALSE(popup_->active_self());
}

TEST_F(GifExtraction, AGifThatFailsLeavesAnEmptyFolderAndIsTriedAgain) {
    // The decoder's cache is static and outlives a single test, so the test compares with the size
    // found here instead of expecting zero.
    const size_t cached_before = GifPlayer::GifProtocol::mKeyFrames.size();
    // Just the signature and the two bytes of the width: the data stops before the header is
    // complete.
    write_file(media("s1") + "/bad.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    {
        base::LogCapture log;
        extract("s1");
        EXPECT_TRUE(log.contains("Gif analysed error"));
    }
    // The frame folder is made even though decoding failed. Because it is empty it does not count
    // as filled, and that is what lets the next run try the GIF again.
    EXPECT_TRUE(fs::is_directory(media("s1") + "/bad"));
    EXPECT_TRUE(files_in(media("s1") + "/bad").empty());
    write_file(media("s1") + "/bad.gif", animation(2));
    extract("s1");
    EXPECT_EQ(files_in(media("s1") + "/bad").size(), 2u);
    // No decode of the extraction is kept in the decoder's cache.
    EXPECT_EQ(GifPlayer::GifProtocol::mKeyFrames.size(), cached_before);
}

TEST_F(GifExtraction, AFailedWriteLeavesNoPartialAnimationAndALeftoverIsReplaced) {
    // Beside the Media folder, not inside it, so half-written frames do not show up among the
    // story's files.
    const std::string partial_root = temp_.path() + "/Zarn360Data/Users/s1/media/" + ZarnGifExtractor::kPartialFolder;
    write_file(media("s1") + "/anim.gif", animation(3));
    // The private folder cannot be made: nothing is written, and the frame
    // folder stays empty to be tried again.
    write_file(partial_root, {'x'});
    // A plain file now stands where the folder has to go. The start itself still succeeds, as
    // extract asserts; the failure comes later, when the frames are to be written.
    extract("s1");
    EXPECT_TRUE(files_in(media("s1") + "/anim").empty());
    // The blocking file has to go first, as the next write_file needs a folder of the same name.
    fs::remove(partial_root);
    // A killed run's leftover in the private folder goes.
    write_file(partial_root + "/anim/7.png", {'x'});
    extract("s1");
    // The leftover 7.png is absent, so the private folder was emptied before use and not moved
    // into place with its old contents.
    EXPECT_EQ(files_in(media("s1") + "/anim"), (std::vector<std::string>{"0.png", "1.png", "2.png"}));
    EXPECT_FALSE(fs::exists(partial_root));
}

TEST_F(GifExtraction, OnlyTheFileNameIsLookedAtAndStoryIdsStayInside) {
    // A story id with ".gif" in it changes nothing about which files count.
    write_file(media("a.gif") + "/anim.gif", animation(1));
    write_file(media("a.gif") + "/notes.txt", {'n'});
    extract("a.gif");
    // Had the whole path been searched for ".gif", the story folder's name would have made
    // notes.txt count as a GIF too.
    EXPECT_EQ(files_in(media("a.gif")), (std::vector<std::string>{"anim", "anim.gif", "notes.txt"}));
    // A name that strips to "." or ".." would name the media folder or its parent.
    write_file(media("s1") + "/...gif", animation(1));
    write_file(media("s1") + "/.gif", animation(1));
    extract("s1");
    // Without ".gif", "...gif" becomes ".." and ".gif" becomes an empty name. Neither gets a frame
    // folder, and the run as a whole still succeeds.
    EXPECT_EQ(files_in(media("s1")), (std::vector<std::string>{"...gif", ".gif"}));
    // This is where a first frame would land if ".." were accepted as a folder name.
    EXPECT_FALSE(fs::exists(temp_.path() + "/Zarn360Data/Users/s1/media/0.png"));

    // Ids with separators, an empty one and the two dot names are refused at the start: no delayed
    // call is left waiting and the popup stays hidden.
    for (const char* id : {"../../x", "a/b", "", "..", "."}) {
        SCOPED_TRACE(id);
        story_id_ = id;
        EXPECT_FALSE(extractor_->Start_Gif_Extraction().ok());
        EXPECT_FALSE(extractor_->is_invoking("Cash_Gif_File_Names"));
        EXPECT_FALSE(popup_->active_self());
    }
}

// A player scene: the notification panel, the registry and one widget.
class GifPlayback : public ::testing::Test {
protected:
    // The registry is created before the widget, and the tests reach it through
    // ZarnGifLoader::ins. The panel is there so that error messages can be read back.
    GifPlayback() {
        notify_ = &shell::build_notification_panel(world_, nullptr, {});
        world_.create_object("Loader").add_component<ZarnGifLoader>();
        widget_ = add_widget("Icon");
        media_ = temp_.path() + "/story/media/Media";
        fs::create_directories(media_);
    }
    // The widget gets both an Image and a RawImage, so shown() can check that the two display the
    // same texture.
    ZarnGif* add_widget(const char* name) {
        engine::Object& o = world_.create_object(name);
        engine::Image& image = o.add_component<engine::Image>();
        ZarnGif& gif = o.add_component<ZarnGif>();
        gif.mImage = &image;
        gif.mRawImage = &o.add_component<engine::RawImage>();
        return &gif;
    }
    // A GIF file and its frame folder of `frames` 1 x 1 PNGs, frame i with red 10 * i.
    std::string gif_with_frames(const std::string& name, int frames) {
        // A single byte, not a real GIF: registering needs the file to exist, while the pictures
        // come from the PNGs in the folder of the same name. With `frames` 0 the folder is made
        // but stays empty.
        write_file(media_ + "/" + name + ".gif", {'G'});
        fs::create_directories(media_ + "/" + name);
        for (int i = 0; i < frames; ++i) {
            platform::Texture t = platform::Texture::create(1, 1, platform::PixelFormat::Rgba8).value();
            t.set_pixel(0, 0, {static_cast<uint8_t>(10 * i), 0, 0, 255});
            write_file(media_ + "/" + name + "/" + std::to_string(i) + ".png", platform::encode_png(t).value());
        }
        return media_ + "/" + name + ".gif";
    }
    // The frame the widget shows (-1 for none), read from its pixels.
    int shown(const ZarnGif* gif) const {
        const engine::Image* image = gif->mImage.get();
        if (!image->sprite) return -1;
        if (gif->mRawImage->texture) {
            EXPECT_EQ(gif->mRawImage->texture, image->sprite->texture);
        }
        // Undoes the colouring of gif_with_frames: the first byte is red, so a value of 20 means
        // frame 2.
        return image->sprite->texture->pixels[0] / 10;
    }
    // Frames shown during `seconds`, one entry per change.
    // The frame shown now, then one entry per change during `seconds`.
    std::vector<int> watch(const ZarnGif* gif, float seconds) {
        // Marks the current sprite as seen, so the frame already on show is not counted a second
        // time as the first change.
        changes(gif);
        std::vector<int> seen = {shown(gif)};
        // Rounded to the nearest whole frame: 0.27 s * 256 = 69.12 gives 69 frames.
        const int steps = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < steps; ++i) {
            world_.run_frame(kDt);
            if (changes(gif)) seen.push_back(shown(gif));
        }
        return seen;
    }
    // True when the sprite object changed since the last call.
    bool changes(const ZarnGif* gif) {
        // Compares sprite objects, not pixels, so a set of one frame shows no changes after the
        // first call. The remembered sprite is shared by the fixture: a test should follow one
        // widget at a time, since alternating between two would look like constant change.
        if (!gif->mImage->sprite) return false;
        const engine::Sprite* now = gif->mImage->sprite.get();
        const bool changed = now != last_sprite_;
        last_sprite_ = now;
        return changed;
    }

    test_support::TempFolder temp_;
    engine::World world_;
    Notify* notify_ = nullptr;
    ZarnGif* widget_ = nullptr;
    std::string media_;
    const engine::Sprite* last_sprite_ = nullptr;
};

TEST_F(GifPlayback, RegisterNormalisesDoubledSlashesAndLoadsTheFolder) {
    const std::string path = gif_with_frames("anim", 3);
    base::LogCapture log;
    ASSERT_TRUE(widget_->Register_Gif(media_ + "//anim.gif").ok());
    EXPECT_EQ(widget_->gif_path, path);
    EXPECT_TRUE(log.contains("Register_Gif " + path));
    EXPECT_TRUE(log.contains("PRC " + path));
    // Registering succeeds at once but the id follows later: until then the widget holds 9999.
    // After 0.21 s it has 0, the first entry of the registry.
    EXPECT_EQ(widget_->gif_id, 9999);
    world_.run_for(0.21f, kDt);
    EXPECT_EQ(widget_->gif_id, 0);
    ASSERT_EQ(ZarnGifLoader::ins->gif_sprites.size(), 1u);
    EXPECT_EQ(ZarnGifLoader::ins->gif_sprites[0].frames_count, 3);
    // One pass, left to right: three slashes become two.
    ZarnGif* other = add_widget("Other");
    (void)other->Register_Gif(media_ + "///anim.gif");
    // The first two of the three slashes become one and the third is copied after it; the result
    // is not scanned again.
    EXPECT_EQ(other->gif_path, media_ + "//anim.gif");
}

TEST_F(GifPlayback, TwoWidgetsOnOnePathShareOneEntry) {
    const std::string path = gif_with_frames("anim", 2);
    ZarnGif* second = add_widget("Second");
    ASSERT_TRUE(widget_->Register_Gif(path).ok());
    // Registered before the first widget has its id, so the sharing must hold while the set is
    // still new, not only once it is in use.
    ASSERT_TRUE(second->Register_Gif(path).ok());
    world_.run_for(0.21f, kDt);
    EXPECT_EQ(ZarnGifLoader::ins->gif_sprites.size(), 1u);
    EXPECT_EQ(widget_->gif_id, second->gif_id);
    // An unknown path gives the same 9999 that a widget carries before its set is found.
    EXPECT_EQ(ZarnGifLoader::ins->Get_Gif(media_ + "/missing.gif"), 9999);
}

TEST_F(GifPlayback, MissingGifShowsError13AndABrokenFolderFailsQuietly) {
    EXPECT_EQ(widget_->Register_Gif(media_ + "/gone.gif").error().kind, base::ErrorKind::NotFound);
    EXPECT_TRUE(notify_->notification_panel->active_self());
    // Compared letter by letter, so the spelling here has to match the text in the code being
    // tested.
    EXPECT_EQ(notify_->info_txt->text, "Error: plese try redownloading the story (13).");
    // Closed again so that the last line can show that the failures below do not open it.
    notify_->Close_Notification_Panel();

    EXPECT_FALSE(widget_->Register_Gif("").ok());
    // A stray file raises the count past the frames present: the set fails.
    const std::string path = gif_with_frames("anim", 2);
    // The folder now holds three files but only frames 0 and 1, so looking for the third frame
    // fails.
    write_file(media_ + "/anim/readme.txt", {'r'});
    EXPECT_FALSE(widget_->Register_Gif(path).ok());
    // So does a missing frame folder.
    write_file(media_ + "/nofolder.gif", {'G'});
    EXPECT_FALSE(widget_->Register_Gif(media_ + "/nofolder.gif").ok());
    // Playing after failed registrations has no id to work with. Two seconds later there is still
    // no picture, and the registry has kept no entry for the broken sets.
    widget_->Play_Gif();
    world_.run_for(2.0f, kDt);
    EXPECT_EQ(widget_->gif_id, 9999);
    EXPECT_EQ(shown(widget_), -1);
    EXPECT_TRUE(ZarnGifLoader::ins->gif_sprites.empty());
    EXPECT_FALSE(notify_->notification_panel->active_self());
}

TEST_F(GifPlayback, PlayRightAfterRegisterStartsHalfASecondLaterAtAFixedStep) {
    const std::string path = gif_with_frames("anim", 3);
    ASSERT_TRUE(widget_->Register_Gif(path).ok());
    // Called while gif_id is still 9999, so playing cannot begin yet. The checks at 0.45 s and
    // 0.51 s bracket the start at half a second.
    widget_->Play_Gif();
    world_.run_for(0.45f, kDt);
    EXPECT_EQ(shown(widget_), -1);
    world_.run_for(0.06f, kDt);
    EXPECT_EQ(shown(widget_), 0);
    // 0.05 s per frame, whatever the GIF's own delays were.
    const std::vector<int> seen = watch(widget_, 0.27f);
    // A step is 13 clock frames, so 69 frames hold five changes (65 frames) and no sixth (78).
    // Together with the frame on show at the start that makes six entries, two passes over the
    // set.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(GifPlayback, LoopOffShowsEachFrameOnceAndRestsOnTheLast) {
    widget_->Loop = false;
    ASSERT_TRUE(widget_->Register_Gif(gif_with_frames("five", 5)).ok());
    // Lets the id arrive first, so that Play_Gif starts at once and not after the half-second
    // wait.
    world_.run_for(0.21f, kDt);
    widget_->Play_Gif();
    EXPECT_EQ(watch(widget_, 1.0f), (std::vector<int>{0, 1, 2, 3, 4}));
    // Five frames are over in about a quarter of a second; the routine then ends by itself without
    // a Stop_Gif.
    EXPECT_EQ(widget_->running_routine_count(), 0);
}

TEST_F(GifPlayback, StopThenPlayWithinOneStepKeepsOneChain) {
    ASSERT_TRUE(widget_->Register_Gif(gif_with_frames("anim", 4)).ok());
    world_.run_for(0.21f, kDt);
    widget_->Play_Gif();
    // Stops between two frame changes: steps fall every 13 clock frames, and 0.12 s is about 31.
    // The chain is then in the middle of a wait when it is stopped.
    world_.run_for(0.12f, kDt);
    widget_->Stop_Gif();
    widget_->Play_Gif();
    // The old chain must be gone at once. If it woke up later, both would move the same widget and
    // the picture would change at double speed.
    EXPECT_EQ(widget_->running_routine_count(), 1);
    EXPECT_EQ(shown(widget_), 0) << "a new chain starts from the first frame";
    // One frame further every 0.05 s (13 frames here): about 20 changes in a
    // second, not 40.
    changes(widget_);
    int steps = 0;
    for (int i = 0; i < 256; ++i) {
        world_.run_frame(kDt);
        if (changes(widget_)) ++steps;
    }
    // 256 frames / 13 per step = 19.7, so 19 or 20 changes depending on where the second begins
    // within a step.
    EXPECT_GE(steps, 19);
    EXPECT_LE(steps, 20);
    EXPECT_EQ(widget_->running_routine_count(), 1);

    // A stop holds the last frame shown.
    const int last = shown(widget_);
    widget_->Stop_Gif();
    world_.run_for(0.2f, kDt);
    // Stopping resets the index for the next play but leaves the sprite in place, so mFrameIndex
    // and the picture need not agree afterwards.
    EXPECT_EQ(shown(widget_), last);
    EXPECT_EQ(widget_->mFrameIndex, 0);
}

TEST_F(GifPlayback, PlayOnAnInactiveObjectStartsWhenItIsActivated) {
    ASSERT_TRUE(widget_->Register_Gif(gif_with_frames("anim", 2)).ok());
    world_.run_for(0.21f, kDt);
    widget_->object().set_active(false);
    widget_->Play_Gif();
    // An inactive object cannot run the chain, so the request is remembered in this flag and taken
    // up on activation.
    EXPECT_TRUE(widget_->startable);
    EXPECT_EQ(shown(widget_), -1);
    world_.run_for(0.2f, kDt);
    EXPECT_EQ(shown(widget_), -1);
    widget_->object().set_active(true);
    // No clock frame has run since the activation: the first picture appears within set_active
    // itself.
    EXPECT_EQ(shown(widget_), 0);
    EXPECT_EQ(widget_->running_routine_count(), 1);
}

TEST_F(GifPlayback, ASetWithoutFramesNeverPlays) {
    ASSERT_TRUE(widget_->Register_Gif(gif_with_frames("still", 0)).ok());
    world_.run_for(0.21f, kDt);
    // The empty set is registered like any other and gets the valid id 0. What keeps it from
    // playing is the missing frames, not a missing id, and that holds for both ways of playing.
    EXPECT_EQ(widget_->gif_id, 0);
    widget_->Play_Gif();
    widget_->Play_Sprite();
    world_.run_for(0.3f, kDt);
    EXPECT_EQ(shown(widget_), -1);
    EXPECT_EQ(widget_->running_routine_count(), 0);
}

TEST_F(GifPlayback, PerFrameModeAdvancesEveryFrame) {
    ASSERT_TRUE(widget_->Register_Gif(gif_with_frames("anim", 3)).ok());
    world_.run_for(0.21f, kDt);
    base::LogCapture log;
    widget_->Play_Sprite();
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        world_.run_frame(kDt);
        seen.push_back(shown(widget_));
    }
    // The first clock frame shows frame 0 and each later one moves on by one, with no 0.05 s step
    // in between; after frame 2 it wraps.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_TRUE(log.contains("Playing 2"));
    widget_->Stop_Gif();
    world_.run_frame(kDt);
    // Still the frame from the end of the loop. Without the stop this clock frame would have moved
    // on to frame 1.
    EXPECT_EQ(shown(widget_), 0);
}

// Plays a GIF file directly, with the delays stored in it, and needs neither the registry nor a
// frame folder.
class AnimatedGifPlayback : public ::testing::Test {
protected:
    // Each call writes the same a.gif, so a second call in one test would replace the file of the
    // first.
    AnimatedGif& add(const std::vector<uint8_t>& bytes, bool loop = true) {
        const std::string path = temp_.path() + "/a.gif";
        write_file(path, bytes);
        engine::Object& o = world_.create_object("Gif");
        // Inactive while it is put together, so the two images and the Loop setting are in place
        // before playback can start.
        o.set_active(false);
        o.add_component<engine::Image>();
        o.add_component<engine::RawImage>();
        AnimatedGif& gif = o.add_component<AnimatedGif>(path);
        gif.Loop = loop;
        o.set_active(true);
        return gif;
    }
    // Frames are told apart by sprite name, counted from 1: "Frame1" is the first. Before a
    // picture is shown the result is "none".
    static std::string shown(const AnimatedGif& gif) {
        return gif.mImage->sprite ? gif.mImage->sprite->name : std::string("none");
    }
    // (frame name, time it appeared), one per change.
    std::vector<std::pair<std::string, float>> watch(const AnimatedGif& gif, float seconds) {
        // The first entry carries the time at which watching began, not the time its frame
        // appeared. The two agree only when the watch starts right after add().
        std::vector<std::pair<std::string, float>> seen = {{shown(gif), world_.time()}};
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            world_.run_frame(kDt);
            if (shown(gif) != seen.back().first) seen.emplace_back(shown(gif), world_.time());
        }
        return seen;
    }

    test_support::TempFolder temp_;
    engine::World world_;
};

TEST_F(AnimatedGifPlayback, FramesShowInOrderForTheirOwnDelays) {
    GifBuilder gif(1, 1, {{1, 2, 3}});
    // Three equal pictures with delays of 0.1 s, 0.3 s and 0. The last shows what becomes of a
    // zero delay: it is held for 0.1 s.
    gif.control(1, 10).image(0, 0, 1, 1, {0}).control(1, 30).image(0, 0, 1, 1, {0}).control(1, 0).image(0, 0, 1, 1, {0});
    AnimatedGif& player = add(gif.trailer().bytes());
    ASSERT_EQ(player.mFrames.size(), 3u);
    // One pass takes 0.1 + 0.3 + 0.1 = 0.5 s, so 0.75 s is enough to see Frame1 return.
    const auto seen = watch(player, 0.75f);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].first, "Frame1");
    EXPECT_EQ(seen[1].first, "Frame2");
    EXPECT_EQ(seen[2].first, "Frame3");
    EXPECT_EQ(seen[3].first, "Frame1");
    // A change is only noticed at the end of a clock frame, so a measured gap can be off by about
    // a frame; the margin of one and a half allows for that.
    EXPECT_NEAR(seen[1].second - seen[0].second, 0.1f, kDt * 1.5f);
    EXPECT_NEAR(seen[2].second - seen[1].second, 0.3f, kDt * 1.5f);
    EXPECT_NEAR(seen[3].second - seen[2].second, 0.1f, kDt * 1.5f);
    EXPECT_EQ(player.mRawImage->texture->name, player.mImage->sprite->name);
}

TEST_F(AnimatedGifPlayback, LoopOffRestsOnTheLastFrame) {
    AnimatedGif& player = add(animation(3), false);
    const auto seen = watch(player, 1.0f);
    // Three frames of 0.1 s are over well within the second, so exactly three entries mean that it
    // did not start again.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back().first, "Frame3");
    EXPECT_EQ(player.running_routine_count(), 0);
}

TEST_F(AnimatedGifPlayback, DisableAndEnableWithinOneDelayKeepsOneRoutine) {
    AnimatedGif& player = add(animation(4, 20));  // 0.2 s a frame
    // Stays inside the first 0.2 s delay, so the waiting routine gets no chance to notice that it
    // was disabled in between.
    world_.run_for(0.05f, kDt);
    player.set_enabled(false);
    player.set_enabled(true);
    EXPECT_EQ(player.running_routine_count(), 1);
    const auto seen = watch(player, 1.0f);
    // Five changes a second at 0.2 s a frame, not ten.
    EXPECT_GE(seen.size(), 5u);
    // One entry for the frame on show plus five changes makes six, with one either way for timing.
    // Two routines would give about eleven.
    EXPECT_LE(seen.size(), 7u);
    // A disable that the routine sees ends it; an enable then restarts it.
    player.set_enabled(false);
    // Longer than one delay, so the waiting routine wakes while the component is disabled, ends
    // and puts the index back to 0.
    world_.run_for(0.25f, kDt);
    EXPECT_EQ(player.running_routine_count(), 0);
    EXPECT_EQ(player.mFrameIndex, 0);
    player.set_enabled(true);
    // Checked before a clock frame runs: enabling shows the first frame straight away.
    EXPECT_EQ(shown(player), "Frame1");
}

TEST_F(AnimatedGifPlayback, AMissingFileIsLoggedAndGivesNoFrames) {
    base::LogCapture log;
    engine::Object& o = world_.create_object("Gif");
    AnimatedGif& player = o.add_component<AnimatedGif>(temp_.path() + "/none.gif");
    // The whole log is compared, so creating the player on a missing file must write these two
    // texts in this order and nothing else.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"FILE EXISTS False", temp_.path() + "/none.gif"}));
    EXPECT_TRUE(player.mFrames.empty());
    world_.run_for(0.3f, kDt);
    EXPECT_EQ(player.running_routine_count(), 0);
}

}  // namespace
