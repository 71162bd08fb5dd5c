// The font families that hotspot titles choose by a number counted from 1.
// A small list of the text renderer's font handles, filled by the scene (the
// built-in families are Debian's DejaVu fonts); the renderer's own registry
// decides how a handle is drawn. Shared by the lobby's branding and the
// player's hotspots.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/resources.h"
#include "engine/weak.h"

struct Font_Zarn {
    std::string name;
    std::vector<engine::FontHandle> font;  // the family's font assets; the first is used
    int default_size = 14;
};

class FontManagerZarn : public engine::Component {
public:
    // The newest instance takes it.
    static engine::Weak<FontManagerZarn> ins;

    std::vector<Font_Zarn> fonts;

    // Family `number` (from 1), or null when the number is outside the list or
    // the family has no font asset: both fail the caller's set-up alike.
    const Font_Zarn* family(int number) const;

    // DejaVu Sans, DejaVu Serif and DejaVu Sans Mono, each regular then bold.
    static std::vector<Font_Zarn> built_in_families();

protected:
    void awake() override;
};

