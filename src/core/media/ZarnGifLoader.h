// The player scene's registry of GIF frame sets: each GIF path is loaded from
// its frame folder once, and its id is its index in the registry. Entries
// are only appended, so ids stay valid while the registry lives.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "core/media/Gif_Sprites.h"
#include "engine/component.h"
#include "engine/weak.h"

class ZarnGifLoader : public engine::Component {
public:
    // Set at creation: the newest registry.
    static engine::Weak<ZarnGifLoader> ins;
    // The id of a path that is not registered or not loaded.
    static constexpr int kNotReady = 9999;

    std::vector<Gif_Sprites> gif_sprites;

    // Loads the frame set of `gif_file_path` unless an entry of that path
    // exists. A set that fails to load is not added, and the failure is
    // returned.
    base::Status Register_Gif(const std::string& gif_file_path);
    // The index of the first loaded entry of `path`, or kNotReady.
    int Get_Gif(const std::string& path) const;
    // The entry of `id`, or nullptr for kNotReady and any id out of range.
    const Gif_Sprites* Sprites(int id) const;

protected:
    void awake() override;
};
