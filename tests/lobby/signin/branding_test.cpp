// The branding template (record, stored keys, fetch and logo download) and
// its application to the lobby (logo fitting, colour groups, built-in schemes).
#include <gtest/gtest.h>

#include <cmath>

#include "lobby/ZarnVersionInfo.h"
#include "render/text/FontManagerZarn.h"
#include "lobby/Templating.h"
#include "lobby/ZarnVerticalTextAlign.h"
#include "platform/files/file_system.h"
#include "sign_in_fixture.h"

namespace signin_test {
namespace {

// ---- The record and its keys ----

TEST(TemplateRecord, RoundTripsEveryMemberThroughItsKeys) {
    auto parsed = Template::FromJson(template_reply());
    ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
    EXPECT_EQ(parsed->id, 3);
    EXPECT_EQ(parsed->_virtual, 1);
    EXPECT_EQ(parsed->message, "ok");
    EXPECT_EQ(parsed->color_secondary_text, "#00FF00");

    // Saving and loading through the same store must give back an equal record, which also covers
    // members that have no check of their own here.
    platform::MemorySettings settings;
    ASSERT_TRUE(parsed->Save(settings).ok());
    // Stored keys are the member name behind "t_", with two exceptions: _virtual is kept as
    // t_virtual and message as t_messages. The checks for t__virtual and t_message guard those
    // spellings, since a renamed key would make templates already saved on a device load as empty.
    EXPECT_EQ(settings.get_int("t_virtual"), 1);
    EXPECT_EQ(settings.get_string("t_messages"), "ok");
    EXPECT_EQ(settings.get_int("t_id"), 3);
    EXPECT_FALSE(settings.has("t__virtual"));
    EXPECT_FALSE(settings.has("t_message"));
    EXPECT_EQ(settings.get_string("t_id", "text"), "text");  // an int setting, not text
    EXPECT_EQ(Template::Load(settings), *parsed);
}

TEST(TemplateRecord, MissingMembersGiveZerosAndEmptyTexts) {
    auto half = Template::FromJson(R"({"guid":"g","logo":"l.png","color_primary":"#fff","type":"success"})");
    ASSERT_TRUE(half.ok());
    EXPECT_EQ(half->id, 0);
    EXPECT_EQ(half->color_secondary, "");
    platform::MemorySettings empty;
    // An empty store loads as a default-constructed record and not as an error, so comparing with
    // Template{} is the way to ask whether anything was stored.
    EXPECT_EQ(Template::Load(empty), Template{});
}

TEST(TemplateRecord, IntsAsDecimalTextAreReadOtherTypesAreMalformed) {
    auto text_id = Template::FromJson(R"({"id":"12","type":"success"})");
    ASSERT_TRUE(text_id.ok());
    EXPECT_EQ(text_id->id, 12);
    // In order: text that is no number, a fraction, a number where text belongs, an array where
    // text belongs, an array as the whole document, a bare word that is not JSON, and a whole
    // number too large for a 32-bit int. None may be rounded, cut or replaced by zero; the parse
    // as a whole fails.
    for (const char* bad : {R"({"id":"twelve"})", R"({"id":1.5})", R"({"guid":7})", R"({"color_primary":["#fff"]})",
                            R"(["success"])", "success", R"({"id":99999999999})"}) {
        EXPECT_FALSE(Template::FromJson(bad).ok()) << bad;
    }
}

TEST(SafeFileName, AcceptsOnlyOneFileName) {
    EXPECT_TRUE(signin::is_safe_file_name("tpl-1_A.b"));
    // The name becomes one component of the logo's path, so separators of either kind, a leading
    // dot, blanks, line breaks and empty text are refused. A dot further inside is fine, as in
    // "tpl-1_A.b".
    for (const char* bad : {"", "../x", "a/b", ".hidden", "a\\b", "a b", "x\n"}) {
        EXPECT_FALSE(signin::is_safe_file_name(bad)) << bad;
    }
}

// ---- Fetch and storage through the sign-in ----

class BrandingTest : public SignInFixture {
protected:
    // Where the lobby keeps a downloaded logo: the template's guid is the file name. The default
    // is the guid that the fixture's usual template reply carries.
    std::string logo_file(const std::string& guid = "tpl-1") const {
        return data.path() + "/Zarn360Data/ClientLogos/" + guid + ".png";
    }
    // Counts only the template requests sent to the customer's server, so a test can tell a fresh
    // fetch from the use of the stored template.
    int template_requests() const { return count_sent(std::string(kBase) + "api/clientData"); }
};

TEST_F(BrandingTest, ANewServerFetchesTheTemplateAndLogoTheSameServerAppliesTheStoredOne) {
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(template_requests(), 1);
    EXPECT_EQ(settings->get_string("t_guid"), "tpl-1");
    // This key remembers which server the stored template came from. The second sign-in below
    // compares equal and skips the request.
    EXPECT_EQ(settings->get_string("last_client_domain"), kBase);
    EXPECT_TRUE(platform::file_exists(logo_file()));  // ClientLogos did not exist: it was made
    EXPECT_FALSE(panel.loading_panel->active_self());
    ASSERT_NE(panel.logo->texture, nullptr);
    EXPECT_EQ(panel.logo->texture->width, 600);
    // The picture is twice as wide as high. Limited to 300 wide it would be 300x150, still above
    // the 130 limit for the height, so it shrinks further to 260x130.
    EXPECT_EQ(panel.templating->logo_size().x, 260.0f);
    EXPECT_EQ(panel.templating->logo_size().y, 130.0f);
    EXPECT_EQ(panel.name_label->color, *engine::parse_html_color("#FFFFFF"));
    EXPECT_EQ(panel.login->current_template.guid, "tpl-1");

    // Signing out must leave the stored template and its server in place, otherwise the next
    // sign-in would ask again and the count would become 2.
    panel.login->Sign_Out();
    sign_in_and_wait();
    EXPECT_EQ(template_requests(), 1);  // same server: the stored template, no request
    EXPECT_EQ(panel.login->current_template.guid, "tpl-1");
}

TEST_F(BrandingTest, StartUpAppliesTheStoredTemplateWithoutAskingTheServer) {
    auto stored = Template::FromJson(template_reply());
    ASSERT_TRUE(stored.ok());
    // Template, server address and logo file are put in place before build(), because the stored
    // branding is applied while the lobby starts. The logo has to sit under the template's guid to
    // be found.
    ASSERT_TRUE(stored->Save(*settings).ok());
    ASSERT_TRUE(settings->set_string("last_client_domain", kBase).ok());
    ASSERT_TRUE(platform::create_directories(data.path() + "/Zarn360Data/ClientLogos").ok());
    ASSERT_TRUE(platform::write_text_atomic(logo_file(), png_bytes(300, 200)).ok());
    build();
    EXPECT_TRUE(http->sent().empty());
    EXPECT_EQ(panel.login->current_template.guid, "tpl-1");
    EXPECT_EQ(panel.user_login_panel->get_component<engine::Image>()->color, *engine::parse_html_color("#102030"));
    // 300x200 exceeds only the height limit: 130/200 is 0.65, and 300 times 0.65 is 195.
    EXPECT_EQ(panel.templating->logo_size().x, 195.0f);
    EXPECT_FALSE(panel.loading_panel->active_self());
}

TEST_F(BrandingTest, WithNoStoredTemplateTheLobbyKeepsItsDefaultColours) {
    build();
    // With nothing stored the result equals an empty record, and the lobby falls back to the
    // colours set on the templating component without showing a logo.
    EXPECT_EQ(panel.login->Load_Saved_Template(), Template{});
    EXPECT_EQ(panel.user_login_panel->get_component<engine::Image>()->color, panel.templating->primary_default_images);
    EXPECT_EQ(panel.logo->texture, nullptr);
}

TEST_F(BrandingTest, AReplyWithoutSuccessOrMalformedTakesTheFailureRoad) {
    // Three ways to fail: valid JSON that does not report success, a success reply whose id cannot
    // be read, and text that merely contains the word success. Looking for that word in the raw
    // reply would let the last one through.
    for (const char* reply : {R"({"error":"no template"})", R"({"type":"success","id":"x"})", "success <html>"}) {
        SCOPED_TRACE(reply);
        routes[std::string(kBase) + "api/clientData"] = {200, reply, {}};
        // New settings for each reply, so the missing keys checked at the end cannot be explained
        // or hidden by an earlier round.
        settings = std::make_shared<platform::MemorySettings>();
        // Each round builds the panel in a world of its own, so this world is the one that must be
        // stepped. Its frame pump delivers the fake server's replies; without it the sign-in would
        // wait for answers that do not arrive.
        engine::World w;
        w.add_frame_pump([http = http] { http->pump(); });
        w.register_scene(0, [this](engine::World& world) {
            signin::SignInPanelOptions options;
            options.client_url = kLookup;
            panel = signin::build_sign_in_panel(world, nullptr, services(), options);
        });
        ASSERT_TRUE(w.load_scene_now(0).ok());
        type("demo", "alice", "pw");
        panel.login->Sign_In();
        w.run_for(4.0f, kDt);
        // Missing branding does not undo the sign-in: the user is in, sees the red message and is
        // not left behind the loading panel.
        EXPECT_TRUE(panel.login->logged_in);
        EXPECT_EQ(message(), "Client Server Template(Missing) Error!");
        EXPECT_EQ(panel.client_label->color, engine::Color::red());
        EXPECT_FALSE(panel.loading_panel->active_self());
        EXPECT_FALSE(settings->has("t_guid"));
        EXPECT_FALSE(settings->has("last_client_domain"));  // the next sign-in fetches again
    }
}

TEST_F(BrandingTest, ALogoReplyThatIsNoPictureKeepsTheOldLogo) {
    // Two pixels wide, so the width checked at the end identifies the old picture.
    const std::string old_logo = png_bytes(2, 2);
    ASSERT_TRUE(platform::create_directories(data.path() + "/Zarn360Data/ClientLogos").ok());
    ASSERT_TRUE(platform::write_text_atomic(logo_file(), old_logo).ok());
    // An error status with a page as its body, a success status with a body that is no picture,
    // and a success status with nothing in it. The second and third show that the status alone
    // does not decide whether the file is replaced.
    for (platform::FakeReply reply : {platform::FakeReply{404, "<html>Not Found</html>", {}},
                                      platform::FakeReply{200, "<html>not a png</html>", {}},
                                      platform::FakeReply{200, "", {}}}) {
        routes[std::string(kBase) + "storage/logos/demo.png"] = reply;
        // The sign-in of the previous round may have stored the server as known, and then the
        // template and logo would not be requested again. Removing the key forces the fetch.
        settings->delete_key("last_client_domain").ok();
        build();
        type("demo", "alice", "pw");
        sign_in_and_wait();
        EXPECT_EQ(platform::read_text(logo_file()).value_or(""), old_logo) << reply.status;
        EXPECT_FALSE(panel.loading_panel->active_self());
        ASSERT_NE(panel.logo->texture, nullptr);  // the template is applied with the old logo
        EXPECT_EQ(panel.logo->texture->width, 2);
    }
}

TEST_F(BrandingTest, AnUnsafeGuidWritesNoFile) {
    // From ClientLogos this guid climbs two folders, so the logo would land as escape.png directly
    // in the data folder. The request count of 0 shows that the name is refused before the
    // download, not just before the write.
    routes[std::string(kBase) + "api/clientData"] = {200, template_reply("../../escape"), {}};
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(count_sent(std::string(kBase) + "storage/logos/demo.png"), 0);
    EXPECT_FALSE(platform::path_exists(data.path() + "/escape.png"));
    EXPECT_FALSE(platform::path_exists(data.path() + "/Zarn360Data/escape.png"));
    EXPECT_FALSE(panel.loading_panel->active_self());
}

TEST_F(BrandingTest, BuiltInSchemesSwitchServerTemplatesOff) {
    Color_Scheme scheme;
    scheme.use_this_scheme = true;
    scheme.logo_texture = std::make_shared<engine::Texture>();
    scheme.logo_texture->width = 128;
    scheme.logo_texture->height = 256;
    scheme.primary_default_texts = engine::Color::yellow();
    configure = [scheme](signin::SignInPanel& p) {
        p.templating->hardcoded_template_on = true;
        // The first scheme is left unmarked and the second has use_this_scheme set, so the yellow
        // texts prove that the flag selects the scheme and not its place in the list.
        p.templating->color_schemes = {Color_Scheme{}, scheme};
    };
    // The store names a known server but holds no template; the built-in scheme has to apply
    // regardless.
    ASSERT_TRUE(settings->set_string("last_client_domain", kBase).ok());
    build();
    EXPECT_EQ(panel.name_label->color, engine::Color::yellow());
    // A scheme logo has its own limits of 256x140. At 128x256 only the height is too large:
    // 140/256 times 128 gives 70.
    EXPECT_EQ(panel.templating->logo_size().x, 70.0f);
    EXPECT_EQ(panel.templating->logo_size().y, 140.0f);
    routes.erase(std::string(kBase) + "api/clientData");  // would stall: it must not be asked
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(template_requests(), 0);
    EXPECT_FALSE(panel.loading_panel->active_self());
    EXPECT_EQ(panel.last_login_label->color, engine::Color::yellow());  // no template repainted it
}

// ---- Applying ----

TEST(LogoFitting, TemplateAndSchemeBoxes) {
    struct Case {
        int w, h;
        float fw, fh;
    };
    // Template logos fit into 300x130 with their proportions kept, and smaller ones are not
    // enlarged: 200x100 stays as it is. At 301x1 the width is one pixel over, so both sides are
    // divided by 301/300. At 1x1000 the height decides and the width drops to 0.13, with no
    // rounding up to a whole pixel.
    for (const Case& c : {Case{600, 300, 260, 130}, Case{200, 100, 200, 100}, Case{300, 200, 195, 130},
                          Case{300, 130, 300, 130}, Case{301, 1, 300, 1.0f / (301.0f / 300.0f)},
                          Case{1, 1000, 0.13f, 130}}) {
        auto fitted = branding::fit_template_logo(c.w, c.h);
        ASSERT_TRUE(fitted);
        EXPECT_NEAR(fitted->x, c.fw, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(fitted->y, c.fh, 1e-3) << c.w << "x" << c.h;
    }
    // The box for schemes is 256x140: 512x128 is halved to 256x64, and a picture of exactly the
    // limit keeps its size.
    for (const Case& c : {Case{512, 128, 256, 64}, Case{128, 256, 70, 140}, Case{256, 140, 256, 140}}) {
        auto fitted = branding::fit_scheme_logo(c.w, c.h);
        ASSERT_TRUE(fitted);
        EXPECT_NEAR(fitted->x, c.fw, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(fitted->y, c.fh, 1e-3) << c.w << "x" << c.h;
    }
    // A side of zero has no proportions to keep, so there is no result; callers must test for one
    // before using the size.
    EXPECT_FALSE(branding::fit_template_logo(0, 10));
    EXPECT_FALSE(branding::fit_scheme_logo(10, 0));
}

// The templating component alone, without a sign-in. Its logo folder is the temporary folder
// itself, so a logo is simply the guid plus ".png". The component asks for the guid through a
// callback that returns the member below, which lets a test switch logos by assigning guid between
// two calls.
class ApplyTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.register_scene(0, [this](engine::World& w) {
            auto& object = w.create_object("templating");
            templating = &object.add_component<AutomaticTemplating>(data.path(), [this] { return guid; });
            templating->logo = &w.create_object("logo").add_component<engine::RawImage>();
            // Loops over the addresses of the member pointers so that each group gets one element
            // of its own; the lists below are then filled from them.
            for (auto* group : {&primary_image, &secondary_image}) *group = &w.create_object("image").add_component<engine::Image>();
            for (auto* group : {&primary_text, &secondary_text}) *group = &w.create_object("text").add_component<engine::Text>();
            templating->primary_images = {primary_image};
            templating->secondary_images = {secondary_image};
            templating->primary_texts = {primary_text};
            templating->secondary_texts = {secondary_text};
            // Two unusual colours as defaults, so a fallback cannot be mistaken for a colour that
            // came from the template.
            templating->secondary_default_texts = engine::Color::cyan();
            templating->primary_default_images = engine::Color::magenta();
        });
        ASSERT_TRUE(world.load_scene_now(0).ok());
    }
    test_support::TempFolder data;
    engine::World world;
    std::string guid = "g1";
    AutomaticTemplating* templating = nullptr;
    engine::Image* primary_image = nullptr;
    engine::Image* secondary_image = nullptr;
    engine::Text* primary_text = nullptr;
    engine::Text* secondary_text = nullptr;
};

TEST_F(ApplyTemplateTest, EmptyOrUnparsableColoursTakeTheGroupDefault) {
    // The colours go, in order, to primary images, primary texts, secondary images and secondary
    // texts. The unreadable first and the empty fourth fall back to their group's default, while
    // the two between them still apply. With eight digits the last pair is the alpha value, here
    // 0x44.
    templating->Apply_Template("not-a-colour", "#0F0", "#11223344", "", "client");
    EXPECT_EQ(primary_image->color, engine::Color::magenta());
    EXPECT_EQ(primary_text->color, engine::Color::green());
    EXPECT_EQ(secondary_image->color, engine::Color::from_bytes(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(secondary_text->color, engine::Color::cyan());
    // Colour names are accepted as well as hex notation.
    templating->Apply_Template("navy", "", "", "", "client");
    EXPECT_EQ(primary_image->color, *engine::parse_html_color("navy"));
}

TEST_F(ApplyTemplateTest, ALogoFileThatIsNoPictureIsTreatedAsMissing) {
    ASSERT_TRUE(platform::write_text_atomic(data.path() + "/g1.png", png_bytes(200, 100)).ok());
    templating->Apply_Template("", "", "", "", "");
    ASSERT_NE(templating->logo->texture, nullptr);
    EXPECT_EQ(templating->logo_size().x, 200.0f);
    // Kept for comparison: neither an unreadable file nor a missing one may clear or replace the
    // logo on display.
    const auto shown = templating->logo->texture;

    guid = "g2";
    ASSERT_TRUE(platform::write_text_atomic(data.path() + "/g2.png", "<html>404</html>").ok());
    templating->Apply_Template("", "", "", "", "");
    EXPECT_EQ(templating->logo->texture, shown);
    guid = "missing";
    templating->Apply_Template("", "", "", "", "");
    EXPECT_EQ(templating->logo->texture, shown);
}

TEST_F(ApplyTemplateTest, HardCodedSchemesMakeApplyTemplateANoOp) {
    templating->hardcoded_template_on = true;
    // Black is set by hand and white is then requested, so an unchanged black shows that the call
    // returned without painting.
    primary_text->color = engine::Color::black();
    templating->Apply_Template("#fff", "#fff", "#fff", "#fff", "");
    EXPECT_EQ(primary_text->color, engine::Color::black());
    Color_Scheme no_logo;  // a scheme without a texture leaves the logo alone
    templating->Apply_Hard_Coded_Scheme(no_logo);
    EXPECT_EQ(templating->logo->texture, nullptr);
}

TEST(FontManagerZarnTest, FamiliesCountFromOneAndNeedAFont) {
    engine::World world;
    auto& fonts = world.create_object("fonts").add_component<FontManagerZarn>();
    fonts.fonts = {Font_Zarn{"Sans", {std::make_shared<engine::Font>()}, 14}, Font_Zarn{"Empty", {}, 12}};
    // The shared instance is available as soon as the component is added; no scene has been loaded
    // and no frame has run.
    EXPECT_EQ(FontManagerZarn::ins.get(), &fonts);
    // Numbers start at 1, so 0 is outside the list just as 3 is. Number 2 exists but has no font,
    // and callers get null for it too, so one null check covers these cases.
    EXPECT_EQ(fonts.family(1)->name, "Sans");
    EXPECT_EQ(fonts.family(0), nullptr);
    EXPECT_EQ(fonts.family(2), nullptr);  // no font asset: like a number outside the list
    EXPECT_EQ(fonts.family(3), nullptr);
}

TEST(ZarnVersionInfoTest, ShowsVAndTheVersion) {
    engine::World world;
    world.register_scene(0, [](engine::World& w) {
        auto& object = w.create_object("version");
        // The version is written into a Text on the same object, so that component has to be there
        // too. The "v" is added by the component and must not be part of the version passed in.
        object.add_component<engine::Text>();
        object.add_component<ZarnVersionInfo>("1.2.3");
    });
    ASSERT_TRUE(world.load_scene_now(0).ok());
    world.run_frame(0.1f);
    EXPECT_EQ(world.find_object("version")->get_component<engine::Text>()->text, "v1.2.3");
}

}  // namespace
}  // namespace signin_test

namespace signin_test {
namespace {

TEST(ElementTemplate, ColoursAlwaysFontSizeAndStyleOnlyWithAFont) {
    engine::World world;
    auto& text = world.create_object("t").add_component<engine::Text>();
    auto& image = world.create_object("i").add_component<engine::Image>();
    text.font_size = 20;
    Element_UI_Zarn element;
    element.color = engine::Color::blue();
    element.font_style = Font_Style::BOLD;
    element.font_size = 30;
    element.texts = {&text};
    element.images = {&image};
    // Bold and size 30 are set, but without a font both are ignored; style and size take effect
    // only together with a font.
    element.Apply_Template();  // no font: colour only
    EXPECT_EQ(text.color, engine::Color::blue());
    EXPECT_EQ(image.color, engine::Color::blue());
    EXPECT_EQ(text.font_style, engine::FontStyle::Normal);
    EXPECT_EQ(text.font_size, 20);

    element.font = std::make_shared<engine::Font>();
    element.font_size = 0;  // keeps the size
    element.font_style = Font_Style::ITALIC_BOLD;
    element.Apply_Template();
    EXPECT_EQ(text.font, element.font);
    EXPECT_EQ(text.font_size, 20);
    EXPECT_EQ(text.font_style, engine::FontStyle::BoldItalic);
    // NONE means that the style is left alone, not that it is reset: the text stays bold and
    // italic from the call before.
    element.font_style = Font_Style::NONE;
    element.Apply_Template();
    EXPECT_EQ(text.font_style, engine::FontStyle::BoldItalic);
}

TEST(TemplatingTest, ApplyPlacesTheSetLogosAndTheSphereLoadsItsBackground) {
    test_support::TempFolder data;
    engine::World world;
    int built_in = 0;
    std::vector<std::string> loaded;
    // Replaces the sphere with recorders: one counts uses of the built-in background, the other
    // collects the folders it is asked to load from.
    SphereBackground sphere{[] { return true; }, [&] { ++built_in; }, [&](const std::string& f) { loaded.push_back(f); }};
    Templating* templating = nullptr;
    engine::Image* login_logo = nullptr;
    engine::Image* footer = nullptr;
    world.register_scene(0, [&](engine::World& w) {
        templating = &w.create_object("templating").add_component<Templating>(data.path(), sphere);
        templating->is_3D_lobby = true;
        login_logo = &w.create_object("login").add_component<engine::Image>();
        footer = &w.create_object("footer").add_component<engine::Image>();
        templating->login_panel_logo = login_logo;
        templating->authors_footer_logo = footer;
    });
    ASSERT_TRUE(world.load_scene_now(0).ok());
    world.run_frame(0.1f);
    // The custom folder does not exist yet, so start-up settles on the built-in background, and
    // does so once.
    EXPECT_EQ(built_in, 1);

    Element_UI_Zarn element;
    element._login_panel_logo = std::make_shared<engine::Sprite>();
    templating->custom_template = {element};
    templating->Apply();
    EXPECT_EQ(login_logo->sprite, element._login_panel_logo);
    EXPECT_EQ(footer->sprite, nullptr);  // not set in the element: left as it was

    templating->Initialize_Sphere_BG();
    EXPECT_TRUE(loaded.empty());  // no folder
    const std::string folder = data.path() + "/Zarn360Data/Templating/Sphere_Background/";
    ASSERT_TRUE(platform::create_directories(folder).ok());
    // A missing folder and an empty one are treated alike: nothing is loaded. Only after a file
    // has been written does the loader run, and it receives the folder with its closing slash and
    // not the file's name.
    templating->Initialize_Sphere_BG();
    EXPECT_TRUE(loaded.empty());  // an empty folder
    ASSERT_TRUE(platform::write_text_atomic(folder + "high_0.jpg", "x").ok());
    templating->Initialize_Sphere_BG();
    EXPECT_EQ(loaded, std::vector<std::string>{folder});
}

TEST(ZarnVerticalTextAlignTest, StacksChildrenByTheirTextHeight) {
    // The width comes from the object two levels above the stack. A reference of 330 leaves 300
    // for the children, while the negative one cannot give a usable width and leads to 100.
    for (float reference_width : {330.0f, -20.0f}) {
        engine::World world;
        ZarnVerticalTextAlign* stack = nullptr;
        engine::Object* first = nullptr;
        engine::Object* second = nullptr;
        world.register_scene(0, [&](engine::World& w) {
            auto& top = w.create_object("top");
            top.add_component<engine::RectTransform>().set_size({reference_width, 400.0f});
            auto& middle = w.create_object("middle", &top);
            auto& own = w.create_object("stack", &middle);
            // Moved away from the origin beforehand, so the end of the test can tell the position
            // the stack remembers from the one it is given.
            own.add_component<engine::RectTransform>().set_anchored_position({7.0f, 7.0f});
            stack = &own.add_component<ZarnVerticalTextAlign>();
            first = &w.create_object("text", &own);
            first->add_component<engine::RectTransform>();
            first->add_component<engine::Text>().text = "hello";
            // A child without a Text counts as having no text height but still takes part in the
            // layout.
            second = &w.create_object("empty", &own);
            second->add_component<engine::RectTransform>();
        });
        ASSERT_TRUE(world.load_scene_now(0).ok());
        world.run_frame(0.1f);
        ZarnVerticalTextAlign::UpdateLayout();
        const float width = reference_width > 0 ? 300.0f : 100.0f;
        const float text_height = first->get_component<engine::Text>()->preferred_height(width);
        auto* a = first->get_component<engine::RectTransform>();
        auto* b = second->get_component<engine::RectTransform>();
        EXPECT_FLOAT_EQ(a->anchored_position().y, -10.0f);
        EXPECT_FLOAT_EQ(a->rect_width(), width);
        EXPECT_FLOAT_EQ(a->rect_height(), text_height + 2.0f);
        EXPECT_FLOAT_EQ(b->anchored_position().x, 5.0f);
        // The second child starts one text height below the first. The 2 added to a child's own
        // height is not added to the step, so with a text height of 20 the children sit at -10 and
        // -30 while the first is 22 high.
        EXPECT_FLOAT_EQ(b->anchored_position().y, -10.0f - text_height);
        EXPECT_FLOAT_EQ(b->rect_height(), 2.0f);
        auto* own = stack->_rectTransform.get();
        EXPECT_FLOAT_EQ(own->anchored_position().x, 0.0f);
        // The stack's height comes from the running offset, which is negative because positions go
        // downwards, hence the absolute value. With a text height of 20 it is |-10 - 20 - 10 - 10|
        // = 50.
        EXPECT_FLOAT_EQ(own->rect_height(), std::fabs(-10.0f - text_height - 10.0f - 10.0f));
        // _rect still holds the x from before the layout, although the transform itself has been
        // moved to 0.
        EXPECT_FLOAT_EQ(stack->_rect.x, 7.0f);
    }
}

}  // namespace
}  // namespace signin_test
