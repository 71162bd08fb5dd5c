// Installing by the download's own steps (the archive, then the videos, then
// the missing media, then the GIF frames), from the content folder's files
// instead of the server's addresses. The GIF frames are decoded by the
// viewer's own GIF reader and written as its extraction writes them.
#include "install_story.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/media/GifProtocol.h"
#include "core/media/gif_frame_folder.h"
#include "core/story/story_records.h"
#include "demo_art.h"
#include "platform/image/image_codec.h"
#include "zip_archive.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

// Replaces each occurrence in one pass from left to right. The search resumes behind the inserted
// text, so a `to` that contains `from` is not expanded again. `from` must not be empty: an empty
// pattern matches at every position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Makes the missing parent folders first. Their error code is not looked at here: without the
// folder the stream does not open, and the result is false.
bool write(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// Our own archives hold plain relative names; anything else is refused.
bool plain_name(const std::string& name) {
    // The name is later joined to the media folder, where a leading slash would replace that
    // folder and ".." would climb out of it. The test for ".." is on the text, so a name such as
    // "a..b" is refused too.
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos && name.find('\\') == std::string::npos;
}

// Decodes the whole GIF, then writes its frames as PNG files numbered from 0 in playing order,
// into the folder that Frame_Folder_Of gives for this path. The first failure ends it and leaves
// the frames written so far.
std::string write_gif_frames(const fs::path& gif) {
    const std::string bytes = file_bytes(gif.string());
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    auto frames = GifPlayer::GifProtocol::GetFrames(data, "");
    if (!frames) return "cannot decode " + gif.string();
    auto folder = gif_frames::Frame_Folder_Of(gif.string());
    if (!folder) return folder.error().describe();
    int index = 0;
    for (const auto& frame : *frames) {
        const engine::Texture& source = *frame.texture();
        auto image = platform::Texture::create(source.width, source.height, platform::PixelFormat::Rgba8);
        if (!image) return image.error().describe();
        // The byte count comes from the new image, so the decoded pixels must be tightly packed
        // RGBA of the same width and height.
        std::memcpy(image->data(), source.pixels.data(), image->size_bytes());
        auto png = platform::encode_png(*image);
        if (!png) return png.error().describe();
        const std::string name = *folder + "/" + gif_frames::Frame_File_Name(index++);
        if (!write(name, std::string(reinterpret_cast<const char*>(png->data()), png->size()))) return "cannot write " + name;
    }
    return "";
}

}  // namespace

std::string install_story(const std::string& content_text, const std::string& story_id, const std::string& data_dir,
                          const std::string& base_url, const std::string& resolution) {
    const fs::path content(content_text);
    // Parsing with exceptions off turns malformed or empty text into a discarded value, which is
    // not an object and ends in the error below.
    nlohmann::json index = nlohmann::json::parse(file_bytes((content / "content.json").string()), nullptr, false);
    if (!index.is_object() || !index["stories"].contains(story_id)) return "no story " + story_id + " in " + content_text;
    const nlohmann::json& story = index["stories"][story_id];
    const std::size_t host = base_url.find("://");
    const std::size_t path = host == std::string::npos ? std::string::npos : base_url.find('/', host + 3);
    if (path == std::string::npos || base_url.back() != '/') return "a base address is scheme://host:port/path/";
    const std::string origin = base_url.substr(0, path);

    const fs::path data(data_dir);
    const fs::path folder = data / "Zarn360Data" / "Users" / story_id;
    std::error_code error;
    // Clearing the folder first keeps files of an earlier install from passing for media that is
    // already there in the later steps.
    fs::remove_all(folder, error);
    fs::create_directories(folder / "media", error);
    fs::create_directories(data / "Zarn360Data" / "ClientLogos", error);
    if (error) return "cannot make " + folder.string() + ": " + error.message();

    // The document holds placeholders instead of addresses; both are filled in before it is
    // written, because the media list is read back from the installed copy further down.
    const std::string document =
        replaced(replaced(file_bytes((content / story["xml"].get<std::string>()).string()), "{{base}}", base_url),
                 "{{origin}}", origin);
    if (!write(folder / "Story.xml", document) ||
        !write(folder / "thumb.jpg", file_bytes((content / story["thumb"].get<std::string>()).string())))
        return "cannot write " + folder.string();

    // The archive the chooser would take: the only one, else the one without videos, else the resolution's.
    const nlohmann::json& zips = story["zip"];
    // With "images" the resolution plays no part in choosing the archive; with "novideos" it
    // selects the scene videos instead.
    const bool separate_videos = zips.contains("novideos");
    const std::string variant = zips.contains("images") ? "images" : separate_videos ? "novideos" : resolution;
    if (!zips.contains(variant)) return "no " + variant + " archive for " + story_id;
    std::vector<ZipEntry> entries;
    if (std::string failed = read_zip((content / zips[variant].get<std::string>()).string(), entries); !failed.empty())
        return failed;
    // Each name is checked just before its file is written, so a refused entry stops the install
    // with the entries before it already on disk.
    for (const ZipEntry& entry : entries) {
        if (!plain_name(entry.name)) return "an archive entry that leaves the folder: " + entry.name;
        if (!write(folder / "media" / entry.name, entry.bytes)) return "cannot write " + entry.name;
    }
    // A resolution with no scene videos listed is passed over without an error.
    if (separate_videos && story["scene_videos"].contains(resolution))
        for (const auto& [name, relative] : story["scene_videos"][resolution].items())
            if (!write(folder / "media" / "Scene" / name, file_bytes((content / relative.get<std::string>()).string())))
                return "cannot write " + name;

    // The media the archive lacks, as the download fetches them by the document's list.
    auto tree = Export::Load_Xml((folder / "Story.xml").string());
    if (!tree) return "the installed document does not read: " + tree.error().describe();
    for (const auto& record : tree.value()->_story->_mediaList->media_List) {
        const std::string address = record->downloadURL.value_or("");
        // The file name is what follows the last slash. A record without an address gives an empty
        // name and is skipped below; an address without a slash is taken whole, since npos + 1 is
        // 0.
        const std::string name = address.substr(address.rfind('/') + 1);
        const fs::path target = folder / "media" / "Media" / name;
        // A file the archive already delivered is kept, and a name the index does not list is
        // skipped silently.
        if (name.empty() || fs::exists(target, error) || !story["media"].contains(name)) continue;
        if (!write(target, file_bytes((content / story["media"][name].get<std::string>()).string())))
            return "cannot write " + name;
    }
    // This comes last so that GIFs from the archive and those copied one by one both get their
    // frames. With the error code passed in, a missing Media folder gives an empty loop instead of
    // an exception.
    for (const auto& file : fs::directory_iterator(folder / "media" / "Media", error))
        if (file.is_regular_file() && gif_frames::Is_Gif_Name(file.path().filename().string()))
            if (std::string failed = write_gif_frames(file.path()); !failed.empty()) return failed;
    return "";
}

}  // namespace demo
