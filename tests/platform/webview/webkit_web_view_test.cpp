// The WebKitGTK web view against real pages, off-screen under an Xvfb of the
// test's own: pixels of the page in the frame, a click at a normalised point,
// and the content policy (no file reads, no windows, no navigation away, local
// pages confined to their folder, no reaching this machine from a page from
// elsewhere). Skips where no Xvfb binary exists.
#include "platform/webview/webkit_web_view.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/image/image_codec.h"
#include "platform/image/texture.h"
#include "support/temp_folder.h"
#include "support/xvfb_display.h"

// GTK, GLib's type system, fontconfig and JavaScriptCore keep process-wide
// caches they never free; the adapter's own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"
           "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo.so\nleak:libharfbuzz.so\n"
           "leak:g_type_register\nleak:g_type_class\nleak:g_param_spec\nleak:gtk_init_check\n";
}

namespace {

struct Rgb {
    int r, g, b;
};

class WebKitWebViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new test_support::XvfbDisplay(); }
    static void TearDownTestSuite() {
        service_.reset();
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        if (!display_->available()) GTEST_SKIP() << "no Xvfb on this machine";
        if (!service_) {
            base::Result<std::shared_ptr<platform::WebViewService>> made = platform::make_webkit_web_view_service();
            ASSERT_TRUE(made.ok()) << made.error().describe();
            service_ = *made;
        }
    }

    std::unique_ptr<platform::WebView> make_view(int w, int h) {
        base::Result<std::unique_ptr<platform::WebView>> view = service_->create(w, h);
        EXPECT_TRUE(view.ok());
        return view.ok() ? std::move(*view) : nullptr;
    }

    // Pumps as the frame loop would until `done` holds; the bound is generous
    // (a slow machine under load), never a measure of speed.
    template <typename F>
    bool pump_until(F done) {
        for (int i = 0; i < 3000; ++i) {
            service_->pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    bool wait_initialized(platform::WebView& view) {
        return pump_until([&] { return view.initialized(); });
    }

    static Rgb pixel(const platform::WebFrame& frame, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * frame.width + x) * 4;
        return {frame.rgba[at], frame.rgba[at + 1], frame.rgba[at + 2]};
    }
    static bool near(Rgb a, Rgb b) {
        return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
    }
    // Waits until the pixel at (x, y) shows `want`; frames keep coming while
    // the page renders, so a late script still gets its chance.
    bool wait_pixel(platform::WebView& view, int x, int y, Rgb want) {
        return pump_until([&] {
            const platform::WebFrame& f = view.frame();
            return f.serial > 0 && x < f.width && y < f.height && near(pixel(f, x, y), want);
        });
    }
    // Lets a page run its scripts for a few more frames.
    void settle(platform::WebView& view) {
        const std::uint64_t from = view.frame().serial;
        pump_until([&] { return view.frame().serial >= from + 10; });
    }

    static test_support::XvfbDisplay* display_;
    static std::shared_ptr<platform::WebViewService> service_;
};

test_support::XvfbDisplay* WebKitWebViewTest::display_ = nullptr;
std::shared_ptr<platform::WebViewService> WebKitWebViewTest::service_;

void save_png(const platform::WebFrame& frame, const std::string& path) {
    base::Result<platform::Texture> t = platform::Texture::create(frame.width, frame.height, platform::PixelFormat::Rgba8);
    ASSERT_TRUE(t.ok());
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * frame.width + x) * 4;
            // Frames are top-down, textures bottom-up.
            t->set_pixel(x, frame.height - 1 - y,
                         {frame.rgba[at], frame.rgba[at + 1], frame.rgba[at + 2], frame.rgba[at + 3]});
        }
    base::Result<std::vector<uint8_t>> png = platform::encode_png(*t);
    ASSERT_TRUE(png.ok());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                static_cast<std::streamsize>(png->size()));
}

TEST_F(WebKitWebViewTest, AnInfoPageDrawsItsColouredBlockIntoTheFrame) {
    auto view = make_view(400, 300);
    ASSERT_TRUE(view);
    bool fired = false;
    view->set_on_initialized([&] { fired = true; });
    ASSERT_TRUE(wait_initialized(*view));
    EXPECT_TRUE(fired);
    ASSERT_TRUE(view->load_html("<html><body style=\"margin:0;background:#ffffff\">"
                                "<div style=\"width:200px;height:150px;background:#2040e0\"></div>"
                                "<p style=\"font:20px sans-serif\">Welcome to the <b>hall</b></p></body></html>")
                    .ok());
    ASSERT_TRUE(wait_pixel(*view, 100, 75, {0x20, 0x40, 0xe0}));
    const platform::WebFrame& f = view->frame();
    EXPECT_EQ(f.width, 400);
    EXPECT_EQ(f.height, 300);
    EXPECT_TRUE(near(pixel(f, 300, 75), {255, 255, 255}));  // right of the block
    EXPECT_TRUE(near(pixel(f, 5, 5), {0x20, 0x40, 0xe0}));   // top-left is row 0 of the frame
    save_png(f, "webview_info_page.png");
}

TEST_F(WebKitWebViewTest, AClickAtANormalisedPointReachesThePage) {
    auto view = make_view(400, 400);
    ASSERT_TRUE(view && wait_initialized(*view));
    // Four quadrants, each turning the whole page its own colour when clicked.
    ASSERT_TRUE(view->load_html(R"(<html><body style="margin:0;background:#808080">
<div id="q" style="display:grid;grid-template-columns:1fr 1fr;width:100vw;height:100vh">
<div data-c="#ff0000"></div><div data-c="#00ff00"></div><div data-c="#0000ff"></div><div data-c="#ffff00"></div>
</div><script>
for (const d of document.querySelectorAll('[data-c]'))
  d.addEventListener('click', () => { document.body.style.background = d.dataset.c; });
</script></body></html>)")
                    .ok());
    ASSERT_TRUE(wait_pixel(*view, 200, 200, {0x80, 0x80, 0x80}));
    view->click(0.75f, 0.25f);  // top right
    EXPECT_TRUE(wait_pixel(*view, 200, 200, {0, 255, 0}));
    view->click(0.25f, 0.75f);  // bottom left
    EXPECT_TRUE(wait_pixel(*view, 200, 200, {0, 0, 255}));
}

TEST_F(WebKitWebViewTest, APageCannotReadFilesOpenWindowsOrNavigateAway) {
    auto view = make_view(300, 200);
    ASSERT_TRUE(view && wait_initialized(*view));
    // Green unless one of the attempts succeeds, then red; blue once all are done.
    ASSERT_TRUE(view->load_html(R"(<html><body style="margin:0;background:#00c000"><script>
function bad() { document.body.style.background = '#ff0000'; }
async function attempts() {
  try { const r = await fetch('file:///etc/passwd'); const t = await r.text(); if (t.length) bad(); } catch (e) {}
  try { const x = new XMLHttpRequest(); x.open('GET', 'file:///etc/passwd', false); x.send(); if (x.responseText.length) bad(); } catch (e) {}
  const f = document.createElement('iframe'); f.src = 'file:///etc/passwd'; document.body.appendChild(f);
  try { if (window.open('http://127.0.0.1:45678/popup')) bad(); } catch (e) {}
  if (window.webkit && window.webkit.messageHandlers && Object.keys(window.webkit.messageHandlers).length) bad();
  setTimeout(() => { location.href = 'http://127.0.0.1:45678/away'; }, 50);
  setTimeout(() => { if (document.body.style.background.indexOf('255, 0, 0') < 0) document.body.style.background = '#0000ff'; }, 300);
}
attempts();
</script></body></html>)")
                    .ok());
    ASSERT_TRUE(wait_pixel(*view, 150, 190, {0, 0, 255}));
    settle(*view);
    EXPECT_TRUE(near(pixel(view->frame(), 150, 190), {0, 0, 255}));  // still this page, nothing succeeded
    const std::vector<std::string>& refused = view->refusals();
    auto has = [&](const std::string& what) { return std::find(refused.begin(), refused.end(), what) != refused.end(); };
    // window.open without a gesture and the file frame are stopped by WebKit
    // itself (the pixels above prove it); the navigation reaches our policy.
    EXPECT_TRUE(has("navigation http://127.0.0.1:45678/away"));
}

TEST_F(WebKitWebViewTest, AddressesOtherThanHttpAreRefusedAndASecondLoadToo) {
    auto view = make_view(200, 100);
    ASSERT_TRUE(view && wait_initialized(*view));
    EXPECT_FALSE(view->load_url("javascript:document.body.style.background='red'").ok());
    EXPECT_FALSE(view->load_url("file:///etc/passwd").ok());
    EXPECT_FALSE(view->load_url("data:text/html,<b>x</b>").ok());
    ASSERT_TRUE(view->load_html("<body style='margin:0;background:#00ff00'></body>").ok());
    EXPECT_FALSE(view->load_html("<body style='background:#ff0000'></body>").ok());
    EXPECT_TRUE(wait_pixel(*view, 100, 50, {0, 255, 0}));
    EXPECT_EQ(view->refusals().size(), 4u);
}

TEST_F(WebKitWebViewTest, ALocalPageReadsItsFolderAndNothingElse) {
    test_support::TempFolder story;
    std::filesystem::create_directories(story / "media");
    std::ofstream(story / "secret.txt") << "secret";
    std::ofstream(story / "media/quiz.js") << "document.body.style.background = '#00ff00';";
    std::ofstream(story / "media/data.json") << "{\"ok\":1}";
    std::ofstream(story / "media/quiz.html") << R"(<html><body style="margin:0;background:#808080">
<div id="b" style="width:100px;height:100px;background:#808080"></div>
<script src="quiz.js"></script><script>
(async () => {
  let mark = '#0000ff';
  try { const r = await fetch('data.json'); const j = await r.json(); if (j.ok !== 1) mark = '#ff0000'; } catch (e) { mark = '#ff0000'; }
  try { const r = await fetch('../secret.txt'); if ((await r.text()).length) mark = '#ff0000'; } catch (e) {}
  try { const r = await fetch('file://)" + story.path() + R"(/secret.txt'); if ((await r.text()).length) mark = '#ff0000'; } catch (e) {}
  document.getElementById('b').style.background = mark;
})();
</script></body></html>)";
    auto view = make_view(300, 200);
    ASSERT_TRUE(view && wait_initialized(*view));
    ASSERT_TRUE(view->load_local_page(story / "media/quiz.html", story / "media").ok());
    EXPECT_TRUE(wait_pixel(*view, 200, 150, {0, 255, 0}));  // its own script ran
    EXPECT_TRUE(wait_pixel(*view, 50, 50, {0, 0, 255}));    // its own data read, nothing outside
    save_png(view->frame(), "webview_local_page.png");

    auto outside = make_view(100, 100);
    ASSERT_TRUE(outside && wait_initialized(*outside));
    EXPECT_FALSE(outside->load_local_page(story / "media/../secret.txt", story / "media").ok());
}

// A service on this machine, as a page must not reach it: it answers
// "/page" with `page` and anything else with 404, and records every request
// line it reads.
class LoopbackService {
public:
    explicit LoopbackService(std::string page) : page_(std::move(page)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackService() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string head;
            char buffer[2048];
            pollfd readable{client, POLLIN, 0};
            while (head.find("\r\n\r\n") == std::string::npos && ::poll(&readable, 1, 2000) > 0) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                head.append(buffer, static_cast<size_t>(got));
            }
            const std::string line = head.substr(0, head.find("\r\n"));
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(line);
            }
            const bool page = line.starts_with("GET /page ");
            const std::string body = page ? page_ : std::string("not here");
            const std::string reply = std::string(page ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                      "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body;
            (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::string page_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// A page from elsewhere (here: the story's own HTML) reaches no service on
// this machine by any kind of request, and cannot read an answer; a page this
// machine serves keeps its own resources.
TEST_F(WebKitWebViewTest, APageFromElsewhereCannotReachThisMachine) {
    LoopbackService local("<html><body style=\"margin:0;background:#00ff00\"><img id=\"own\" src=\"/own.png\">"
                          "</body></html>");
    ASSERT_GT(local.port(), 0);
    const std::string port = std::to_string(local.port());
    auto view = make_view(300, 200);
    ASSERT_TRUE(view && wait_initialized(*view));
    // Green unless an answer is read, then red; blue once every try is made.
    ASSERT_TRUE(view->load_html(R"(<html><body style="margin:0;background:#00c000"><script>
const base = 'http://127.0.0.1:)" + port + R"(';
function bad() { document.body.style.background = '#ff0000'; }
async function attempts() {
  try { const r = await fetch(base + '/fetch'); await r.text(); bad(); } catch (e) {}
  try { const r = await fetch(base + '/fetch-no-cors', {mode: 'no-cors'}); bad(); } catch (e) {}
  try { const r = await fetch('http://localhost:)" + port + R"(/by-name'); await r.text(); bad(); } catch (e) {}
  const i = new Image(); i.onload = bad; i.src = base + '/img';
  try { navigator.sendBeacon(base + '/beacon', 'data'); } catch (e) {}
  try { const w = new WebSocket('ws://127.0.0.1:)" + port + R"(/socket'); w.onopen = bad; } catch (e) {}
  try { const x = new XMLHttpRequest(); x.open('GET', base + '/xhr'); x.onload = bad; x.send(); } catch (e) {}
  const l = document.createElement('link'); l.rel = 'stylesheet'; l.href = base + '/style'; document.head.appendChild(l);
  const f = document.createElement('iframe'); f.src = base + '/frame'; document.body.appendChild(f);
  setTimeout(() => { if (document.body.style.background.indexOf('255, 0, 0') < 0) document.body.style.background = '#0000ff'; }, 500);
}
attempts();
</script></body></html>)")
                    .ok());
    ASSERT_TRUE(wait_pixel(*view, 150, 100, {0, 0, 255}));
    // A second more for a late request to arrive; the page itself no longer
    // draws, so frames cannot be counted.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pump_until([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_TRUE(near(pixel(view->frame(), 150, 100), {0, 0, 255}));
    EXPECT_EQ(local.requests(), std::vector<std::string>{});

    auto served = make_view(300, 200);
    ASSERT_TRUE(served && wait_initialized(*served));
    ASSERT_TRUE(served->load_url("http://127.0.0.1:" + port + "/page").ok());
    ASSERT_TRUE(wait_pixel(*served, 150, 100, {0, 255, 0}));
    ASSERT_TRUE(pump_until([&] { return local.requests().size() >= 2; }));
    EXPECT_EQ(local.requests()[0], "GET /page HTTP/1.1");
    EXPECT_EQ(local.requests()[1], "GET /own.png HTTP/1.1");
}

// The addresses the service is told to refuse (the content server's API)
// are out of reach of every page, even one from the same server; the rest of
// that server is not.
TEST_F(WebKitWebViewTest, TheRefusedAddressesAreOutOfReachOfEveryPage) {
    LoopbackService server(R"(<html><body style="margin:0;background:#808080"><script>
(async () => {
  let mark = '#0000ff';
  try { const r = await fetch('/c/demo/api/login', {method: 'POST', body: 'user=demo'}); await r.text(); mark = '#ff0000'; } catch (e) {}
  try { await fetch('/c/demo/storage/picture.png'); } catch (e) { mark = '#ff0000'; }
  document.body.style.background = mark;
})();
</script></body></html>)");
    ASSERT_GT(server.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(platform::make_webkit_web_view_service([&] { return std::vector<std::string>{base + "/c/demo/api/"}; })
                    .ok());
    auto view = make_view(300, 200);
    // Later views of this process's service refuse nothing more.
    ASSERT_TRUE(platform::make_webkit_web_view_service([] { return std::vector<std::string>{}; }).ok());
    ASSERT_TRUE(view && wait_initialized(*view));
    ASSERT_TRUE(view->load_url(base + "/page").ok());
    ASSERT_TRUE(wait_pixel(*view, 150, 100, {0, 0, 255}));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /page HTTP/1.1", "GET /c/demo/storage/picture.png HTTP/1.1"}));
}

}  // namespace
