// The descriptor table of every story record reachable from Export: which
// child element fills which member. Element names equal member names except
// for the child-record and list members, which carry the document's names.
#include "core/story/story_record_types.h"

namespace story_xml {

// Every table refers to its children's tables, so all are declared first.
template <>
const RecordType& record_type<document>();
template <>
const RecordType& record_type<author>();
template <>
const RecordType& record_type<appStyle>();
template <>
const RecordType& record_type<files>();
template <>
const RecordType& record_type<scene>();
template <>
const RecordType& record_type<media>();
template <>
const RecordType& record_type<_question>();
template <>
const RecordType& record_type<_answer>();
template <>
const RecordType& record_type<hotspot>();
template <>
const RecordType& record_type<hotspots_keyframe>();
template <>
const RecordType& record_type<availableResolutions>();
template <>
const RecordType& record_type<pin>();
template <>
const RecordType& record_type<pins>();
template <>
const RecordType& record_type<item>();
template <>
const RecordType& record_type<items>();
template <>
const RecordType& record_type<navigation>();
template <>
const RecordType& record_type<sceneList>();
template <>
const RecordType& record_type<mediaList>();
template <>
const RecordType& record_type<questionList>();
template <>
const RecordType& record_type<answerList>();
template <>
const RecordType& record_type<hotspotList>();
template <>
const RecordType& record_type<hotspotKeyframes>();
template <>
const RecordType& record_type<story>();
template <>
const RecordType& record_type<Export>();

template <>
const RecordType& record_type<document>() {
    static constexpr FieldDescriptor fields[] = {
        field<&document::version>("version"),
        field<&document::exportDateTime>("exportDateTime"),
    };
    static constexpr RecordType type{"document", fields};
    return type;
}

template <>
const RecordType& record_type<author>() {
    static constexpr FieldDescriptor fields[] = {
        field<&author::id>("id"),
        field<&author::firstName>("firstName"),
        field<&author::secondName>("secondName"),
        field<&author::telephone>("telephone"),
        field<&author::email>("email"),
        field<&author::address>("address"),
        field<&author::city>("city"),
        field<&author::state>("state"),
        field<&author::postalCode>("postalCode"),
        field<&author::country>("country"),
        field<&author::company>("company"),
        field<&author::web>("web"),
        field<&author::avatar>("avatar"),
        field<&author::logo>("logo"),
        field<&author::alternateAuthor>("alternateAuthor"),
        field<&author::authorVisible>("authorVisible"),
    };
    static constexpr RecordType type{"author", fields};
    return type;
}

template <>
const RecordType& record_type<appStyle>() {
    static constexpr FieldDescriptor fields[] = {
        field<&appStyle::color>("color"),
        field<&appStyle::logo>("logo"),
        field<&appStyle::description>("description"),
        field<&appStyle::tabTitle>("tabTitle"),
        field<&appStyle::special>("special"),
        field<&appStyle::links>("links"),
    };
    static constexpr RecordType type{"appStyle", fields};
    return type;
}

template <>
const RecordType& record_type<files>() {
    static constexpr FieldDescriptor fields[] = {
        field<&files::file_720>("file_720"),
        field<&files::file_1080>("file_1080"),
        field<&files::file_1440>("file_1440"),
        field<&files::file_2160>("file_2160"),
    };
    static constexpr RecordType type{"files", fields};
    return type;
}

template <>
const RecordType& record_type<scene>() {
    static constexpr FieldDescriptor fields[] = {
        field<&scene::row>("row"),
        field<&scene::id>("id"),
        field<&scene::title>("title"),
        field<&scene::description>("description"),
        field<&scene::type>("type"),
        field<&scene::streamURL>("streamURL"),
        field<&scene::downloadURL>("downloadURL"),
        field<&scene::_files>("files"),
        field<&scene::downloadHighURL>("downloadHighURL"),
        field<&scene::downloadThumbURL>("downloadThumbURL"),
        field<&scene::downloadMedURL>("downloadMedURL"),
        field<&scene::mediaWidth>("mediaWidth"),
        field<&scene::mediaHeight>("mediaHeight"),
    };
    static constexpr RecordType type{"scene", fields};
    return type;
}

template <>
const RecordType& record_type<media>() {
    static constexpr FieldDescriptor fields[] = {
        field<&media::row>("row"),
        field<&media::id>("id"),
        field<&media::title>("title"),
        field<&media::type>("type"),
        field<&media::downloadURL>("downloadURL"),
        field<&media::delay>("delay"),
        field<&media::autoplay>("autoplay"),
        field<&media::loop>("loop"),
    };
    static constexpr RecordType type{"media", fields};
    return type;
}

template <>
const RecordType& record_type<_question>() {
    static constexpr FieldDescriptor fields[] = {
        field<&_question::row>("row"),
        field<&_question::id>("id"),
        field<&_question::guid>("guid"),
        field<&_question::question>("question"),
        field<&_question::info>("info"),
        field<&_question::position>("position"),
        field<&_question::multyanswers>("multyanswers"),
        field<&_question::multyanswerpositive>("multyanswerpositive"),
        field<&_question::pairs>("pairs"),
        field<&_question::autotransition>("autotransition"),
        field<&_question::transition_target>("transition_target"),
        field<&_question::score>("score"),
        field<&_question::required>("required"),
        field<&_question::show_result>("show_result"),
        field<&_question::multiple_answering>("multiple_answering"),
        field<&_question::question_type>("question_type"),
        field<&_question::multiquestion>("multiquestion"),
        field<&_question::next_question>("next_question"),
        field<&_question::randomize_answers>("randomize_answers"),
        field<&_question::question_font>("question_font"),
        field<&_question::title_font_color>("title_font_color"),
        field<&_question::title_font_size>("title_font_size"),
        field<&_question::answer_font_color>("answer_font_color"),
        field<&_question::answer_font_size>("answer_font_size"),
        field<&_question::button_font_color>("button_font_color"),
        field<&_question::button_color>("button_color"),
        field<&_question::button_font_size>("button_font_size"),
    };
    static constexpr RecordType type{"_question", fields};
    return type;
}

template <>
const RecordType& record_type<_answer>() {
    static constexpr FieldDescriptor fields[] = {
        field<&_answer::row>("row"),
        field<&_answer::info>("info"),
        field<&_answer::question_guid>("question_guid"),
        field<&_answer::answer>("answer"),
        field<&_answer::pair>("pair"),
        field<&_answer::score>("score"),
        field<&_answer::position>("position"),
        field<&_answer::image>("image"),
        field<&_answer::transition>("transition"),
    };
    static constexpr RecordType type{"_answer", fields};
    return type;
}

template <>
const RecordType& record_type<hotspot>() {
    static constexpr FieldDescriptor fields[] = {
        field<&hotspot::row>("row"),
        field<&hotspot::id>("id"),
        field<&hotspot::mediaId>("mediaId"),
        field<&hotspot::title>("title"),
        field<&hotspot::description>("description"),
        field<&hotspot::type>("type"),
        field<&hotspot::typeDesc>("typeDesc"),
        field<&hotspot::popup>("popup"),
        field<&hotspot::popup_text>("popup_text"),
        field<&hotspot::streamURL>("streamURL"),
        field<&hotspot::downloadURL>("downloadURL"),
        field<&hotspot::targetMediaId>("targetMediaId"),
        field<&hotspot::targetPortId>("targetPortId"),
        field<&hotspot::transition_image>("transition_image"),
        field<&hotspot::icon_scale>("icon_scale"),
        field<&hotspot::auto_open>("auto_open"),
        field<&hotspot::looping>("looping"),
        field<&hotspot::polygon>("polygon"),
        field<&hotspot::polygon_rgba>("polygon_rgba"),
        field<&hotspot::is_dynamic>("is_dynamic"),
        field<&hotspot::fade_in_start>("fade_in_start"),
        field<&hotspot::fade_in_duration>("fade_in_duration"),
        field<&hotspot::fade_out_start>("fade_out_start"),
        field<&hotspot::fade_out_duration>("fade_out_duration"),
        field<&hotspot::x_position>("x_position"),
        field<&hotspot::x_color>("x_color"),
        field<&hotspot::border>("border"),
        field<&hotspot::title_font>("title_font"),
        field<&hotspot::title_color>("title_color"),
        field<&hotspot::title_size>("title_size"),
        field<&hotspot::title_bg>("title_bg"),
        field<&hotspot::title_bg_alpha>("title_bg_alpha"),
        field<&hotspot::additional_data>("additional_data"),
        field<&hotspot::required>("required"),
        field<&hotspot::x>("x"),
        field<&hotspot::y>("y"),
        field<&hotspot::z>("z"),
        field<&hotspot::body_bg>("body_bg"),
        field<&hotspot::body_bg_alpha>("body_bg_alpha"),
        field<&hotspot::body_color>("body_color"),
        field<&hotspot::hotspot_style>("hotspot_style"),
        field<&hotspot::pause_other_media>("pause_other_media"),
        field<&hotspot::custom_icon_path>("custom_icon_path"),
        field<&hotspot::icon_color>("icon_color"),
        field<&hotspot::open_position>("open_position"),
    };
    static constexpr RecordType type{"hotspot", fields};
    return type;
}

template <>
const RecordType& record_type<hotspots_keyframe>() {
    static constexpr FieldDescriptor fields[] = {
        field<&hotspots_keyframe::hotspot_id>("hotspot_id"),
        field<&hotspots_keyframe::keyframe_id>("keyframe_id"),
        field<&hotspots_keyframe::time>("time"),
        field<&hotspots_keyframe::x>("x"),
        field<&hotspots_keyframe::y>("y"),
        field<&hotspots_keyframe::z>("z"),
        field<&hotspots_keyframe::visible>("visible"),
    };
    static constexpr RecordType type{"hotspots_keyframe", fields};
    return type;
}

template <>
const RecordType& record_type<availableResolutions>() {
    static constexpr FieldDescriptor fields[] = {
        field<&availableResolutions::zip_images>("zip_images"),
        field<&availableResolutions::zip_720>("zip_720"),
        field<&availableResolutions::zip_1080>("zip_1080"),
        field<&availableResolutions::zip_1440>("zip_1440"),
        field<&availableResolutions::zip_2160>("zip_2160"),
    };
    static constexpr RecordType type{"availableResolutions", fields};
    return type;
}

template <>
const RecordType& record_type<pin>() {
    static constexpr FieldDescriptor fields[] = {
        field<&pin::id>("id"),
        field<&pin::navigation_id>("navigation_id"),
        field<&pin::transition>("transition"),
        field<&pin::level>("level"),
        field<&pin::name>("name"),
        field<&pin::lat>("lat"),
        field<&pin::lng>("lng"),
        field<&pin::created_at>("created_at"),
        field<&pin::updated_at>("updated_at"),
        field<&pin::color>("color"),
        field<&pin::number>("number"),
    };
    static constexpr RecordType type{"pin", fields};
    return type;
}

template <>
const RecordType& record_type<pins>() {
    static constexpr FieldDescriptor fields[] = {
        field<&pins::_pin>("pin"),
    };
    static constexpr RecordType type{"pins", fields};
    return type;
}

template <>
const RecordType& record_type<item>() {
    static constexpr FieldDescriptor fields[] = {
        field<&item::id>("id"),
        field<&item::navigation_id>("navigation_id"),
        field<&item::media_guid>("media_guid"),
        field<&item::name>("name"),
        field<&item::vrmedia_id>("vrmedia_id"),
        field<&item::media_path>("media_path"),
        field<&item::pins>("pins"),
        field<&item::level>("level"),
    };
    static constexpr RecordType type{"item", fields};
    return type;
}

template <>
const RecordType& record_type<items>() {
    static constexpr FieldDescriptor fields[] = {
        field<&items::items_List>("item"),
    };
    static constexpr RecordType type{"items", fields};
    return type;
}

template <>
const RecordType& record_type<navigation>() {
    static constexpr FieldDescriptor fields[] = {
        field<&navigation::id>("id"),
        field<&navigation::type>("type"),
        field<&navigation::media_id>("media_id"),
        field<&navigation::open_popup>("open_popup"),
        field<&navigation::always_open>("always_open"),
        field<&navigation::legacy>("legacy"),
        field<&navigation::_itemsList>("items"),
    };
    static constexpr RecordType type{"navigation", fields};
    return type;
}

template <>
const RecordType& record_type<sceneList>() {
    static constexpr FieldDescriptor fields[] = {
        field<&sceneList::scene_List>("scene"),
    };
    static constexpr RecordType type{"sceneList", fields};
    return type;
}

template <>
const RecordType& record_type<mediaList>() {
    static constexpr FieldDescriptor fields[] = {
        field<&mediaList::media_List>("media"),
    };
    static constexpr RecordType type{"mediaList", fields};
    return type;
}

template <>
const RecordType& record_type<questionList>() {
    static constexpr FieldDescriptor fields[] = {
        field<&questionList::qustion_List>("question"),
    };
    static constexpr RecordType type{"questionList", fields};
    return type;
}

template <>
const RecordType& record_type<answerList>() {
    static constexpr FieldDescriptor fields[] = {
        field<&answerList::answer_List>("answer"),
    };
    static constexpr RecordType type{"answerList", fields};
    return type;
}

template <>
const RecordType& record_type<hotspotList>() {
    static constexpr FieldDescriptor fields[] = {
        field<&hotspotList::hotspot_list>("hotspot"),
    };
    static constexpr RecordType type{"hotspotList", fields};
    return type;
}

template <>
const RecordType& record_type<hotspotKeyframes>() {
    static constexpr FieldDescriptor fields[] = {
        field<&hotspotKeyframes::keyframes_list>("hotspots_keyframe"),
    };
    static constexpr RecordType type{"hotspotKeyframes", fields};
    return type;
}

template <>
const RecordType& record_type<story>() {
    static constexpr FieldDescriptor fields[] = {
        field<&story::id>("id"),
        field<&story::title>("title"),
        field<&story::description>("description"),
        field<&story::share>("share"),
        field<&story::shareTitle>("shareTitle"),
        field<&story::shareDescription>("shareDescription"),
        field<&story::shareImage>("shareImage"),
        field<&story::playerLogo>("playerLogo"),
        field<&story::startingMedia>("startingMedia"),
        field<&story::videoControls>("videoControls"),
        field<&story::created>("created"),
        field<&story::updated>("updated"),
        field<&story::published>("published"),
        field<&story::timeLimited>("timeLimited"),
        field<&story::timeLimit>("timeLimit"),
        field<&story::rootMediaURL>("rootMediaURL"),
        field<&story::storyURL>("storyURL"),
        field<&story::xmlURL>("xmlURL"),
        field<&story::sceneCount>("sceneCount"),
        field<&story::_sceneList>("sceneList"),
        field<&story::_mediaList>("mediaList"),
        field<&story::_questionList>("questionList"),
        field<&story::_answerList>("answerList"),
        field<&story::hotspotCount>("hotspotCount"),
        field<&story::_hotspotList>("hotspotList"),
        field<&story::mediaCount>("mediaCount"),
        field<&story::_hotspotKeyframes>("hotspotKeyframes"),
        field<&story::_available_Resolutions>("availableResolutions"),
        field<&story::zip_novideos>("zip_novideos"),
        field<&story::_navigation>("navigation"),
    };
    static constexpr RecordType type{"story", fields};
    return type;
}

template <>
const RecordType& record_type<Export>() {
    static constexpr FieldDescriptor fields[] = {
        field<&Export::_document>("document"),
        field<&Export::_author>("author"),
        field<&Export::_appStyle>("appStyle"),
        field<&Export::_story>("story"),
    };
    static constexpr RecordType type{"Export", fields};
    return type;
}

}  // namespace story_xml
