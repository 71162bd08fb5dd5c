// A mouse or touch click on a web panel, through the World's pointer pass:
// the point where the pointer met the page surface becomes the page's click
// point, as the gaze's and the controller's clicks work it out; one press and
// release on the panel is one page click, and nothing else clicks it - a
// resting pointer, a press that ends elsewhere, or a control in front.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/input/ReticleAndFillbar.h"
#include "core/input/reticle_prefab.h"
#include "engine/collider.h"
#include "engine/input.h"
#include "web_hotspot_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using web_test::kDt;

constexpr Vec3 kPanelAt{0.0f, 0.0f, 10.0f};

class PageClickTest : public web_test::WebHotspotTest {
protected:
    PageClickTest() : camera_(make_camera()), reticle_(input::build_reticle(world_, &camera_)) {
        // As on a desktop: the flat view's middle is no pointer.
        world_.gaze_pointer().enabled = false;
        reticle_.gaze_interactable = true;
        hotspot_ = make_hotspot("Hotspot", Hotspot_Type::INFO, kPanelAt);
        // Hotspots face the viewer at the origin, as the scene turns them.
        hotspot_.hotspot->transform().look_at({0.0f, 0.0f, 0.0f});
        EXPECT_TRUE(hotspot_.panel->Init("<p>page</p>", "", 1.0f, 1.0f).ok());
        world_.run_frame(kDt);
    }

    // Where the camera (at the origin, looking down +z) shows the point
    // `offset` (world units, x to the viewer's right, y up) of the panel's
    // plane, in pixels from the screen's lower-left corner.
    Vec2 screen_point(Vec2 offset) const {
        const Vec2 screen = world_.screen_size();
        const float tan_half = std::tan(camera_.get_component<engine::Camera>()->field_of_view * 3.14159265f / 360.0f);
        const float aspect = screen.x / screen.y;
        return {(offset.x / (kPanelAt.z * tan_half * aspect) + 1.0f) * 0.5f * screen.x,
                (offset.y / (kPanelAt.z * tan_half) + 1.0f) * 0.5f * screen.y};
    }

    void move(Vec2 at) {
        world_.input().move_mouse_to(at);
        world_.run_frame(kDt);
    }
    void press(Vec2 at) {
        world_.input().move_mouse_to(at);
        world_.input().press_mouse(engine::MouseButton::Left);
        world_.run_frame(kDt);
    }
    void release(Vec2 at) {
        world_.input().move_mouse_to(at);
        world_.input().release_mouse(engine::MouseButton::Left);
        world_.run_frame(kDt);
    }
    int clicks() const { return static_cast<int>(hotspot_.hotspot->clicks.size()); }

    engine::Object& camera_;
    ReticleAndFillbar& reticle_;
    web_test::WebHotspot hotspot_;
};

TEST_F(PageClickTest, AClickOnThePanelClicksThePageAtThePointUnderThePointer) {
    // The panel is 1 x 1 world units; the page's (0, 0) is the viewer's
    // top-left of it, (1, 1) its bottom-right.
    struct Case {
        const char* name;
        Vec2 offset;  // on the panel, from its middle, as the viewer sees it
        int fingers;
        Vec2 point;  // the page's click point
    };
    const Case cases[] = {
        {"middle", {0.0f, 0.0f}, 0, {0.5f, 0.5f}},
        {"upper left", {-0.25f, 0.25f}, 0, {0.25f, 0.25f}},
        {"lower right", {0.4f, -0.3f}, 0, {0.9f, 0.8f}},
        {"near the lower-left corner", {-0.45f, -0.45f}, 0, {0.05f, 0.95f}},
        {"a finger's tap", {0.3f, 0.35f}, 1, {0.8f, 0.15f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_.input().set_touch_count(c.fingers);
        const int before = clicks();
        const Vec2 at = screen_point(c.offset);
        press(at);
        release(at);
        ASSERT_EQ(clicks(), before + 1) << "one press and release, one page click";
        const Vec2 got = hotspot_.hotspot->clicks.back();
        EXPECT_NEAR(got.x, c.point.x, 1e-3f);
        EXPECT_NEAR(got.y, c.point.y, 1e-3f);
        // Away between cases, so each starts with an enter.
        world_.input().set_touch_count(0);
        move({0.0f, 0.0f});
    }
    // The page itself got each of them, once.
    platform::FakeWebView* view = web_->last();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->clicks.size(), std::size(cases));
    EXPECT_NEAR(view->clicks[2].x, 0.9f, 1e-3f);
    EXPECT_NEAR(view->clicks[2].y, 0.8f, 1e-3f);
}

TEST_F(PageClickTest, OnlyAPressAndReleaseOnThePanelClicksIt) {
    const Vec2 on = screen_point({0.1f, 0.1f});
    const Vec2 off = screen_point({3.0f, 0.0f});  // beside the panel
    // Resting on the page, long past a reticle's fill: nothing is clicked and
    // nothing is armed.
    move(on);
    world_.run_for(4.0f, kDt);
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(reticle_.callback_delegate.empty());
    // Pressed on the page, released beside it; pressed beside, released on it.
    press(on);
    release(off);
    press(off);
    release(on);
    EXPECT_EQ(clicks(), 0);
    // Held on the page over many frames, then released there: one click.
    press(on);
    world_.run_for(1.0f, kDt);
    EXPECT_EQ(clicks(), 0) << "a press alone clicks nothing";
    release(on);
    EXPECT_EQ(clicks(), 1);
    world_.run_for(2.0f, kDt);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(PageClickTest, AControlInFrontOfThePageTakesTheClick) {
    engine::Object& in_front = world_.create_object("In front");
    in_front.transform().set_position({0.2f, 0.0f, 5.0f});
    in_front.add_component<engine::BoxCollider>().size = {0.2f, 0.2f, 0.2f};
    // Where the control covers the page, the page is not clicked; beside it, it is.
    const Vec2 covered = screen_point({0.4f, 0.0f});
    press(covered);
    release(covered);
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(world_.mouse_pointer().hovered(), &in_front);
    const Vec2 beside = screen_point({-0.3f, 0.0f});
    press(beside);
    release(beside);
    ASSERT_EQ(clicks(), 1);
    EXPECT_NEAR(hotspot_.hotspot->clicks[0].x, 0.2f, 1e-3f);
}

}  // namespace
