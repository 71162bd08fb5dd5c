// The resolution chooser's panel for a story offering 1080 and 2160, painted
// by the flat preview and probed: two buttons in their rows, the 2160 label
// with its star, the 4K warning. The picture is written beside the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "lobby/ResolutionChooserPanel.h"
#include "lobby/signin/panel_preview.h"

namespace {

using signin_test::PanelPreview;

TEST(ChooserPreviewTest, TwoResolutionsShowTwoRowsAndTheWarning) {
    engine::World world;
    DownloadRessolutionSwitch& chooser = downloads::build_resolution_chooser(world, nullptr);
    world.run_frame(0.1f);
    downloads::StoryDownloadDocument document;
    document.zip_1080 = "http://h/z1080.zip";
    document.zip_2160 = "http://h/z2160.zip";
    chooser.Spawn_Thumbs(document);
    chooser.panel->set_active(true);
    world.run_frame(0.1f);
    ASSERT_EQ(chooser.ressolution_thumbs.size(), 2u);

    PanelPreview preview(engine::Color::from_bytes(0x0A, 0x0A, 0x0A));
    preview.paint(chooser.object());
    const std::string picture = (std::filesystem::current_path() / "resolution_chooser_preview.png").string();
    ASSERT_TRUE(preview.write_png(picture));

    const platform::Color32 button{0x2F, 0x80, 0xED, 255};
    const platform::Color32 panel{0x1E, 0x24, 0x2E, 255};
    const platform::Color32 ink{0xE8, 0xEC, 0xF2, 255};
    const platform::Color32 warning{0xFF, 0xB0, 0x20, 255};
    const auto [first_x, first_y] = PanelPreview::centre_of(chooser.ressolution_thumbs[0]->object());
    const auto [second_x, second_y] = PanelPreview::centre_of(chooser.ressolution_thumbs[1]->object());
    EXPECT_FLOAT_EQ(first_y - second_y, 65.0f);  // one row pitch apart
    EXPECT_EQ(preview.at(static_cast<int>(first_x) - 140, static_cast<int>(first_y)), button);
    EXPECT_EQ(preview.at(static_cast<int>(second_x) + 140, static_cast<int>(second_y)), button);
    // Between the rows the panel shows through.
    EXPECT_EQ(preview.at(static_cast<int>(first_x) - 140, static_cast<int>((first_y + second_y) / 2)), panel);
    // "1080" and "2160*": four and five characters.
    EXPECT_EQ(preview.runs_of(ink, static_cast<int>(first_y), static_cast<int>(first_x - 150),
                              static_cast<int>(first_x + 150)),
              4);
    EXPECT_EQ(preview.runs_of(ink, static_cast<int>(second_y), static_cast<int>(second_x - 150),
                              static_cast<int>(second_x + 150)),
              5);
    const auto [wx, wy] = PanelPreview::centre_of(*chooser._4k_warning);
    EXPECT_GT(preview.runs_of(warning, static_cast<int>(wy), static_cast<int>(wx - 180), static_cast<int>(wx + 180)),
              10);
}

}  // namespace
