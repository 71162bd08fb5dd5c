// The demo content the build writes (tools/demo_content) and its stories
// installed into a test's data folder as their download leaves them. Link
// demo_content_support.
#pragma once

#include <cstdlib>
#include <string>

namespace test_support {

// The content folder the local content server serves with Options::demo.
inline std::string demo_content_folder() { return VIEWER_DEMO_CONTENT; }

// Puts `story` into `data_dir` as its download in `resolution` leaves it,
// its addresses naming `base_url` (a server need not listen there).
inline bool install_demo_story(const std::string& data_dir, const std::string& story = "demo-story",
                               const std::string& base_url = "http://127.0.0.1:9/c/demo/",
                               const std::string& resolution = "1080") {
    const std::string command = std::string("'") + VIEWER_MAKE_DEMO_CONTENT + "' install '" + demo_content_folder() +
                                "' '" + story + "' '" + data_dir + "' '" + base_url + "' " + resolution;
    return std::system(command.c_str()) == 0;
}

}  // namespace test_support
