// Loading a frame folder's PNGs into textures and sprites, all or none.
#include "core/media/Gif_Sprites.h"

#include <cstring>
#include <memory>

#include "base/log.h"
#include "core/media/gif_frame_folder.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

// Turns a GIF path into its complete list of sprites, or into an error. The listing of the frame
// folder supplies only a count; the files are then opened by number, so what they are called in
// the listing plays no part. Everything gathers in a local set, and an early return drops the
// frames decoded so far.
base::Result<Gif_Sprites> Gif_Sprites::Load(const std::string& file_path) {
    Gif_Sprites set;
    set.path = file_path;
    base::log_debug("PRC " + set.path);
    base::Result<std::string> folder = gif_frames::Frame_Folder_Of(file_path);
    if (!folder) return folder.error();
    base::Result<std::vector<platform::FolderEntry>> entries = platform::list_folder(*folder);
    if (!entries) return entries.error();
    for (const platform::FolderEntry& entry : *entries)
        if (entry.kind == platform::EntryKind::File) ++set.frames_count;

    set.frames.reserve(static_cast<size_t>(set.frames_count));
    platform::DecodeOptions options;
    options.channels = platform::ChannelChoice::Rgba;
    // With three files the names asked for are those of frames 0, 1 and 2. If one of the three is
    // a stray file and only 0 and 1 exist, decoding frame 2 fails and so does the set.
    for (int a = 0; a < set.frames_count; ++a) {
        const std::string frame_path = *folder + "/" + gif_frames::Frame_File_Name(a);
        base::Result<platform::Texture> decoded = platform::decode_image_file(frame_path, options);
        if (!decoded) return decoded.error();
        // Both keep the bottom row first, so the rows copy as they are.
        auto texture = std::make_shared<engine::Texture>();
        texture->name = gif_frames::Frame_File_Name(a);
        texture->width = decoded->width();
        texture->height = decoded->height();
        texture->pixels.assign(decoded->data(), decoded->data() + decoded->size_bytes());
        set.frames.push_back(engine::make_sprite(std::move(texture), engine::Vec2{0.0f, 0.0f}));
    }
    set.loaded = true;
    return set;
}
