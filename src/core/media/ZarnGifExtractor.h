// After a story's download, turns every GIF of its media folder into a
// folder of numbered PNG frames (0.png, 1.png, ...), once per GIF. A frame
// folder is filled in a private temporary folder and renamed into place when
// every frame is written, so an interrupted extraction never leaves a short
// animation that passes for done.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"

class ZarnGifExtractor : public engine::Component {
public:
    // Set at creation: the newest extractor.
    static engine::Weak<ZarnGifExtractor> ins;
    static constexpr float kListDelaySeconds = 0.3f;
    // Beside the story's "media/Media" folder: where frame folders are
    // written before they are renamed into place. The delete-story action,
    // which removes "media", takes any leftover with it.
    static constexpr const char* kPartialFolder = ".gif_frames_partial";

    // p: the persistent data path, absolute.
    explicit ZarnGifExtractor(std::string persistent_data_path = {});

    // Set on the component.
    engine::Weak<engine::Object> popup_message;  // shown while extracting
    // The seam to the download session: the id of the story whose download
    // has just completed (its currently_downloading_story_guid). Wired by
    // whoever assembles the lobby.
    std::function<std::string()> currently_downloading_story_guid;

    // State.
    std::string gifs_folder_path;   // media folder of the story asked for last, ending with "/"
    std::vector<std::string> gifs;  // GIF file paths of the extraction running
    int cnt = 0;                    // frames written of the GIF being written

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Shows the message and lists and extracts the story's GIFs 0.3 s later.
    // A story id that is not one plain folder name is refused. Each call is
    // queued with its own folder, so two calls within 0.3 s both extract.
    base::Status Start_Gif_Extraction();
    // Lists the GIFs of the oldest queued folder, makes their frame folders
    // and runs Extract_All_Gifs.
    void Cash_Gif_File_Names();
    // Writes every GIF of `gifs` whose frame folder exists and holds no file.
    void Extract_All_Gifs();

protected:
    void awake() override;

private:
    base::Status write_frames(const std::string& gif_file, const std::string& frame_folder);

    std::string persistent_data_path_;
    std::deque<std::string> queued_folders_;
};
