// The sign-in panel with the virtual keyboard, typed text in the fields,
// painted off-screen to a PNG (build folder) and probed with a tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "keyboard_fixture.h"
#include "lobby/signin/panel_preview.h"

namespace keyboard_test {
namespace {

bool near(platform::Color32 a, platform::Color32 b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

TEST_F(KeyboardFixture, KeyboardBesideTheSignInPanelShowsKeysAndTypedFields) {
    build_keyboard();
    kb.client->OculusAction();
    for (const char* key : {"d", "e", "m", "o"}) click(key);
    kb.name->OculusAction();
    for (const char* key : {"d", "e", "m", "o"}) click(key);
    kb.password->OculusAction();
    for (const char* key : {"d", "e", "m", "o"}) click(key);

    signin_test::PanelPreview preview(engine::Color::from_bytes(0x10, 0x10, 0x10));
    preview.paint(panel.user_login_panel->root());
    ASSERT_TRUE(preview.write_png((std::filesystem::current_path() / "virtual_keyboard.png").string()));

    // The "q" key: its background at its centre-left edge, off the label.
    const auto [qx, qy] = signin_test::PanelPreview::centre_of(*kb.key("q"));
    const auto key_colour = signin_test::PanelPreview::to_bytes(kb.keys->default_color);
    EXPECT_TRUE(near(preview.at(static_cast<int>(qx) - 15, static_cast<int>(qy) + 15), key_colour));
    // The password field: four mask blocks, and its frame shown under it.
    const auto [px, py] = signin_test::PanelPreview::centre_of(panel.password->object());
    const platform::Color32 ink{0x20, 0x20, 0x20, 255};
    EXPECT_EQ(preview.runs_of(ink, static_cast<int>(py), static_cast<int>(px) - 150, static_cast<int>(px) + 150), 4);
    const auto frame = signin_test::PanelPreview::to_bytes(kb.password->select_frame->get_component<engine::Image>()->color);
    EXPECT_TRUE(near(preview.at(static_cast<int>(px), static_cast<int>(py) - 20), frame));
    // The message line mirrors the password masked.
    EXPECT_EQ(line(), "password ****");
}

}  // namespace
}  // namespace keyboard_test
