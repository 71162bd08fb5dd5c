// A story of the content folder as a finished download leaves it in the
// viewer's data folder: Story.xml as the server answers it for `base_url`,
// thumb.jpg, the archive of `resolution` extracted into media/, its scene
// videos, the media the archive lacks, and the frame folders of its GIFs.
// A story folder there before is replaced.
#pragma once

#include <string>

namespace demo {

// `base_url`: the client's base address, "http://127.0.0.1:PORT/c/demo/".
// An empty string when installed, else the reason.
std::string install_story(const std::string& content_folder, const std::string& story_id, const std::string& data_dir,
                          const std::string& base_url, const std::string& resolution);

}  // namespace demo
