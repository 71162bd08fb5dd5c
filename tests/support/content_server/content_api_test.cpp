// The local content server's API over the demo content, through the real HTTP
// client: byte ranges, documents with their addresses filled in and every
// address they name answering, paths that try to leave the content folder,
// passwords kept only as hashes, and a load of 200 concurrent sign-ins and 50
// parallel archive downloads in which no answer is lost or given to the wrong
// request.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// Binary mode keeps archive bytes unchanged. A file that cannot be opened gives an empty string,
// not an error, so callers that depend on its content have to check for that.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One server process serves the whole suite, since starting it is slow next to a request, while
// each test gets its own client. Whatever a test leaves on the server, its log lines included, is
// still there for the tests after it.
class ContentApiTest : public ::testing::Test {
protected:
    // A failed ASSERT here only returns from this function and leaves `server` null; SetUp then
    // stops each test before it uses the pointer.
    static void SetUpTestSuite() {
        // The folder has to exist before the server starts, because the request log is placed
        // inside it.
        folder = new test_support::TempFolder();
        test_support::ContentServer::Options options;
        options.https = false;
        options.demo = true;
        options.request_log = folder->path() + "/requests.log";
        auto started = test_support::ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server = started->release();
    }
    // The server goes first: its destructor stops the process that logs into the folder. After a
    // failed start `server` is null, and deleting null does nothing.
    static void TearDownTestSuite() {
        delete server;
        delete folder;
    }
    void SetUp() override {
        ASSERT_NE(server, nullptr);
        client = platform::make_curl_http_client();
    }

    std::shared_ptr<platform::HttpCall> get(const std::string& path, std::vector<platform::HttpField> headers = {}) {
        platform::HttpRequest request;
        request.url = server->http_base() + path;
        request.headers = std::move(headers);
        auto call = client->send(request);
        EXPECT_TRUE(platform::pump_until_done(*client, *call, 20s)) << path;
        return call;
    }

    // A file of the demo content folder.
    static std::string content_file(const std::string& relative) {
        return (test_support::ContentServer::demo_content() / relative).string();
    }

    static inline test_support::TempFolder* folder = nullptr;
    static inline test_support::ContentServer* server = nullptr;
    std::unique_ptr<platform::HttpClient> client;
};

TEST_F(ContentApiTest, ArchivesAnswerByteRanges) {
    const std::string archive = content_file("stories/demo-city/demo-city_1080.zip");
    const std::string bytes = read_all(archive);
    // Keeps the offsets below inside the archive, the furthest fixed one being byte 19, and fails
    // early when the file could not be read and `bytes` is empty.
    ASSERT_GT(bytes.size(), 100u);
    const std::string path = "storage/app/stories_zip/demo-city/demo-city_1080.zip";

    auto whole = get(path);
    EXPECT_EQ(whole->reply().status, 200);
    EXPECT_EQ(whole->reply().body, bytes);

    // Both ends of a byte range are included, so 10-19 is ten bytes, the same as substr(10, 10).
    auto middle = get(path, {{"Range", "bytes=10-19"}});
    EXPECT_EQ(middle->reply().status, 206);
    EXPECT_EQ(middle->reply().body, bytes.substr(10, 10));
    EXPECT_EQ(middle->reply().header("Content-Range").value_or(""),
              "bytes 10-19/" + std::to_string(bytes.size()));
    // With no start given, the number counts from the end: the last five bytes.
    auto tail = get(path, {{"Range", "bytes=-5"}});
    EXPECT_EQ(tail->reply().body, bytes.substr(bytes.size() - 5));
    auto open_end = get(path, {{"Range", "bytes=" + std::to_string(bytes.size() - 3) + "-"}});
    EXPECT_EQ(open_end->reply().body, bytes.substr(bytes.size() - 3));
    // The last valid offset is size - 1, so a range starting at size is the first one that cannot
    // be satisfied, hence 416 and not an empty 206.
    auto past = get(path, {{"Range", "bytes=" + std::to_string(bytes.size()) + "-"}});
    EXPECT_EQ(past->reply().status, 416);
}

TEST_F(ContentApiTest, DocumentsCarryThisServersAddresses) {
    auto xml = get("c/demo/api/storyXML/demo-forest");
    ASSERT_TRUE(xml->ok());
    const std::string& text = xml->reply().body;
    EXPECT_NE(text.find("<storyURL>" + server->http_base() + "c/demo/story/demo-forest/play</storyURL>"), std::string::npos);
    // No opening of a placeholder may be left once the addresses are filled in.
    EXPECT_EQ(text.find("{{"), std::string::npos);
    auto zip = get("c/demo/story/demo-forest/zip?test_case=true");
    // The whole body is compared, so spacing counts as well as the address.
    EXPECT_EQ(zip->reply().body,
              R"({"success": ")" + server->http_base() + R"(storage/app/stories_zip/demo-forest/demo-forest_1080.zip"})");
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the check begins at
    // offset 1.
    EXPECT_EQ(get("c/demo/story/demo-forest/thumb")->reply().body.substr(1, 3), "PNG");
}

// Whatever a document names on this server answers: scene media and videos in
// every resolution, media files, archives, thumbnails, the map, the pages.
TEST_F(ContentApiTest, EveryAddressOfEveryStoryDocumentAnswers) {
    auto list = get("c/demo/api/userStories/u-demo-1");
    ASSERT_TRUE(list->ok());
    // Group 1 is the story id. It ends at the first character that is neither a lower-case letter
    // nor a hyphen: from "c/demo/story/demo-city/thumb" it takes "demo-city".
    const std::regex story_address(server->http_base() + "c/demo/story/([a-z-]+)");
    std::vector<std::string> ids;
    const std::string& stories = list->reply().body;
    for (std::sregex_iterator it(stories.begin(), stories.end(), story_address), end; it != end; ++it)
        ids.push_back((*it)[1]);
    // Order and count matter too: a story whose address appears twice in the list would give its
    // id twice and fail here.
    EXPECT_EQ(ids, (std::vector<std::string>{"demo-story", "demo-harbour", "demo-forest", "demo-city"}));
    // Accepts any port, and ends an address at <, &, a double quote or white space, so it works in
    // element text and in attribute values alike.
    const std::regex address("http://127\\.0\\.0\\.1:[0-9]+/[^<&\"\\s]*");
    for (const std::string& id : ids) {
        auto xml = get("c/demo/api/storyXML/" + id);
        ASSERT_TRUE(xml->ok()) << id;
        const std::string text = xml->reply().body;
        // A set, so an address that a document repeats is requested once.
        std::set<std::string> named;
        for (std::sregex_iterator it(text.begin(), text.end(), address), end; it != end; ++it) named.insert(it->str());
        // Without a minimum, a document in which the pattern found nothing would pass the loop
        // below with no check made.
        EXPECT_GE(named.size(), 5u) << id;
        for (const std::string& url : named) {
            // The story's play address is its page on the authoring side, not served here.
            if (url.size() >= 5 && url.compare(url.size() - 5, 5, "/play") == 0) continue;
            auto call = get(url.substr(server->http_base().size()));
            EXPECT_EQ(call->reply().status, 200) << id << ": " << url;
            EXPECT_FALSE(call->reply().body.empty()) << id << ": " << url;
        }
    }
}

// A story's media files say what they are: the web page a URL hotspot names
// must arrive as a page (a web view refuses what it would have to download).
TEST_F(ContentApiTest, MediaFilesCarryTheTypeOfWhatTheyAre) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"about.html", "text/html; charset=utf-8"}, {"sky.png", "image/png"},         {"gallery_ball.gif", "image/gif"},
        {"tune.mp3", "audio/mpeg"},                 {"clip.mp4", "video/mp4"},         {"77-quiz.h5p", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        auto call = get(std::string("c/demo/story/demo-story/media/") + c.name);
        EXPECT_EQ(call->reply().status, 200) << c.name;
        // A missing header becomes an empty string and fails as a plain mismatch. The comparison
        // is exact, so the charset of the page counts.
        EXPECT_EQ(call->reply().header("Content-Type").value_or(""), std::string(c.type)) << c.name;
    }
}

TEST_F(ContentApiTest, NothingOutsideTheContentFolderIsServed) {
    // The climbing paths write the slash as %2F, so curl does not fold the ".." away before
    // sending and the server has to refuse it. They aim at a file that exists: from
    // stories/demo-city, ../../content.json is the content.json that the password test reads. The
    // last two try an unknown client and a file name that is no archive of the story.
    for (const char* path : {"storage/app/stories_zip/demo-city/..%2F..%2Fcontent.json", "c/demo/story/..%2F..%2Fcontent.json/thumb",
                             "c/demo/api/storyXML/..%2Fcontent.json", "c/demo/story/demo-city/media/..%2F..%2F..%2Fcontent.json",
                             "c/nobody/api/clientData", "storage/app/stories_zip/demo-city/content.json"}) {
        auto call = get(path);
        EXPECT_EQ(call->reply().status, 404) << path;
        EXPECT_EQ(call->reply().body.find("accounts"), std::string::npos) << path;
    }
}

TEST_F(ContentApiTest, LookUpProbeTemplateAndAnalyticsUpload) {
    EXPECT_EQ(get("lookup/demo")->reply().body,
              R"({"server": ")" + server->http_base() + R"(c/demo/", "public_key": "", "storage_key": "", "message": "success", "type": "client"})");
    EXPECT_NE(get("lookup/acme")->reply().body.find("No client"), std::string::npos);
    // rfind with position 0 can match only at the start, so this checks how the page begins.
    EXPECT_EQ(get("probe")->reply().body.rfind("<!doctype html>", 0), 0u);
    auto data = get("c/demo/api/clientData");
    EXPECT_NE(data->reply().body.find(R"("guid": "demo-template-1")"), std::string::npos);
    auto logo = get("c/demo/storage/app/logos/demo.png");
    EXPECT_EQ(logo->reply().body.substr(1, 3), "PNG");

    platform::HttpRequest upload;
    upload.method = platform::HttpMethod::Post;
    upload.url = server->http_base() + "c/demo/api/analyticsApp/analyticsSessionsEventsApp";
    upload.form = {{"session", "APP1"}, {"storyGuid", "demo-city"}, {"userGuid", "u-demo-1"}, {"analytics", "[]"}};
    auto call = client->send(upload);
    ASSERT_TRUE(platform::pump_until_done(*client, *call, 20s));
    EXPECT_TRUE(call->ok());
}

TEST_F(ContentApiTest, PasswordsAreKeptOnlyAsHashes) {
    const std::string content = read_all(content_file("content.json"));
    EXPECT_EQ(content.find("demo360"), std::string::npos);
    // Shows that the file was read and does hold hash settings; on its own, the absence check
    // above would also pass on an empty string.
    EXPECT_NE(content.find("\"iterations\""), std::string::npos);
}

// All 250 calls are handed to one client before the loop starts to pump, so sign-ins and downloads
// compete for the server. The checks afterwards work out from the index alone what each call must
// have received.
TEST_F(ContentApiTest, ConcurrentSignInsAndDownloadsAreEachAnsweredRightly) {
    constexpr int kSignIns = 200;
    constexpr int kDownloads = 50;
    std::vector<std::shared_ptr<platform::HttpCall>> logins;
    for (int i = 0; i < kSignIns; ++i) {
        platform::HttpRequest request;
        request.method = platform::HttpMethod::Post;
        request.url = server->http_base() + "c/demo/api/login";
        // Three kinds mixed, so an answer handed to the wrong request shows.
        const int kind = i % 3;
        request.form = {{"name", kind == 1 ? "nostories" : "demo"}, {"password", kind == 2 ? "wrong" + std::to_string(i) : "demo360"}};
        request.timeouts.total = 120s;
        logins.push_back(client->send(request));
    }
    const std::string archives[] = {"demo-harbour/demo-harbour_images.zip", "demo-forest/demo-forest_2160.zip",
                                    "demo-city/demo-city_2160.zip"};
    test_support::TempFolder downloads;
    std::vector<std::shared_ptr<platform::HttpCall>> files;
    for (int i = 0; i < kDownloads; ++i) {
        platform::HttpRequest request;
        request.url = server->http_base() + "storage/app/stories_zip/" + archives[i % 3];
        request.timeouts.total = 120s;
        files.push_back(client->download(request, downloads.path() + "/" + std::to_string(i) + ".zip"));
    }
    // Longer than the 120 s each request may take, so a stuck request should end with its own
    // timeout error before the loop gives up.
    const auto deadline = std::chrono::steady_clock::now() + 150s;
    while (client->active_count() > 0 && std::chrono::steady_clock::now() < deadline) {
        client->pump();
        client->wait(20ms);
    }
    client->pump();
    for (int i = 0; i < kSignIns; ++i) {
        // A refused sign-in passes this as well: its "Wrong password" message comes in the body of
        // a successful reply. The error text is evaluated only when the assertion fails, so it is
        // not asked of a call that succeeded.
        ASSERT_TRUE(logins[i]->ok()) << i << " " << logins[i]->outcome().error().describe();
        const std::string& body = logins[i]->reply().body;
        switch (i % 3) {
            case 0: EXPECT_NE(body.find(R"("id": "u-demo-1")"), std::string::npos) << i << body; break;
            case 1: EXPECT_NE(body.find(R"("id": "u-demo-2")"), std::string::npos) << i << body; break;
            default: EXPECT_NE(body.find("Wrong password"), std::string::npos) << i << body; break;
        }
    }
    for (int i = 0; i < kDownloads; ++i) {
        ASSERT_TRUE(files[i]->ok()) << i;
        // Uses the same i % 3 as the request did, so a download written to another call's target
        // shows as different bytes.
        const std::string expected = read_all(content_file("stories/" + archives[i % 3]));
        EXPECT_EQ(read_all(files[i]->target().string()), expected) << i;
    }
    // One log line per request, with no password in any of them.
    const std::string log = read_all(folder->path() + "/requests.log");
    EXPECT_EQ(log.find("demo360"), std::string::npos);
    // Covers each bad password whose number starts with 1, such as "wrong11" for i = 11 or
    // "wrong101" for i = 101.
    EXPECT_EQ(log.find("wrong1"), std::string::npos);
}

}  // namespace
