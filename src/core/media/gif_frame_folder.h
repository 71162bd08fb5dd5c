// Where a GIF's frames live: a folder beside the GIF named like its file with
// every ".gif", ".GIF" and ".Gif" removed. The extractor writes it and the
// registry reads it, so both name it here. Only the file name is looked at:
// a folder on the way that holds ".gif" changes nothing.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace gif_frames {

// The file name holds ".gif", ".GIF" or ".Gif" anywhere ("x.gif.png" counts).
bool Is_Gif_Name(std::string_view file_name);

// The file name with every ".gif", then every ".GIF", then every ".Gif" removed.
std::string Frame_Folder_Name(std::string_view file_name);

// The folder of `gif_file_path` + "/" + Frame_Folder_Name(its file name). A
// name that strips to nothing, "." or ".." (".gif", "...gif") would name the
// media folder or its parent, and is refused (InvalidArgument).
base::Result<std::string> Frame_Folder_Of(std::string_view gif_file_path);

// "<index>.png": decimal from 0, no leading zeros.
std::string Frame_File_Name(int index);

}  // namespace gif_frames
