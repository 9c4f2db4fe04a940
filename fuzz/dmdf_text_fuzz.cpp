// Any bytes as a DMDF font typed with: every printable character and a few that no record
// holds, drawn as a strip and placed on a 16 x 8 page in the levels the font gives (blended
// and dithered as byte 9, which the readers ignore, picks). Every dot stays a colour of the
// display, and the strip holds the advances of the glyphs it was drawn with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/dmdf.h"
#include "formats/dmdf_font.h"
#include "fuzz_app.h"
#include "pages/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lgfuzz::FuzzApp f(lgfuzz::displayOf(16, 8), 1);
    if (!f.ok) return 0;
    lg::ByteReader reader = lg::memoryByteReader(data, size);
    lg::Font font;
    if (lg::readDmdfFont(reader, &font.handle, &font.info) != lg::FontOpen::Ok) return 0;
    font.service = &lg::dmdfFontService();
    std::string text = "\x01\xC3\xA9\xFF";
    for (char c = 32; c < 127; ++c) text += c;
    lg::TextStrip strip;
    if (lg::drawTextStrip(font, text.data(), text.size(), strip) == lg::TextDraw::Ok) {
        if (strip.boxwidth != lg::measureText(font, text.data(), text.size()) || strip.boxheight != font.info.lineheight)
            __builtin_trap();
        lg::TextScratch scratch;
        if (lg::createTextScratch(scratch, 16, 8)) {
            lg::TextStyle style;
            style.color = 3;
            style.dither = size > 9 ? lg::DitherMode(data[9] % 3) : lg::DitherMode::None;
            std::vector<uint8_t> page(16 * 8, 1);
            for (int x : {-300, -5, 0, 7}) lg::placeTextStrip(f.app.palette, strip, style, x, x % 5, page.data(), 16, 8, &scratch);
            for (uint8_t dot : page)
                if (dot >= 4) __builtin_trap();
            lg::releaseTextScratch(scratch);
        }
        lg::releaseTextStrip(strip);
    }
    lg::closeFont(font);
    return 0;
}
