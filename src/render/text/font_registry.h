// FontRegistry: the font families the viewer can draw with, numbered from 1 in
// the order they were added (hotspot titles and the branding choose a family
// by that number), and the font file for a widget's font and style. Families
// are found through fontconfig; number 1 is the default family when it is
// installed. No glyphs or shaping here (see text_engine.h).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <deque>

#include "base/result.h"
#include "engine/resources.h"
#include "engine/widgets.h"

namespace render {

// The family every text falls back to (Debian's fonts-dejavu-core).
inline constexpr std::string_view kDefaultFontFamily = "DejaVu Sans";

struct FontFamily {
    std::string name;
    // Font file per engine::FontStyle (Normal, Bold, Italic, BoldItalic);
    // empty where the family has no such face. Normal is never empty.
    std::array<std::string, 4> files;
    engine::FontHandle font;  // the family as a widget font asset (name = family, path = Normal's file)
};

class FontRegistry {
public:
    // Adds the default family as number 1 when fontconfig finds it
    // (otherwise the registry starts empty and logs it once).
    FontRegistry();

    // Adds the installed family of that name (its styles as far as they are
    // installed) and returns its number; a family already added returns its
    // number again. NotFound when fontconfig has no face of that family.
    base::Result<int> add_family(std::string_view family_name);
    // Adds a family from font files (a regular face is required; the others
    // may be empty) and returns its number.
    base::Result<int> add_family_files(std::string name, std::array<std::string, 4> files);

    int family_count() const { return static_cast<int>(families_.size()); }
    // Family by its 1-based number; nullptr outside 1..family_count(). The
    // pointer stays valid for the registry's life.
    const FontFamily* family(int number) const;
    engine::FontHandle font(int number) const;

    // The file to draw a widget's text with: the registered family of `font`
    // (matched by its path or its name) in `style`, its regular face when the
    // family lacks the style; a font outside the registry with a path uses
    // that file; anything else (no font, an unknown name) the default family.
    // Empty only when nothing at all is registered.
    std::string resolve(const engine::FontHandle& font, engine::FontStyle style) const;

private:
    std::deque<FontFamily> families_;  // a deque: family() pointers stay valid as families are added
};

}  // namespace render
