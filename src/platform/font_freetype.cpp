/*
 * Opens fonts for the editor's text and renders single characters into coverage bytes. A font is
 * named by a font file, a font file with ":pixelsize=N", or a fontconfig pattern. resolve turns
 * the name into a file, a face index and an asked size. openFreetype loads that face in its own
 * FreeType library, sets the size and fills FontInfo, then freetypeGlyph renders one code point
 * per call and closeFreetype frees it all. A glyph's coverage points into the font's single
 * buffer, so it holds only until that font's next glyph or its close.
 */
#include "platform/font_freetype.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace lg {
namespace {

// The outline size used when a scalable font is opened with no size asked.
constexpr int32_t OUTLINE_DEFAULT_SIZE = 12;
constexpr double MAX_SIZE = 1024;  // dots; larger sizes are refused as no size at all

// Bitmap fonts count as fonts here: a program that draws dots wants exactly them, though the
// system's configuration may hide them from others.
constexpr const char* ACCEPT_BITMAPS =
    "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><selectfont><acceptfont>"
    "<pattern><patelt name=\"scalable\"><bool>false</bool></patelt></pattern>"
    "</acceptfont></selectfont></fontconfig>";

struct FreetypeFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Renders grey coverage instead of on/off; set only for scalable fonts.
    bool levels = false;
    // In dots, rounded from the size's metrics; each glyph's top is placed against it.
    int32_t ascent = 0;
    // Reused by every glyph of the font, so the bytes handed out are overwritten by the next
    // render.
    std::vector<uint8_t> coverage;
};

// Shared by every font opened in the process.
FcConfig* config = nullptr;

// fontconfig's configuration with bitmap fonts accepted, built on first use and kept to the
// end (then released: fontconfig holds its patterns by offsets that a leak checker cannot
// follow).
FcConfig* fontConfig() {
    if (config) return config;
    config = FcInitLoadConfig();
    if (!config) return config;
    // Loaded before FcConfigBuildFonts, so the bitmap fonts enter the font set being built.
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(ACCEPT_BITMAPS), FcFalse);
    FcConfigBuildFonts(config);
    std::atexit([] {
        FcConfigDestroy(config);
        config = nullptr;
    });
    return config;
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "pixelsize=N" or "size=N" after a file's name; false for anything else.
bool parseFileSize(const char* text, double& size) {
    // "pixelsize=16" gives 16, while "pixelsize=16px" and "pixelsize=" give false, because strtod
    // must read a number that ends the text.
    for (const char* key : {"pixelsize=", "size="}) {
        const size_t n = std::strlen(key);
        if (std::strncmp(text, key, n) != 0) continue;
        char* end = nullptr;
        size = std::strtod(text + n, &end);
        return end != text + n && *end == '\0';
    }
    return false;
}

// Family names compare as fontconfig compares them: case and blanks do not count.
bool sameFamily(const char* a, const char* b) {
    // "DejaVu Sans" equals "dejavusans". Only spaces are skipped, and the names are equal only
    // when both end at the same step.
    for (;; ++a, ++b) {
        while (*a == ' ') ++a;
        while (*b == ' ') ++b;
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
        if (!*a) return true;
    }
}

// Names that stand for whatever font the system configures for them.
bool isGeneric(const std::string& family) {
    for (const char* name : {"sans", "sans-serif", "serif", "monospace", "mono", "system-ui", "cursive", "fantasy",
                             "emoji", "math"}) {
        if (sameFamily(family.c_str(), name)) return true;
    }
    return false;
}

struct Target {
    std::string file;
    int index = 0;
    double size = 0;  // 0: none asked
};

// The pattern's asked size in dots: its pixelsize, else its size; 0 when it has neither.
double askedSize(FcPattern* pattern) {
    double size = 0;
    if (FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &size) == FcResultMatch) return size;
    if (FcPatternGetDouble(pattern, FC_SIZE, 0, &size) == FcResultMatch) return size;
    return 0;
}

// A pattern that does not parse gives BadName, and a missing configuration gives NotFound. Without
// a family, or with a generic one, whatever fontconfig matches is taken; a named family must
// appear among the match's families.
FontOpen resolvePattern(const char* wanted, Target& target, char* error) {
    FcConfig* config = fontConfig();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted));
    if (!config || !pattern) {
        if (pattern) FcPatternDestroy(pattern);
        std::snprintf(error, FONT_ERROR, "\"%s\" is neither a font file nor a font pattern", wanted);
        return config ? FontOpen::BadName : FontOpen::NotFound;
    }
    target.size = askedSize(pattern);
    if (target.size > 0) {
        // Both size keys are replaced by one pixelsize, so "Mono:size=14" is matched, and later
        // set, as 14 dots, not 14 points.
        FcPatternDel(pattern, FC_SIZE);
        FcPatternDel(pattern, FC_PIXEL_SIZE);
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, target.size);
    }
    FcChar8* family = nullptr;
    const bool named = FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch;
    // The family is read before substitution, which adds families of its own to the pattern.
    const std::string asked = named ? reinterpret_cast<const char*>(family) : "";
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        std::snprintf(error, FONT_ERROR, "no installed font matches \"%s\"", wanted);
        return FontOpen::NotFound;
    }
    // fontconfig answers with its nearest font; only one of the asked family will do.
    bool same = !named || isGeneric(asked);
    FcChar8* name = nullptr;
    // A match may list several families, and any one equal to the asked name accepts it.
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        same = sameFamily(reinterpret_cast<const char*>(name), asked.c_str());
    FcChar8* file = nullptr;
    if (!same || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) != FcResultMatch) name = nullptr;
        std::snprintf(error, FONT_ERROR, "no installed font is called \"%s\"%s%s%s", asked.c_str(),
                      name ? " (the nearest is " : "", name ? reinterpret_cast<const char*>(name) : "", name ? ")" : "");
        FcPatternDestroy(match);
        return FontOpen::NotFound;
    }
    target.file = reinterpret_cast<const char*>(file);
    // A match without an index opens the file's first face.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &target.index) != FcResultMatch) target.index = 0;
    FcPatternDestroy(match);
    return FontOpen::Ok;
}

// A file, a file with ":pixelsize=N", or a pattern; a font name with a '/' before any ':' is a file.
FontOpen resolve(const char* wanted, Target& target, char* error) {
    // Tried in order: the whole name as a file, then a file before the last colon, then a name
    // with a path part reported missing, and only then a pattern.
    if (!*wanted) {
        std::snprintf(error, FONT_ERROR, "an empty font name names no font");
        return FontOpen::BadName;
    }
    if (isFile(wanted)) {
        target.file = wanted;
        return FontOpen::Ok;
    }
    // The last colon splits the name, so "/f/a.pcf:pixelsize=10" gives the file "/f/a.pcf" at 10
    // dots. Any other suffix after an existing file refuses the name.
    const char* colon = std::strrchr(wanted, ':');
    if (colon) {
        const std::string file(wanted, colon);
        if (isFile(file)) {
            if (!parseFileSize(colon + 1, target.size)) {
                std::snprintf(error, FONT_ERROR, "\"%s\": after a font file only pixelsize=N may follow", wanted);
                return FontOpen::BadName;
            }
            target.file = file;
            return FontOpen::Ok;
        }
    }
    const char* slash = std::strchr(wanted, '/');
    // Measured against the first colon: a missing "./x.ttf" is reported as no such file, while
    // "Sans:file=/x", its colon first, goes on as a pattern.
    if (slash && (!colon || slash < std::strchr(wanted, ':'))) {
        std::snprintf(error, FONT_ERROR, "no font file %s", colon ? std::string(wanted, colon).c_str() : wanted);
        return FontOpen::NotFound;
    }
    return resolvePattern(wanted, target, error);
}

// Lists the strike heights, such as "8, 10, 12", for the no-size message.
std::string sizesOf(FT_Face face) {
    std::string sizes;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        if (i) sizes += ", ";
        sizes += std::to_string(face->available_sizes[i].height);
    }
    return sizes;
}

// Picks the strike or sets the outline size; NoSize when a bitmap font has no strike of it.
FontOpen setSize(FT_Face face, double asked, char* error) {
    // Written negated so that NaN fails the test too.
    if (!(asked >= 0 && asked <= MAX_SIZE)) {  // NaN too
        std::snprintf(error, FONT_ERROR, "a font size of %g dots is out of range (1 to %g)", asked, MAX_SIZE);
        return FontOpen::NoSize;
    }
    const int32_t size = int32_t(std::lround(asked));
    if (FT_IS_SCALABLE(face)) {
        // A positive size that rounds to 0, such as 0.3, is refused instead of being taken as no
        // size.
        if (size < 1 && asked > 0) {
            std::snprintf(error, FONT_ERROR, "a font size of %g dots is out of range (1 to %g)", asked, MAX_SIZE);
            return FontOpen::NoSize;
        }
        return FT_Set_Pixel_Sizes(face, 0, FT_UInt(size > 0 ? size : OUTLINE_DEFAULT_SIZE)) == 0 ? FontOpen::Ok
                                                                                            : FontOpen::NotFont;
    }
    if (face->num_fixed_sizes < 1) return FontOpen::NotFont;
    int strike = -1, smallest = 0;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Bitmap_Size& s = face->available_sizes[i];
        if (s.height < face->available_sizes[smallest].height) smallest = i;
        // A strike matches by height or by its y_ppem, rounded from 26.6 fixed point: 832 gives
        // (832 + 32) >> 6 = 13. The first matching strike wins.
        if (size > 0 && strike < 0 && (s.height == size || (s.y_ppem + 32) >> 6 == size)) strike = i;
    }
    // With no size asked, a bitmap font takes its smallest strike.
    if (asked == 0) strike = smallest;
    if (strike < 0) {
        std::snprintf(error, FONT_ERROR, "%s has no size of %d dots; its sizes are %s",
                      face->family_name ? face->family_name : "the font", size,
                      sizesOf(face).c_str());
        return FontOpen::NoSize;
    }
    return FT_Select_Size(face, strike) == 0 ? FontOpen::Ok : FontOpen::NotFont;
}

void closeFreetype(void* handle) {
    auto* font = static_cast<FreetypeFont*>(handle);
    if (!font) return;
    if (font->face) FT_Done_Face(font->face);
    if (font->library) FT_Done_FreeType(font->library);
    delete font;
}

// On any failure *handle stays null and error holds the message; resolve's failures are returned
// as they are.
FontOpen openFreetype(void*, const char* wanted, bool levels, void** handle, FontInfo* info, char* error) {
    *handle = nullptr;
    Target target;
    if (const FontOpen resolved = resolve(wanted, target, error); resolved != FontOpen::Ok) return resolved;
    auto* font = new (std::nothrow) FreetypeFont;
    if (!font || FT_Init_FreeType(&font->library) != 0) {
        closeFreetype(font);
        std::snprintf(error, FONT_ERROR, "out of memory");
        return FontOpen::OutOfMemory;
    }
    if (FT_New_Face(font->library, target.file.c_str(), target.index, &font->face) != 0) {
        // Cleared so that closeFreetype does not free a face that was never made.
        font->face = nullptr;
        closeFreetype(font);
        std::snprintf(error, FONT_ERROR, "%s is no font FreeType reads", target.file.c_str());
        return FontOpen::NotFont;
    }
    FT_Face face = font->face;
    if (const FontOpen sized = setSize(face, target.size, error); sized != FontOpen::Ok) {
        // setSize writes a message only for NoSize, so a size FreeType refuses gets its message
        // here.
        if (sized == FontOpen::NotFont) std::snprintf(error, FONT_ERROR, "%s has no size FreeType can set", target.file.c_str());
        closeFreetype(font);
        return sized;
    }
    // A font without a Unicode map keeps the one it has (codes below 256 mostly agree).
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    font->levels = levels && FT_IS_SCALABLE(face);
    const FT_Size_Metrics& m = face->size->metrics;
    // Metrics are 26.6 fixed point and +32 >> 6 rounds them: an ascender of 704 gives 11 dots.
    font->ascent = int32_t((m.ascender + 32) >> 6);
    info->lineheight = int32_t((m.ascender - m.descender + 32) >> 6);
    info->levels = font->levels;
    std::snprintf(info->name, sizeof info->name, "%s %s, %d dots high: %s", face->family_name ? face->family_name : "?",
                  face->style_name ? face->style_name : "", info->lineheight, target.file.c_str());
    *handle = font;
    return FontOpen::Ok;
}

// The rendered bitmap's pixel at (x, row) as coverage 0..255.
uint8_t pixelCoverage(const FT_Bitmap& b, const uint8_t* row, unsigned x) {
    switch (b.pixel_mode) {
        // Mono bits run from the high bit, so x = 9 reads bit 0x40 of byte 1. Two- and four-bit
        // greys scale up to 255 (3 × 85, 15 × 17), eight-bit grey by its num_grays, and colour
        // glyphs give their alpha.
        case FT_PIXEL_MODE_MONO: return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        case FT_PIXEL_MODE_GRAY2: return uint8_t(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
        case FT_PIXEL_MODE_GRAY4: return uint8_t(((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
        case FT_PIXEL_MODE_GRAY: return b.num_grays > 1 ? uint8_t(row[x] * 255 / (b.num_grays - 1)) : row[x];
        case FT_PIXEL_MODE_BGRA: return row[4 * x + 3];
        default: return 0;
    }
}

bool freetypeGlyph(void* handle, uint32_t codepoint, Glyph* glyph) {
    auto* font = static_cast<FreetypeFont*>(handle);
    const FT_UInt index = FT_Get_Char_Index(font->face, codepoint);
    // Index 0 is the font's missing glyph; false is returned instead of drawing it.
    if (index == 0) return false;
    // The mono target renders on/off bits, the normal target grey levels.
    const FT_Int32 flags = FT_LOAD_RENDER | (font->levels ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(font->face, index, flags) != 0) return false;
    const FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    font->coverage.resize(size_t(b.width) * b.rows);
    for (unsigned r = 0; r < b.rows; ++r) {
        const int64_t stride = b.pitch;
        // With a negative pitch the rows lie bottom-up from buffer, so row r is read rows - 1 - r
        // rows on.
        const uint8_t* row = b.buffer + (stride >= 0 ? int64_t(r) * stride : int64_t(b.rows - 1 - r) * -stride);
        for (unsigned x = 0; x < b.width; ++x) font->coverage[size_t(r) * b.width + x] = pixelCoverage(b, row, x);
    }
    *glyph = Glyph{};
    glyph->advance = int32_t((slot->advance.x + 32) >> 6);
    glyph->left = slot->bitmap_left;
    // Measured down from the line's top: with ascent 10 and bitmap_top 8, the glyph starts 2 dots
    // below it.
    glyph->top = font->ascent - slot->bitmap_top;
    glyph->width = int32_t(b.width);
    glyph->height = int32_t(b.rows);
    // The coverage rows are packed, so the pitch equals the width.
    glyph->pitch = b.width;
    glyph->coverage = font->coverage.data();
    return true;
}

}  // namespace

// openFreetype ignores its first argument, and each font's state lives in the handle it returns.
FontService freetypeFontService() {
    FontService service;
    service.open = openFreetype;
    service.glyph = freetypeGlyph;
    service.close = closeFreetype;
    return service;
}

}  // namespace lg
