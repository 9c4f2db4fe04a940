/*
 * Turns DMDF files into fonts for the font service and writes fonts out as DMDF files.
 * readDmdfFont reads all 95 records into one coverage block and records each glyph's width and
 * offset. The handle it fills is what dmdfGlyph looks up and what closeDmdf frees, so a glyph's
 * coverage pointer is valid only until close. openDmdf wraps it with opening the file and the
 * error text. writeDmdfFont first measures the widest advance, then writes the header and one
 * record per character.
 */
#include "formats/dmdf_font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/dmdf.h"

namespace lg {
namespace {

constexpr uint32_t FIRST_CHARACTER = 32;

// Every record's coverage in one block: glyph g's gw x h dots at offset[g].
struct DmdfFont {
    int32_t height = 0;
    int32_t width[DMDF_GLYPHS] = {};
    size_t offset[DMDF_GLYPHS] = {};
    // Taken with malloc and released with free in closeDmdf, while the struct itself is made with
    // new and deleted there.
    uint8_t* coverage = nullptr;
};

uint8_t levelCoverage(uint8_t level) {
    if (level == DMDF_TRANSPARENT) return 0;
    // Levels 5 and 6 clamp to full coverage, and level 2 gives 2 * 255 / 4 = 127.
    return level >= 4 ? 255 : uint8_t(level * 255 / 4);
}

FontOpen openDmdf(void*, const char* wanted, bool, void** handle, FontInfo* info, char* error) {
    ByteReader reader;
    if (!openByteReader(reader, wanted)) {
        std::snprintf(error, FONT_ERROR, "cannot open %s", wanted);
        return FontOpen::NotFound;
    }
    // The reader is closed whatever the result. On success the font holds only its block and no
    // open file.
    const FontOpen read = readDmdfFont(reader, handle, info);
    closeByteReader(reader);
    if (read == FontOpen::NotFont) std::snprintf(error, FONT_ERROR, "%s is no DMDF font", wanted);
    if (read == FontOpen::OutOfMemory) std::snprintf(error, FONT_ERROR, "out of memory");
    if (read == FontOpen::Ok) {
        std::snprintf(info->name, sizeof info->name, "DMDF font, %d dots high: %s", info->lineheight, wanted);
    }
    return read;
}

bool dmdfGlyph(void* handle, uint32_t codepoint, Glyph* glyph) {
    const auto* font = static_cast<const DmdfFont*>(handle);
    const uint32_t g = codepoint - FIRST_CHARACTER;  // below 32 wraps round past the records
    if (g >= uint32_t(DMDF_GLYPHS) || font->width[g] == 0) return false;
    *glyph = Glyph{};
    glyph->advance = glyph->width = font->width[g];
    glyph->height = font->height;
    glyph->pitch = size_t(font->width[g]);
    // Points inside the font's shared block, so it becomes invalid once closeDmdf runs.
    glyph->coverage = font->coverage + font->offset[g];
    return true;
}

void closeDmdf(void* handle) {
    auto* font = static_cast<DmdfFont*>(handle);
    std::free(font->coverage);
    delete font;
}

const FontService DMDF_FONTS = {openDmdf, dmdfGlyph, closeDmdf, nullptr};

}  // namespace

const FontService& dmdfFontService() { return DMDF_FONTS; }

FontOpen readDmdfFont(ByteReader& reader, void** handle, FontInfo* info) {
    DmdfHeader header;
    if (!readDmdfHeader(reader, header)) return FontOpen::NotFont;
    auto* font = new (std::nothrow) DmdfFont;
    // At most 95 records of 255 x 255 dots: the header's bytes bound the block.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t(DMDF_GLYPHS) * 255 * size_t(header.height)));
    // Either allocation failing releases the other; delete and free both accept null.
    if (!font || !block) {
        delete font;
        std::free(block);
        return FontOpen::OutOfMemory;
    }
    font->height = header.height;
    font->coverage = block;
    bool graded = false;
    // Records are packed end to end. A glyph 0 of width 5 at height 7 fills bytes 0 to 34, and
    // glyph 1 starts at 35.
    size_t at = 0;
    for (int32_t g = 0; g < DMDF_GLYPHS; ++g) {
        const int32_t gw = readDmdfGlyphWidth(reader);
        const size_t count = size_t(gw) * size_t(header.height);
        font->width[g] = gw;
        font->offset[g] = at;
        readDmdfLevels(reader, block + at, count);
        for (size_t i = at; i < at + count; ++i) {
            block[i] = levelCoverage(block[i]);
            // Any coverage other than 0 and 255 marks the font as graded, which info->levels
            // reports.
            graded = graded || (block[i] != 0 && block[i] != 255);
        }
        at += count;
    }
    *handle = font;
    *info = FontInfo{};
    info->lineheight = header.height;
    info->levels = graded;
    return FontOpen::Ok;
}

bool isDmdfFile(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t head[DMDF_MAGIC_CHECKED];
    // Compares the same first DMDF_MAGIC_CHECKED bytes that readDmdfHeader checks.
    const bool dmdf = std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, DMDF_MAGIC, sizeof head) == 0;
    std::fclose(file);
    return dmdf;
}

DmdfFontWrite writeDmdfFont(const Font& font, OutputFile& out) {
    const int32_t h = font.info.lineheight;
    int32_t widest = 0;
    Glyph glyph;
    for (uint32_t c = FIRST_CHARACTER; c < FIRST_CHARACTER + DMDF_GLYPHS; ++c) {
        if (fontGlyph(font, c, glyph) && glyph.advance > widest) widest = glyph.advance;
    }
    // These checks come before any write, so a refused font adds nothing to out.
    if (h < 1 || h > DMDF_MAX_CELL || widest > DMDF_MAX_CELL) return DmdfFontWrite::TooLarge;
    if (widest == 0) return DmdfFontWrite::NoGlyphs;

    uint8_t header[DMDF_HEADER_SIZE];
    buildDmdfHeader(uint8_t(widest), uint8_t(h), header);
    writeOutput(out, header, sizeof header);
    // Sized for the widest record and reused for every glyph; only 2 + gw * h bytes of it are
    // written each time.
    std::vector<uint8_t> record(2 + size_t(widest) * size_t(h));
    for (uint32_t c = FIRST_CHARACTER; c < FIRST_CHARACTER + DMDF_GLYPHS; ++c) {
        const bool has = fontGlyph(font, c, glyph) && glyph.advance > 0;
        const int32_t gw = has ? glyph.advance : 0;
        record[0] = uint8_t(gw);
        record[1] = 0;
        uint8_t* levels = record.data() + 2;
        std::memset(levels, 0, size_t(gw) * size_t(h));
        // Each glyph row is shifted by the glyph's top and left offsets. Ink falling outside the
        // gw x h cell is skipped, and `has` keeps a missing glyph out of the loop.
        for (int32_t r = 0; r < glyph.height && has; ++r) {
            const int32_t y = glyph.top + r;
            if (y < 0 || y >= h) continue;
            for (int32_t k = 0; k < glyph.width; ++k) {
                const int32_t x = glyph.left + k;
                if (x < 0 || x >= gw) continue;
                // Rounds coverage to the nearest quarter: 200 gives (800 + 127) / 255 = 3, and 255
                // gives 4.
                levels[size_t(y) * size_t(gw) + size_t(x)] = uint8_t((glyph.coverage[size_t(r) * glyph.pitch + size_t(k)] * 4 + 127) / 255);
            }
        }
        // A missing character writes only its two head bytes, with width 0.
        writeOutput(out, record.data(), 2 + size_t(gw) * size_t(h));
    }
    return DmdfFontWrite::Ok;
}

}  // namespace lg
