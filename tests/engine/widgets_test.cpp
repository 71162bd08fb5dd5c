// Widget state, the animator record, rect layout, colours, and input frames.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animator.h"
#include "engine/color.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace engine_test {
namespace {

using engine::Color;

// Checks small engine parts one at a time: colour parsing, widget values and their events, text
// height, the animator's record, rect layout and the input state. Apart from the colour table,
// each test builds its own World and adds the component it needs to a fresh object. Values set on
// a component read back at once, without a frame; Input differs, since its queued presses and
// moves show up after run_frame.
TEST(HtmlColor, ParsesTheFourHexFormsAndNames) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    // In the short forms a digit stands for a doubled pair, so the last 8 of "#f008" gives an
    // alpha of 0x88. Forms without alpha digits come out opaque. Null marks text that must be
    // refused: a wrong digit count, a non-hex digit, surrounding spaces or an unknown name.
    const std::vector<Case> cases = {
        {"#F00", Color(1, 0, 0, 1)},
        {"#f008", Color::from_bytes(255, 0, 0, 0x88)},
        {"#00FF7f", Color::from_bytes(0, 255, 127)},
        {"#00000080", Color::from_bytes(0, 0, 0, 128)},
        {"red", Color(1, 0, 0, 1)},
        {"White", Color(1, 1, 1, 1)},
        {"grey", Color::from_bytes(128, 128, 128)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#123456789", std::nullopt},
        {"#GG0000", std::nullopt},
        {" #FF0000", std::nullopt},
        {"#FF0000 ", std::nullopt},
        {"notacolour", std::nullopt},
        {"#red", std::nullopt},
        {"6", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = engine::parse_html_color(c.text);
        // Stops the test on a mismatch, so both optionals hold a value when they are dereferenced
        // below.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_TRUE(engine::approx_equal(*parsed, *c.expected)) << c.text;
        }
    }
    // The bytes are written in the order red, green, blue, alpha: 18, 52, 86 and 120 are 0x12,
    // 0x34, 0x56 and 0x78.
    EXPECT_EQ(engine::to_html_rgba(Color::from_bytes(18, 52, 86, 120)), "#12345678");
}

TEST(Widgets, ImageFillIsClamped) {
    engine::World world;
    auto& image = world.create_object("Fill").add_component<engine::Image>();
    // NaN needs its own handling: it compares false with both bounds, so a plain clamp would let
    // it through. It must become 0.
    for (auto [in, out] : std::vector<std::pair<float, float>>{{0.5f, 0.5f}, {-1, 0}, {7, 1}, {NAN, 0}}) {
        image.set_fill_amount(in);
        EXPECT_EQ(image.fill_amount(), out) << in;
    }
}

TEST(Widgets, ToggleSilentSetAndSlider) {
    engine::World world;
    engine::Object& o = world.create_object("Controls");
    auto& toggle = o.add_component<engine::Toggle>();
    std::vector<bool> heard;
    toggle.on_value_changed.add_listener([&](bool on) { heard.push_back(on); });
    // The toggle starts on, so this first call is a change and is heard. The silent set then turns
    // it on again unheard, and toggle() turns it off as the second event.
    toggle.set_is_on(false);
    toggle.set_is_on(false);  // no change: no event
    toggle.set_without_notify(true);
    toggle.toggle();
    EXPECT_EQ(heard, (std::vector<bool>{false, false}));
    EXPECT_FALSE(toggle.is_on());

    auto& slider = o.add_component<engine::Slider>();
    std::vector<float> values;
    slider.on_value_changed.add_listener([&](float v) { values.push_back(v); });
    slider.set_range(0, 10);
    // The range comes first, because the value is clamped to it: 12 becomes 10, and the listener
    // hears the clamped value. The silent 5 is stored but not heard, and reads as 5 / 10 = 0.5.
    slider.set_value(12);
    slider.set_value_without_notify(5);
    EXPECT_EQ(values, (std::vector<float>{10}));
    EXPECT_FLOAT_EQ(slider.normalized_value(), 0.5f);

    auto& field = o.add_component<engine::InputField>();
    // "ä" takes two bytes in UTF-8, so the text has seven bytes but six characters; the mask must
    // show six stars.
    field.text = "pässwd";
    field.content_type = engine::ContentType::Password;
    EXPECT_EQ(field.display_text(), "******");
}

TEST(Widgets, TextPreferredHeightGrowsWithLines) {
    engine::World world;
    auto& text = world.create_object("Label").add_component<engine::Text>();
    EXPECT_EQ(text.preferred_height(), 0.0f);
    text.font_size = 20;
    text.text = "one line";
    // One line's height serves as the unit, so the checks below compare line counts and do not fix
    // the height itself.
    float one = text.preferred_height();
    text.text = "one\ntwo";
    EXPECT_FLOAT_EQ(text.preferred_height(), 2 * one);
    text.text = std::string(40, 'x');  // 40 glyphs of 10 units in 100 units: 4 lines
    EXPECT_FLOAT_EQ(text.preferred_height(100.0f), 4 * one);
}

TEST(Animator, RecordsPlayedStatesAndBools) {
    engine::World world;
    auto& animator = world.create_object("Reticle").add_component<engine::Animator>();
    // A bool that was not set reads as false.
    EXPECT_FALSE(animator.get_bool("grow"));
    animator.set_bool("grow", true);
    animator.play("Grow");
    animator.play("Shrink");
    EXPECT_TRUE(animator.get_bool("grow"));
    EXPECT_EQ(animator.current_state(), "Shrink");
    // The history keeps the states in the order played, while current_state gives just the last
    // one.
    EXPECT_EQ(animator.played(), (std::vector<std::string>{"Grow", "Shrink"}));
}

TEST(RectTransform, SizeFromAnchorsAndPosition) {
    engine::World world;
    engine::Object& canvas = world.create_object("Canvas");
    auto& root = canvas.add_component<engine::RectTransform>();
    root.size_delta = {800, 600};
    engine::Object& panel = world.create_object("Panel", &canvas);
    auto& rect = panel.add_component<engine::RectTransform>();
    rect.anchor_min = {0, 0};
    rect.anchor_max = {1, 0.5f};
    // With spread anchors size_delta is added to the anchored span. The width is 800 * (1 - 0) -
    // 20 = 780 and the height 600 * (0.5 - 0) + 10 = 310.
    rect.size_delta = {-20, 10};
    EXPECT_FLOAT_EQ(rect.rect_width(), 780);
    EXPECT_FLOAT_EQ(rect.rect_height(), 310);
    // set_size takes the final size, whatever the anchors span. With these anchors that means a
    // size_delta of -700 by -250, since 800 - 700 = 100 and 300 - 250 = 50.
    rect.set_size({100, 50});
    EXPECT_FLOAT_EQ(rect.rect_width(), 100);
    EXPECT_FLOAT_EQ(rect.rect_height(), 50);
    // Anchors at the parent's bottom-left corner: the pivot sits there plus the anchored position.
    rect.anchor_min = rect.anchor_max = {0, 0};
    rect.set_anchored_position({10, 20});
    // Local positions count from the parent's centre, so its bottom-left corner is (-400, -300);
    // adding (10, 20) gives (-390, -280).
    EXPECT_TRUE(engine::approx_equal(panel.transform().local_position(), {-390, -280, 0}));
    rect.set_anchored_position_3d({10, 20, 5});
    EXPECT_EQ(rect.anchored_position_3d(), (engine::Vec3{10, 20, 5}));
}

TEST(Input, KeysAreDownForExactlyOneFrame) {
    engine::World world;
    engine::Input& input = world.input();
    input.press_key(engine::Key::Tab);
    EXPECT_FALSE(input.key_down(engine::Key::Tab));  // takes effect in the next frame
    world.run_frame(0.1f);
    EXPECT_TRUE(input.key_down(engine::Key::Tab));
    EXPECT_TRUE(input.key(engine::Key::Tab));
    world.run_frame(0.1f);
    EXPECT_FALSE(input.key_down(engine::Key::Tab));
    EXPECT_TRUE(input.key(engine::Key::Tab));
    // Both calls fall into the same coming frame. Tab goes up, while the tap puts both edges of
    // Return into that one frame, so key_down and key_up are true together.
    input.release_key(engine::Key::Tab);
    input.tap_key(engine::Key::Return);
    world.run_frame(0.1f);
    EXPECT_TRUE(input.key_up(engine::Key::Tab));
    EXPECT_FALSE(input.key(engine::Key::Tab));
    EXPECT_TRUE(input.key_down(engine::Key::Return));
    EXPECT_TRUE(input.key_up(engine::Key::Return));
    // Two moves before one frame merge. The delta runs from the position at the last frame, the
    // origin, to the final point, giving (15, 18) and not the (5, -2) of the second move.
    input.move_mouse_to({10, 20});
    input.move_mouse_to({15, 18});
    world.run_frame(0.1f);
    EXPECT_EQ(input.mouse_delta(), (engine::Vec2{15, 18}));
    EXPECT_EQ(input.mouse_position(), (engine::Vec2{15, 18}));
}

}  // namespace
}  // namespace engine_test
