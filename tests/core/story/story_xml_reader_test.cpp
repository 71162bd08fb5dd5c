// Export::Load_Xml: the full record tree of a small story, the reading rules
// on snippets, encodings, and the documents that must be refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "core/story/story_records.h"
#include "core/story/story_xml_reader.h"
#include "story_test_files.h"

namespace {

using story_test::write_file;
using test_support::TempFolder;

std::shared_ptr<Export> load_ok(const TempFolder& folder, std::string_view xml) {
    auto result = Export::Load_Xml(write_file(folder, "Story.xml", xml));
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().describe());
    return result.ok() ? *result : nullptr;
}

TEST(StoryXmlReader, ReadsTheFullDocumentIntoTheTree) {
    TempFolder folder;
    auto tree = load_ok(folder, story_test::kFullStoryXml);
    ASSERT_TRUE(tree);

    EXPECT_FLOAT_EQ(tree->_document->version, 1.5f);
    EXPECT_EQ(tree->_document->exportDateTime, "2021-03-04 10:00");
    const author& a = *tree->_author;
    EXPECT_EQ(a.id, 7);
    EXPECT_EQ(a.firstName, "Ada");
    EXPECT_EQ(a.email, "");  // present and empty
    EXPECT_FALSE(a.telephone.has_value());  // missing
    EXPECT_EQ(a.alternateAuthor, "Studio & Co");
    EXPECT_EQ(a.authorVisible, 1);
    EXPECT_EQ(tree->_appStyle->color, "#ffffff");
    EXPECT_EQ(tree->_appStyle->links, "");
    EXPECT_FALSE(tree->_appStyle->logo.has_value());

    const story& s = *tree->_story;
    EXPECT_EQ(s.id, 42);
    EXPECT_EQ(s.title, "Harbour walk");
    EXPECT_EQ(s.description, "<b>Old</b> port");  // CDATA is text
    EXPECT_EQ(s.startingMedia, 12);
    EXPECT_EQ(s.videoControls, 1);
    EXPECT_EQ(s.storyURL, "https://cms.example.com/stories/42");
    EXPECT_FALSE(s.share.has_value());
    EXPECT_EQ(s.sceneCount, 2);
    EXPECT_EQ(s.hotspotCount, 3);
    EXPECT_EQ(s.mediaCount, 3);
    EXPECT_EQ(s.zip_novideos, "https://cms.example.com/zip/42_novideos.zip");

    const auto& scenes = s._sceneList->scene_List;
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0]->row, 1);
    EXPECT_EQ(scenes[0]->id, 11);
    EXPECT_EQ(scenes[0]->title, "Quay");
    EXPECT_EQ(scenes[0]->type, "IMAGE");
    EXPECT_EQ(scenes[0]->downloadThumbURL, "https://cms.example.com/storage/app/media/quay_t.jpg");
    EXPECT_FALSE(scenes[0]->_files);
    EXPECT_FALSE(scenes[1]->title.has_value());
    EXPECT_EQ(scenes[1]->type, "VIDEO");
    ASSERT_TRUE(scenes[1]->_files);
    EXPECT_EQ(scenes[1]->_files->file_720, "https://cdn.example.com/boat_720.mp4");
    EXPECT_FALSE(scenes[1]->_files->file_1080.has_value());
    EXPECT_EQ(scenes[1]->_files->file_2160, "https://cdn.example.com/boat_2160.mp4");

    const auto& media_list = s._mediaList->media_List;
    ASSERT_EQ(media_list.size(), 3u);
    EXPECT_EQ(media_list[0]->id, 101);
    EXPECT_EQ(media_list[0]->loop, "1");
    EXPECT_FALSE(media_list[1]->title.has_value());
    EXPECT_EQ(media_list[2]->downloadURL, "https://cms.example.com/storage/app/media/gull.gif");

    ASSERT_EQ(s._questionList->qustion_List.size(), 1u);
    const _question& q = *s._questionList->qustion_List[0];
    EXPECT_EQ(q.guid, "q-1");
    EXPECT_EQ(q.question, "Which ship?");
    EXPECT_EQ(q.autotransition, 1);
    EXPECT_EQ(q.transition_target, 11);
    EXPECT_EQ(q.score, 5);
    EXPECT_EQ(q.question_type, 0);
    EXPECT_EQ(q.title_font_color, "#000");
    EXPECT_EQ(q.button_font_size, 14);
    ASSERT_EQ(s._answerList->answer_List.size(), 2u);
    EXPECT_EQ(s._answerList->answer_List[0]->answer, "The ferry");
    EXPECT_EQ(s._answerList->answer_List[0]->transition, 12);
    EXPECT_EQ(s._answerList->answer_List[1]->score, -1);

    const auto& hotspots = s._hotspotList->hotspot_list;
    ASSERT_EQ(hotspots.size(), 3u);
    EXPECT_EQ(hotspots[0]->type, "1");
    EXPECT_EQ(hotspots[0]->targetMediaId, "12");
    EXPECT_EQ(hotspots[0]->z, "-2");
    EXPECT_FALSE(hotspots[0]->row.has_value());
    EXPECT_EQ(hotspots[1]->popup_text, "");
    EXPECT_EQ(hotspots[2]->additional_data, "{\"a\":1}");

    const auto& keyframes = s._hotspotKeyframes->keyframes_list;
    ASSERT_EQ(keyframes.size(), 2u);
    EXPECT_EQ(keyframes[1]->time, "4.5");
    EXPECT_EQ(keyframes[1]->visible, "0");

    EXPECT_EQ(s._available_Resolutions->zip_images, "https://cms.example.com/zip/42_images.zip");
    EXPECT_EQ(s._available_Resolutions->zip_1080, "https://cms.example.com/zip/42_1080.zip");
    EXPECT_FALSE(s._available_Resolutions->zip_720.has_value());

    const navigation& nav = *s._navigation;
    EXPECT_EQ(nav.id, 5);
    EXPECT_EQ(nav.open_popup, 1);
    EXPECT_EQ(nav.always_open, 1);
    ASSERT_TRUE(nav._itemsList);
    const auto& items = nav._itemsList->items_List;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->name, "Harbour map");
    EXPECT_EQ(items[0]->vrmedia_id, 11);
    EXPECT_EQ(items[0]->level, 2);
    ASSERT_TRUE(items[0]->pins);
    ASSERT_EQ(items[0]->pins->_pin.size(), 1u);
    EXPECT_EQ(items[0]->pins->_pin[0]->transition, "12");
    EXPECT_EQ(items[0]->pins->_pin[0]->lat, "0.25");
    EXPECT_FALSE(items[0]->pins->_pin[0]->created_at.has_value());
    EXPECT_FALSE(items[1]->pins);
    EXPECT_FALSE(items[1]->media_path.has_value());
}

TEST(StoryXmlReader, ConstructorsCreateTheChildrenTheDocumentLacks) {
    TempFolder folder;
    auto tree = load_ok(folder, "<export/>");
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->_document && tree->_author && tree->_appStyle && tree->_story);
    const story& s = *tree->_story;
    ASSERT_TRUE(s._sceneList && s._mediaList && s._questionList && s._answerList && s._hotspotList &&
                s._hotspotKeyframes && s._available_Resolutions && s._navigation);
    EXPECT_TRUE(s._sceneList->scene_List.empty());
    EXPECT_TRUE(s._hotspotList->hotspot_list.empty());
    EXPECT_FALSE(s.title.has_value());
    EXPECT_EQ(s.sceneCount, 0);
    EXPECT_FALSE(s._navigation->_itemsList);
    EXPECT_FALSE(s._available_Resolutions->zip_images.has_value());
}

// Snippets inside <export><story>...</story></export>, each with its check.
struct StorySnippet {
    const char* name;
    const char* story_body;
    std::function<void(const story&)> check;
    friend void PrintTo(const StorySnippet& value, std::ostream* out) { *out << value.name; }
};

class StorySnippets : public ::testing::TestWithParam<StorySnippet> {};

TEST_P(StorySnippets, ReadsByTheRules) {
    TempFolder folder;
    const std::string xml = std::string("<export><story>") + GetParam().story_body + "</story></export>";
    auto tree = load_ok(folder, xml);
    ASSERT_TRUE(tree);
    GetParam().check(*tree->_story);
}

const StorySnippet kSnippets[] = {
    {"NoNavigation", "<title>T</title>",
     [](const story& s) {
         ASSERT_TRUE(s._navigation);
         EXPECT_EQ(s._navigation->id + s._navigation->type + s._navigation->always_open + s._navigation->legacy, 0);
         EXPECT_FALSE(s._navigation->_itemsList);
     }},
    {"FirstItemWithEmptyPins", "<navigation><items><item><pins/></item><item/></items></navigation>",
     [](const story& s) {
         const auto& items = s._navigation->_itemsList->items_List;
         ASSERT_EQ(items.size(), 2u);
         ASSERT_TRUE(items[0]->pins);
         EXPECT_TRUE(items[0]->pins->_pin.empty());
         EXPECT_FALSE(items[1]->pins);
     }},
    {"NavigationWithoutPins", "<navigation><items><item><name>A</name></item></items></navigation>",
     [](const story& s) { EXPECT_FALSE(s._navigation->_itemsList->items_List.at(0)->pins); }},
    {"EmptyItemsElement", "<navigation><items/></navigation>",
     [](const story& s) {
         ASSERT_TRUE(s._navigation->_itemsList);
         EXPECT_TRUE(s._navigation->_itemsList->items_List.empty());
     }},
    {"CountBetweenBlanks", "<sceneCount> 3 </sceneCount><hotspotCount>\n7\t</hotspotCount>",
     [](const story& s) {
         EXPECT_EQ(s.sceneCount, 3);
         EXPECT_EQ(s.hotspotCount, 7);
     }},
    {"EmptyTitleIsEmpty", "<title></title><share/>",
     [](const story& s) {
         EXPECT_EQ(s.title, "");
         EXPECT_EQ(s.share, "");
     }},
    {"MissingTitleIsAbsent", "<sceneList><scene><id>1</id></scene></sceneList>",
     [](const story& s) {
         EXPECT_FALSE(s.title.has_value());
         EXPECT_FALSE(s._sceneList->scene_List.at(0)->title.has_value());
     }},
    {"BlanksInTextAreKept", "<title>  two  words </title>", [](const story& s) { EXPECT_EQ(s.title, "  two  words "); }},
    {"ClassAndMemberNamesAreSkipped",
     "<questionList><_question><id>1</id></_question><qustion_List><question/></qustion_List></questionList>"
     "<_sceneList><scene/></_sceneList><scene_List/>",
     [](const story& s) {
         EXPECT_TRUE(s._questionList->qustion_List.empty());
         EXPECT_TRUE(s._sceneList->scene_List.empty());
     }},
    {"NamesDifferingInCaseAreSkipped",
     "<SceneList><scene><id>1</id></scene></SceneList><Title>x</Title><STARTINGMEDIA>4</STARTINGMEDIA>"
     "<sceneList><Scene><id>2</id></Scene></sceneList>",
     [](const story& s) {
         EXPECT_TRUE(s._sceneList->scene_List.empty());
         EXPECT_FALSE(s.title.has_value());
         EXPECT_EQ(s.startingMedia, 0);
     }},
    {"CountsAreKeptAsStated",
     "<sceneCount>5</sceneCount><hotspotCount>0</hotspotCount><sceneList><scene/></sceneList>"
     "<hotspotList><hotspot/><hotspot/></hotspotList>",
     [](const story& s) {
         EXPECT_EQ(s.sceneCount, 5);
         EXPECT_EQ(s._sceneList->scene_List.size(), 1u);
         EXPECT_EQ(s.hotspotCount, 0);
         EXPECT_EQ(s._hotspotList->hotspot_list.size(), 2u);
     }},
    {"UnknownElementsAreSkippedWithTheirSubtree",
     "<futureField>1</futureField><extra><title>inner</title><startingMedia>x</startingMedia></extra>"
     "<title>outer</title>",
     [](const story& s) {
         EXPECT_EQ(s.title, "outer");
         EXPECT_EQ(s.startingMedia, 0);
     }},
    {"MisplacedFilesAreSkipped",
     "<files><file_720>a</file_720></files><sceneList><files><file_720>b</file_720></files><scene>"
     "<id>1</id></scene></sceneList>",
     [](const story& s) {
         ASSERT_EQ(s._sceneList->scene_List.size(), 1u);
         EXPECT_FALSE(s._sceneList->scene_List[0]->_files);
     }},
    {"AttributesAreIgnored", "<title lang=\"en\" title=\"no\">Yes</title><sceneCount value=\"9\">2</sceneCount>",
     [](const story& s) {
         EXPECT_EQ(s.title, "Yes");
         EXPECT_EQ(s.sceneCount, 2);
     }},
    {"AnyOrder", "<sceneList><scene><title>t</title><id>4</id><row>2</row></scene></sceneList><id>3</id>",
     [](const story& s) {
         EXPECT_EQ(s.id, 3);
         EXPECT_EQ(s._sceneList->scene_List.at(0)->id, 4);
         EXPECT_EQ(s._sceneList->scene_List.at(0)->row, 2);
     }},
    {"ListsAppendInDocumentOrderAcrossHolders",
     "<sceneList><scene><id>1</id></scene><scene><id>2</id></scene></sceneList>"
     "<sceneList><scene><id>3</id></scene></sceneList>",
     // A second holder element replaces the first, like any child record.
     [](const story& s) {
         ASSERT_EQ(s._sceneList->scene_List.size(), 1u);
         EXPECT_EQ(s._sceneList->scene_List[0]->id, 3);
     }},
    {"ChildRecordReplacesTheConstructorsOne",
     "<navigation><id>1</id><always_open>1</always_open></navigation><navigation><id>2</id></navigation>",
     [](const story& s) {
         EXPECT_EQ(s._navigation->id, 2);
         EXPECT_EQ(s._navigation->always_open, 0);
     }},
    {"RepeatedScalarLastWins", "<title>a</title><title>b</title><sceneCount>1</sceneCount><sceneCount>4</sceneCount>",
     [](const story& s) {
         EXPECT_EQ(s.title, "b");
         EXPECT_EQ(s.sceneCount, 4);
     }},
    {"NamespacedElementsAreNotOurs", "<x:title xmlns:x=\"urn:other\">no</x:title><title xmlns=\"\">yes</title>",
     [](const story& s) { EXPECT_EQ(s.title, "yes"); }},
    {"EntitiesAndCharacterReferencesAreDecoded", "<title>&amp; &#233; &#x41; &lt;&gt;&quot;&apos;</title>",
     [](const story& s) { EXPECT_EQ(s.title, "& \xC3\xA9 A <>\"'"); }},
    {"TextOfNestedElementsAndCdataJoins", "<title>a<b>c<![CDATA[<d>]]></b>e<!-- no -->f</title>",
     [](const story& s) { EXPECT_EQ(s.title, "ac<d>ef"); }},
};

INSTANTIATE_TEST_SUITE_P(Rules, StorySnippets, ::testing::ValuesIn(kSnippets),
                         [](const auto& info) { return std::string(info.param.name); });

// Documents the reader must refuse, with a fragment of the reason.
struct RefusedDocument {
    const char* name;
    std::string xml;
    base::ErrorKind kind;
    const char* reason;
    friend void PrintTo(const RefusedDocument& value, std::ostream* out) { *out << value.name; }
};

class RefusedDocuments : public ::testing::TestWithParam<RefusedDocument> {};

TEST_P(RefusedDocuments, FailWithTheirReason) {
    TempFolder folder;
    auto result = Export::Load_Xml(write_file(folder, "Story.xml", GetParam().xml));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, GetParam().kind) << result.error().describe();
    EXPECT_NE(result.error().reason.find(GetParam().reason), std::string::npos) << result.error().describe();
}

std::string nested(int depth) {
    std::string xml = "<export><story>";
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml + "</story></export>";
}

const RefusedDocument kRefused[] = {
    {"EmptyStartingMedia", "<export><story><startingMedia></startingMedia></story></export>",
     base::ErrorKind::Malformed, "export/story/startingMedia: empty"},
    {"BlankStartingMedia", "<export><story><startingMedia> </startingMedia></story></export>",
     base::ErrorKind::Malformed, "startingMedia"},
    {"FractionalInt", "<export><story><sceneList><scene><id>3.0</id></scene></sceneList></story></export>",
     base::ErrorKind::Malformed, "export/story/sceneList/scene/id"},
    {"BadFloat", "<export><document><version>1,5</version></document></export>", base::ErrorKind::Malformed,
     "export/document/version"},
    {"BadNumberLateInTheDocument",
     "<export><story><title>ok</title><navigation><items><item><vrmedia_id>x</vrmedia_id></item></items>"
     "</navigation></story></export>",
     base::ErrorKind::Malformed, "item/vrmedia_id"},
    {"NotWellFormed", "<export><story><title>x</story></export>", base::ErrorKind::Malformed, "malformed XML"},
    {"NotXmlAtAll", "{\"story\": 1}", base::ErrorKind::Malformed, "malformed XML"},
    {"EmptyFile", "", base::ErrorKind::Malformed, ""},
    {"RootInOtherCase", "<Export><story/></Export>", base::ErrorKind::Malformed, "root element is <Export>"},
    {"RootInANamespace", "<export xmlns=\"urn:x\"><story/></export>", base::ErrorKind::Malformed, "namespace"},
    {"RootWithAPrefix", "<p:export xmlns:p=\"urn:x\"/>", base::ErrorKind::Malformed, "namespace"},
    {"UnboundPrefix", "<export><p:title>x</p:title></export>", base::ErrorKind::Malformed, "malformed XML"},
    {"UndeclaredEntity", "<export><story><title>&nbsp;</title></story></export>", base::ErrorKind::Malformed,
     "malformed XML"},
    {"ContentAfterRoot", "<export/><export/>", base::ErrorKind::Malformed, ""},
    {"PlainDoctype", "<!DOCTYPE export><export/>", base::ErrorKind::Malformed, "DOCTYPE"},
    {"EntityExpansionBomb",
     "<?xml version=\"1.0\"?><!DOCTYPE export [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
     "<export><story><title>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</title></story></export>",
     base::ErrorKind::Malformed, "DOCTYPE"},
    {"ExternalDtd", "<!DOCTYPE export SYSTEM \"http://127.0.0.1:1/story.dtd\"><export/>", base::ErrorKind::Malformed,
     "DOCTYPE"},
    {"DeepNesting", nested(5000), base::ErrorKind::Malformed, "nested deeper"},
    {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><export/>",
     base::ErrorKind::Malformed, "malformed XML"},
};

INSTANTIATE_TEST_SUITE_P(Refused, RefusedDocuments, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoryXmlReader, ErrorsNameTheFileAndLine) {
    TempFolder folder;
    const std::string path = write_file(folder, "Story.xml", "<export>\n<story>\n<sceneCount>many</sceneCount>\n</story></export>");
    auto result = Export::Load_Xml(path);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().reason.find(path), std::string::npos);
    EXPECT_NE(result.error().reason.find("line 3"), std::string::npos) << result.error().reason;
    EXPECT_NE(result.error().reason.find("\"many\""), std::string::npos) << result.error().reason;
}

TEST(StoryXmlReader, ExternalEntityNeverReadsTheReferencedFile) {
    TempFolder folder;
    const std::string secret = write_file(folder, "secret.txt", "MARKER-7f3a");
    for (const std::string& entity : {"<!ENTITY x SYSTEM \"file://" + secret + "\">",
                                      "<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;"}) {
        const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE export [" + entity +
                                "]>\n<export><story><title>&x;</title></story></export>";
        auto result = Export::Load_Xml(write_file(folder, "Story.xml", xml));
        ASSERT_FALSE(result.ok()) << entity;
        EXPECT_EQ(result.error().reason.find("MARKER"), std::string::npos);
    }
}

TEST(StoryXmlReader, MissingFileIsNotFound) {
    TempFolder folder;
    auto result = Export::Load_Xml(folder / "nothing/Story.xml");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, base::ErrorKind::NotFound);
}

TEST(StoryXmlReader, AFolderIsNotADocument) {
    TempFolder folder;
    auto result = Export::Load_Xml(folder.path());
    ASSERT_FALSE(result.ok());
}

TEST(StoryXmlReader, FilesAboveTheCapAreRefused) {
    TempFolder folder;
    std::string xml = "<export><story><title>";
    xml.append(200 * 1024, 'x');
    xml += "</title></story></export>";
    const std::string path = write_file(folder, "Story.xml", xml);
    auto capped = story_xml::read_story_document(path, 100 * 1024);
    ASSERT_FALSE(capped.ok());
    EXPECT_EQ(capped.error().kind, base::ErrorKind::TooLarge);
    auto allowed = story_xml::read_story_document(path, xml.size());
    ASSERT_TRUE(allowed.ok()) << allowed.error().describe();
    EXPECT_EQ((*allowed)->_story->title->size(), 200u * 1024);
}

// Empty elements are a few bytes of file but whole records in memory; the
// tree they would make is bounded, not only the file.
TEST(StoryXmlReader, DocumentsMakingTooManyRecordsAreRefused) {
    TempFolder folder;
    auto empty_hotspots = [&](int count) {
        std::string xml = "<export><story><hotspotList>";
        for (int i = 0; i < count; ++i) xml += "<hotspot/>";
        return write_file(folder, "Story.xml", xml + "</hotspotList></story></export>");
    };

    const std::string small = empty_hotspots(2000);  // 20 KB of file, about 3.6 MB of records
    auto refused = story_xml::read_story_document(small, story_xml::kMaxDocumentBytes, 1024 * 1024);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, base::ErrorKind::TooLarge) << refused.error().describe();
    EXPECT_NE(refused.error().reason.find("export/story/hotspotList/hotspot"), std::string::npos)
        << refused.error().describe();
    auto allowed = story_xml::read_story_document(small, story_xml::kMaxDocumentBytes, 8 * 1024 * 1024);
    ASSERT_TRUE(allowed.ok()) << allowed.error().describe();
    EXPECT_EQ((*allowed)->_story->_hotspotList->hotspot_list.size(), 2000u);

    // With the default limits: 1 MB of file that would make 180 MB of records.
    auto by_default = Export::Load_Xml(empty_hotspots(100000));
    ASSERT_FALSE(by_default.ok());
    EXPECT_EQ(by_default.error().kind, base::ErrorKind::TooLarge) << by_default.error().describe();
}

TEST(StoryXmlReader, ReadsDocumentsLargerThanOneChunk) {
    TempFolder folder;
    std::string xml = "<export><story><sceneList>";
    for (int i = 0; i < 5000; ++i)
        xml += "<scene><id>" + std::to_string(i) + "</id><title>Scene &#233; " + std::to_string(i) + "</title></scene>";
    xml += "</sceneList></story></export>";
    auto tree = load_ok(folder, xml);
    ASSERT_TRUE(tree);
    const auto& scenes = tree->_story->_sceneList->scene_List;
    ASSERT_EQ(scenes.size(), 5000u);
    EXPECT_EQ(scenes[4999]->id, 4999);
    EXPECT_EQ(scenes[2500]->title, "Scene \xC3\xA9 2500");
}

// A document of many megabytes, one scene a line, with a title longer than
// any piece the reader hands on at once: read whole, or failing at its first
// fault with that fault's line and reason, however much follows it.
TEST(StoryXmlReader, ALargeDocumentIsReadWholeOrFailsAtItsFirstFaultsLine) {
    constexpr int kScenes = 60000;
    const std::string long_title(300000, 't');
    auto document = [&](int fault_line, const std::string& fault) {
        std::string xml = "<export><story><sceneList>\n";  // line 1
        for (int i = 0; i < kScenes; ++i) {
            const int line = i + 2;
            if (line == fault_line) {
                xml += fault + "\n";
                continue;
            }
            xml += "<scene><id>" + std::to_string(i) + "</id><title>" + (i == 7 ? long_title : "s" + std::to_string(i)) +
                   "</title></scene>\n";
        }
        // A later fault of the other kind, never reached.
        return xml + "<scene><id>late</id></scene><bad</sceneList></story></export>";
    };
    TempFolder folder;
    auto whole = Export::Load_Xml(write_file(folder, "Story.xml", document(-1, "")));
    ASSERT_FALSE(whole.ok());  // the late faults are there when nothing earlier fails
    EXPECT_NE(whole.error().reason.find("\"late\""), std::string::npos) << whole.error().reason;

    struct Fault {
        const char* name;
        int line;
        std::string text;
        const char* reason;
    };
    for (const Fault& fault : {Fault{"number", 40000, "<scene><id>x12</id></scene>", "\"x12\""},
                               Fault{"markup", 45001, "<scene><id>1</id></scene x>", "malformed XML"},
                               Fault{"namespace", 30002, "<scene><p:id>1</p:id></scene>", "malformed XML"}}) {
        auto result = Export::Load_Xml(write_file(folder, "Story.xml", document(fault.line, fault.text)));
        ASSERT_FALSE(result.ok()) << fault.name;
        EXPECT_EQ(result.error().kind, base::ErrorKind::Malformed) << fault.name;
        EXPECT_NE(result.error().reason.find("(line " + std::to_string(fault.line) + ")"), std::string::npos)
            << fault.name << ": " << result.error().reason;
        EXPECT_NE(result.error().reason.find(fault.reason), std::string::npos) << fault.name << ": " << result.error().reason;
    }

    // Without the late faults the whole tree comes back, the long title in one piece.
    std::string good = document(-1, "");
    good.replace(good.rfind("<scene><id>late"), std::string::npos, "</sceneList></story></export>");
    auto tree = Export::Load_Xml(write_file(folder, "Story.xml", good));
    ASSERT_TRUE(tree.ok()) << tree.error().describe();
    const auto& scenes = (*tree)->_story->_sceneList->scene_List;
    ASSERT_EQ(scenes.size(), static_cast<size_t>(kScenes));
    EXPECT_EQ(scenes[7]->title, long_title);
    EXPECT_EQ(scenes[kScenes - 1]->title, "s" + std::to_string(kScenes - 1));
}

// Encodings: the title "Café" reaches the record as UTF-8 whatever the file's.
std::string utf16(std::string_view ascii_with_e_acute, bool big_endian) {
    std::string out;
    auto put = [&](uint16_t unit) {
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    };
    put(0xFEFF);
    for (char c : ascii_with_e_acute) put(c == '~' ? 0x00E9 : static_cast<uint16_t>(c));
    return out;
}

struct EncodedDocument {
    const char* name;
    std::string bytes;
    friend void PrintTo(const EncodedDocument& value, std::ostream* out) { *out << value.name; }
};

class Encodings : public ::testing::TestWithParam<EncodedDocument> {};

TEST_P(Encodings, DecodeToUtf8) {
    TempFolder folder;
    auto tree = load_ok(folder, GetParam().bytes);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->_story->title, "Caf\xC3\xA9");
}

const EncodedDocument kEncodings[] = {
    {"Utf8", "<export><story><title>Caf\xC3\xA9</title></story></export>"},
    {"Utf8WithBom", "\xEF\xBB\xBF<?xml version=\"1.0\"?><export><story><title>Caf\xC3\xA9</title></story></export>"},
    {"Utf16LittleEndian", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><export><story><title>Caf~</title></story></export>", false)},
    {"Utf16BigEndian", utf16("<export><story><title>Caf~</title></story></export>", true)},
    {"DeclaredLatin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><export><story><title>Caf\xE9</title></story></export>"},
    {"DeclaredWindows1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><export><story><title>Caf\xE9</title></story></export>"},
};

INSTANTIATE_TEST_SUITE_P(Documents, Encodings, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoryXmlReader, Utf8WithoutDeclarationRefusesLatin1Bytes) {
    TempFolder folder;
    auto result = Export::Load_Xml(write_file(folder, "Story.xml", "<export><story><title>Caf\xE9</title></story></export>"));
    EXPECT_FALSE(result.ok());
}

TEST(StoryXmlReader, FloatSpecialsReachTheRecord) {
    TempFolder folder;
    auto inf = load_ok(folder, "<export><document><version> INF </version></document></export>");
    ASSERT_TRUE(inf);
    EXPECT_TRUE(std::isinf(inf->_document->version) && inf->_document->version > 0);
    auto nan = load_ok(folder, "<export><document><version>NaN</version></document></export>");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(nan->_document->version));
}

}  // namespace

namespace {

// Damaged copies of the full document: each read ends in a tree or an error,
// never in a crash or a sanitizer report. Seeded, so every run is the same.
TEST(StoryXmlReader, DamagedDocumentsEndInATreeOrAnError) {
    TempFolder folder;
    const std::string original(story_test::kFullStoryXml);
    std::mt19937 random(20240601);
    const std::string inserts[] = {"<", ">", "&", "&#0;", "]]>", "<scene>", "</story>", "\xC3", "\xFF\xFE", "<!DOCTYPE x>"};
    int trees = 0, errors = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !damaged.empty(); ++e) {
            const size_t at = random() % damaged.size();
            switch (random() % 4) {
                case 0: damaged[at] = static_cast<char>(random() % 256); break;
                case 1: damaged.erase(at, 1 + random() % 40); break;
                case 2: damaged.insert(at, inserts[random() % std::size(inserts)]); break;
                case 3: damaged.resize(at); break;
            }
        }
        auto result = Export::Load_Xml(write_file(folder, "Story.xml", damaged));
        if (result.ok()) {
            ASSERT_TRUE(*result);
            ++trees;
        } else {
            EXPECT_EQ(result.error().kind, base::ErrorKind::Malformed) << result.error().describe();
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);
    EXPECT_GT(trees + errors, 0);
}

}  // namespace

// The reader over bytes in memory (downloads, the fuzz target) makes the same
// tree as over the file, and keeps the same caps and failures, named after
// the document it was given.
TEST(StoryXmlReader, BytesReadLikeTheFile) {
    TempFolder folder;
    auto from_file = Export::Load_Xml(write_file(folder, "Story.xml", story_test::kFullStoryXml));
    auto from_bytes = story_xml::read_story_bytes(story_test::kFullStoryXml, "downloaded Story.xml");
    ASSERT_TRUE(from_file.ok()) << from_file.error().describe();
    ASSERT_TRUE(from_bytes.ok()) << from_bytes.error().describe();
    EXPECT_EQ(*(*from_bytes)->_story->title, *(*from_file)->_story->title);
    EXPECT_EQ((*from_bytes)->_story->_sceneList->scene_List.size(), (*from_file)->_story->_sceneList->scene_List.size());

    struct Case {
        std::string_view bytes;
        uint64_t max_bytes;
        base::ErrorKind kind;
    };
    const Case cases[] = {
        {"", story_xml::kMaxDocumentBytes, base::ErrorKind::Malformed},
        {"<export><story>", story_xml::kMaxDocumentBytes, base::ErrorKind::Malformed},
        {"<!DOCTYPE export []><export/>", story_xml::kMaxDocumentBytes, base::ErrorKind::Malformed},
        {"<export><story><title>long</title></story></export>", 10, base::ErrorKind::TooLarge},
    };
    for (const Case& c : cases) {
        auto result = story_xml::read_story_bytes(c.bytes, "doc.xml", c.max_bytes);
        ASSERT_FALSE(result.ok()) << c.bytes;
        EXPECT_EQ(result.error().kind, c.kind) << c.bytes << ": " << result.error().describe();
        EXPECT_EQ(result.error().reason.rfind("doc.xml: ", 0), 0u) << result.error().describe();
    }
}
