// The built-in font families.
#include "hotspots/FontManagerZarn.h"

#include <memory>
#include <string>

namespace {

// Builds three font families as handles that carry a name and a file path; no font file is opened
// here. List order matters, since families are chosen by position.
engine::FontHandle font(const std::string& name, const std::string& file) {
    auto handle = std::make_shared<engine::Font>();
    handle->name = name;
    handle->path = "/usr/share/fonts/truetype/dejavu/" + file;
    return handle;
}

}  // namespace

std::vector<std::vector<engine::FontHandle>> FontManagerZarn::built_in_families() {
    return {
        {font("DejaVu Sans", "DejaVuSans.ttf"), font("DejaVu Sans Bold", "DejaVuSans-Bold.ttf")},
        {font("DejaVu Serif", "DejaVuSerif.ttf"), font("DejaVu Serif Bold", "DejaVuSerif-Bold.ttf")},
        {font("DejaVu Sans Mono", "DejaVuSansMono.ttf"), font("DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf")},
    };
}

// Filled during static initialisation, so static initialisers in other source files cannot rely on
// it being ready.
std::vector<std::vector<engine::FontHandle>> FontManagerZarn::fonts = FontManagerZarn::built_in_families();
