// The resolution chooser's buttons and their rows.
#include "lobby/DownloadRessolutionSwitch.h"

#include "base/log.h"
#include "lobby/StoryDownloadingManager.h"

// Turns a story document into a column of resolution buttons, or into a direct download address.
// Spawn_Thumbs clears the old buttons, keeps a copy of the document, creates a button for each
// usable address and then has Reposition_Thumbs lay them out. A document with zip_images skips the
// buttons and hands its address to StoryDownloadingManager. The list ressolution_thumbs is shared
// by spawning, deleting and layout, and its order is the row order.
engine::Weak<DownloadRessolutionSwitch> DownloadRessolutionSwitch::ins;

void DownloadRessolutionSwitch::register_methods(engine::MethodTable& table) {
    table.add("Close", &DownloadRessolutionSwitch::Close);
    table.add("On_Gaze_Close_Panel", &DownloadRessolutionSwitch::On_Gaze_Close_Panel);
    table.add("Reposition_Thumbs", &DownloadRessolutionSwitch::Reposition_Thumbs);
    table.add("Delete_Thumbs", &DownloadRessolutionSwitch::Delete_Thumbs);
}
const engine::MethodTable& DownloadRessolutionSwitch::methods() const {
    return engine::methods_of<DownloadRessolutionSwitch>();
}

void DownloadRessolutionSwitch::awake() { ins = engine::Weak<DownloadRessolutionSwitch>(this); }

void DownloadRessolutionSwitch::Delete_Thumbs() {
    // The list holds weak references, so a button already destroyed elsewhere is passed over.
    // Clearing afterwards drops those dead entries too.
    for (auto& thumb : ressolution_thumbs)
        if (RessolutionSwitchThumb* t = thumb.get()) t->object().destroy();
    ressolution_thumbs.clear();
}

void DownloadRessolutionSwitch::Spawn_Thumbs(const downloads::StoryDownloadDocument& export_document) {
    Delete_Thumbs();
    export_ = export_document;
    // Hidden first on every spawn, so a warning left by an earlier document does not survive; only
    // a created 2160 button shows it again.
    StoryDownloadingManager::set_shown(_4k_warning, false);
    if (!export_.zip_images.empty()) {
        if (StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) {
            m->url = export_.zip_images;
            m->direct_url_download = true;
        }
        return;
    }
    // The pointers refer to the export_ member, not to the parameter, and stay valid through the
    // loop. The array order puts 720 in the top row.
    const std::pair<const char*, const std::string*> offered[] = {{"720", &export_.zip_720},
                                                                  {"1080", &export_.zip_1080},
                                                                  {"1440", &export_.zip_1440},
                                                                  {"2160", &export_.zip_2160}};
    for (const auto& [value, address] : offered) {
        // An address counts as usable only when it is not empty and does not contain "failed"
        // anywhere in it.
        if (address->empty() || address->find("failed") != std::string::npos) continue;
        if (!thumb_template) {
            base::log_warning("resolution chooser without a button template");
            return;
        }
        engine::Object& made = world().instantiate(thumb_template, content ? &content->object() : nullptr);
        RessolutionSwitchThumb* thumb = made.get_component<RessolutionSwitchThumb>();
        if (thumb == nullptr) {
            base::log_warning("resolution button template has no RessolutionSwitchThumb");
            // Without its component the object could not be tracked in ressolution_thumbs, so
            // Delete_Thumbs would never remove it.
            made.destroy();
            continue;
        }
        thumb->Init(value, *address);
        ressolution_thumbs.emplace_back(thumb);
        // The string_view makes this a comparison of characters; comparing the two char pointers
        // directly would not be reliable.
        if (std::string_view(value) == "2160") StoryDownloadingManager::set_shown(_4k_warning, true);
    }
    if (!ressolution_thumbs.empty()) Reposition_Thumbs();
}

void DownloadRessolutionSwitch::Reposition_Thumbs() {
    if (engine::RectTransform* rect = content.get())
        rect->set_size({rect->rect_width(), thumb_height_with_offset * static_cast<float>(ressolution_thumbs.size())});
    for (std::size_t i = 0; i < ressolution_thumbs.size(); ++i) {
        // The position advances before the null check, so a dead button leaves its row blank and
        // the rows below do not move up. With the default height of 65, three buttons sit at -90,
        // -155 and -220 in a content 195 high.
        previous_thumb_y_pos = i == 0 ? kFirstRowY : previous_thumb_y_pos - thumb_height_with_offset;
        RessolutionSwitchThumb* thumb = ressolution_thumbs[i].get();
        if (thumb == nullptr) continue;
        if (engine::RectTransform* rect = thumb->my_recttransform.get())
            rect->set_anchored_position_3d({rect->anchored_position().x, previous_thumb_y_pos, 0.0f});
    }
}

void DownloadRessolutionSwitch::Close() { StoryDownloadingManager::set_shown(panel, false); }

void DownloadRessolutionSwitch::On_Gaze_Close_Panel() {
    if (hooks_.is_oculus_go && hooks_.is_oculus_go()) return;
    if (hooks_.gaze_append) {
        // The gaze action runs later, when the chooser may be gone, so it holds a weak reference
        // and then does nothing.
        engine::Weak<DownloadRessolutionSwitch> self(this);
        hooks_.gaze_append([self] {
            if (DownloadRessolutionSwitch* chooser = self.get()) chooser->Close();
        });
    }
}
