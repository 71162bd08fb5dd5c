// One resolution button and the choice it makes.
#include "lobby/RessolutionSwitchThumb.h"

#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/MediaDownload.h"
#include "lobby/StoryDownloadingManager.h"

// Turns a pick in the resolution chooser into a running story download. A gaze hands a deferred
// callback to the chooser's gaze_append hook, and when that callback runs it makes the choice. The
// choice reads the scene list from the open chooser, fills the download manager's queue and
// address, starts the download and closes the chooser. Both singletons must exist at that moment,
// or nothing is changed.
void RessolutionSwitchThumb::register_methods(engine::MethodTable& table) {
    table.add("On_Gaze_Download_Panel", &RessolutionSwitchThumb::On_Gaze_Download_Panel);
    table.add("Off_Gaze", &RessolutionSwitchThumb::Off_Gaze);
    table.add("Inject_New_Download_Url", &RessolutionSwitchThumb::Inject_New_Download_Url);
}
const engine::MethodTable& RessolutionSwitchThumb::methods() const {
    return engine::methods_of<RessolutionSwitchThumb>();
}

void RessolutionSwitchThumb::Init(const std::string& value, const std::string& address) {
    // The starred text is the button's caption, the stored setting and the value compared when
    // videos are queued. A bare "2160" would match no branch there and queue nothing.
    ressolution = value == "2160" ? value + "*" : value;
    zip_url = address;
    if (engine::Text* text = label.get()) text->text = ressolution;
}

void RessolutionSwitchThumb::On_Gaze_Download_Panel() {
    DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
    if (chooser == nullptr) return;
    const auto& hooks = chooser->hooks();
    if (hooks.is_oculus_go && hooks.is_oculus_go()) return;
    if (!hooks.gaze_append) return;
    // The callback runs later, when the button may already be destroyed, so it holds a weak handle
    // and then does nothing.
    engine::Weak<RessolutionSwitchThumb> self(this);
    hooks.gaze_append([self] {
        if (RessolutionSwitchThumb* thumb = self.get()) thumb->Inject_New_Download_Url();
    });
}

void RessolutionSwitchThumb::Inject_New_Download_Url() {
    StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
    DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
    if (m == nullptr || chooser == nullptr) return;
    m->videos_to_download.clear();
    if (m->services().settings) (void)m->services().settings->set_string("Resolution for " + m->guid, ressolution);
    for (const auto& scene : chooser->export_.scenes) {
        if (!scene.has_files) continue;
        const std::string* video = ressolution == "720"     ? &scene.file_720
                                   : ressolution == "1080"  ? &scene.file_1080
                                   : ressolution == "1440"  ? &scene.file_1440
                                   : ressolution == "2160*" ? &scene.file_2160
                                                            : nullptr;
        if (video == nullptr || video->empty()) continue;
        // Scenes that share a video file get one queue entry, at the place of the first scene that
        // uses it.
        if (std::find(m->videos_to_download.begin(), m->videos_to_download.end(), *video) ==
            m->videos_to_download.end())
            m->videos_to_download.push_back(*video);
    }
    // The archive without scene videos, when the story has one; the videos
    // come through the queue.
    if (chooser->export_.zip_novideos.size() > 10) zip_url = chooser->export_.zip_novideos;
    // The queue, address and flag are all set before Start_Download is called.
    m->url = zip_url;
    m->direct_url_download = true;
    if (MediaDownload* download = m->media_download.get()) download->Start_Download();
    chooser->Close();
}
