// The font families hotspot titles choose by a 1-based number. Each family is
// a list of font assets; the first asset is the one a title uses. The built-in
// families are Debian font packages (fonts-dejavu-core); the text service
// loads the files named here.
#pragma once

#include <vector>

#include "engine/resources.h"

class FontManagerZarn {
public:
    // Family n (1-based) is fonts[n - 1]. Filled with the built-in families
    // until a caller replaces it.
    static std::vector<std::vector<engine::FontHandle>> fonts;

    // DejaVu Sans, DejaVu Serif, DejaVu Sans Mono (regular, then bold).
    static std::vector<std::vector<engine::FontHandle>> built_in_families();
};
