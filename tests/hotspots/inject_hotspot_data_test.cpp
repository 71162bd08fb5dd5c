// The older injector on a small template of its own: placement at 200, the
// style-1 grow by kind code, the delayed title steps of grow and shrink, the
// 5 s fade driver and the icon taken from the story's media list.
#include "hotspots/InjectHotspotData.h"

#include <gtest/gtest.h>

#include "hotspot_fixture.h"

namespace hotspot_test {
namespace {

// The pointers are borrowed from the world that creates the objects, so a template is usable only
// while that world lives.
struct OldTemplate {
    InjectHotspotData* injector = nullptr;
    engine::Animator* anim = nullptr;
    engine::Image* fade_image = nullptr;
};

// Each call makes its own root, so a test can build a second template in the same world without
// disturbing the first.
OldTemplate make_old(engine::World& world) {
    OldTemplate t;
    engine::Object& root = world.create_object("Old");
    t.injector = &root.add_component<InjectHotspotData>();
    t.anim = &root.add_component<engine::Animator>();
    t.injector->open_title_anim = *t.anim;
    auto text = [&](const char* name) {
        return engine::Weak<engine::Text>(world.create_object(name, &root).add_component<engine::Text>());
    };
    auto image = [&](const char* name) {
        return engine::Weak<engine::Image>(world.create_object(name, &root).add_component<engine::Image>());
    };
    t.injector->title_txt = text("title");
    t.injector->over_title_txt = text("over");
    t.injector->popup_bar_title_txt = text("bar");
    t.injector->type_icon = image("icon");
    t.injector->hotspot_bg = image("bg");
    t.injector->open_hotspot_bg = image("open bg");
    t.injector->popup_top_bar_bg = image("bar bg");
    engine::Object& panel = world.create_object("panel", &root);
    // The closed popup panel is what lets the type icon come back after a shrink.
    panel.set_active(false);
    t.injector->popup_panel = panel.weak();
    t.injector->my_rect_transform = world.create_object("rect", &root).add_component<engine::RectTransform>();
    t.injector->default_type_icon_sprite = std::make_shared<engine::Sprite>();
    t.fade_image = image("fade").get();
    // Alpha starts at 0 and climbs at 1 per second towards a cap of 100, so a 5 s run ends near
    // 5.0. The cap is far out of reach and only the time limit can stop the fade.
    t.fade_image->color.a = 0.0f;
    Fade_Elements e;
    e.image_to_fade = *t.fade_image;
    e.max_alpha_value = 100.0f;
    e.fade_speed = 1.0f;
    t.injector->fade_elements.push_back(e);
    return t;
}

using OldInjector = HotspotScene;

TEST_F(OldInjector, PlacesAtTwoHundredAndGrowsByCode) {
    OldTemplate plain = make_old(world);
    InjectHotspotData_Args a;
    // Placement negates x and multiplies each axis by 200: (1, 0.5, 2) becomes (-200, 100, 400).
    a._x = "1";
    a._y = "0.5";
    a._z = "2";
    // The tag is dropped with nothing put in its place, so the title reads "AB".
    a._title = "A<br>B";
    a._title_color = "FF0000";
    a._title_bg = "00FF00";
    // An unreadable alpha gives 0 and the injection still succeeds, unlike an unreadable position.
    a._title_bg_alpha = "x";
    a._hotspot_style = "1";
    a._type = "5";
    ASSERT_TRUE(plain.injector->Inject_Data(nullptr, a).ok());
    EXPECT_TRUE(engine::approx_equal(plain.injector->transform().position(), {-200, 100, 400}));
    EXPECT_EQ(plain.injector->title_txt->text, "AB");
    EXPECT_TRUE(engine::approx_equal(plain.injector->over_title_txt->color, {1, 0, 0, 1}));
    EXPECT_TRUE(engine::approx_equal(plain.injector->hotspot_bg->color, {0, 1, 0, 0}));
    EXPECT_TRUE(plain.anim->played().empty());  // code 5 never grows
    EXPECT_EQ(plain.injector->type_icon->sprite, plain.injector->default_type_icon_sprite);

    OldTemplate grows = make_old(world);
    a._type = "2";
    ASSERT_TRUE(grows.injector->Inject_Data(nullptr, a).ok());
    EXPECT_EQ(grows.anim->played(), std::vector<std::string>{"Grow"});
    EXPECT_FALSE(grows.injector->type_icon->object().active_self());
    // Switched off by hand so that the delayed step, which switches it on, can be seen. The checks
    // at 0.04 s and 0.07 s bracket its delay.
    grows.injector->title_txt->set_enabled(false);
    world.run_for(0.04f, 0.01f);
    EXPECT_FALSE(grows.injector->title_txt->enabled());
    world.run_for(0.03f, 0.01f);
    EXPECT_TRUE(grows.injector->title_txt->enabled());

    grows.injector->Shrink();
    // The checks at 0.14 s and 0.16 s bracket the delayed end of the shrink.
    world.run_for(0.14f, 0.01f);
    EXPECT_TRUE(grows.injector->title_txt->enabled());
    world.run_for(0.02f, 0.01f);
    EXPECT_FALSE(grows.injector->title_txt->enabled());
    EXPECT_TRUE(grows.injector->type_icon->object().active_self());  // the popup panel is closed
}

TEST_F(OldInjector, FadeDriverRunsFiveSecondsAndIconComesFromTheMediaList) {
    add_media(12, "http://x/media/first.png");
    add_media(12, "http://x/media/icon.png");  // the last record with the id wins
    // Only the second address has a file behind it, and the width of 20 read back below proves
    // that this image was loaded.
    write_png("icon.png", 20, 10);
    OldTemplate t = make_old(world);
    InjectHotspotData_Args a;
    a._transition_image = "12";
    a._icon_scale_multiplier = "2";
    ASSERT_TRUE(t.injector->Inject_Data(nullptr, a).ok());
    ASSERT_TRUE(t.injector->sprite);
    EXPECT_EQ(t.injector->sprite->texture->width, 20);
    EXPECT_FLOAT_EQ(t.injector->my_rect_transform->transform().local_scale().x, 2.0f);

    t.injector->fade_type = 1;
    // Six seconds outlast the driver, which sets fade_type back to 0 by itself. With 0.1 s frames
    // the sum may be one step off 5.0, hence the tolerance of 0.15.
    world.run_for(6.0f, 0.1f);
    EXPECT_EQ(t.injector->fade_type, 0);
    EXPECT_NEAR(t.fade_image->color.a, 5.0f, 0.15f);  // stepped for 5 s only

    InjectHotspotData_Args bad;
    // A position that is not a number fails the whole injection.
    bad._x = "left";
    EXPECT_FALSE(make_old(world).injector->Inject_Data(nullptr, bad).ok());
}

}  // namespace
}  // namespace hotspot_test
