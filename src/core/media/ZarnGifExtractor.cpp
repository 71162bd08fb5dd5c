// Listing a story's GIFs after its download and writing their frame folders
// through a private folder that is renamed into place.
#include "core/media/ZarnGifExtractor.h"

#include <cstring>

#include "base/log.h"
#include "core/media/GifProtocol.h"
#include "core/media/gif_frame_folder.h"
#include "engine/singleton.h"
#include "platform/files/checked_path.h"
#include "platform/files/data_folder.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

// Extracts GIFs in two delayed stages fed by a queue of media folders. Start_Gif_Extraction queues
// a folder and schedules one listing; the listing takes one folder, fills gifs and makes an empty
// frame folder for each GIF it can, then Extract_All_Gifs decodes and writes. The frame folder
// itself records progress: existing but without files means still to do, holding a file means
// done. That works because write_frames puts files there only by moving a finished folder into
// place.
engine::Weak<ZarnGifExtractor> ZarnGifExtractor::ins;

namespace {

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "<story>/media/Media/" -> "<story>/media"
std::string parent_of(const std::string& folder) {
    const std::string trimmed = without_trailing_slashes(folder);
    const size_t slash = trimmed.rfind('/');
    // A path without a slash, or one whose last slash is its first character, such as "/media",
    // gives an empty string.
    return slash == std::string::npos || slash == 0 ? std::string() : trimmed.substr(0, slash);
}

bool holds_a_file(const std::string& folder) {
    base::Result<std::vector<platform::FolderEntry>> entries = platform::list_folder(folder);
    // A folder that cannot be listed counts as holding no file, and subfolders do not count
    // either.
    if (!entries) return false;
    for (const platform::FolderEntry& entry : *entries)
        if (entry.kind == platform::EntryKind::File) return true;
    return false;
}

}  // namespace

ZarnGifExtractor::ZarnGifExtractor(std::string persistent_data_path)
    : persistent_data_path_(without_trailing_slashes(std::move(persistent_data_path))) {}

void ZarnGifExtractor::register_methods(engine::MethodTable& table) {
    table.add("Cash_Gif_File_Names", &ZarnGifExtractor::Cash_Gif_File_Names);
    table.add("Extract_All_Gifs", &ZarnGifExtractor::Extract_All_Gifs);
}

const engine::MethodTable& ZarnGifExtractor::methods() const { return engine::methods_of<ZarnGifExtractor>(); }

void ZarnGifExtractor::awake() { engine::claim_newest(ins, *this); }

base::Status ZarnGifExtractor::Start_Gif_Extraction() {
    // Calling an unset std::function throws, so an unwired seam gives an empty id instead.
    const std::string story_id = currently_downloading_story_guid ? currently_downloading_story_guid() : std::string();
    // The id is the server's text: it must name one folder below Users.
    base::Result<std::string> story = platform::join_checked(persistent_data_path_ + "/Zarn360Data/Users", story_id);
    if (!story) {
        base::log_warning("GIF extraction refused for story id \"" + story_id + "\": " + story.error().reason);
        return story.error();
    }
    gifs_folder_path = *story + "/media/Media/";
    // The queue carries the folder because gifs_folder_path is overwritten by the next call. Each
    // push is matched by one scheduled listing, which takes one entry off the front.
    queued_folders_.push_back(gifs_folder_path);
    if (engine::Object* message = popup_message.get()) message->set_active(true);
    invoke("Cash_Gif_File_Names", kListDelaySeconds);
    return base::Status::success();
}

void ZarnGifExtractor::Cash_Gif_File_Names() {
    gifs.clear();
    // With an empty queue gifs stays empty, so the call below extracts nothing and just hides the
    // message.
    if (!queued_folders_.empty()) {
        const std::string folder = queued_folders_.front();
        queued_folders_.pop_front();
        base::Result<std::vector<platform::FolderEntry>> entries =
            platform::list_folder(without_trailing_slashes(folder));
        if (!entries) base::log_warning("GIF extraction: cannot list " + folder + ": " + entries.error().reason);
        else
            for (const platform::FolderEntry& entry : *entries)
                if (entry.kind == platform::EntryKind::File && gif_frames::Is_Gif_Name(entry.name))
                    gifs.push_back(folder + entry.name);
        // Made for the whole list before any decoding starts. A GIF whose folder could not be
        // created is passed over by Extract_All_Gifs.
        for (const std::string& gif : gifs) {
            base::Result<std::string> frame_folder = gif_frames::Frame_Folder_Of(gif);
            if (!frame_folder) continue;  // Extract_All_Gifs skips it too
            if (!platform::directory_exists(*frame_folder))
                if (base::Status made = platform::create_directories(*frame_folder); !made)
                    base::log_warning("GIF extraction: " + made.error().reason);
        }
    }
    Extract_All_Gifs();
}

void ZarnGifExtractor::Extract_All_Gifs() {
    for (const std::string& gif : gifs) {
        base::Result<std::string> frame_folder = gif_frames::Frame_Folder_Of(gif);
        if (!frame_folder) {
            base::log_warning("GIF extraction skips " + gif + ": " + frame_folder.error().reason);
            continue;
        }
        // Skips GIFs already extracted, so running over the same story again decodes only those
        // whose folder is still empty. A failure below is logged and the loop goes on to the next
        // GIF.
        if (!platform::directory_exists(*frame_folder) || holds_a_file(*frame_folder)) continue;
        if (base::Status written = write_frames(gif, *frame_folder); !written)
            base::log_warning("GIF extraction of " + gif + " failed: " + written.error().reason);
    }
    // With two stories queued, the first run leaves one entry waiting and the message stays up;
    // the second run finds the queue empty and hides it.
    if (queued_folders_.empty())
        if (engine::Object* message = popup_message.get()) message->set_active(false);
}

base::Status ZarnGifExtractor::write_frames(const std::string& gif_file, const std::string& frame_folder) {
    cnt = 0;
    base::Result<std::vector<uint8_t>> bytes = platform::read_bytes(gif_file);
    if (!bytes) return bytes.error();
    // No cache key: nobody asks for these frames again, and a cached decode
    // of every GIF of the story would stay in memory for the whole run.
    base::Result<GifPlayer::GifProtocol::FrameList> frames = GifPlayer::GifProtocol::GetFrames(*bytes, "");
    if (!frames) return frames.error();  // logged by the decoder; the folder stays empty and is tried again
    // Nothing has been created yet at this point. The frame folder stays empty, so a later run
    // decodes the GIF again.
    if (frames->empty()) return base::Status::success();

    base::Result<platform::DataFolder> data = platform::DataFolder::open(persistent_data_path_);
    if (!data) return data.error();
    // frame_folder is "<story>/media/Media/<name>": the private folder sits in "<story>/media".
    base::Result<std::string> partial_root =
        platform::join_checked(parent_of(parent_of(frame_folder)), kPartialFolder);
    if (!partial_root) return partial_root.error();
    // For a frame folder "<story>/media/Media/cat" the last part is "cat", and the frames gather
    // in "<story>/media/.gif_frames_partial/cat".
    const size_t slash = frame_folder.rfind('/');
    base::Result<std::string> partial = platform::join_checked(*partial_root, frame_folder.substr(slash + 1));
    if (!partial) return partial.error();
    // A leftover of an extraction that was killed half-way.
    if (platform::path_exists(*partial))
        if (base::Status removed = data->delete_tree(*partial); !removed) return removed;
    if (base::Status made = platform::create_directories(*partial); !made) return made;

    // Holds the first failure from here on. The loop breaks instead of returning, so that the
    // clean-up at the end runs on every outcome.
    base::Status result = base::Status::success();
    for (const GifPlayer::GifProtocol::DecodedGifFrame& frame : *frames) {
        const engine::Texture& source = *frame.texture();
        base::Result<platform::Texture> image =
            platform::Texture::create(source.width, source.height, platform::PixelFormat::Rgba8);
        if (!image) {
            result = image.error();
            break;
        }
        // Both keep the bottom row first; the encoder writes the top row first.
        std::memcpy(image->data(), source.pixels.data(), image->size_bytes());
        base::Result<std::vector<uint8_t>> png = platform::encode_png(*image);
        if (!png) {
            result = png.error();
            break;
        }
        // cnt is the file number and rises only after a successful write, so the names run from 0
        // without a gap, as Gif_Sprites::Load needs.
        if (base::Status saved = platform::write_bytes_atomic(*partial + "/" + gif_frames::Frame_File_Name(cnt), *png);
            !saved) {
            result = saved;
            break;
        }
        ++cnt;
    }
    // rename(2) replaces the empty frame folder the listing made.
    if (result) result = data->move(*partial, frame_folder);
    // After a failure the frame folder is still without files, which lets a later run try again.
    // The results of both deletions are ignored so that the caller gets the outcome of the writing
    // and the move.
    if (!result) (void)data->delete_tree(*partial);
    (void)data->delete_tree(*partial_root);
    return result;
}
