// FreeType and HarfBuzz adapter of the text engine: faces, shaping, line
// breaking, alignment and the layout cache.
#include "render/text/text_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include "base/log.h"
#include "render/text/glyph_atlas.h"
#include "render/text/label_atlas.h"

namespace render {
namespace {

struct Face {
    std::uint32_t id = 0;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    int pixel_size = 0;
    float ascender = 0.0f;     // pixels above the baseline
    float descender = 0.0f;    // pixels below it (negative)
    float line_height = 0.0f;  // pixels from one baseline to the next
};

// A shaped glyph at its pen position in whole pixels, y up from the box's
// lower-left corner.
struct PlacedGlyph {
    std::uint32_t face = 0;
    std::uint32_t glyph = 0;
    int pen_x = 0;
    int pen_y = 0;
};

struct LayoutKey {
    std::string text;
    std::string file;
    float font_size = 0.0f;
    int pixel_size = 0;
    float line_spacing = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    engine::TextAnchor alignment = engine::TextAnchor::UpperLeft;
    bool wrap = false;
    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(k.file));
        mix(std::hash<float>{}(k.font_size));
        mix(std::hash<int>{}(k.pixel_size));
        mix(std::hash<float>{}(k.line_spacing));
        mix(std::hash<float>{}(k.width));
        mix(std::hash<float>{}(k.height));
        mix(static_cast<std::size_t>(k.alignment) * 2 + (k.wrap ? 1 : 0));
        return h;
    }
};

struct LayoutEntry {
    TextLayout layout;
    std::vector<PlacedGlyph> glyphs;
    float units_per_pixel = 1.0f;
    std::uint64_t atlas_generation = 0;
    std::uint64_t first_used = 0;
    std::uint64_t last_used = 0;
    // The label atlas generation `layout.picture` was made in (or found no
    // room in); 0: never tried.
    std::uint64_t picture_generation = 0;
    std::uint64_t picture_area = 0;  // texels it holds there, its padding included
};

// One shaped glyph of a paragraph, in logical order, in pixels.
struct Shaped {
    std::uint32_t glyph = 0;
    float advance = 0.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    bool space = false;  // a break opportunity after it, and no width at a line's end
    bool rtl = false;    // from a right-to-left run
    std::uint32_t face = 0;
};

// Puts a line (in reading order) into visual order: a left-to-right
// paragraph turns its right-to-left runs around; a right-to-left paragraph
// turns the whole line and then its left-to-right runs back. Two levels, no
// more: enough for text of one direction with embedded runs of the other.
void to_visual_order(std::vector<Shaped>& line, bool rtl_paragraph) {
    if (rtl_paragraph) std::reverse(line.begin(), line.end());
    const bool flip = !rtl_paragraph;  // the runs to turn around have rtl == flip
    for (std::size_t i = 0; i < line.size();) {
        if (line[i].rtl != flip) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && line[j].rtl == flip) ++j;
        std::reverse(line.begin() + static_cast<std::ptrdiff_t>(i), line.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
    }
}

bool horizontal_is(engine::TextAnchor a, int column) { return static_cast<int>(a) % 3 == column; }
bool vertical_is(engine::TextAnchor a, int row) { return static_cast<int>(a) / 3 == row; }

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

struct TextEngine::Impl {
    const FontRegistry& fonts;
    FT_Library library = nullptr;
    GlyphAtlas atlas;
    LabelAtlas labels;
    bool labels_full = false;              // a picture found no room since the last start-over
    std::uint64_t stale_picture_area = 0;  // texels of pictures whose layouts were dropped
    std::uint64_t pictures = 0;
    std::vector<std::uint8_t> scratch;                             // a picture's bands while it is composed
    std::unordered_map<std::string, std::unique_ptr<Face>> faces;  // by file + '\n' + pixel size
    std::vector<Face*> faces_by_id;
    std::unordered_map<std::string, bool> failed_files;  // logged once each
    std::unordered_map<LayoutKey, std::unique_ptr<LayoutEntry>, LayoutKeyHash> cache;
    hb_buffer_t* buffer = nullptr;
    std::uint64_t frame = 0;
    std::uint64_t shapes = 0;
    TextLayout empty;

    explicit Impl(const FontRegistry& f) : fonts(f) {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            base::log_error("text: FreeType did not start; no text is drawn");
        }
        buffer = hb_buffer_create();
    }

    ~Impl() {
        cache.clear();
        for (auto& [name, face] : faces) {
            hb_font_destroy(face->hb);
            FT_Done_Face(face->ft);
        }
        hb_buffer_destroy(buffer);
        if (library) FT_Done_FreeType(library);
    }

    Face* face(const std::string& file, int pixel_size) {
        if (!library || file.empty()) return nullptr;
        const std::string key = file + '\n' + std::to_string(pixel_size);
        if (auto it = faces.find(key); it != faces.end()) return it->second.get();
        if (failed_files.count(file)) return nullptr;
        FT_Face ft = nullptr;
        if (FT_New_Face(library, file.c_str(), 0, &ft) != 0 || FT_Set_Pixel_Sizes(ft, 0, pixel_size) != 0) {
            if (ft) FT_Done_Face(ft);
            failed_files[file] = true;
            base::log_warning("text: cannot open font \"" + file + "\"");
            return nullptr;
        }
        auto made = std::make_unique<Face>();
        made->id = static_cast<std::uint32_t>(faces_by_id.size());
        made->ft = ft;
        made->hb = hb_ft_font_create_referenced(ft);
        // Advances unhinted, so that a text measures the same at every size
        // and the quads match the layout; glyph images use light hinting,
        // which only moves outlines vertically.
        hb_ft_font_set_load_flags(made->hb, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
        made->pixel_size = pixel_size;
        made->ascender = static_cast<float>(ft->size->metrics.ascender) / 64.0f;
        made->descender = static_cast<float>(ft->size->metrics.descender) / 64.0f;
        made->line_height = static_cast<float>(ft->size->metrics.height) / 64.0f;
        if (made->line_height <= 0.0f) made->line_height = made->ascender - made->descender;
        faces_by_id.push_back(made.get());
        return (faces[key] = std::move(made)).get();
    }

    const GlyphSlot* slot(const Face& f, std::uint32_t glyph) {
        const GlyphKey key{f.id, glyph};
        if (const GlyphSlot* found = atlas.find(key)) return found;
        if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
        const FT_Bitmap& bitmap = f.ft->glyph->bitmap;
        const int width = static_cast<int>(bitmap.width);
        const int height = static_cast<int>(bitmap.rows);
        if (width > 0 && height > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return nullptr;
        // A negative pitch means the buffer starts with the bottom row.
        const std::uint8_t* top = bitmap.buffer;
        if (bitmap.pitch < 0 && height > 0) top += static_cast<std::ptrdiff_t>(height - 1) * -bitmap.pitch;
        return atlas.insert(key, top, width, height, bitmap.pitch, f.ft->glyph->bitmap_left, f.ft->glyph->bitmap_top);
    }

    // Shapes a paragraph run by run of one script and direction each (so that
    // each run gets its script's shaping and kerning), into reading order.
    // Returns whether the paragraph reads right to left (its first letter
    // does).
    // `faces` is the fallback chain: a run goes to the first face that has
    // all of its characters (the first face when none has).
    bool shape_paragraph(const std::vector<Face*>& faces, std::string_view paragraph, std::vector<Shaped>& out) {
        out.clear();
        if (paragraph.empty()) return false;
        const int length = static_cast<int>(paragraph.size());
        // Sort the characters into runs of one script and one direction:
        // letters have their script's direction; digits read left to right;
        // marks stay with their base; other characters of no script of their
        // own (spaces, punctuation) take the direction around them, or the
        // paragraph's where the two sides differ.
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, paragraph.data(), length, 0, length);
        unsigned count = 0;
        const hb_glyph_info_t* chars = hb_buffer_get_glyph_infos(buffer, &count);
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        enum class Kind { Letter, Digit, Neutral, Mark };
        struct Char {
            hb_codepoint_t codepoint = 0;
            unsigned cluster = 0;
            Kind kind = Kind::Neutral;
            hb_script_t script = HB_SCRIPT_COMMON;
            bool rtl = false;
        };
        auto reads_rtl = [](hb_script_t script) {
            return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
        };
        std::vector<Char> text(count);
        bool paragraph_rtl = false;
        bool direction_known = false;
        for (unsigned i = 0; i < count; ++i) {
            Char& c = text[i];
            c.cluster = chars[i].cluster;
            c.codepoint = chars[i].codepoint;
            c.script = hb_unicode_script(unicode, chars[i].codepoint);
            const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, chars[i].codepoint);
            if (c.script == HB_SCRIPT_INHERITED || category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
                category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK)
                c.kind = Kind::Mark;
            else if (category == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER)
                c.kind = Kind::Digit;
            else if (c.script == HB_SCRIPT_COMMON || c.script == HB_SCRIPT_UNKNOWN)
                c.kind = Kind::Neutral;
            else
                c.kind = Kind::Letter;
            if (c.kind == Kind::Letter && !direction_known) {
                paragraph_rtl = reads_rtl(c.script);
                direction_known = true;
            }
        }
        std::vector<bool> next_letter_rtl(count + 1, paragraph_rtl);
        for (unsigned i = count; i-- > 0;)
            next_letter_rtl[i] = text[i].kind == Kind::Letter ? reads_rtl(text[i].script) : next_letter_rtl[i + 1];
        hb_script_t last_script = HB_SCRIPT_COMMON;
        bool last_rtl = paragraph_rtl;
        for (unsigned i = 0; i < count; ++i) {
            Char& c = text[i];
            switch (c.kind) {
                case Kind::Letter:
                    c.rtl = reads_rtl(c.script);
                    last_script = c.script;
                    last_rtl = c.rtl;
                    break;
                case Kind::Digit:
                    c.rtl = false;
                    c.script = HB_SCRIPT_COMMON;
                    break;
                case Kind::Mark:
                    c.rtl = i > 0 ? text[i - 1].rtl : paragraph_rtl;
                    c.script = i > 0 ? text[i - 1].script : HB_SCRIPT_COMMON;
                    break;
                case Kind::Neutral:
                    c.rtl = last_rtl == next_letter_rtl[i + 1] ? last_rtl : paragraph_rtl;
                    c.script = c.rtl == last_rtl && last_script != HB_SCRIPT_COMMON ? last_script : HB_SCRIPT_COMMON;
                    break;
            }
        }
        // Leading neutrals join the first run of letters that reads their way.
        for (unsigned i = 0; i < count && text[i].kind != Kind::Letter; ++i)
            if (text[i].kind == Kind::Neutral)
                for (unsigned j = i; j < count; ++j)
                    if (text[j].kind == Kind::Letter) {
                        if (reads_rtl(text[j].script) == text[i].rtl) text[i].script = text[j].script;
                        break;
                    }
        struct Run {
            unsigned start = 0;
            hb_script_t script = HB_SCRIPT_COMMON;
            bool rtl = false;
            unsigned first_char = 0;
            unsigned end_char = 0;
        };
        std::vector<Run> runs;
        for (unsigned i = 0; i < count; ++i) {
            const Char& c = text[i];
            if (runs.empty() || runs.back().script != c.script || runs.back().rtl != c.rtl) {
                if (!runs.empty()) runs.back().end_char = i;
                runs.push_back({runs.empty() ? 0u : c.cluster, c.script, c.rtl, i, count});
            }
        }
        auto face_for = [&](const Run& run) -> const Face& {
            for (const Face* candidate : faces) {
                bool covers = true;
                for (unsigned i = run.first_char; i < run.end_char && covers; ++i) {
                    hb_codepoint_t glyph = 0;
                    if (text[i].kind != Kind::Neutral || text[i].codepoint > ' ')
                        covers = hb_font_get_nominal_glyph(candidate->hb, text[i].codepoint, &glyph);
                }
                if (covers) return *candidate;
            }
            return *faces.front();
        };
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const Face& f = face_for(runs[r]);
            const unsigned start = runs[r].start;
            const unsigned stop = r + 1 < runs.size() ? runs[r + 1].start : paragraph.size();
            hb_buffer_reset(buffer);
            // The whole paragraph goes in as context, so joining across run
            // edges stays right; only [start, stop) is shaped.
            hb_buffer_add_utf8(buffer, paragraph.data(), length, start, static_cast<int>(stop - start));
            const bool backward = runs[r].rtl;
            hb_buffer_set_script(buffer, runs[r].script);
            hb_buffer_set_direction(buffer, backward ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buffer);  // the language
            hb_shape(f.hb, buffer, nullptr, 0);
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
            const std::size_t first = out.size();
            for (unsigned i = 0; i < count; ++i) {
                const unsigned cluster = info[i].cluster;
                const char c = cluster < paragraph.size() ? paragraph[cluster] : '\0';
                out.push_back({info[i].codepoint, static_cast<float>(position[i].x_advance) / 64.0f,
                               static_cast<float>(position[i].x_offset) / 64.0f,
                               static_cast<float>(position[i].y_offset) / 64.0f, c == ' ' || c == '\t', backward, f.id});
            }
            // HarfBuzz gives a right-to-left run in visual order; lines are
            // broken in reading order.
            if (backward) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        }
        return paragraph_rtl;
    }

    // Fills entry.glyphs and entry.layout's counts and size.
    void shape(const std::vector<Face*>& faces, const LayoutKey& key, float units, LayoutEntry& entry) {
        const Face& f = *faces.front();  // line metrics come from the chosen face
        ++shapes;
        const float box_width = key.width / units;
        const float box_height = key.height / units;
        const float line_height = f.line_height * key.line_spacing;
        struct Line {
            std::vector<Shaped> glyphs;
            float width = 0.0f;
            bool backward = false;
        };
        std::vector<Line> lines;
        std::vector<Shaped> shaped;
        std::string_view rest = key.text;
        while (true) {
            const std::size_t end = rest.find('\n');
            std::string_view paragraph = rest.substr(0, end);
            if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
            const bool backward = shape_paragraph(faces, paragraph, shaped);
            std::size_t start = 0;
            do {
                std::size_t stop = shaped.size();  // one past the line's last glyph
                std::size_t next = stop;
                if (key.wrap && box_width > 0.0f) {
                    float width = 0.0f;
                    std::size_t last_break = std::string::npos;
                    for (std::size_t i = start; i < shaped.size(); ++i) {
                        if (!shaped[i].space && width + shaped[i].advance > box_width && i > start) {
                            if (last_break != std::string::npos) {
                                stop = last_break + 1;
                            } else {
                                stop = i;  // a word longer than the line breaks anywhere
                            }
                            next = stop;
                            break;
                        }
                        width += shaped[i].advance;
                        if (shaped[i].space) last_break = i;
                    }
                }
                Line line;
                line.backward = backward;
                line.glyphs.assign(shaped.begin() + static_cast<std::ptrdiff_t>(start),
                                   shaped.begin() + static_cast<std::ptrdiff_t>(stop));
                std::size_t visible = line.glyphs.size();
                while (visible > 0 && line.glyphs[visible - 1].space) --visible;
                for (std::size_t i = 0; i < visible; ++i) line.width += line.glyphs[i].advance;
                to_visual_order(line.glyphs, line.backward);
                lines.push_back(std::move(line));
                start = next;
            } while (start < shaped.size());
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }

        const float text_height = f.ascender - f.descender + line_height * static_cast<float>(lines.size() - 1);
        float top = box_height;  // y of the first line's top, pixels up from the box's bottom
        if (vertical_is(key.alignment, 1)) top = box_height - (box_height - text_height) / 2.0f;
        if (vertical_is(key.alignment, 2)) top = text_height;
        entry.glyphs.clear();
        float widest = 0.0f;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const Line& line = lines[n];
            widest = std::max(widest, line.width);
            float x = 0.0f;
            if (horizontal_is(key.alignment, 1)) x = (box_width - line.width) / 2.0f;
            if (horizontal_is(key.alignment, 2)) x = box_width - line.width;
            // A right-to-left line's trailing spaces sit at its left end.
            if (line.backward)
                for (const Shaped& g : line.glyphs) {
                    if (!g.space) break;
                    x -= g.advance;
                }
            const float baseline = std::round(top - f.ascender - line_height * static_cast<float>(n));
            for (const Shaped& g : line.glyphs) {
                entry.glyphs.push_back({g.face, g.glyph, static_cast<int>(std::lround(x + g.offset_x)),
                                        static_cast<int>(std::lround(baseline + g.offset_y))});
                x += g.advance;
            }
        }
        entry.layout.glyph_count = static_cast<int>(entry.glyphs.size());
        entry.layout.line_count = static_cast<int>(lines.size());
        entry.layout.size = {widest * units, text_height * units};
    }

    // (Re)builds the quads from the placed glyphs against the current atlas.
    void place_quads(LayoutEntry& entry) {
        // Rasterise first; when the atlas grew or started over meanwhile,
        // once more, so every glyph of this text is in the current atlas.
        for (int pass = 0; pass < 2; ++pass) {
            const std::uint64_t generation = atlas.generation();
            for (const PlacedGlyph& g : entry.glyphs)
                if (g.face < faces_by_id.size()) slot(*faces_by_id[g.face], g.glyph);
            if (atlas.generation() == generation) break;
        }
        entry.layout.quads.clear();
        const float u = entry.units_per_pixel;
        for (const PlacedGlyph& g : entry.glyphs) {
            const GlyphSlot* s = atlas.find({g.face, g.glyph});
            if (!s || s->width == 0 || s->height == 0) continue;
            const float x = static_cast<float>(g.pen_x + s->bearing_x);
            const float y = static_cast<float>(g.pen_y + s->bearing_y - s->height);
            entry.layout.quads.push_back(
                {{x * u, y * u, static_cast<float>(s->width) * u, static_cast<float>(s->height) * u},
                 atlas.uv_rect(*s)});
        }
        entry.atlas_generation = atlas.generation();
    }

    // Composes the entry's glyphs (all in the glyph atlas, as place_quads
    // left them) into a picture in the label atlas, a place a band of lines:
    // the glyphs' rows of ink merged where they overlap, as wide as their
    // glyphs, so the empty rows between lines take no room. Glyphs sit on
    // whole pixels, so a band holds them at the texels their quads sample
    // and its quad lands where theirs do.
    void compose(LayoutEntry& entry) {
        entry.picture_generation = labels.generation();
        entry.layout.picture.clear();
        struct Box {
            int x, y;  // bottom-left, pixels from the box's lower-left corner
            const GlyphSlot* slot;
        };
        struct Band {
            int x0, y0, x1, y1;  // pixels, as the boxes
            LabelSlot place;
        };
        std::vector<Box> boxes;
        boxes.reserve(entry.glyphs.size());
        for (const PlacedGlyph& g : entry.glyphs) {
            const GlyphSlot* s = atlas.find({g.face, g.glyph});
            if (s && s->width > 0 && s->height > 0)
                boxes.push_back({g.pen_x + s->bearing_x, g.pen_y + s->bearing_y - s->height, s});
        }
        if (boxes.empty()) return;
        std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
        std::vector<Band> bands;
        std::vector<std::size_t> band_of(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const int x1 = b.x + b.slot->width, y1 = b.y + b.slot->height;
            if (bands.empty() || b.y >= bands.back().y1) {
                bands.push_back({b.x, b.y, x1, y1, {}});
            } else {
                Band& band = bands.back();
                band.x0 = std::min(band.x0, b.x);
                band.x1 = std::max(band.x1, x1);
                band.y1 = std::max(band.y1, y1);
            }
            band_of[i] = bands.size() - 1;
        }
        // A band the atlas could never hold keeps the text to its glyph
        // quads before anything is allocated for it.
        std::uint64_t needed = 0;
        for (const Band& band : bands) {
            const int w = band.x1 - band.x0, h = band.y1 - band.y0;
            if (w + 2 > LabelAtlas::kWidth || h > LabelAtlas::kMaxPlaceHeight) return;
            needed += static_cast<std::uint64_t>(w + 1) * static_cast<std::uint64_t>(h + 1);
        }
        if (needed > std::uint64_t{LabelAtlas::kWidth} * LabelAtlas::kHeight) return;
        // Compose each band off to the side first: glyphs whose ink
        // overlaps blend one over the other differently from their combined
        // coverage once sampled between texels, so such a text keeps its
        // glyph quads (and takes no room).
        std::size_t texels = 0;
        std::vector<std::size_t> band_start(bands.size());
        for (std::size_t k = 0; k < bands.size(); ++k) {
            band_start[k] = texels;
            texels += static_cast<std::size_t>(bands[k].x1 - bands[k].x0) *
                      static_cast<std::size_t>(bands[k].y1 - bands[k].y0);
        }
        scratch.assign(texels, 0);
        const std::vector<std::uint8_t>& glyph_texels = atlas.texture()->pixels;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const Band& band = bands[band_of[i]];
            const GlyphSlot& s = *b.slot;
            const std::size_t band_width = static_cast<std::size_t>(band.x1 - band.x0);
            for (int row = 0; row < s.height; ++row) {
                const std::size_t from =
                    (static_cast<std::size_t>(s.y + row) * GlyphAtlas::kWidth + static_cast<std::size_t>(s.x)) * 4 + 3;
                std::uint8_t* to = scratch.data() + band_start[band_of[i]] +
                                   static_cast<std::size_t>(b.y - band.y0 + row) * band_width +
                                   static_cast<std::size_t>(b.x - band.x0);
                for (int column = 0; column < s.width; ++column) {
                    const std::uint8_t a = glyph_texels[from + static_cast<std::size_t>(column) * 4];
                    if (a == 0) continue;
                    if (to[column] != 0) return;
                    to[column] = a;
                }
            }
        }
        std::uint64_t area = 0;
        for (Band& band : bands) {
            if (!labels.place(band.x1 - band.x0, band.y1 - band.y0, band.place)) {
                labels_full = true;
                stale_picture_area += area;  // the bands placed already stay unused
                return;
            }
            area +=
                static_cast<std::uint64_t>(band.place.width + 1) * static_cast<std::uint64_t>(band.place.height + 1);
        }
        for (std::size_t k = 0; k < bands.size(); ++k) {
            const LabelSlot& place = bands[k].place;
            for (int row = 0; row < place.height; ++row) {
                const std::uint8_t* from = scratch.data() + band_start[k] +
                                           static_cast<std::size_t>(row) * static_cast<std::size_t>(place.width);
                for (int column = 0; column < place.width; ++column)
                    labels.coverage(place.x + column, place.y + row) = from[column];
            }
        }
        labels.changed();
        ++pictures;
        entry.picture_area = area;
        const float u = entry.units_per_pixel;
        for (const Band& band : bands)
            entry.layout.picture.push_back(
                {{static_cast<float>(band.x0) * u, static_cast<float>(band.y0) * u,
                  static_cast<float>(band.x1 - band.x0) * u, static_cast<float>(band.y1 - band.y0) * u},
                 labels.uv_rect(band.place.x, band.place.y, band.place.width, band.place.height)});
    }

    // The cached entry of a text (shaped now when it is not), its quads in
    // the current glyph atlas; nullptr for what draws nothing.
    LayoutEntry* entry(std::string_view text, const TextStyle& style, const TextBox& box, float raster_scale);
};

TextEngine::TextEngine(const FontRegistry& fonts) : impl_(std::make_unique<Impl>(fonts)) {}
TextEngine::~TextEngine() = default;

LayoutEntry* TextEngine::Impl::entry(std::string_view text, const TextStyle& style, const TextBox& box,
                                     float raster_scale) {
    Impl& m = *this;
    const float size = finite_or(style.font_size, 0.0f);
    if (text.empty() || text.size() > kMaxTextBytes || !(size > 0.0f)) return nullptr;
    const float scale = finite_or(raster_scale, 1.0f) > 0.0f ? finite_or(raster_scale, 1.0f) : 1.0f;
    const int pixels = std::clamp(static_cast<int>(std::lround(std::min(size * scale, 1e6f))), 1, kMaxPixelSize);
    LayoutKey key{std::string(text),
                  m.fonts.resolve(style.font, style.font_style),
                  size,
                  pixels,
                  std::clamp(finite_or(style.line_spacing, 1.0f), -100.0f, 100.0f),
                  std::max(finite_or(box.width, 0.0f), 0.0f),
                  std::max(finite_or(box.height, 0.0f), 0.0f),
                  box.alignment,
                  box.wrap};
    if (auto it = m.cache.find(key); it != m.cache.end()) {
        LayoutEntry& entry = *it->second;
        entry.last_used = m.frame;
        if (entry.atlas_generation != m.atlas.generation()) m.place_quads(entry);
        return &entry;
    }
    Face* face = m.face(key.file, pixels);
    if (!face) return nullptr;
    // Characters the styled face lacks come from the family's regular face,
    // then from the default family.
    std::vector<Face*> faces{face};
    for (const std::string& file : {m.fonts.resolve(style.font, engine::FontStyle::Normal),
                                    m.fonts.resolve(nullptr, engine::FontStyle::Normal)})
        if (file != key.file)
            if (Face* fallback = m.face(file, pixels);
                fallback && std::find(faces.begin(), faces.end(), fallback) == faces.end())
                faces.push_back(fallback);
    auto entry = std::make_unique<LayoutEntry>();
    entry->units_per_pixel = size / static_cast<float>(pixels);
    entry->first_used = entry->last_used = m.frame;
    m.shape(faces, key, entry->units_per_pixel, *entry);
    m.place_quads(*entry);
    return (m.cache[std::move(key)] = std::move(entry)).get();
}

const TextLayout& TextEngine::layout(std::string_view text, const TextStyle& style, const TextBox& box,
                                     float raster_scale) {
    const LayoutEntry* entry = impl_->entry(text, style, box, raster_scale);
    return entry ? entry->layout : impl_->empty;
}

const TextLayout& TextEngine::label(std::string_view text, const TextStyle& style, const TextBox& box,
                                    float raster_scale) {
    Impl& m = *impl_;
    LayoutEntry* entry = m.entry(text, style, box, raster_scale);
    if (!entry) return m.empty;
    if (entry->picture_generation != m.labels.generation()) {
        entry->layout.picture.clear();
        if (m.frame - entry->first_used >= static_cast<std::uint64_t>(kStillFrames)) m.compose(*entry);
    }
    return entry->layout;
}

float TextEngine::advance(const TextStyle& style, char32_t codepoint) {
    Impl& m = *impl_;
    const float size = finite_or(style.font_size, 0.0f);
    if (!(size > 0.0f)) return 0.0f;
    const int pixels = std::clamp(static_cast<int>(std::lround(std::min(size, 1e6f))), 1, kMaxPixelSize);
    Face* face = m.face(m.fonts.resolve(style.font, style.font_style), pixels);
    hb_codepoint_t glyph = 0;
    if (!face || !hb_font_get_nominal_glyph(face->hb, codepoint, &glyph)) return 0.0f;
    return static_cast<float>(hb_font_get_glyph_h_advance(face->hb, glyph)) / 64.0f * size /
           static_cast<float>(pixels);
}

engine::Vec2 TextEngine::measure(std::string_view text, const TextStyle& style, float max_width) {
    return layout(text, style, TextBox{max_width, 0.0f, engine::TextAnchor::UpperLeft, max_width > 0.0f}).size;
}

const engine::TextureHandle& TextEngine::atlas_texture() const { return impl_->atlas.texture(); }

std::uint64_t TextEngine::shape_count() const { return impl_->shapes; }

const engine::TextureHandle& TextEngine::label_texture() const { return impl_->labels.texture(); }

std::uint64_t TextEngine::picture_count() const { return impl_->pictures; }

void TextEngine::end_frame() {
    Impl& m = *impl_;
    ++m.frame;
    for (auto it = m.cache.begin(); it != m.cache.end();) {
        if (m.frame - it->second->last_used > static_cast<std::uint64_t>(kKeepFrames)) {
            if (!it->second->layout.picture.empty() && it->second->picture_generation == m.labels.generation())
                m.stale_picture_area += it->second->picture_area;
            it = m.cache.erase(it);
        } else {
            ++it;
        }
    }
    // Start the label atlas over only when it turned a picture away and
    // enough of it is dead: the labels still shown are composed again on
    // their next frame, and a set of labels too large for it does not
    // start it over every frame.
    constexpr std::uint64_t kArea = std::uint64_t{LabelAtlas::kWidth} * LabelAtlas::kHeight;
    if (m.labels_full && m.stale_picture_area * 4 >= kArea) {
        m.labels.reset();
        m.labels_full = false;
        m.stale_picture_area = 0;
    }
}

}  // namespace render
