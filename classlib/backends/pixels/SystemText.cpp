/*
 * Measures and draws text with FreeType, using the font files and rendering settings that
 * fontconfig picks. Each call goes through sized(), which finds the family for the face and text
 * and builds one Sized per family and pixel height; glyph() then renders each character once for
 * that Sized and keeps its coverage and advance. width() and draw() add up the same advances, so a
 * measured text takes the room it is drawn in. FreeType starts when the first size is built.
 * Several sizes can share one FT_Face, so a size must be activated before the face is scaled or
 * loads a glyph.
 */
#include "classlib/backends/pixels/SystemText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "classlib/core/SysUtils.h"

namespace classlib::pixels {

// FreeType's library and the font files opened so far, each once.
struct SystemText::Library {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;
    int lcdFilter = -1;  // the filter FreeType is set to; -1: not set yet

    Library() {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType could not start");
    }
    ~Library() {
        // Faces go before the library that made them, and closing a face frees the sizes created
        // on it.
        for (auto& [file, face] : faces) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Returns the face of a file and index, or null when it cannot be opened. The library keeps
    // ownership, so callers must not close it.
    FT_Face open(const std::string& file, int index) {
        const auto key = std::make_pair(file, index);
        if (auto known = faces.find(key); known != faces.end()) return known->second;
        FT_Face face = nullptr;
        if (file.empty() || FT_New_Face(library, file.c_str(), index, &face) != 0) face = nullptr;
        // Failures are stored as null too, so a bad file is tried once and not for every size.
        faces.emplace(key, face);
        return face;
    }

    // The filter belongs to the whole FreeType library and not to a face, so it has to match the
    // glyph about to be rendered. Remembering the last one skips needless calls.
    void useLcdFilter(int fcFilter) {
        if (fcFilter == lcdFilter) return;
        lcdFilter = fcFilter;
        FT_LcdFilter filter = FT_LCD_FILTER_DEFAULT;
        switch (fcFilter) {
        case FC_LCD_NONE: filter = FT_LCD_FILTER_NONE; break;
        case FC_LCD_LIGHT: filter = FT_LCD_FILTER_LIGHT; break;
        case FC_LCD_LEGACY: filter = FT_LCD_FILTER_LEGACY; break;
        // Any other value keeps the default filter set above.
        default: break;
        }
        // A FreeType built without subpixel filtering renders its own way
        // (Harmony) and says so here; that is what every program on the
        // system then shows.
        static_cast<void>(FT_Library_SetLcdFilter(library, filter));
    }
};

// A face at one pixel size: its own FreeType size object, the flags that
// fontconfig's settings make, and its design metrics.
struct SystemText::Sized {
    FT_Face face = nullptr;  // null: the font file could not be opened
    FT_Size size = nullptr;  // owned by the face
    // A copy of the matched settings; glyph() needs the filter and the subpixel order after
    // matching is done.
    RenderSettings settings;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
    platform::FontMetrics metrics;
};

namespace {

bool horizontalSubpixels(int rgba) { return rgba == FC_RGBA_RGB || rgba == FC_RGBA_BGR; }
bool verticalSubpixels(int rgba) { return rgba == FC_RGBA_VRGB || rgba == FC_RGBA_VBGR; }

// The load flags and render mode Xft takes from the same settings.
void applySettings(const RenderSettings& s, FT_Int32& flags, FT_Render_Mode& mode) {
    flags = FT_LOAD_DEFAULT;
    // "hintstyle none" means no hinting at all, as a user who sets it means.
    const bool hinting = s.hinting && s.hintStyle != FC_HINT_NONE;
    if (!hinting) flags |= FT_LOAD_NO_HINTING;
    if (s.antialias) {
        // Slight and medium hinting take the light target even on a subpixel screen, while the
        // render mode below still follows rgba. Slight hinting with FC_RGBA_RGB thus loads with
        // the light target and renders as LCD.
        if (s.hintStyle > FC_HINT_NONE && s.hintStyle < FC_HINT_FULL) {
            flags |= FT_LOAD_TARGET_LIGHT;
        } else if (horizontalSubpixels(s.rgba)) {
            flags |= FT_LOAD_TARGET_LCD;
        } else if (verticalSubpixels(s.rgba)) {
            flags |= FT_LOAD_TARGET_LCD_V;
        }
    } else {
        flags |= FT_LOAD_TARGET_MONO;
    }
    if (s.autohint) flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!s.embeddedBitmap) flags |= FT_LOAD_NO_BITMAP;

    // The mode is chosen apart from the load target, because the target steers hinting and the
    // mode decides the bitmap's format.
    if (!s.antialias) mode = FT_RENDER_MODE_MONO;
    else if (horizontalSubpixels(s.rgba)) mode = FT_RENDER_MODE_LCD;
    else if (verticalSubpixels(s.rgba)) mode = FT_RENDER_MODE_LCD_V;
    else mode = FT_RENDER_MODE_NORMAL;
}

// FreeType's bitmap as coverage, with the subpixels put in red, green,
// blue order whatever order the screen has them in.
Coverage coverageOf(const FT_Bitmap& bitmap, int rgba) {
    Coverage out;
    const auto rows = static_cast<int>(bitmap.rows);
    const auto columns = static_cast<int>(bitmap.width);
    // Finds the start of row y counted from the top. With 3 rows and a pitch of -4, row 0 starts
    // at byte 8 and row 2 at byte 0.
    auto rowOf = [&](int y) {
        // A negative pitch means the rows are stored bottom up.
        const int pitch = bitmap.pitch;
        return bitmap.buffer + (pitch >= 0 ? static_cast<std::ptrdiff_t>(y) * pitch
                                           : static_cast<std::ptrdiff_t>(rows - 1 - y) * -pitch);
    };
    // Blank glyphs such as a space have no bitmap and give coverage with no values.
    if (bitmap.buffer == nullptr || rows <= 0 || columns <= 0) return out;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        out.width = columns;
        out.height = rows;
        out.values.resize(static_cast<std::size_t>(columns) * rows);
        for (int y = 0; y < rows; ++y) {
            // Eight pixels share a byte, the leftmost in the highest bit: x = 10 tests 0x20 in
            // byte 1.
            const unsigned char* in = rowOf(y);
            for (int x = 0; x < columns; ++x)
                out.values[static_cast<std::size_t>(y) * columns + x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        break;
    case FT_PIXEL_MODE_GRAY:
        out.width = columns;
        out.height = rows;
        out.values.resize(static_cast<std::size_t>(columns) * rows);
        // Copied row by row, because the pitch may be wider than the row while the coverage has no
        // padding.
        for (int y = 0; y < rows; ++y)
            std::copy_n(rowOf(y), columns, out.values.begin() + static_cast<std::ptrdiff_t>(y) * columns);
        break;
    case FT_PIXEL_MODE_BGRA:
        // A colour glyph (an emoji): its alpha, in the text's colour.
        out.width = columns;
        out.height = rows;
        out.values.resize(static_cast<std::size_t>(columns) * rows);
        for (int y = 0; y < rows; ++y) {
            const unsigned char* in = rowOf(y);
            // The fourth byte of each BGRA pixel is its alpha.
            for (int x = 0; x < columns; ++x) out.values[static_cast<std::size_t>(y) * columns + x] = in[4 * x + 3];
        }
        break;
    case FT_PIXEL_MODE_LCD: {
        const bool bgr = rgba == FC_RGBA_BGR;
        out.kind = Coverage::Kind::PerChannel;
        // The bitmap counts subpixels across, three to a pixel, so 30 columns make 10 pixels.
        out.width = columns / 3;
        out.height = rows;
        out.values.resize(static_cast<std::size_t>(out.width) * rows * 3);
        for (int y = 0; y < rows; ++y) {
            const unsigned char* in = rowOf(y);
            for (int x = 0; x < out.width; ++x) {
                std::uint8_t* o = out.values.data() + (static_cast<std::size_t>(y) * out.width + x) * 3;
                // On a BGR screen the leftmost subpixel is blue, so red is taken from the third
                // sample and blue from the first.
                o[0] = in[3 * x + (bgr ? 2 : 0)];
                o[1] = in[3 * x + 1];
                o[2] = in[3 * x + (bgr ? 0 : 2)];
            }
        }
        break;
    }
    case FT_PIXEL_MODE_LCD_V: {
        const bool bgr = rgba == FC_RGBA_VBGR;
        out.kind = Coverage::Kind::PerChannel;
        out.width = columns;
        // Here the subpixels are stacked, so three bitmap rows make one row of pixels: 48 rows
        // give 16.
        out.height = rows / 3;
        out.values.resize(static_cast<std::size_t>(columns) * out.height * 3);
        for (int y = 0; y < out.height; ++y) {
            // Pixel row 2 reads bitmap rows 6, 7 and 8; for a VBGR screen red comes from row 8 and
            // blue from row 6.
            const unsigned char* top = rowOf(3 * y + (bgr ? 2 : 0));
            const unsigned char* middle = rowOf(3 * y + 1);
            const unsigned char* bottom = rowOf(3 * y + (bgr ? 0 : 2));
            for (int x = 0; x < columns; ++x) {
                std::uint8_t* o = out.values.data() + (static_cast<std::size_t>(y) * columns + x) * 3;
                o[0] = top[x];
                o[1] = middle[x];
                o[2] = bottom[x];
            }
        }
        break;
    }
    // Other pixel formats yield no coverage, so such a glyph draws nothing.
    default:
        break;
    }
    return out;
}

}  // namespace

SystemText::SystemText(std::string programName, FcConfig* config) : faces_(std::move(programName), config) {}

SystemText::~SystemText() {
    // The glyphs and sizes refer to faces the library closes.
    glyphs_.clear();
    sized_.clear();
}

// Looks up or builds the size for a font and text. The text matters because it can change the
// family, so one FontSpec may lead to different entries.
SystemText::Sized& SystemText::sized(const platform::FontSpec& font, std::string_view utf8) {
    // Zero and negative heights are drawn as one pixel, which keeps the size given to FreeType
    // positive.
    const int px = std::max(font.pixelHeight, 1);
    const std::string& family = faces_.familyFor(font.face, utf8);
    // Keyed by the family found and not the face asked for, so two faces that resolve to the same
    // family share one entry and its glyphs.
    const auto key = std::make_pair(family, px);
    if (auto known = sized_.find(key); known != sized_.end()) return *known->second;

    if (!library_) library_ = std::make_unique<Library>();
    const MatchedFont& matched = faces_.match(family, px);
    auto entry = std::make_unique<Sized>();
    Sized& s = *entry;
    s.settings = matched.settings;
    applySettings(s.settings, s.loadFlags, s.renderMode);
    s.face = library_->open(matched.file, matched.index);
    // Without a usable file the text takes room by its em and shows nothing.
    s.metrics = {px, px - px / 8};
    // A new face size object for each entry lets sizes of one file live side by side without
    // rescaling the face at each switch.
    if (s.face != nullptr && FT_New_Size(s.face, &s.size) == 0) {
        // FT_Set_Char_Size and FT_Select_Size change the active size, so without this they would
        // alter another entry's.
        FT_Activate_Size(s.size);
        if (FT_IS_SCALABLE(s.face)) {
            // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 16 pixels are passed as
            // 1024.
            FT_Set_Char_Size(s.face, static_cast<FT_F26Dot6>(px) * 64, static_cast<FT_F26Dot6>(px) * 64, 72, 72);
            const double unitsPerEm = s.face->units_per_EM;
            const double ascent = s.face->ascender;
            const double descent = -static_cast<double>(s.face->descender);
            if (unitsPerEm > 0 && ascent + descent > 0) {
                // With 1000 units to the em, ascender 880 and descender -120, a 16 pixel font gets
                // height 16 and ascent 14. A font whose numbers are unusable keeps the em-based
                // metrics set above.
                s.metrics.height = static_cast<int>(std::lround(px * (ascent + descent) / unitsPerEm));
                s.metrics.ascent = static_cast<int>(std::lround(px * ascent / unitsPerEm));
            }
        } else if (s.face->num_fixed_sizes > 0) {
            // A bitmap font: its strike nearest the size, and that strike's
            // own line.
            int best = 0;
            // Only a strictly nearer strike replaces the best, so on a tie the first listed wins:
            // for 13 pixels, 12 listed before 14 stays.
            for (int i = 1; i < s.face->num_fixed_sizes; ++i) {
                if (std::abs(s.face->available_sizes[i].height - px) <
                    std::abs(s.face->available_sizes[best].height - px))
                    best = i;
            }
            FT_Select_Size(s.face, best);
            // Strike metrics are in 1/64 pixel with the descender negative: 896 and -128 give
            // ascent 14 and height 16.
            s.metrics.ascent = static_cast<int>(s.face->size->metrics.ascender >> 6);
            s.metrics.height = static_cast<int>((s.face->size->metrics.ascender - s.face->size->metrics.descender) >> 6);
        }
    } else {
        // Also reached when the size could not be made; the null face tells glyph() not to touch
        // FreeType. The face itself still belongs to the library.
        s.face = nullptr;
    }
    return *sized_.emplace(key, std::move(entry)).first->second;
}

// Returns the glyph from the cache or renders it. A glyph that fails to load or render is cached
// as well and not tried again.
const SystemText::Glyph& SystemText::glyph(Sized& s, char32_t character) {
    // The address can serve as a key because sized_ holds each Sized by pointer, so it stays put
    // as the map grows.
    const auto key = std::make_tuple(static_cast<const Sized*>(&s), character);
    if (auto known = glyphs_.find(key); known != glyphs_.end()) return known->second;
    Glyph g;
    if (s.face != nullptr) {
        // Another size of the same face may have been active since this entry was last used.
        FT_Activate_Size(s.size);
        // A character the face lacks shows its missing-glyph box, as Xft
        // shows it.
        const FT_UInt index = FT_Get_Char_Index(s.face, static_cast<FT_ULong>(character));
        if (FT_Load_Glyph(s.face, index, s.loadFlags) == 0) {
            FT_GlyphSlot slot = s.face->glyph;
            // An embedded bitmap arrives already drawn and needs neither the filter nor rendering.
            bool rendered = slot->format == FT_GLYPH_FORMAT_BITMAP;
            if (!rendered) {
                if (s.renderMode == FT_RENDER_MODE_LCD || s.renderMode == FT_RENDER_MODE_LCD_V)
                    library_->useLcdFilter(s.settings.lcdFilter);
                rendered = FT_Render_Glyph(slot, s.renderMode) == 0;
            }
            // Rounds from 1/64 pixel to the nearest whole one: 544, or 8.5 pixels, becomes 9. It
            // is taken even if rendering failed, so the following text keeps its place.
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            if (rendered) {
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                // The pixels are copied out because the face's next loaded glyph reuses the slot.
                g.coverage = coverageOf(slot->bitmap, s.settings.rgba);
            }
        }
    }
    return glyphs_.emplace(key, std::move(g)).first->second;
}

platform::FontMetrics SystemText::metrics(const platform::FontSpec& font) { return sized(font, {}).metrics; }

int SystemText::width(const platform::FontSpec& font, std::string_view utf8) {
    // Returns before any font lookup, which can throw when no font exists.
    if (utf8.empty()) return 0;
    // One family is chosen for the whole text, so widths of pieces measured apart need not add up
    // to the width of the whole.
    Sized& s = sized(font, utf8);
    int width = 0;
    for (char32_t c : Utf8ToCodePoints(utf8)) width += glyph(s, c).advance;
    return width;
}

void SystemText::draw(PixelBuffer& target, const platform::Rect& clip, platform::Point origin,
                      const platform::FontSpec& font, std::string_view utf8, platform::Rgb colour) {
    if (utf8.empty()) return;
    Sized& s = sized(font, utf8);
    // The origin is the top left of the line, while glyphs hang from the baseline: origin.y 10 and
    // ascent 14 put it at 24, and a glyph with top 12 starts at row 12.
    const int baseline = origin.y + s.metrics.ascent;
    int pen = origin.x;
    for (char32_t c : Utf8ToCodePoints(utf8)) {
        const Glyph& g = glyph(s, c);
        // The left bearing can be negative, so a glyph may begin before the pen; the clip bounds
        // what is painted.
        blendCoverage(target, clip, pen + g.left, baseline - g.top, g.coverage, colour);
        pen += g.advance;
    }
}

std::string SystemText::familyFor(const platform::FontSpec& font, std::string_view utf8) {
    return faces_.familyFor(font.face, utf8);
}

RenderSettings SystemText::renderingFor(const platform::FontSpec& font, std::string_view utf8) {
    // Goes through sized(), so asking builds the size and opens its font file if they are not
    // cached yet.
    return sized(font, utf8).settings;
}

}  // namespace classlib::pixels
