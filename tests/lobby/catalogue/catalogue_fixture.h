// Shared pieces of the catalogue tests: story documents made to order, small
// PNG thumbnails, a data folder, and a World holding the catalogue and a
// horizontal bar whose thumbnails have a fixed size.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/rect_transform.h"
#include "engine/world.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/Story3DListing.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/Story_Xml_Deserializer.h"
#include "platform/image/image_codec.h"
#include "support/temp_folder.h"

namespace catalogue_test {

// The defaults make one complete story, so a test sets only the fields it is about. The default
// starting_media of 11 is the id of the single default scene; a test that replaces `scenes` has to
// set both if the start should still name a scene in the list.
struct StoryDoc {
    std::string title = "A story";
    std::string description = "About it";
    std::string first_name = "Ada", second_name = "Byron", alternate;
    int author_visible = 1;
    std::string story_url = "https://cms.example.com/stories/1/play";
    int starting_media = 11;
    // (scene id, thumbnail address) per scene; "" leaves the element out.
    std::vector<std::pair<int, std::string>> scenes = {{11, ""}};
};

// Values go in unescaped, so they must not hold characters such as & or <. An empty name still
// gives an element, only with no text in it. The scene count comes from the vector, so it agrees
// with the list written below it.
inline std::string story_xml(const StoryDoc& d) {
    std::string xml = "<?xml version=\"1.0\"?><export><author><firstName>" + d.first_name + "</firstName><secondName>" +
                      d.second_name + "</secondName><alternateAuthor>" + d.alternate +
                      "</alternateAuthor><authorVisible>" + std::to_string(d.author_visible) +
                      "</authorVisible></author><story><title>" + d.title + "</title><description>" + d.description +
                      "</description><startingMedia>" + std::to_string(d.starting_media) + "</startingMedia><storyURL>" +
                      d.story_url + "</storyURL><sceneCount>" + std::to_string(d.scenes.size()) +
                      "</sceneCount><sceneList>";
    for (const auto& [id, thumb] : d.scenes) {
        xml += "<scene><id>" + std::to_string(id) + "</id><type>IMAGE</type><downloadURL>https://x/" +
               std::to_string(id) + ".jpg</downloadURL>";
        if (!thumb.empty()) xml += "<downloadThumbURL>" + thumb + "</downloadThumbURL>";
        xml += "</scene>";
    }
    return xml + "</sceneList></story></export>";
}

// A picture of one colour; with `top`, its upper half has that colour, so a
// drawing that turns it upside down shows.
inline std::string png_bytes(int width, int height, platform::Color32 color,
                             std::optional<platform::Color32> top = std::nullopt) {
    auto texture = platform::Texture::create(width, height, platform::PixelFormat::Rgb8);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(texture.ok());
    // With `top` and a height of 24, rows 0 to 11 get `color` and rows 12 to 23 get `*top`. An odd
    // height gives the extra row to the upper part, since height / 2 rounds down.
    for (int y = 0; y < height; ++y)  // y = 0 is the bottom row
        for (int x = 0; x < width; ++x) texture->set_pixel(x, y, top && y >= height / 2 ? *top : color);
    auto bytes = platform::encode_png(*texture);
    EXPECT_TRUE(bytes.ok());
    return std::string(bytes->begin(), bytes->end());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    // An ofstream does not create folders, so the parents come first; folders that already exist
    // are no error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a test reads the file. Binary mode keeps PNG bytes free of newline translation.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A thumbnail of fixed size: a rectangle with the StoryThumbnail on it.
inline engine::Template fixed_thumbnail(float width, float height) {
    // The sizes are captured by value because the template runs after fixed_thumbnail has
    // returned. The object it returns by reference is created in the World passed in.
    return [width, height](engine::World& w) -> engine::Object& {
        engine::Object& root = w.create_object("Thumb");
        auto& rect = root.add_component<engine::RectTransform>();
        rect.size_delta = {width, height};
        auto& image = root.add_component<engine::Image>();
        auto& thumb = root.add_component<StoryThumbnail>();
        thumb.rect_transform = engine::Weak<engine::RectTransform>(rect);
        thumb.thumb_image = engine::Weak<engine::Image>(image);
        return root;
    };
}

class CatalogueWorld {
public:
    explicit CatalogueWorld(catalogue::CatalogueServices services, float thumb_width = 200.0f) {
        world.create_object("Story_Xml_Deserializer").add_component<Story_Xml_Deserializer>();
        // This replaces whatever path the caller gave, so a default CatalogueServices is enough
        // and each CatalogueWorld works in its own folder. It must happen before the move on the
        // next line.
        services.persistent_data_path = data.path();
        listing = &world.create_object("Story3DListing").add_component<Story3DListing>(std::move(services));
        engine::Object& bar_object = world.create_object("Bar");
        bar = &bar_object.add_component<StoriesHorizontalBar>();
        engine::Object& content = world.create_object("Content", &bar_object);
        content.add_component<engine::RectTransform>().size_delta = {10, 420};
        bar->content_slider = engine::Weak<engine::RectTransform>(content.get_component<engine::RectTransform>());
        bar->Content_Slider = content.weak();
        bar->thumbnail_template = fixed_thumbnail(thumb_width, 200.0f);
        engine::Object& label = world.create_object("Downloading");
        label.set_active(false);
        listing->downloading_stories_label = label.weak();
        // The frame comes after the wiring, so work done in it finds the references of the bar and
        // the listing already set.
        world.run_frame(1.0f / 60.0f);
    }

    std::string users() const { return data.path() + "/Zarn360Data/Users/"; }
    // Thumbnails whose weak reference has expired are skipped, so the result can be shorter than
    // story_Thumbnails; the bar's order is kept.
    std::vector<std::string> bar_ids() const {
        std::vector<std::string> ids;
        for (const auto& weak : bar->story_Thumbnails)
            if (StoryThumbnail* t = weak.get()) ids.push_back(t->guid);
        return ids;
    }

    // Declared before the world, so the folder is there when the constructor body uses it and is
    // destroyed only after the world and its components.
    test_support::TempFolder data;
    engine::World world;
    Story3DListing* listing = nullptr;
    StoriesHorizontalBar* bar = nullptr;
};

}  // namespace catalogue_test
