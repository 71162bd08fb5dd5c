// The web view service made on first use: nothing starts before a view is
// asked for, the maker runs once, and a failed start stays a failure.
#include "platform/webview/deferred_web_view.h"

#include <gtest/gtest.h>

#include "platform/webview/fake_web_view.h"

namespace {

TEST(DeferredWebViewService, MakesItsServiceAtTheFirstViewAndOnlyOnce) {
    int makes = 0;
    auto real = std::make_shared<platform::FakeWebViewService>();
    std::shared_ptr<platform::WebViewService> service = platform::make_deferred_web_view_service(
        [&]() -> base::Result<std::shared_ptr<platform::WebViewService>> {
            ++makes;
            return std::shared_ptr<platform::WebViewService>(real);
        });
    for (int i = 0; i < 3; ++i) service->pump();
    EXPECT_EQ(makes, 0) << "frames without a web panel start nothing";

    auto first = service->create(320, 200);
    ASSERT_TRUE(first.ok()) << first.error().describe();
    auto second = service->create(64, 48);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(makes, 1);
    ASSERT_EQ(real->made.size(), 2u);
    EXPECT_EQ(real->made[1].width, 64);
    // The real service's pump runs now: the views report ready.
    service->pump();
    EXPECT_TRUE((*first)->initialized());
    EXPECT_TRUE((*second)->initialized());
}

TEST(DeferredWebViewService, AServiceThatCannotStartFailsEveryViewAndIsTriedOnce) {
    struct Case {
        const char* what;
        platform::WebViewServiceMaker make;
    };
    int makes = 0;
    const std::vector<Case> cases = {
        {"an error", [&]() -> base::Result<std::shared_ptr<platform::WebViewService>> {
             ++makes;
             return base::make_error(base::ErrorKind::Unsupported, "no display");
         }},
        {"no service", [&]() -> base::Result<std::shared_ptr<platform::WebViewService>> {
             ++makes;
             return std::shared_ptr<platform::WebViewService>();
         }},
        {"no maker", nullptr},
    };
    for (const Case& c : cases) {
        makes = 0;
        std::shared_ptr<platform::WebViewService> service = platform::make_deferred_web_view_service(c.make);
        for (int i = 0; i < 2; ++i) {
            auto view = service->create(10, 10);
            ASSERT_FALSE(view.ok()) << c.what;
            EXPECT_EQ(view.error().kind, base::ErrorKind::Unsupported) << c.what;
            service->pump();
        }
        EXPECT_LE(makes, 1) << c.what;
    }
}

}  // namespace
