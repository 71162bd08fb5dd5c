// Starting the test content server from a GoogleTest fixture: the server, or
// a failure of the running test with the reason and a null pointer, so a
// fixture says `ASSERT_NE(server = start_content_server(), nullptr)` once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "support/content_server/content_server.h"

namespace test_support {

// The plain-http server most tests of non-TLS paths use.
inline ContentServer::Options plain_http() {
    ContentServer::Options options;
    options.https = false;
    return options;
}

inline std::unique_ptr<ContentServer> start_content_server(ContentServer::Options options = {}) {
    auto started = ContentServer::start(std::move(options));
    if (!started.ok()) {
        ADD_FAILURE() << "cannot start the content server: " << started.error().describe();
        return nullptr;
    }
    return std::move(*started);
}

}  // namespace test_support
