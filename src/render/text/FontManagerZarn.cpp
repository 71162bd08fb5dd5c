// The font family list.
#include "render/text/FontManagerZarn.h"

#include <memory>

#include "engine/object.h"
#include "engine/singleton.h"

engine::Weak<FontManagerZarn> FontManagerZarn::ins;

void FontManagerZarn::awake() { engine::claim_newest(ins, *this); }

// Only the first font handle is checked, since that is the one used. With three families, 1 gives
// fonts[0] and 3 gives fonts[2], while 0 and 4 give null.
const Font_Zarn* FontManagerZarn::family(int number) const {
    if (number < 1 || number > static_cast<int>(fonts.size())) return nullptr;
    const Font_Zarn& entry = fonts[static_cast<std::size_t>(number - 1)];
    if (entry.font.empty() || !entry.font.front()) return nullptr;
    return &entry;
}

namespace {

// Builds the handle from strings alone: the file is not opened here, so a missing font does not
// show at this point.
engine::FontHandle dejavu(const std::string& name, const std::string& file) {
    auto handle = std::make_shared<engine::Font>();
    handle->name = name;
    handle->path = "/usr/share/fonts/truetype/dejavu/" + file;
    return handle;
}

}  // namespace

// Every call makes new handles, so two lists share names and paths but not handle identity.
std::vector<Font_Zarn> FontManagerZarn::built_in_families() {
    return {
        {"DejaVu Sans", {dejavu("DejaVu Sans", "DejaVuSans.ttf"), dejavu("DejaVu Sans Bold", "DejaVuSans-Bold.ttf")}, 14},
        {"DejaVu Serif",
         {dejavu("DejaVu Serif", "DejaVuSerif.ttf"), dejavu("DejaVu Serif Bold", "DejaVuSerif-Bold.ttf")}, 14},
        {"DejaVu Sans Mono",
         {dejavu("DejaVu Sans Mono", "DejaVuSansMono.ttf"), dejavu("DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf")},
         14},
    };
}
