// The auxiliary components on the fake HTTP client with a stepped clock: the
// readiness poll, the default-story installer, the H5P workspace, the absent
// download helper, the zip utility and the developer test components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/world.h"
#include "lobby/DefaultStoriesInjector.h"
#include "lobby/DownloadFilesNotify.h"
#include "lobby/DownloadHelper.h"
#include "lobby/DownloadTestComponents.h"
#include "lobby/Extract_H5P.h"
#include "platform/archive/zip_fixtures.h"
#include "platform/http/fake_http_client.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
// Steps lobby components through a world in frames of 0.1 s, so that waits of 2 s or 30 s cost no
// real time. Requests go to a fake client that looks up its answer by URL in a map filled by the
// test, and the frame pump delivers it. The derived fixtures add two popups with a request
// counter, or an injector built on first use. A test sets its routes before the component asks,
// runs frames, then checks flags, popups, sent requests and files in a temporary folder.
constexpr float kDt = 0.1f;

class AuxiliaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        http = std::make_shared<platform::FakeHttpClient>();
        // The map is searched when a request is made, so a test can add or replace routes after
        // SetUp. A URL without a route gives nullopt, which leaves the request pending until the
        // test settles it by hand.
        http->responder = [this](const platform::HttpRequest& request) -> std::optional<platform::FakeReply> {
            auto found = routes.find(request.url);
            if (found == routes.end()) return std::nullopt;
            return found->second;
        };
        world.add_frame_pump([client = http] { client->pump(); });
        // Tests open files in this folder with ofstream, which does not create missing
        // directories.
        fs::create_directories(data.path() + "/Zarn360Data");
    }
    void run(float seconds) { world.run_for(seconds, kDt); }
    // A missing file reads as an empty string, so comparing with non-empty text also proves that
    // the file exists.
    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared before the world, so the folder outlives the components that use its path.
    test_support::TempFolder data;
    engine::World world;
    std::shared_ptr<platform::FakeHttpClient> http;
    std::map<std::string, platform::FakeReply> routes;
};

// ---- Readiness poll ----

class ReadinessTest : public AuxiliaryTest {
protected:
    // This overrides the base SetUp, so the base must be called first: it makes the client and the
    // pump used below.
    void SetUp() override {
        AuxiliaryTest::SetUp();
        auto& object = world.create_object("DownloadFilesNotify");
        notify = &object.add_component<DownloadFilesNotify>(http);
        ready = &world.create_object("ready");
        not_ready = &world.create_object("not_ready");
        ready->set_active(false);
        not_ready->set_active(false);
        notify->story_ready_msg_popup = ready->weak();
        notify->story_is_not_ready_popup = not_ready->weak();
        world.run_frame(kDt);
    }
    // The client's log grows through the whole test, so callers compare this count with one taken
    // earlier instead of with a fixed number.
    int asked() const {
        int n = 0;
        for (const auto& s : http->sent()) n += s.request.url == kUrl ? 1 : 0;
        return n;
    }
    static constexpr const char* kUrl = "https://content.test/files/ready/s1";
    DownloadFilesNotify* notify = nullptr;
    engine::Object* ready = nullptr;
    engine::Object* not_ready = nullptr;
};

TEST_F(ReadinessTest, RepliesAsATable) {
    struct Case {
        const char* what;
        long status;
        const char* body;
        bool is_ready;
    };
    for (const Case& c : {Case{"queued", 200, R"({"status":"queued"})", false},
                          Case{"ready", 200, R"({"status":"ready"})", true},
                          Case{"server error", 500, "<html>error</html>", false},
                          Case{"error page mentioning nothing", 404, "not found", false}}) {
        routes[kUrl] = {c.status, c.body, {}};
        ready->set_active(false);
        not_ready->set_active(false);
        const int before = asked();
        notify->Is_Download_Ready_Check(kUrl);
        // Five frames are enough for the reply to arrive, yet stay well short of the 2 s after
        // which the ready popup hides.
        run(0.5f);
        EXPECT_EQ(ready->active_self(), c.is_ready) << c.what;
        EXPECT_EQ(not_ready->active_self(), !c.is_ready) << c.what;
        EXPECT_FALSE(notify->checking_status) << c.what;
        if (c.is_ready) {
            // This brings the time since the call to 2.5 s, past the hiding point.
            run(2.0f);
            EXPECT_FALSE(ready->active_self()) << c.what;  // hidden 2 s later
            run(30.0f);
            EXPECT_EQ(asked(), before + 1) << c.what;  // no re-check
        } else {
            // 0.5 s and 29 s make 29.5 s since the call, just before the re-check; one more second
            // makes 30.5 s, just after it.
            run(29.0f);
            EXPECT_EQ(asked(), before + 1) << c.what;
            run(1.0f);
            EXPECT_EQ(asked(), before + 2) << c.what;  // asked again after 30 s
        }
        // A not-ready case has a further re-check pending. Left alone it could fire during the
        // next case and upset its request count.
        notify->cancel_all_invokes();
    }
}

TEST_F(ReadinessTest, TransportErrorCountsAsNotReady) {
    notify->Is_Download_Ready_Check(kUrl);  // no route: pending
    run(0.2f);
    // The pending request is the one sent last, so its index is the size of the log minus one.
    http->fail(http->sent().size() - 1, base::Error{base::ErrorKind::Network, "refused"});
    run(0.3f);
    EXPECT_TRUE(not_ready->active_self());
    EXPECT_FALSE(ready->active_self());
}

// ---- Default stories ----

class InjectorTest : public AuxiliaryTest {
protected:
    // The first call builds the component, sets its server and label, and runs one frame; later
    // calls return the same instance. Tests can therefore call it on every line without creating a
    // second injector.
    DefaultStoriesInjector& injector() {
        if (!injector_) {
            auto& object = world.create_object("DefaultStoriesInjector");
            injector_ = &object.add_component<DefaultStoriesInjector>(http, data.path());
            injector_->default_content_server = "https://maker.test";
            flashing = &world.create_object("flashing");
            flashing->set_active(false);
            injector_->text_flashing_2D_Lobby = flashing->weak();
            world.run_frame(kDt);
        }
        return *injector_;
    }
    DefaultStoriesInjector* injector_ = nullptr;
    engine::Object* flashing = nullptr;
};

TEST_F(InjectorTest, UrlValidityAsATable) {
    struct Case {
        const char* url;
        bool valid;
    };
    // The first two leaf values have twelve letters and pass, the second with a further parameter
    // behind it. Eleven letters fail, and so do another path, another parameter name, another host
    // and values containing slashes.
    for (const Case& c : {Case{"https://maker.test/media?leaf=abcdefghijkl", true},
                          Case{"https://maker.test/media?leaf=abcdefghijkl&x=1", true},
                          Case{"https://maker.test/media?leaf=abcdefghijk", false},
                          Case{"https://maker.test/files?leaf=abcdefghijkl", false},
                          Case{"https://maker.test/media?id=abcdefghijkl", false},
                          Case{"https://other.test/media?leaf=abcdefghijkl", false},
                          Case{"https://maker.test/media?leaf=../../abcdefghijkl", false},
                          Case{"https://maker.test/media?leaf=abc/defghijkl", false}}) {
        injector()._url = c.url;
        // An accepted address sets down, so it is cleared each time to keep one case from
        // answering for the next.
        injector().down = false;
        EXPECT_EQ(injector().Check_Url_Validity(), c.valid) << c.url;
        EXPECT_EQ(injector().down, c.valid) << c.url;
    }
    // After the whole table leef holds the twelve letters without the trailing &x=1, and not the
    // rejected abc/defghijkl tried last.
    EXPECT_EQ(injector().leef, "abcdefghijkl");
}

TEST_F(InjectorTest, FetchesWithItsUserAgentAndSavesOnlyASuccessfulReply) {
    injector().story_info = {{"one", "https://maker.test/media?leaf=abcdefghijkl", "", {}},
                             {"two", "https://maker.test/media?leaf=mnopqrstuvwx", "", {}}};
    // Stories are listed by their media address but fetched from xml_download with the same leaf,
    // so the routes use the latter. The first one fails on purpose, to show that the second is
    // still fetched.
    routes["https://maker.test/xml_download?leaf=abcdefghijkl"] = {500, "<html>error</html>", {}};
    routes["https://maker.test/xml_download?leaf=mnopqrstuvwx"] = {200, "<export>two</export>", {}};
    injector().Inject_Stories();
    EXPECT_TRUE(flashing->active_self());
    run(0.3f);
    ASSERT_EQ(http->sent().size(), 2u);
    // Using at(0) makes the user agent the first header, and throws if the request carries none.
    EXPECT_EQ(http->sent()[0].request.headers.at(0).name, "User-Agent");
    EXPECT_EQ(http->sent()[0].request.headers.at(0).value, "zarn360player");
    // The error page was never saved; the second document is, at its temporary name.
    EXPECT_EQ(read(data.path() + "/Zarn360Data/Story_Tmp.xml"), "<export>two</export>");
    EXPECT_FALSE(fs::exists(data.path() + "/Zarn360Data/Authors"));
    // Both stories are counted, the failed one too. With the list done, the flashing label is
    // hidden and the component disabled.
    EXPECT_EQ(injector().cnt, 2);
    EXPECT_FALSE(flashing->active_self());
    EXPECT_FALSE(injector().enabled());
}

TEST_F(InjectorTest, FailedFetchLeavesAnEarlierStoryUntouched) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the injector runs.
    std::ofstream(data.path() + "/Zarn360Data/Story_Tmp.xml") << "<export>kept</export>";
    injector().story_info = {{"one", "https://maker.test/media?leaf=abcdefghijkl", "", {}}};
    routes["https://maker.test/xml_download?leaf=abcdefghijkl"] = {503, "busy", {}};
    injector().Inject_Stories();
    run(0.3f);
    EXPECT_EQ(read(data.path() + "/Zarn360Data/Story_Tmp.xml"), "<export>kept</export>");
}

TEST_F(InjectorTest, SecondInstanceRemovesItself) {
    // The first instance must exist and have had its frame before the second is added, as it is
    // the one that ins has to keep.
    injector();
    auto& second = world.create_object("second");
    second.add_component<DefaultStoriesInjector>(http, data.path());
    world.run_frame(kDt);
    EXPECT_EQ(DefaultStoriesInjector::ins.get(), injector_);
    EXPECT_EQ(world.find_object("second"), nullptr);
}

// ---- H5P installer ----

TEST_F(AuxiliaryTest, H5pStartPreparesTheWorkspaceOnlyWhereTheBaseExists) {
    auto& installer = world.create_object("Extract_H5P").add_component<Extract_H5P>(data.path());
    world.run_frame(kDt);
    const std::string zip = data.path() + "/h5p_base.zip";
    // This is plain text and not a real archive: the test looks at how the workspace is prepared,
    // not at unpacked content.
    std::ofstream(zip) << "zip";
    // Without p/h5p_base: nothing is made, and an empty destination means the workspace.
    EXPECT_TRUE(installer.Start_Extraction(zip, ""));
    EXPECT_EQ(installer.extract_path, data.path() + "/h5p_base/workspace/");
    EXPECT_FALSE(fs::exists(data.path() + "/h5p_base"));
    // With it: a fresh, empty workspace (an old one is replaced, a missing one is fine).
    fs::create_directories(data.path() + "/h5p_base");
    EXPECT_TRUE(installer.Start_Extraction(zip, ""));
    EXPECT_TRUE(fs::is_directory(data.path() + "/h5p_base/workspace"));
    std::ofstream(data.path() + "/h5p_base/workspace/old.txt") << "old";
    // The workspace is renewed even when the files are to go to another destination.
    EXPECT_TRUE(installer.Start_Extraction(zip, data.path()));
    EXPECT_EQ(installer.extract_path, data.path());
    EXPECT_TRUE(fs::is_directory(data.path() + "/h5p_base/workspace"));
    EXPECT_FALSE(fs::exists(data.path() + "/h5p_base/workspace/old.txt"));
    // The extracting flag stays set after Start_Extraction returns; it takes the call to
    // Files_Extracted to clear it and set extracted.
    EXPECT_TRUE(installer.extracting);
    installer.Files_Extracted();
    EXPECT_TRUE(installer.extracted);
    EXPECT_FALSE(installer.extracting);
}

TEST_F(AuxiliaryTest, UnzipH5pzipStartsTheInstallerWithTheBundledArchive) {
    // The stale folder shows whether the workspace is really replaced and not just reused.
    fs::create_directories(data.path() + "/h5p_base/workspace/stale");
    fs::create_directories(data.path() + "/install/Resources");
    std::ofstream(data.path() + "/install/Resources/h5p_base.zip") << "zip";
    world.create_object("Extract_H5P").add_component<Extract_H5P>(data.path());
    world.create_object("UnzipH5Pzip").add_component<UnzipH5Pzip>(data.path() + "/install", data.path());
    // The test makes no call to the installer itself: this one frame is enough for UnzipH5Pzip to
    // pass it the archive path.
    world.run_frame(kDt);
    EXPECT_EQ(Extract_H5P::ins->zip_file, data.path() + "/install/Resources/h5p_base.zip");
    EXPECT_TRUE(fs::is_directory(data.path() + "/h5p_base/workspace"));
    EXPECT_FALSE(fs::exists(data.path() + "/h5p_base/workspace/stale"));
}

// ---- Download helper, zip utility, developer tests ----

TEST(DownloadHelperTest, NoHelperOnThisPlatformAnswersMinusOne) {
    EXPECT_EQ(DownloadHelper::Download("https://x.test/a", "/tmp", "t"), -1);
    EXPECT_EQ(DownloadHelper::GetDownloadProgress(7), -1);
    DownloadHelper::CancelDownload(7);
    EXPECT_EQ(DownloadHelper::BASE_PATH, "");
}

TEST_F(AuxiliaryTest, ExtractTestUnzipsStoryZipAndRefusesAZipSlipArchive) {
    const std::string zip = data.path() + "/Zarn360Data/story.zip";
    // Two entries lie in subfolders and one at the top, so unpacking also has to create folders.
    ASSERT_TRUE(zip_fixtures::make_zip(zip, {{"Scene/1.jpg", "one"}, {"Media/icon.png", "two"}, {"page.html", "three"}}));
    auto& object = world.create_object("ExtractTest");
    auto& extract = object.add_component<ExtractTest>(data.path());
    auto& label = world.create_object("label").add_component<engine::Text>();
    extract.download_extract_progress_label = engine::Weak<engine::Text>(&label);
    world.run_frame(kDt);
    extract.Start_Extract_Thread();
    // The result is read with no frame in between, so the unzipping is already finished when
    // Start_Extract_Thread returns.
    EXPECT_EQ(extract.unzip_result, 1);
    EXPECT_EQ(label.text, "Complete");
    EXPECT_EQ(read(data.path() + "/Zarn360Data/Scene/1.jpg"), "one");
    EXPECT_EQ(read(data.path() + "/Zarn360Data/page.html"), "three");

    // Unpacked into Zarn360Data, this entry name would climb one level and land in the temporary
    // folder itself, which is where the test looks for it.
    ASSERT_TRUE(zip_fixtures::make_zip(zip, {{"../evil.txt", "evil"}}));
    // Clearing the old "Complete" lets the later check show that a refused archive writes no text.
    label.text.clear();
    extract.Decompress();
    EXPECT_EQ(extract.unzip_result, -1);
    EXPECT_EQ(label.text, "");
    EXPECT_FALSE(fs::exists(data.path() + "/evil.txt"));
    EXPECT_FALSE(ZipUtil::Unzip(zip, data.path() + "/Zarn360Data/").ok());
}

TEST_F(AuxiliaryTest, DownloadTestShowsTheHelpersAbsence) {
    auto& test = world.create_object("DownloadTest").add_component<DownloadTest>(data.path());
    auto& label = world.create_object("label").add_component<engine::Text>();
    test.txt_label = engine::Weak<engine::Text>(&label);
    test.url = "https://x.test/big.bin";
    test.Start_Download();
    // With no helper on this platform the id is -1, and the progress answer shown after the frame
    // is -1 too.
    EXPECT_EQ(test.download_id, -1);
    world.run_frame(kDt);
    EXPECT_EQ(label.text, "-1");
}

TEST_F(AuxiliaryTest, SimpleDownloadPlaysTheFileOnlyAfterACompleteDownload) {
    struct Played {
        std::string path;
        bool loop;
        float blend;
    };
    std::vector<Played> played;
    auto play = [&](const std::string& path, bool loop, float blend) { played.push_back({path, loop, blend}); };
    routes["https://x.test/broken.mp3"] = {500, "no", {}};
    auto& broken = world.create_object("broken").add_component<SimpleDownload>(http, data.path(), play);
    // The address is set after the component is added but before any frame runs, so the component
    // must not need it while being constructed.
    broken.url = "https://x.test/broken.mp3";
    run(1.5f);
    EXPECT_TRUE(played.empty());
    // Both later components look for this same file, so an error body saved here would be played
    // as if it were music.
    EXPECT_FALSE(fs::exists(data.path() + "/test.mp3"));

    routes["https://x.test/test.mp3"] = {200, "ID3-bytes", {}};
    auto& good = world.create_object("good").add_component<SimpleDownload>(http, data.path(), play);
    good.url = "https://x.test/test.mp3";
    run(1.5f);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, data.path() + "/test.mp3");
    EXPECT_TRUE(played[0].loop);
    EXPECT_EQ(played[0].blend, 0.0f);
    // On a later start the file is there: played at once, no download.
    const auto sent = http->sent().size();
    world.create_object("again").add_component<SimpleDownload>(http, data.path(), play).url = "https://x.test/test.mp3";
    run(1.5f);
    // One more than before: the new component played once, and the two older ones did not play
    // again.
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(http->sent().size(), sent);
}

}  // namespace
