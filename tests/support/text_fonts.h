// Fonts the text tests write themselves: DMDF fonts from a few glyphs, a tiny BDF font, and
// pages shown as rows of digits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/dmdf.h"

namespace lgtest {

struct DmdfGlyph {
    int width;
    std::vector<uint8_t> levels;  // height rows of width level bytes
};

// A DMDF font of cell height `height` holding the given characters; every other record has
// width 0 (a character the font lacks). The header's cell width is the widest glyph's.
inline std::string dmdfFontBytes(int height, const std::map<char, DmdfGlyph>& glyphs) {
    int widest = 0;
    for (const auto& [c, g] : glyphs) widest = std::max(widest, g.width);
    uint8_t header[lg::DMDF_HEADER_SIZE];
    lg::buildDmdfHeader(uint8_t(widest), uint8_t(height), header);
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    for (int g = 0; g < lg::DMDF_GLYPHS; ++g) {
        const auto found = glyphs.find(char(32 + g));
        if (found == glyphs.end()) {
            bytes += std::string(2, '\0');
            continue;
        }
        bytes += char(found->second.width);
        bytes += '\0';
        bytes.append(found->second.levels.begin(), found->second.levels.end());
    }
    return bytes;
}

// "Tiny", 4 dots high (ascent 3, descent 1), Unicode-mapped as FreeType needs it:
//   space: advance 2, no ink        A: advance 4    B: advance 3    ?: advance 3
//                                    .#..            ##.             ##.
//                                    #.#.            ###             ..#
//                                    ###.            ##.             .#.
//                                    #.#.            ...             ...
// A's last row lies below the baseline.
constexpr const char* TINY_BDF =
    "STARTFONT 2.1\n"
    "FONT -test-tiny-medium-r-normal--4-40-75-75-c-40-iso10646-1\n"
    "SIZE 4 75 75\n"
    "FONTBOUNDINGBOX 3 4 0 -1\n"
    "STARTPROPERTIES 6\n"
    "FAMILY_NAME \"Tiny\"\n"
    "PIXEL_SIZE 4\n"
    "FONT_ASCENT 3\n"
    "FONT_DESCENT 1\n"
    "CHARSET_REGISTRY \"ISO10646\"\n"
    "CHARSET_ENCODING \"1\"\n"
    "ENDPROPERTIES\n"
    "CHARS 4\n"
    "STARTCHAR space\nENCODING 32\nSWIDTH 500 0\nDWIDTH 2 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
    "STARTCHAR question\nENCODING 63\nSWIDTH 750 0\nDWIDTH 3 0\nBBX 3 3 0 0\nBITMAP\nC0\n20\n40\nENDCHAR\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 4 0\nBBX 3 4 0 -1\nBITMAP\n40\nA0\nE0\nA0\nENDCHAR\n"
    "STARTCHAR B\nENCODING 66\nSWIDTH 750 0\nDWIDTH 3 0\nBBX 3 3 0 0\nBITMAP\nC0\nE0\nC0\nENDCHAR\n"
    "ENDFONT\n";

// Dots (xres wide) as rows of digits, one line per row.
inline std::string rowsOf(const uint8_t* dots, int xres, int yres) {
    std::string text;
    for (int y = 0; y < yres; ++y) {
        for (int x = 0; x < xres; ++x) text += char('0' + dots[y * xres + x]);
        text += '\n';
    }
    return text;
}

}  // namespace lgtest
