// Fonts as the text tool sees them: a plain service that opens a font by its name and
// hands out its glyphs by Unicode code point. DMDF fonts (formats/dmdf_font.h) and the
// system's fonts (platform/font_freetype.h) fill it; its defaults open nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

// One glyph, placed against the pen: its ink is width x height dots of coverage, rows pitch
// bytes apart, 0 no ink (the background shows) up to 255 full ink (the text colour). The
// ink's first column lies left dots right of the pen, its first row top dots below the
// line's top. Valid until the next call on the same font.
struct Glyph {
    int32_t advance = 0;  // dots the pen moves on
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    size_t pitch = 0;
    const uint8_t* coverage = nullptr;
};

// What an opened font is: its line height in dots and, for the user, what the font name resolved
// to ("Terminus Medium, 12 dots: /usr/share/fonts/...").
struct FontInfo {
    int32_t lineheight = 0;
    bool levels = false;  // coverage may lie between 0 and 255
    char name[512] = {};
};

enum class FontOpen {
    Ok,
    NotFound,    // no file of that name, or no installed font matches the pattern
    NotFont,     // the file is no font the service reads
    NoSize,      // a bitmap font without a strike of the asked size (error names its sizes)
    BadName,     // the font name cannot be understood
    OutOfMemory,
};

// levels: outline fonts give their grey coverage instead of hinted one-bit ink.
struct FontService {
    // On a failure error holds one line saying why (at most FONT_ERROR bytes with its end).
    FontOpen (*open)(void* user, const char* wanted, bool levels, void** handle, FontInfo* info, char* error) =
        [](void*, const char*, bool, void**, FontInfo*, char*) { return FontOpen::NotFound; };
    // false when the font has no glyph for the code point.
    bool (*glyph)(void* handle, uint32_t codepoint, Glyph* glyph) = [](void*, uint32_t, Glyph*) { return false; };
    void (*close)(void* handle) = [](void*) {};
    void* user = nullptr;
};
constexpr size_t FONT_ERROR = 256;

// An opened font: the service that opened it and its handle.
struct Font {
    const FontService* service = nullptr;
    void* handle = nullptr;
    FontInfo info;
};

inline bool fontGlyph(const Font& font, uint32_t codepoint, Glyph& glyph) {
    return font.service && font.service->glyph(font.handle, codepoint, &glyph);
}

inline void closeFont(Font& font) {
    if (font.service && font.handle) font.service->close(font.handle);
    font = Font{};
}

}  // namespace lg
