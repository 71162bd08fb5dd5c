// make_demo_content: the demo content of the local content server, and the
// installed copy of one of its stories.
//   make_demo_content content DIR
//       writes the content folder (content_folder.h) into DIR.
//   make_demo_content install CONTENT_DIR STORY DATA_DIR BASE_URL [RESOLUTION]
//       puts STORY into the data folder as its download leaves it
//       (install_story.h); RESOLUTION defaults to 1080.
// Everything is drawn, computed and encoded here; nothing is fetched.
#include <cstdio>
#include <string>

#include "content_folder.h"
#include "install_story.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    std::string failed;
    if (mode == "content" && argc == 3) {
        failed = demo::write_content_folder(argv[2]);
    } else if (mode == "install" && (argc == 6 || argc == 7)) {
        failed = demo::install_story(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : "1080");
    } else {
        std::fprintf(stderr,
                     "usage: make_demo_content content DIR\n"
                     "       make_demo_content install CONTENT_DIR STORY DATA_DIR BASE_URL [RESOLUTION]\n");
        return 2;
    }
    if (!failed.empty()) {
        std::fprintf(stderr, "make_demo_content: %s\n", failed.c_str());
        return 1;
    }
    return 0;
}
