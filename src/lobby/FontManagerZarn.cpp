// The font family list and the version label.
#include "lobby/FontManagerZarn.h"

#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/widgets.h"

// Looks up a font family by its number and fills in the version label.
engine::Weak<FontManagerZarn> FontManagerZarn::ins;

void FontManagerZarn::awake() { engine::claim_newest(ins, *this); }

const Font_Zarn* FontManagerZarn::family(int number) const {
    // Numbers count from 1 and the vector from 0: with three families, 1 to 3 map to entries 0 to
    // 2, while 0 and 4 give null.
    if (number < 1 || number > static_cast<int>(fonts.size())) return nullptr;
    const Font_Zarn& entry = fonts[static_cast<std::size_t>(number - 1)];
    if (entry.font.empty() || !entry.font.front()) return nullptr;
    return &entry;
}

void ZarnVersionInfo::start() {
    if (auto* text = object().get_component<engine::Text>()) text->text = "v" + app_version_;
}
