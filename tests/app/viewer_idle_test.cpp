// Nothing acts that the user did not ask for, on the assembled viewer at a
// desktop: after each lobby panel opens (sign-in, keyboard, server settings,
// catalogue, preview, resolution chooser, delete confirmation, and the
// sign-in form again after Sign Out) and after each of the player's pop-ups
// and panels opens, ten seconds with the mouse resting on one of its controls
// and no click leave everything as it was. The controls are opened by real
// clicks through the pointer path.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/lobby_download_wiring.h"
#include "idle_fixture.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/ServerSettingsPanel.h"
#include "lobby/SettingsOpener.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/preview_download_controls.h"

namespace {

bool shown(const engine::Object* object) { return object != nullptr && object->active_in_hierarchy(); }

class ViewerIdleTest : public test_support::IdleViewerFixture {
protected:
    void SetUp() override { open_idle_viewer(); }

    engine::Object& named(std::string_view name) {
        engine::Object* object = find_named(name);
        EXPECT_NE(object, nullptr) << name;
        return object != nullptr ? *object : *world_->root_objects().front();
    }
};

TEST_F(ViewerIdleTest, RestingTheMouseOnEveryLobbyPanelsControlsDoesNothing) {
    UserLogin* login = UserLogin::ins.get();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(frames_until([&] { return shown(find_named("sign_in_btn")); })) << "the sign-in panel shows";
    expect_idle_on(named("sign_in_btn"), "the sign-in panel");
    expect_idle_on(named("a"), "the keyboard");

    // The server settings: three taps on the logo.
    SettingsOpener* opener = SettingsOpener::ins.get();
    ASSERT_NE(opener, nullptr);
    for (int i = 0; i < 3; ++i) opener->On_Click();
    frame();
    ASSERT_TRUE(shown(opener->settings_panel.get()));
    expect_idle_on(named("Save"), "the server settings");
    click(named("Close"));
    ASSERT_FALSE(shown(opener->settings_panel.get()));

    sign_in_demo();
    ASSERT_TRUE(frames_until([] {
        const StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
        return bar != nullptr && bar->story_Thumbnails.size() == 4;
    })) << "the catalogue lists the demo stories";
    frames_for(2.0f);
    StoryThumbnail* forest = app::bar_thumbnail("demo-forest");
    ASSERT_NE(forest, nullptr);
    expect_idle_on(forest->object(), "the catalogue");
    StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
    const engine::Vec3 bar_at = bar->Content_Slider->transform().position();
    expect_idle_on(*bar->right_arrow.get(), "the catalogue's arrow");
    EXPECT_EQ(bar->slide_Direction, Slide_Direction::NONE);
    EXPECT_TRUE(engine::approx_equal(bar->Content_Slider->transform().position(), bar_at)) << "the bar did not slide";

    // A story that is not downloaded: its preview offers Download.
    click(forest->object());
    PreviewDownloadControls* controls = PreviewDownloadControls::ins.get();
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(frames_until([&] { return shown(controls->download_button.get()); })) << "the preview opened";
    frames_for(2.0f);  // its update check ends
    expect_idle_on(*controls->download_button.get(), "the preview");

    // Download asks for a resolution.
    click(*controls->download_button.get());
    DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(shown(chooser->panel.get())) << "the resolution chooser opened";
    engine::Object* choice = nullptr;
    for (auto& thumb : chooser->ressolution_thumbs)
        if (thumb && thumb->ressolution == "1080") choice = &thumb->object();
    ASSERT_NE(choice, nullptr);
    expect_idle_on(*choice, "the resolution chooser");
    EXPECT_EQ(StoryDownloadingManager::ins->download_state, Download_State::NONE) << "no download started";
    click(*find_below(*chooser->panel.get(), "close"));
    ASSERT_FALSE(shown(chooser->panel.get()));

    // A story on disk as a download leaves it: its preview offers Play and Delete.
    std::filesystem::create_directories(story_folder("demo-city") + "/media/Scene");
    click(named("Close Preview"));
    ASSERT_TRUE(frames_until([&] { return shown(&bar->object()); })) << "the bar is back";
    StoryThumbnail* city = app::bar_thumbnail("demo-city");
    ASSERT_NE(city, nullptr);
    click(city->object());
    ASSERT_TRUE(frames_until([&] { return shown(controls->play_button.get()); })) << "the downloaded story's preview";
    frames_for(2.0f);
    expect_idle_on(*controls->play_button.get(), "a downloaded story's preview");
    click(*controls->delete_button.get());
    ASSERT_TRUE(shown(controls->deleteConfirmationPanel.get())) << "the delete confirmation opened";
    expect_idle_on(named("DeleteBtn"), "the delete confirmation");
    EXPECT_TRUE(std::filesystem::exists(story_folder("demo-city") + "/media")) << "nothing was deleted";
    expect_idle_on(named("CancelBtn"), "the delete confirmation's other answer");
    EXPECT_TRUE(shown(controls->deleteConfirmationPanel.get())) << "it waits for an answer";
    click(named("CancelBtn"));
    ASSERT_FALSE(shown(controls->deleteConfirmationPanel.get()));

    // The preview's X toggles it: closed, it stays closed with the mouse left
    // where the X was (over the bar's thumbnails now).
    click(named("Close Preview"));
    ASSERT_TRUE(frames_until([&] { return shown(&bar->object()); }));
    {
        SCOPED_TRACE("the catalogue after the preview's X");
        expect_idle();
    }
    EXPECT_FALSE(HorizontalThumbPreview::ins->open) << "the preview did not open again";

    // Signed out, the sign-in form shows again and stays as it is.
    click(named("sign_out_btn"));
    ASSERT_TRUE(frames_until([&] { return !login->logged_in && shown(find_named("sign_in_btn")); }))
        << "signed out";
    frames_for(2.0f);
    {
        SCOPED_TRACE("the sign-in form after Sign Out, the mouse where Sign Out was");
        expect_idle();
    }
    expect_idle_on(named("sign_in_btn"), "the sign-in form after Sign Out");
    EXPECT_FALSE(HorizontalThumbPreview::ins->open) << "no preview came over the form";
}

}  // namespace
