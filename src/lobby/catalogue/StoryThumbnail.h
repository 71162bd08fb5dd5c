// One story in a story bar: its image, title and author overlay, and the gaze
// and controller roads that open its preview.
#pragma once

#include <memory>
#include <string>

#include "core/story/Story_MetaData.h"
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"

// The title and author overlay of a thumbnail.
class ThumbMetadataUI : public engine::Component {
public:
    engine::Weak<engine::Object> metadata_overlay;
    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> author;

    // Both empty: nothing. Otherwise the overlay shows, with "by " + author.
    void Setup_Info(const std::string& _title, const std::string& _author);
};

class StoryThumbnail : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    static constexpr int kNotPlaced = 999;  // `id_in_list` before a horizontal layout

    engine::Weak<engine::RectTransform> rect_transform;
    std::shared_ptr<Story_MetaData> story_metadata;
    std::string request_story_url;  // the document's storyURL; "" when absent
    std::string guid, story_path, story_xml_path;
    engine::Weak<engine::Image> thumb_image;
    std::string story_title, story_author, story_description;  // absent texts are ""
    int id_in_list = kNotPlaced;
    engine::Weak<engine::Animator> anim;  // "Grow" and "Shrink"
    engine::Weak<ThumbMetadataUI> thumb_metadata_UI;
    engine::SpriteHandle sprite;  // the decoded image; empty without thumb.jpg

    void Init(const std::shared_ptr<Story_MetaData>& _story_metadata);
    engine::SpriteHandle Load_Thumb_Image(const std::string& _path);
    void Invoke_Inject();
    void Inject_Story_Url();
    void Call_Back_Function();
    void OculusAction();
    void On_Enter();
    void Can_Start_Entering();
    void On_Exit();
    void Clear();

    // The author text of a story: alternateAuthor, else the names joined by
    // one blank; "" when authorVisible is 0.
    static std::string Author_Text(const Export& document);
    // storyURL with every "/play" removed, followed by "/zip?test_case=true".
    static std::string Zip_Address(const std::string& story_url);

    static float inject_delay_seconds;  // 0.1 s; the catalogue's pacing setting
};
