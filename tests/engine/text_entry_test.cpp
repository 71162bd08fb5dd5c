// Typing: the frame's text stream (erasures in order), an input field taking
// typed text (limit, erasure of whole code points, control characters and
// malformed UTF-8 dropped), the focus a mouse press gives and takes, and the
// mouse pointer asking the screen overlays before the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace engine_test {
namespace {

using engine::Input;
using engine::InputField;
using engine::World;

// Queues typed text and mouse clicks on a World's Input and checks where they end up after a
// frame. Queued input takes effect in the next run_frame, so the fixture's click and type helpers
// pair one queued action with one frame. The table test needs no world: it calls type on a bare
// InputField and compares the text and the returned flag. The fixture tests take the long way
// round, from a screen point through the camera's ray to a collider, from there to the focus, and
// from the focus to the field's text.
TEST(TextStream, LastsOneFrameAndKeepsErasuresInOrder) {
    World world;
    Input& input = world.input();
    input.type_text("ab");
    input.type_text(std::string(1, Input::kBackspaceChar));
    input.type_text("\xC3\xA9");  // é
    EXPECT_EQ(input.text_typed(), "");  // not before the frame's input phase
    world.run_frame(0.016f);
    // The erasure stays in the stream as a '\b' character. Nothing is removed here; whoever reads
    // the stream applies it to its own text, which is why its place between "b" and "é" matters.
    EXPECT_EQ(input.text_typed(), "ab\b\xC3\xA9");
    world.run_frame(0.016f);
    EXPECT_EQ(input.text_typed(), "");
}

TEST(InputFieldTyping, Table) {
    struct Case {
        const char* name;
        std::string start;
        int limit;
        std::string typed;
        std::string expected;
        // Expected return value of type: true when the text ended up different, false when the
        // typed characters had no effect.
        bool changed;
    };
    const std::string b(1, Input::kBackspaceChar);
    // A limit of 0 means no limit. In the typing-order case "ab" plus "c" gives "abc", two
    // erasures leave "a", and "x" makes "ax"; applying the erasures first would give another
    // result. In the malformed case 0xC3 asks for a continuation byte, but '(' follows, so 0xC3
    // goes and '(' stays; the cut sequence at the end goes too.
    const std::vector<Case> cases = {
        {"appends", "de", 0, "mo", "demo", true},
        {"erases the last character", "demo", 0, b, "dem", true},
        {"erases and types in typing order", "ab", 0, "c" + b + b + "x", "ax", true},
        {"erasing an empty field changes nothing", "", 0, b + b, "", false},
        {"erases a whole two-byte character", "a\xC3\xA9", 0, b, "a", true},
        {"erases a whole four-byte character", "\xF0\x9F\x98\x80", 0, b, "", true},
        {"stops at the limit in code points", "\xC3\xA9\xC3\xA9", 3, "xyz", "\xC3\xA9\xC3\xA9x", true},
        {"an erasure makes room under the limit", "abc", 3, b + "Z", "abZ", true},
        {"drops control characters", "", 0, "a\tb\nc\x7F", "abc", true},
        {"drops malformed bytes alone", "", 0, "a\xFF\xC3(b\xE2\x82", "a(b", true},
        {"drops overlong forms and surrogates", "", 0, "\xC0\xAF\xED\xA0\x80ok", "ok", true},
    };
    for (const Case& c : cases) {
        InputField field;
        field.text = c.start;
        field.character_limit = c.limit;
        EXPECT_EQ(field.type(c.typed), c.changed) << c.name;
        EXPECT_EQ(field.text, c.expected) << c.name;
    }
}

// Two fields with colliders in front of the main camera and an empty spot
// beside them; the mouse at the screen centre looks straight ahead.
class FocusFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Object& camera = world.create_object("Main Camera");
        camera.set_tag("MainCamera");
        camera.add_component<engine::Camera>();
        // The fields stand 3 units apart at depth 5, so over(0), over(3) and over(-3) give three
        // separate rays: the first field, the second, and empty space.
        first = &field_at("First", {0.0f, 0.0f, 5.0f});
        second = &field_at("Second", {3.0f, 0.0f, 5.0f});
    }
    InputField& field_at(const char* name, engine::Vec3 position) {
        engine::Object& o = world.create_object(name);
        o.transform().set_position(position);
        o.add_component<engine::BoxCollider>();
        return o.add_component<InputField>();
    }
    // Screen point whose ray passes through world point (x, 0, 5).
    engine::Vec2 over(float x) {
        const engine::Vec2 screen = world.screen_size();
        engine::Camera* camera = world.main_camera();
        // Half the height the camera sees at depth 5. Dividing by 360 instead of 180 halves the
        // angle while turning degrees into radians. With a field of view of 60 this is 5 *
        // tan(30°), about 2.89, so x = 3 lands about 1.04 half screen heights right of the centre.
        // The horizontal offset is scaled by the height as well, because the field of view is
        // vertical. This holds for a camera at the origin looking along z.
        const float half_height = 5.0f * std::tan(camera->field_of_view * 3.14159265f / 360.0f);
        return {screen.x / 2.0f + x / half_height * (screen.y / 2.0f), screen.y / 2.0f};
    }
    void click(engine::Vec2 at) {
        world.input().click_mouse(at);
        world.run_frame(0.016f);
    }
    void type(const std::string& text) {
        world.input().type_text(text);
        world.run_frame(0.016f);
    }

    World world;
    InputField* first = nullptr;
    InputField* second = nullptr;
};

TEST_F(FocusFixture, PressFocusesTheFieldAndTypedTextGoesOnlyThere) {
    type("lost");  // nothing focused yet
    EXPECT_EQ(first->text, "");
    click(over(0.0f));
    EXPECT_EQ(world.text_focus().focused(), first);
    // The field ends up with exactly "demo", which also shows that the "lost" typed before the
    // click was dropped and not kept for the first field to gain focus.
    type("demo");
    EXPECT_EQ(first->text, "demo");
    click(over(3.0f));
    EXPECT_EQ(world.text_focus().focused(), second);
    // Both characters and the erasure arrive in one frame: "x" is typed, erased, and "y" remains.
    type("x" + std::string(1, Input::kBackspaceChar) + "y");
    EXPECT_EQ(first->text, "demo");
    EXPECT_EQ(second->text, "y");
}

TEST_F(FocusFixture, PressElsewhereClearsAndADisabledFieldTakesNothing) {
    click(over(0.0f));
    click(over(-3.0f));  // nothing there
    EXPECT_EQ(world.text_focus().focused(), nullptr);
    type("a");
    EXPECT_EQ(first->text, "");

    // Sets the focus directly, with no mouse press, so the steps below depend on the enabled state
    // alone.
    world.text_focus().focus(first);
    // Disabling does not take the focus away. "b" is lost while the field is disabled, and "c"
    // arrives after enabling without another click.
    first->set_enabled(false);
    type("b");
    EXPECT_EQ(first->text, "");
    first->set_enabled(true);
    type("c");
    EXPECT_EQ(first->text, "c");

    // The focus must not keep pointing at a destroyed field; after the next frame it reads as
    // null.
    first->object().destroy();
    world.run_frame(0.016f);
    EXPECT_EQ(world.text_focus().focused(), nullptr);
}

TEST_F(FocusFixture, ScreenOverlayHitComesBeforeTheSceneBehindIt) {
    engine::Object& overlay_button = world.create_object("Overlay Button");
    int overlay_clicks = 0;
    overlay_button.add_component<engine::EventTrigger>().add(engine::PointerEvent::Click,
                                                              Callback_Delegate::unbound([&] { ++overlay_clicks; }));
    // Stands in for the overlay's hit test: the left quarter of the screen belongs to the button,
    // and null elsewhere lets the scene be asked. The lambda holds references to locals of this
    // test, which live until the last click.
    world.mouse_pointer().screen_ray_cast = [&](engine::Vec2 at) -> engine::Object* {
        return at.x < world.screen_size().x / 4.0f ? &overlay_button : nullptr;
    };
    click(over(0.0f));  // no overlay there: the scene's field
    EXPECT_EQ(world.text_focus().focused(), first);
    // The press lands on the overlay button, which has no InputField, so it counts as a press
    // elsewhere and the first field loses the focus.
    click({10.0f, 10.0f});
    EXPECT_EQ(overlay_clicks, 1);
    EXPECT_EQ(world.text_focus().focused(), nullptr);
}

}  // namespace
}  // namespace engine_test
