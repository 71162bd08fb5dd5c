// fontconfig adapter of the font registry.
#include "render/text/font_registry.h"

#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <strings.h>

#include "base/log.h"

namespace render {
namespace {

// Lets every early return in match_face release the request pattern and the matched pattern.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Compares ignoring ASCII case. The lengths are checked first because `a` need not end in a NUL,
// and strncasecmp alone would accept a mere prefix of `b`. A null `b` matches nothing.
bool same_name(std::string_view a, const char* b) {
    return b && a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The installed file of exactly this family and style, or "" (fontconfig
// always answers with its nearest face, so the answer is checked).
std::string match_face(std::string_view family, engine::FontStyle style) {
    // Loads the default configuration on the first call; further calls return at once, so asking
    // per face is cheap.
    if (!FcInit()) return {};
    const bool bold = style == engine::FontStyle::Bold || style == engine::FontStyle::BoldItalic;
    const bool italic = style == engine::FontStyle::Italic || style == engine::FontStyle::BoldItalic;
    Pattern pattern(FcPatternCreate());
    if (!pattern) return {};
    // A string_view has no guaranteed terminator, so the name is copied before c_str() hands it to
    // fontconfig.
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    // FcFontMatch expects both substitutions to have run on the pattern: first the configuration's
    // rules, then defaults for the properties still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) return {};

    // Points into `match`, which owns the string, so it must not outlive that pattern. Only the
    // face's first family name is compared.
    FcChar8* found_family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &found_family) != FcResultMatch ||
        !same_name(family, reinterpret_cast<const char*>(found_family)))
        return {};
    // These values stand when the matched pattern lacks the property, so such a face counts as
    // regular, upright and of normal width.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
    FcPatternGetInteger(match.get(), FC_WIDTH, 0, &width);
    // Asking for Bold where only a regular face (weight 80) is installed gives 80 >= 180, false,
    // against bold, true, and the face is refused. Any slant but roman passes as italic, so
    // oblique faces do too.
    if ((weight >= FC_WEIGHT_DEMIBOLD) != bold || (slant != FC_SLANT_ROMAN) != italic || width != FC_WIDTH_NORMAL)
        return {};
    // A light or extra-light face is not the regular one either.
    if (!bold && weight < FC_WEIGHT_BOOK) return {};
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return {};
    // The conversion to std::string copies the path before `match` is destroyed and takes its
    // storage along.
    return reinterpret_cast<const char*>(file);
}

}  // namespace

// fontconfig keeps some of its parsed configuration for the life of the
// process and never frees it; leak checking must not count that as ours.
// Weak, so a program that needs more (a test that also runs GTK) gives the
// whole list, fontconfig's line among it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

// When the default family is missing, the next family added becomes number 1 and also the one
// resolve() falls back to.
FontRegistry::FontRegistry() {
    if (!add_family(kDefaultFontFamily))
        base::log_warning("fonts: the default family \"" + std::string(kDefaultFontFamily) +
                          "\" is not installed; texts without a font draw nothing");
}

base::Result<int> FontRegistry::add_family(std::string_view family_name) {
    // Looking through the list first keeps a number stable: a name already held at index 1 returns
    // 2 again, without asking fontconfig.
    for (std::size_t i = 0; i < families_.size(); ++i)
        if (same_name(family_name, families_[i].name.c_str())) return static_cast<int>(i) + 1;
    // Indexed by the numeric value of FontStyle, as resolve() does; reordering that enum would mix
    // up the faces.
    std::array<std::string, 4> files;
    for (int style = 0; style < 4; ++style)
        files[static_cast<std::size_t>(style)] = match_face(family_name, static_cast<engine::FontStyle>(style));
    // Only the regular face is required. Other missing styles stay empty and resolve() puts the
    // regular file in their place.
    if (files[0].empty())
        return base::make_error(base::ErrorKind::NotFound,
                                "no installed font of family \"" + std::string(family_name) + "\"");
    return add_family_files(std::string(family_name), std::move(files));
}

base::Result<int> FontRegistry::add_family_files(std::string name, std::array<std::string, 4> files) {
    if (files[0].empty())
        return base::make_error(base::ErrorKind::InvalidArgument, "family \"" + name + "\" has no regular face");
    FontFamily family;
    // The name and the regular file are copied into the Font here, so this must come before the
    // two moves below.
    family.font = std::make_shared<engine::Font>(engine::Font{name, files[0]});
    family.name = std::move(name);
    family.files = std::move(files);
    families_.push_back(std::move(family));
    // The size after the push is the new family's 1-based number. Families are only ever appended,
    // so numbers given out earlier keep their meaning.
    return static_cast<int>(families_.size());
}

const FontFamily* FontRegistry::family(int number) const {
    if (number < 1 || number > family_count()) return nullptr;
    return &families_[static_cast<std::size_t>(number - 1)];
}

engine::FontHandle FontRegistry::font(int number) const {
    const FontFamily* found = family(number);
    return found ? found->font : nullptr;
}

// A font with a path is matched by path alone; its name counts only when the path is empty. Any
// face's file identifies the family, so a handle holding the bold file, asked for in Normal, gives
// the regular file.
std::string FontRegistry::resolve(const engine::FontHandle& font, engine::FontStyle style) const {
    auto styled = [style](const FontFamily& family) {
        const std::string& file = family.files[static_cast<std::size_t>(style)];
        return file.empty() ? family.files[0] : file;
    };
    if (font) {
        for (const FontFamily& family : families_) {
            if (!font->path.empty()) {
                for (const std::string& file : family.files)
                    if (!file.empty() && file == font->path) return styled(family);
            } else if (same_name(font->name, family.name.c_str())) {
                return styled(family);
            }
        }
        // An unregistered file is used as it is, whatever the style, since no sibling faces are
        // known for it.
        if (!font->path.empty()) return font->path;
    }
    return families_.empty() ? std::string() : styled(families_.front());
}

}  // namespace render
