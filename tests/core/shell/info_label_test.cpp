// The status line: its text and colour, the fade and its length, and newer
// texts that earlier fades never cut short.
#include <gtest/gtest.h>

#include "core/shell/InfoLabel.h"
#include "core/shell/info_label_prefab.h"
#include "engine/world.h"

namespace {

// Drives a status label through a stepped world, so that each fade can be checked frame by frame.
// The fixture builds one label with a fade speed of 2, and the tests post texts or start the fade
// directly, then advance the world and read colour, visibility and routine state. Delays and
// frames add up exactly, because the step is a power of two: 2 seconds are 32 frames.
constexpr float kDt = 0.0625f;
const engine::Color kRed = engine::Color::red();

class InfoLabelTest : public ::testing::Test {
protected:
    InfoLabelTest() : label_(shell::build_info_label(world_, nullptr, {.fade_speed = 2.0f})) {}

    engine::Text& text() { return *label_.info_label; }
    bool visible() { return text().enabled(); }
    float alpha() { return text().color.a; }

    // Members are built in declaration order, so world_ has to stay above label_, whose
    // initializer builds the label inside it.
    engine::World world_;
    InfoLabel& label_;
};

TEST_F(InfoLabelTest, ShowsTheTextInItsColourAndKeepsAnOpaqueFadeColour) {
    EXPECT_EQ(InfoLabel::ins.get(), &label_);
    EXPECT_FALSE(visible());
    label_.Activate_Info_Label("Signed in", 0.0f, kRed.with_alpha(0.5f));
    EXPECT_TRUE(visible());
    EXPECT_EQ(text().text, "Signed in");
    EXPECT_EQ(text().color, kRed.with_alpha(0.5f));
    // The stored fade colour drops the caller's alpha of 0.5, while the shown text keeps it.
    EXPECT_EQ(label_.text_color, kRed);
    // die_time 0: it stays up.
    world_.run_for(60.0f, 0.5f);
    EXPECT_TRUE(visible());
    EXPECT_FALSE(label_.is_invoking("Fade_Label"));
}

TEST_F(InfoLabelTest, FadesAfterItsDieTimeOverOneOverFadeSpeedSeconds) {
    label_.Activate_Info_Label("Downloading", 2.0f, kRed);
    world_.run_for(2.0f - kDt, kDt);
    EXPECT_EQ(alpha(), 1.0f);
    world_.run_frame(kDt);  // t = 2: the fade starts
    EXPECT_TRUE(label_.fading);
    EXPECT_LT(alpha(), 1.0f);
    world_.run_for(0.25f, kDt);
    // A frame takes off 2 * 0.0625 = 0.125. The frame at t = 2 already fades to 0.875, and four
    // more give 0.375.
    EXPECT_NEAR(alpha(), 0.375f, 0.01f);
    EXPECT_TRUE(visible());
    // 1 / fade_speed = 0.5 s in all, then the label is hidden.
    world_.run_for(0.25f + 2 * kDt, kDt);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(label_.fading);
}

TEST_F(InfoLabelTest, EachOfTwoQuickMessagesShowsForItsOwnTime) {
    label_.Activate_Info_Label("first", 2.0f, kRed);
    world_.run_for(1.0f, kDt);
    label_.Activate_Info_Label("second", 3.0f, engine::Color::white());
    // The first text's fade would have fired at t = 2.
    world_.run_for(2.9f, kDt);
    EXPECT_TRUE(visible());
    EXPECT_EQ(text().text, "second");
    EXPECT_EQ(alpha(), 1.0f);
    world_.run_for(0.2f, kDt);  // t = 4.1: the second text's own fade runs
    EXPECT_LT(alpha(), 1.0f);
    world_.run_for(1.0f, kDt);
    EXPECT_FALSE(visible());
}

TEST_F(InfoLabelTest, ANewTextDuringAFadeIsShownWholeUntilItsOwnTime) {
    label_.Activate_Info_Label("first", 1.0f, kRed);
    world_.run_for(1.25f, kDt);
    ASSERT_TRUE(label_.fading);
    // The first fade is part way through here, so the new text has to stop it and restore full
    // alpha at once.
    label_.Activate_Info_Label("second", 2.0f, engine::Color::white());
    EXPECT_FALSE(label_.fading);
    world_.run_for(1.9f, kDt);
    EXPECT_TRUE(visible());
    EXPECT_EQ(text().color, engine::Color::white());
    world_.run_for(1.0f, kDt);
    EXPECT_FALSE(visible());
}

TEST_F(InfoLabelTest, ATextWithoutDieTimeDropsAnEarlierFade) {
    label_.Activate_Info_Label("first", 1.0f, kRed);
    world_.run_for(0.5f, kDt);
    label_.Activate_Info_Label("stays", 0.0f, kRed);
    world_.run_for(10.0f, kDt);
    EXPECT_TRUE(visible());
    EXPECT_EQ(alpha(), 1.0f);
}

TEST_F(InfoLabelTest, ASecondFadeNeverRunsBesideTheFirst) {
    label_.Activate_Info_Label("text", 0.0f, kRed);
    label_.Fade_Label();
    world_.run_for(0.25f, kDt);
    label_.Fade_Label();  // a late second call neither speeds it up nor hides at once
    EXPECT_EQ(label_.running_routine_count(), 1);
    const float before = alpha();
    world_.run_frame(kDt);
    // One routine removes 0.125 in a frame; two running side by side would remove 0.25.
    EXPECT_NEAR(before - alpha(), kDt * 2.0f, 1e-4f);
    world_.run_for(0.5f, kDt);
    EXPECT_FALSE(visible());
}

TEST_F(InfoLabelTest, ASecondLabelRemovesItself) {
    InfoLabel& second = shell::build_info_label(world_, nullptr);
    EXPECT_TRUE(second.object().destroying());
    // The frame lets the pending destruction finish, which must leave ins on the first label.
    world_.run_frame(kDt);
    EXPECT_EQ(InfoLabel::ins.get(), &label_);
}

}  // namespace
