// The developer aids: their key presses, logs and the thumbnail rows.
#include <gtest/gtest.h>

#include <memory>

#include "base/log.h"
#include "core/devtools/developer_tests.h"
#include "engine/event_trigger.h"
#include "engine/mesh.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/world.h"

namespace {

constexpr float kDt = 0.02f;

// Runs one frame with the key down and one after its release, so a second call with the same key
// is a fresh press and not a continued hold.
void press(engine::World& world, engine::Key key) {
    world.input().press_key(key);
    world.run_frame(kDt);
    world.input().release_key(key);
    world.run_frame(kDt);
}

TEST(DeveloperTests, EventTestLogsOnEachPointerEvent) {
    engine::World world;
    engine::Object& o = world.create_object("Target");
    o.add_component<EventTest>();
    world.run_frame(kDt);
    // The test adds no EventTrigger itself, so one found here came with EventTest.
    auto* trigger = o.get_component<engine::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    base::LogCapture log;
    trigger->raise(engine::PointerEvent::Click);
    trigger->raise(engine::PointerEvent::Enter);
    trigger->raise(engine::PointerEvent::Exit);
    EXPECT_TRUE(log.contains("1"));
    EXPECT_TRUE(log.contains("2"));
    EXPECT_TRUE(log.contains("3"));
}

TEST(DeveloperTests, SwitchTestCases) {
    struct Case {
        int i;
        const char* text;  // nullptr: nothing
    };
    // Values 1 to 4 each have their own message. 5 and 0 lie just outside that range and must log
    // neither wording.
    for (const Case& c : {Case{1, "case is 1"}, Case{2, "case is 2"}, Case{3, "It IS 3"}, Case{4, "It IS 4"},
                          Case{5, nullptr}, Case{0, nullptr}}) {
        // A new world for each case leaves just one SwitchTest to react to the key.
        engine::World world;
        world.create_object("Switch").add_component<SwitchTest>().i = c.i;
        world.run_frame(kDt);
        // Opened after the first frame, so start-up messages cannot satisfy or spoil the checks.
        base::LogCapture log;
        press(world, engine::Key::A);
        if (c.text)
            EXPECT_TRUE(log.contains(c.text)) << c.i;
        else
            EXPECT_FALSE(log.contains("case is") || log.contains("It IS")) << c.i;
    }
}

// Sets up a PosTest whose rows and thumbnails come from small factory functions, then runs one
// frame so the component is running before a test presses A. Tests choose the holder size and the
// thumbnail count after that frame, so the layout has to read both at the time of the key press.
class PosTestScene : public ::testing::Test {
protected:
    PosTestScene() {
        engine::Object& o = world.create_object("PosTest");
        pos = &o.add_component<PosTest>();
        engine::Object& holder = world.create_object("Holder", &o);
        holder_rect = &holder.add_component<engine::RectTransform>();
        pos->radial_thumbs_holder = *holder_rect;
        pos->container = world.create_object("Container", &o).weak();
        pos->radial_thumb = [](engine::World& w) -> engine::Object& {
            engine::Object& t = w.create_object("Thumb");
            t.add_component<engine::RectTransform>().set_size({75, 75});
            return t;
        };
        pos->row_template = [](engine::World& w) -> engine::Object& {
            engine::Object& r = w.create_object("Row");
            r.add_component<engine::RectTransform>();
            return r;
        };
        // Each thumbnail is 75 wide but takes up 80, which leaves 5 units of spacing.
        pos->thumb_width_with_offset = 80.0f;
        world.run_frame(kDt);
    }
    engine::World world;
    // Both pointers are borrowed from world, which owns the components.
    PosTest* pos = nullptr;
    engine::RectTransform* holder_rect = nullptr;
};

TEST_F(PosTestScene, SevenThumbnailsThreePerRow) {
    holder_rect->set_size({260, 80});  // 240 / 80 = 3
    pos->number = 7;
    base::LogCapture log;
    press(world, engine::Key::A);
    // Seven thumbnails at three per row give rows of 3, 3 and 1.
    ASSERT_EQ(pos->containers.size(), 3u);
    EXPECT_EQ(holder_rect->anchored_position_3d().y, 160.0f);
    EXPECT_EQ(pos->containers[0]->object().child_count(), 3);
    EXPECT_EQ(pos->containers[2]->object().child_count(), 1);
    // The last row is only as wide as its single slot of 80, and its y is two steps of 80 below
    // the first row.
    EXPECT_EQ(pos->containers[2]->rect_size().x, 80.0f);
    EXPECT_EQ(pos->containers[2]->anchored_position_3d().y, -160.0f);
    // Third thumbnail of the first row: two slots of 80 plus 2.5, which equals half the 5-unit
    // spacing.
    EXPECT_FLOAT_EQ(pos->thumbs_rects[2]->anchored_position().x, 162.5f);
    EXPECT_TRUE(log.contains("Exit"));

    // Again: the earlier copies go and the layout is the same.
    press(world, engine::Key::A);
    // Without clearing the lists first, the second press would leave 14 thumbnails and 6 rows.
    EXPECT_EQ(pos->thumbs.size(), 7u);
    EXPECT_EQ(pos->containers.size(), 3u);
}

// A width of 30 holds no whole slot of 80, so the per-row count would come out as zero. At least
// one thumbnail per row has to be placed, which gives two rows for two thumbnails.
TEST_F(PosTestScene, NarrowHolderDoesNotDivideByZero) {
    holder_rect->set_size({30, 80});
    pos->number = 2;
    press(world, engine::Key::A);
    EXPECT_EQ(pos->containers.size(), 2u);
}

TEST(DeveloperTests, VertexTestNeedsBothVertices) {
    // The mesh has three vertices, so index 2 is the last valid one and 7 is out of range.
    for (int v_2 : {2, 7}) {
        engine::World world;
        engine::Object& o = world.create_object("Mesh");
        auto& filter = o.add_component<engine::MeshFilter>();
        filter.mesh = std::make_shared<engine::Mesh>();
        filter.mesh->set_vertices({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
        auto& test = o.add_component<VertexTest>();
        test.mesh_filter = filter;
        test.v_1 = 0;
        test.v_2 = v_2;
        test.small_cube = [](engine::World& w) -> engine::Object& { return w.create_object("Cube"); };
        engine::Object& bar = world.create_object("Bar");
        test.image_rect = bar.add_component<engine::RectTransform>();
        // A starting width of 7 differs from the measured distance of 3, so an untouched bar can
        // be told from a resized one.
        test.image_rect->set_size({7, 7});
        world.run_frame(kDt);
        press(world, engine::Key::U);
        if (v_2 == 2) {
            ASSERT_EQ(test.cubes.size(), 2u);
            // The bar takes the distance between vertex 0 at x = 0 and vertex 2 at x = 3.
            EXPECT_FLOAT_EQ(test.image_rect->rect_size().x, 3.0f);
            EXPECT_FLOAT_EQ(bar.transform().position().x, 4.5f);
        } else {
            // The valid first vertex still gets its cube, but the missing second one leaves
            // nothing to measure and the bar keeps its size.
            EXPECT_EQ(test.cubes.size(), 1u);
            EXPECT_FLOAT_EQ(test.image_rect->rect_size().x, 7.0f);
        }
    }
}

TEST(DeveloperTests, TextAdvancesAreSummed) {
    engine::World world;
    engine::Object& o = world.create_object("Text");
    auto& text = o.add_component<engine::Text>();
    text.text = "Ccc";
    auto& test = o.add_component<textmeshprotest>();
    test.tm = text;
    // Supplies the advances directly, so the sum does not depend on a font: 10 + 6 + 6 = 22 for
    // "Ccc".
    test.f = [](char32_t c) { return c == U'C' ? 10.0f : 6.0f; };
    world.run_frame(kDt);
    press(world, engine::Key::R);
    EXPECT_FLOAT_EQ(test.width, 22.0f);
    // The width is not reset between calls, so a second run adds another 22 to the total.
    test.RE();
    EXPECT_FLOAT_EQ(test.width, 44.0f);
}

}  // namespace
