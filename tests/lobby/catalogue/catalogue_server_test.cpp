// The catalogue against the test content server over loopback: hostile and
// duplicate ids, a document that fails once, a story without a thumbnail, and
// the one-at-a-time order of the requests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "catalogue_fixture.h"
#include "platform/http/http_client.h"
#include "support/certificate_handlers.h"
#include "support/content_server/content_server.h"

namespace catalogue_test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own server and client, so routes and recorded requests don't carry over from
// one test to the next.
class CatalogueServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ContentServer::Options options;
        // Plain HTTP keeps certificates out of these tests; CatalogueTlsTest covers the encrypted
        // path.
        options.https = false;
        auto started = test_support::ContentServer::start(options);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the server
        // without checking it for null.
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server = std::move(*started);
        http = platform::make_curl_http_client();
    }

    // Leaves the data path to CatalogueWorld and sets no certificate handler, which plain HTTP
    // doesn't need.
    catalogue::CatalogueServices services() {
        catalogue::CatalogueServices s;
        s.http = http;
        const std::string base = server->http_base();
        // The lambda holds its own copy of the address, so it stays valid after this function's
        // local is gone.
        s.domain = [base] { return base; };
        return s;
    }

    // Registers a story's document and, if wanted, its thumbnail. The document is taken by value
    // because its scenes are replaced when a thumbnail is asked for.
    void serve_story(const std::string& id, StoryDoc doc, bool with_thumb, platform::Color32 colour = {200, 40, 40}) {
        if (with_thumb) {
            // The first scene is a decoy with its own address, other.png, and the real thumbnail
            // belongs to the second scene, whose id is the starting one. Code that simply took the
            // first scene's thumbnail would show up as a request for /other.png.
            doc.scenes = {{10, server->http_base() + "other.png"}, {doc.starting_media, server->http_base() + "thumbs/" + id + ".png"}};
            const std::string bytes = png_bytes(4, 4, colour);
            // The picture travels as base64 because raw PNG bytes are not valid text.
            ASSERT_TRUE(server->route({{"method", "GET"}, {"path", "/thumbs/" + id + ".png"},
                                       {"body_base64", base64(bytes)}, {"content_type", "image/png"}}).ok());
        }
        ASSERT_TRUE(server->route_text("GET", "/api/storyXML/" + id, 200, story_xml(doc)).ok());
    }

    // Turns three bytes into four characters of six bits each. "Man" is 77, 97, 110, or 0x4D616E;
    // its six-bit groups are 19, 22, 5 and 46, which give "TWFu".
    static std::string base64(const std::string& bytes) {
        static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        std::size_t i = 0;
        for (; i + 2 < bytes.size(); i += 3) {
            // The casts matter where char is signed: a byte such as 0x89, the first of a PNG,
            // would otherwise become negative and set the bits of its neighbours.
            const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
            for (int s = 18; s >= 0; s -= 6) out += table[(v >> s) & 63];
        }
        // One or two bytes are left over. "M" gives groups 19 and 16 and two pads, "TQ=="; "Ma"
        // gives 19, 22 and 4 and one pad, "TWE=". The missing bits count as zero. A length
        // divisible by three skips this block and gets no padding.
        if (i < bytes.size()) {
            unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            out += table[(v >> 18) & 63];
            out += table[(v >> 12) & 63];
            out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
            out += '=';
        }
        return out;
    }

    // Frames of 1/60 s until the bar holds `count` thumbnails and nothing is
    // pending, waiting on the network between frames.
    void run_until_bar_has(CatalogueWorld& w, std::size_t count) {
        // The pump captures this fixture, so the world passed in must not outlive it. The worlds
        // here are locals of a test body, which ends before the fixture is destroyed.
        w.world.add_frame_pump([this] { http->pump(); });
        // Gives up after 3600 frames, one simulated minute. Nothing is reported here on a timeout;
        // the caller's own expectations then fail.
        for (int frame = 0; frame < 60 * 60; ++frame) {
            w.world.run_frame(1.0f / 60.0f);
            // The size alone would not do: a failed story adds nothing to the bar, and a request
            // may still be running for a story behind it. Hence the queue, the request and the
            // exports must be finished too.
            if (w.bar->story_Thumbnails.size() >= count && w.listing->stories_to_create.empty() &&
                !w.listing->request_in_flight() && w.listing->stories_exports->empty())
                break;
            // Frames advance simulated time, but the server answers in real time, so the loop has
            // to wait for it.
            http->wait(std::chrono::milliseconds(2));
        }
        w.world.run_for(0.5f, 1.0f / 60.0f);  // any further hand-out would land now
    }

    // The paths come back in the order the server recorded them, which the tests rely on to prove
    // that requests don't overlap. If the records can't be read, the failure is noted and the list
    // is empty.
    std::vector<std::string> request_paths() {
        std::vector<std::string> paths;
        auto requests = server->requests();
        EXPECT_TRUE(requests.ok());
        if (requests.ok())
            for (const auto& r : *requests) paths.push_back(r.path);
        return paths;
    }

    std::unique_ptr<test_support::ContentServer> server;
    std::shared_ptr<platform::HttpClient> http;
};

TEST_F(CatalogueServerTest, EveryGoodStoryReachesTheBarOnceInOrderAndAFailedOneIsFetchedAgain) {
    StoryDoc a, b, d, c;
    a.title = "Alpha";
    b.title = "Beta";
    c.title = "Gamma";
    d.title = "Delta";
    // A catch-all for anything a hostile id could reach.
    ASSERT_TRUE(server->route({{"method", "GET"}, {"path", "/api/"}, {"match", "prefix"}, {"status", 200},
                               {"body", story_xml(StoryDoc{})}}).ok());
    serve_story("A-1", a, true, {255, 0, 0});
    serve_story("B_2", b, false);  // no thumbnail, in the middle of the list
    serve_story("C3", c, true, {0, 255, 0});
    serve_story("D4", d, true, {0, 0, 255});
    // This answer is good for one request. The first fetch of C3 gets the 500, and the next one
    // gets the document registered above, which is what the second half of the test needs.
    ASSERT_TRUE(server->route({{"method", "GET"}, {"path", "/api/storyXML/C3"}, {"times", 1}, {"status", 500},
                               {"body", "Server Error"}}).ok());

    {
        CatalogueWorld w(services());
        // Five of these entries are unusable as a folder name: "..", ".", the empty one and the
        // two with a slash or backslash. A-1 and B_2 appear twice. Four distinct good ids remain.
        // The catch-all route would answer a bad id with a valid document, so one that slipped
        // through would show up below as an extra request or file.
        w.listing->Stories_Check({"A-1", "..", "", "a/b", "a\\b", ".", "B_2", "A-1", "C3", "D4", "B_2"});
        // Three, not four, because C3 fails in this pass.
        run_until_bar_has(w, 3);
        EXPECT_EQ(w.bar_ids(), (std::vector<std::string>{"A-1", "B_2", "D4"}));
        EXPECT_TRUE(fs::exists(w.users() + "A-1/thumb.jpg"));
        EXPECT_TRUE(fs::exists(w.users() + "B_2/Story.xml"));
        EXPECT_FALSE(fs::exists(w.users() + "B_2/thumb.jpg"));
        EXPECT_FALSE(fs::exists(w.users() + "C3")) << "a failed document must leave no folder behind";
        // Nothing but story folders was written: no document or thumbnail
        // above Users or in Users itself.
        std::set<std::string> written;
        // Directories are ignored and paths are taken relative to the data folder, so the exact
        // set comparison below also catches a file written under an unexpected name.
        for (const auto& entry : fs::recursive_directory_iterator(w.data.path()))
            if (entry.is_regular_file()) written.insert(fs::relative(entry.path(), w.data.path()).string());
        EXPECT_EQ(written, (std::set<std::string>{"Zarn360Data/Users/A-1/Story.xml", "Zarn360Data/Users/A-1/thumb.jpg",
                                                  "Zarn360Data/Users/B_2/Story.xml", "Zarn360Data/Users/D4/Story.xml",
                                                  "Zarn360Data/Users/D4/thumb.jpg"}));
        // The requests went one at a time: a document, then its thumbnail.
        EXPECT_EQ(request_paths(), (std::vector<std::string>{"/api/storyXML/A-1", "/thumbs/A-1.png", "/api/storyXML/B_2",
                                                   "/api/storyXML/C3", "/api/storyXML/D4", "/thumbs/D4.png"}));
        // The red thumbnail reached its image.
        StoryThumbnail* first = w.bar->story_Thumbnails.front().get();
        // Stops the test before the pixel checks if a link in this chain is null. The picture was
        // made pure red, so its first channel is 255 and its second 0.
        ASSERT_TRUE(first && first->sprite && first->sprite->texture);
        EXPECT_EQ(first->sprite->texture->pixels[0], 255);
        EXPECT_EQ(first->sprite->texture->pixels[1], 0);
        EXPECT_TRUE(w.listing->stories_exports->empty());

        // The next sign-in, on the same data folder: the stored stories come
        // from disk, the failed one is fetched again.
        ASSERT_TRUE(server->clear_records().ok());
        CatalogueWorld* again = &w;
        again->bar->Clear_The_Bar();
        again->listing->Stories_Check({"A-1", "B_2", "C3", "D4"});
        run_until_bar_has(*again, 4);
        // C3 was asked for third but comes last: the other three are read from disk, while it has
        // to wait for the network.
        EXPECT_EQ(again->bar_ids(), (std::vector<std::string>{"A-1", "B_2", "D4", "C3"}));
        EXPECT_EQ(request_paths(), (std::vector<std::string>{"/api/storyXML/C3", "/thumbs/C3.png"}));
    }
}

TEST_F(CatalogueServerTest, OverlappingPassesAndAMissingStartingSceneGiveNoDuplicatesAndNoBorrowedThumbnail) {
    StoryDoc a;
    serve_story("A", a, true);
    StoryDoc b;
    // serve_story is called without a thumbnail for this story, so it leaves the scenes set here
    // as they are.
    b.starting_media = 99;  // no scene with that id: no thumbnail, and not A's either
    b.scenes = {{11, ""}};
    serve_story("B", b, false);
    CatalogueWorld w(services());
    w.listing->Stories_Check({"A", "B"});
    w.listing->Stories_Check({"B", "A"});  // while the first still fetches
    run_until_bar_has(w, 2);
    // Four ids were handed in over two calls, yet each story appears once, in the order of the
    // first call. The request list below shows that neither was fetched twice.
    EXPECT_EQ(w.bar_ids(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(fs::exists(w.users() + "B/thumb.jpg"));
    EXPECT_EQ(request_paths(), (std::vector<std::string>{"/api/storyXML/A", "/thumbs/A.png", "/api/storyXML/B"}));
}

TEST(CatalogueTlsTest, DocumentAndThumbnailRequestsCarryTheCertificateCheck) {
    auto started = test_support::ContentServer::start();
    ASSERT_TRUE(started.ok()) << started.error().describe();
    auto& server = **started;
    platform::CurlHttpClientOptions client_options;
    // The client is told to accept the server's own certificate as an authority, so that curl's
    // verification can succeed and the outcome depends on the handler.
    client_options.ca_file = server.certificate_file();
    std::shared_ptr<platform::HttpClient> http = platform::make_curl_http_client(client_options);
    StoryDoc doc;
    // Scene 11 is the default starting scene, so this address is the one fetched as the thumbnail.
    doc.scenes = {{11, server.https_base() + "t.png"}};
    ASSERT_TRUE(server.route_text("GET", "/api/storyXML/S1", 200, story_xml(doc)).ok());
    ASSERT_TRUE(server.route({{"method", "GET"}, {"path", "/t.png"}, {"body", "not an image"}}).ok());
    // Both variables are captured by reference and declared before the world, so they outlive the
    // handlers that use them. Changing refuse later affects the next check without building new
    // services.
    int checks = 0;
    bool refuse = false;
    catalogue::CatalogueServices services;
    services.http = http;
    const std::string base = server.https_base();
    services.domain = [base] { return base; };
    services.certificate_handler = [&] {
        // Accepts any certificate that actually arrives, as long as refuse is false, and counts
        // its calls in checks.
        return std::make_shared<test_support::ScriptedCertificateHandler>(
            [&](const std::vector<std::uint8_t>& der, bool) { return !refuse && !der.empty(); }, &checks);
    };
    CatalogueWorld w(services);
    w.world.add_frame_pump([&] { http->pump(); });
    w.listing->Stories_Check({"S1"});
    // A bar that has its thumbnail is not enough to stop on; the loop also waits until no request
    // is in flight.
    for (int i = 0; i < 3000 && (w.bar->story_Thumbnails.empty() || w.listing->request_in_flight()); ++i) {
        w.world.run_frame(1.0f / 60.0f);
        http->wait(std::chrono::milliseconds(2));
    }
    w.world.run_for(0.5f, 1.0f / 60.0f);
    ASSERT_EQ(w.bar_ids(), std::vector<std::string>{"S1"});
    // There are two requests, the document and the thumbnail. The bound is a minimum because a
    // handler may be called more than once for one connection.
    EXPECT_GE(checks, 2) << "one check per request at least";
    // A thumbnail that is not an image is stored but shows nothing.
    EXPECT_TRUE(fs::exists(w.users() + "S1/thumb.jpg"));
    EXPECT_FALSE(w.bar->story_Thumbnails[0]->sprite);

    // A refused certificate is a failed fetch: no folder is left behind.
    refuse = true;
    w.listing->Stories_Check({"S2"});
    // Two waits are needed. Right after Stories_Check the request may not have started, so testing
    // request_in_flight first could end at once; this loop waits for the id to leave the queue,
    // and the next one for its request to finish.
    for (int i = 0; i < 600 && !w.listing->stories_to_create.empty(); ++i) w.world.run_frame(1.0f / 60.0f);
    for (int i = 0; i < 3000 && w.listing->request_in_flight(); ++i) {
        w.world.run_frame(1.0f / 60.0f);
        http->wait(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(fs::exists(w.users() + "S2"));
}

}  // namespace
}  // namespace catalogue_test
