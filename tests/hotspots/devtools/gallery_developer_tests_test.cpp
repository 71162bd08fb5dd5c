// The gallery's developer aids: the caption log on D and the H5P size text.
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/devtools/gallery_developer_tests.h"

namespace {

// The JSON holds one entry with a picture and one without. A single press of D must log both: the
// first with its title, description and order, the second with a line saying that "picture" is
// absent.
TEST(GalleryDeveloperTests, TLogsEachCaptionOnD) {
    engine::World world;
    engine::Object& o = world.create_object("T");
    auto& text = o.add_component<engine::Text>();
    text.text = R"([{"picture":{"image_title":"Title A","image_description":"Desc A","order":"3"}},{"x":1}])";
    o.add_component<T>().text = text;
    world.run_frame(0.02f);
    // The capture starts after the first frame, so the matches below come from the frame that sees
    // the key.
    base::LogCapture log;
    world.input().press_key(engine::Key::D);
    world.run_frame(0.02f);
    EXPECT_TRUE(log.contains("Title A"));
    EXPECT_TRUE(log.contains("Desc A"));
    EXPECT_TRUE(log.contains("3"));
    EXPECT_TRUE(log.contains("no \"picture\""));
}

TEST(GalleryDeveloperTests, ParseStringTestReadsTheSizeText) {
    struct Case {
        const char* text;
        int width, height;  // 0, 0: refused
    };
    // The second text has no spaces after its colons and must still be read. The last has a
    // readable height of 5 but no width number, and both sizes stay 0: a size counts whole or not
    // at all.
    for (const Case& c : {Case{R"(<div style="width: 640px; height: 360px;">x</div>)", 640, 360},
                          Case{R"(style="width:100px;height:50px;">)", 100, 50},
                          Case{"no size here", 0, 0}, Case{"width: a; height: 5", 0, 0}}) {
        engine::World world;
        engine::Object& o = world.create_object("P");
        auto& text = o.add_component<engine::Text>();
        text.text = c.text;
        auto& test = o.add_component<ParseStringTest>();
        test.text = text;
        world.run_frame(0.02f);
        EXPECT_EQ(test.width, c.width) << c.text;
        EXPECT_EQ(test.height, c.height) << c.text;
    }
}

}  // namespace
