// Naming a GIF's frame folder from its file name, with the checked join.
#include "core/media/gif_frame_folder.h"

#include "base/text.h"
#include "platform/files/checked_path.h"

namespace gif_frames {

// Works on names and paths as plain text: the path is cut at its last slash, the file name is
// stripped, and the checked join puts the two together again.
bool Is_Gif_Name(std::string_view file_name) {
    return base::contains(file_name, ".gif") || base::contains(file_name, ".GIF") || base::contains(file_name, ".Gif");
}

std::string Frame_Folder_Name(std::string_view file_name) {
    // The passes run once each, in this order: ".g.GIFif" ends as ".gif", because the first pass
    // is over when the second forms it.
    return base::remove_all(base::remove_all(base::remove_all(file_name, ".gif"), ".GIF"), ".Gif");
}

base::Result<std::string> Frame_Folder_Of(std::string_view gif_file_path) {
    const size_t slash = gif_file_path.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return base::make_error(base::ErrorKind::InvalidArgument,
                                "GIF path without a folder: " + std::string(gif_file_path));
    return platform::join_checked(gif_file_path.substr(0, slash),
                                  Frame_Folder_Name(gif_file_path.substr(slash + 1)));
}

std::string Frame_File_Name(int index) { return std::to_string(index) + ".png"; }

}  // namespace gif_frames
