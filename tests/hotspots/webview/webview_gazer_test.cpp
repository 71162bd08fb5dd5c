// Zarn_WebView_Gazer and Zarn_WebView_Adapter: the click point from the hit,
// the hotspot found five levels up, the dwell cycle on a stepped clock, the
// controller-driven scene, and a panel that goes away while gazed at.
#include <gtest/gtest.h>

#include "base/log.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/input/reticle_prefab.h"
#include "engine/collider.h"
#include "hotspots/webview/Zarn_WebView_Adapter.h"
#include "hotspots/webview/Zarn_WebView_Gazer.h"
#include "web_hotspot_fixture.h"

namespace {

using web_test::kDt;

class GazerTest : public web_test::WebHotspotTest {
protected:
    GazerTest() : camera_(make_camera()) {
        gazer_ = &camera_.add_component<Zarn_WebView_Gazer>();
        bee_ = &world_.create_object("tracking_bee");
        gazer_->tracking_bee = bee_->weak();
        reticle_obj_ = &world_.create_object("webview_reticle");
        gazer_->webview_reticle = reticle_obj_->weak();
    }

    // An open INFO panel of 1 x 1 units in front of the camera.
    web_test::WebHotspot open_panel(const std::string& name, engine::Vec3 at) {
        web_test::WebHotspot h = make_hotspot(name, Hotspot_Type::INFO, at);
        EXPECT_TRUE(h.panel->Init("<p>page</p>", "", 1.0f, 1.0f).ok());
        world_.run_frame(kDt);  // the view reports ready and the page loads
        return h;
    }

    // Points the camera at a local point of a panel's page surface.
    void aim_at(const web_test::WebHotspot& h, engine::Vec2 local) {
        const engine::Vec3 target = h.panel->surface()->transform().transform_point({local.x, local.y, 0.0f});
        camera_.transform().set_position({target.x, target.y, 0.0f});
        camera_.transform().set_rotation(engine::Quat::identity());
    }

    engine::Object& camera_;
    Zarn_WebView_Gazer* gazer_ = nullptr;
    engine::Object* bee_ = nullptr;
    engine::Object* reticle_obj_ = nullptr;
};

TEST_F(GazerTest, TheClickPointComesFromTheHitsLocalPositionOnTheSurface) {
    web_test::WebHotspot h = open_panel("Hotspot", {0, 0, 10});
    // Wider than the page, so points past its edge can be hit: the point is
    // not clamped and y is folded to its size.
    h.panel->surface()->get_component<engine::BoxCollider>()->size = {3.0f, 3.0f, 0.01f};
    struct Case {
        engine::Vec2 local;
        engine::Vec2 cord;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.5f, 0.5f}},   {{0.5f, -0.5f}, {1.0f, 0.0f}},   {{-0.5f, -0.7f}, {0.0f, 0.2f}},
        {{-0.5f, 0.5f}, {0.0f, 1.0f}},  {{0.25f, -0.25f}, {0.75f, 0.25f}}, {{0.9f, -1.2f}, {1.4f, 0.7f}},
    };
    for (const Case& c : cases) {
        aim_at(h, c.local);
        gazer_->Click();
        ASSERT_FALSE(h.hotspot->clicks.empty());
        const engine::Vec2 got = h.hotspot->clicks.back();
        EXPECT_NEAR(got.x, c.cord.x, 1e-4f) << c.local.x << "," << c.local.y;
        EXPECT_NEAR(got.y, c.cord.y, 1e-4f) << c.local.x << "," << c.local.y;
        EXPECT_EQ(bee_->parent(), h.panel->surface());
    }
    // The page got the same points.
    platform::FakeWebView* view = web_->last();
    ASSERT_EQ(view->clicks.size(), std::size(cases));
    EXPECT_NEAR(view->clicks[4].x, 0.75f, 1e-4f);
    EXPECT_NEAR(view->clicks[4].y, 0.25f, 1e-4f);
    EXPECT_NEAR(view->clicks[5].x, 1.0f, 1e-4f) << "the web view clamps what the gazer does not";
}

TEST_F(GazerTest, OnAHotspotFacingTheViewerTheViewersTopLeftIsThePagesTopLeft) {
    web_test::WebHotspot h = make_hotspot("Hotspot", Hotspot_Type::INFO, {0, 0, 10});
    h.hotspot->transform().look_at({0, 0, 0});  // hotspots face the origin
    ASSERT_TRUE(h.panel->Init("<p>page</p>", "", 1.0f, 1.0f).ok());
    world_.run_frame(kDt);
    // The viewer looks along +z: -x is its left, +y up.
    camera_.transform().set_position({-0.25f, 0.25f, 0.0f});
    gazer_->Click();
    ASSERT_EQ(h.hotspot->clicks.size(), 1u);
    EXPECT_NEAR(h.hotspot->clicks[0].x, 0.25f, 1e-3f);
    EXPECT_NEAR(h.hotspot->clicks[0].y, 0.25f, 1e-3f);
}

TEST_F(GazerTest, TheReticleFollowsThePanelAndAClickGoesToThePanelHitLast) {
    web_test::WebHotspot a = open_panel("A", {0, 0, 10});
    web_test::WebHotspot b = open_panel("B", {5, 0, 10});
    aim_at(a, {0.1f, 0.1f});
    world_.run_frame(kDt);
    EXPECT_TRUE(reticle_obj_->active_self());
    EXPECT_EQ(gazer_->hfai.get(), a.hotspot);
    aim_at(b, {0.0f, 0.0f});
    world_.run_frame(kDt);
    EXPECT_EQ(gazer_->hfai.get(), b.hotspot);
    EXPECT_TRUE(engine::approx_equal(reticle_obj_->transform().position(),
                                     b.panel->surface()->transform().position(), 0.02f));
    camera_.transform().set_position({0, 50, 0});  // looking at nothing
    world_.run_frame(kDt);
    EXPECT_FALSE(reticle_obj_->active_self());
    EXPECT_EQ(gazer_->hfai.get(), b.hotspot) << "the last panel is kept";
}

TEST_F(GazerTest, AClickWithNoPanelEverHitLogsAndDoesNothing) {
    base::LogCapture log;
    gazer_->Click();
    EXPECT_TRUE(log.contains("hfai is null at 38 line in vvg"));
}

TEST_F(GazerTest, ASurfaceWithoutAHotspotFiveLevelsUpIsHarmless) {
    engine::Object& shallow = world_.create_object("Shallow");
    shallow.transform().set_position({0, 0, 10});
    engine::Object& surface = world_.create_object("WebViewSurface", &shallow);
    surface.add_component<engine::BoxCollider>();
    camera_.transform().set_position({0, 0, 0});
    base::LogCapture log;
    world_.run_frame(kDt);
    gazer_->Click();
    EXPECT_FALSE(gazer_->hfai);
    EXPECT_TRUE(log.contains("hfai is null at 38 line in vvg"));
}

class DwellTest : public GazerTest {
protected:
    DwellTest() : reticle_(input::build_reticle(world_, &camera_)) {
        world_.gaze_pointer().enabled = true;
        reticle_.gaze_interactable = true;
    }
    int clicks(const web_test::WebHotspot& h) const { return static_cast<int>(h.hotspot->clicks.size()); }
    ReticleAndFillbar& reticle_;
};

TEST_F(DwellTest, AGazeRestingOnThePanelClicksAfterEachFillAndStopsWhenItLeaves) {
    web_test::WebHotspot h = open_panel("Hotspot", {0, 0, 10});
    aim_at(h, {0.25f, -0.25f});
    // One fill (1 s at speed 1), then a re-arm 1 s after every click.
    world_.run_for(0.6f, kDt);
    EXPECT_EQ(clicks(h), 0);
    world_.run_for(0.8f, kDt);
    ASSERT_EQ(clicks(h), 1);
    EXPECT_NEAR(h.hotspot->clicks[0].x, 0.75f, 1e-4f);
    EXPECT_NEAR(h.hotspot->clicks[0].y, 0.25f, 1e-4f);
    world_.run_for(1.2f, kDt);
    EXPECT_EQ(clicks(h), 1) << "the re-arm waits 1 s, then a whole fill";
    world_.run_for(1.2f, kDt);
    EXPECT_EQ(clicks(h), 2);
    // Away while the re-arm is pending: no more clicks, ever.
    world_.run_for(0.3f, kDt);
    camera_.transform().set_position({0, 50, 0});
    world_.run_for(6.0f, kDt);
    EXPECT_EQ(clicks(h), 2);
    EXPECT_TRUE(reticle_.callback_delegate.empty());
}

TEST_F(DwellTest, ClosingThePanelUnderTheGazeEndsTheDwellAndItsReArm) {
    web_test::WebHotspot h = open_panel("Hotspot", {0, 0, 10});
    aim_at(h, {0.0f, 0.0f});
    world_.run_for(1.5f, kDt);
    ASSERT_EQ(clicks(h), 1);
    auto* adapter = h.panel->surface()->get_component<Zarn_WebView_Adapter>();
    ASSERT_TRUE(adapter->is_invoking("On_Hovering"));
    h.panel->object().set_active(false);  // the hotspot closes: its webview object goes inactive
    EXPECT_FALSE(adapter->is_invoking("On_Hovering"));
    world_.run_for(6.0f, kDt);
    EXPECT_EQ(clicks(h), 1);
    EXPECT_TRUE(reticle_.callback_delegate.empty());
}

TEST_F(DwellTest, AControllerDrivenSceneStartsNoFillButItsButtonClicks) {
    gazer_->interaction_type = Interaction_Type::OCULUS_CONTROLER;
    web_test::WebHotspot h = open_panel("Hotspot", {0, 0, 10});
    aim_at(h, {0.0f, -0.25f});
    world_.run_for(3.0f, kDt);
    EXPECT_EQ(clicks(h), 0);
    EXPECT_FALSE(reticle_.grow);
    // The controller ray's click (OculusController calls it through its seam).
    input::WebViewClickTarget& target = *gazer_;
    target.Click();
    ASSERT_EQ(clicks(h), 1);
    EXPECT_NEAR(h.hotspot->clicks[0].y, 0.25f, 1e-4f);
}

}  // namespace
