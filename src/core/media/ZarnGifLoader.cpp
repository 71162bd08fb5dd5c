// The registry of loaded frame sets and its 9999 answer.
#include "core/media/ZarnGifLoader.h"

#include "engine/singleton.h"

// Keeps loaded frame sets in a vector and hands out positions in it as ids. Register_Gif loads
// before it appends, so an entry it adds can be found by Get_Gif at once, and a path that failed
// is loaded afresh on the next call.
engine::Weak<ZarnGifLoader> ZarnGifLoader::ins;

void ZarnGifLoader::awake() { engine::claim_newest(ins, *this); }

base::Status ZarnGifLoader::Register_Gif(const std::string& gif_file_path) {
    for (const Gif_Sprites& set : gif_sprites)
        if (set.path == gif_file_path) return base::Status::success();
    base::Result<Gif_Sprites> set = Gif_Sprites::Load(gif_file_path);
    if (!set) return set.error();
    gif_sprites.push_back(std::move(*set));
    return base::Status::success();
}

int ZarnGifLoader::Get_Gif(const std::string& path) const {
    for (size_t i = 0; i < gif_sprites.size(); ++i)
        if (gif_sprites[i].path == path && gif_sprites[i].loaded) return static_cast<int>(i);
    return kNotReady;
}

const Gif_Sprites* ZarnGifLoader::Sprites(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= gif_sprites.size()) return nullptr;
    // Points into the vector: a later append may move the entries, so keep the id and ask again.
    return &gif_sprites[static_cast<size_t>(id)];
}
