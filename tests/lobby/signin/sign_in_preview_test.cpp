// The sign-in panel with the client's branding, painted by the test's flat
// preview (until the GL renderer draws it) and probed: the panel and button
// colours of the template, the client logo, and typed text in the fields with
// the password masked. The picture is written beside the test for a person.
#include <gtest/gtest.h>

#include <filesystem>

#include "panel_preview.h"
#include "platform/files/file_system.h"
#include "sign_in_fixture.h"

namespace signin_test {
namespace {

class SignInPreviewTest : public SignInFixture {};

TEST_F(SignInPreviewTest, BrandedPanelShowsTheLogoColoursAndTypedTextWithAMaskedPassword) {
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();  // fetches the template and the 600 x 300 logo
    ASSERT_TRUE(panel.login->logged_in);
    panel.login->Sign_Out();
    world.run_frame(kDt);
    type("demo", "alice", "s3cret!");

    PanelPreview preview(engine::Color::from_bytes(0x0A, 0x0A, 0x0A));
    engine::Object* root = panel.user_login_panel->parent();
    ASSERT_NE(root, nullptr);
    preview.paint(*root);
    const std::string picture = (std::filesystem::current_path() / "sign_in_panel_preview.png").string();
    ASSERT_TRUE(preview.write_png(picture));

    const auto at_centre_of = [&](engine::Object& o, float dx = 0, float dy = 0) {
        const auto [x, y] = PanelPreview::centre_of(o);
        return preview.at(static_cast<int>(x + dx), static_cast<int>(y + dy));
    };
    // The panel takes color_primary, the button color_secondary (template_reply).
    EXPECT_EQ(at_centre_of(*panel.user_login_panel, 190, 0), (platform::Color32{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(at_centre_of(*panel.sign_in_btn, -140, 0), (platform::Color32{0xC0, 0x40, 0x00, 255}));
    // The logo is the red picture, fitted to 260 x 130.
    EXPECT_EQ(at_centre_of(panel.logo->object()), (platform::Color32{200, 30, 30, 255}));
    EXPECT_EQ(panel.templating->logo_size().x, 260.0f);
    // Seven masked characters in the password field, four in the client field.
    const platform::Color32 ink{0x20, 0x20, 0x20, 255};
    const auto [px, py] = PanelPreview::centre_of(panel.password->object());
    EXPECT_EQ(preview.runs_of(ink, static_cast<int>(py), static_cast<int>(px - 150), static_cast<int>(px + 150)), 7);
    EXPECT_EQ(panel.password->display_text(), "*******");
    const auto [cx, cy] = PanelPreview::centre_of(panel.client->object());
    EXPECT_EQ(preview.runs_of(ink, static_cast<int>(cy), static_cast<int>(cx - 150), static_cast<int>(cx + 150)), 4);
}

}  // namespace
}  // namespace signin_test
