// The GIF exports read back by giflib (frames, delays, colour tables, loop) and by our own
// reader through the animation load.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "commands/export.h"
#include "commands/import.h"
#include "core/luminance.h"
#include "core/palette.h"
#include "display/texel_image.h"
#include "file_test_support.h"
#include "formats/gif_encoder.h"
#include "pages/page_store.h"

namespace {

using lg::ExportKind;
using lg::ExportResult;
using lgtest::App;
using lgtest::FakeDialogs;
using lgtest::ScratchDir;
using lgtest::settings;

// One image as giflib returns it. The fields left at -1 or 0 show what was never read: delaycs
// stays -1 when the image has no graphics control block.
struct Frame {
    std::vector<uint8_t> indices;
    std::vector<uint32_t> table;  // its own, empty for the global one
    int delaycs = -1;
    int left = -1, top = -1, width = 0, height = 0;
    std::vector<uint32_t> rgb;  // indices through the table in use
};
// The logical screen, the global colour table and the frames in file order, as one read of the
// file gives them.
struct Gif {
    int width = 0, height = 0;
    std::vector<uint32_t> global;
    bool loops = false;  // NETSCAPE2.0 with loop count 0
    std::vector<Frame> frames;
};

// Packs each entry as 0xRRGGBB, so red 0x54, green 0x54, blue 0x54 becomes 0x545454. A null map
// gives an empty vector, which Frame takes to mean that the global table applies.
std::vector<uint32_t> tableOf(const ColorMapObject* map) {
    std::vector<uint32_t> t;
    for (int i = 0; map && i < map->ColorCount; ++i)
        t.push_back(uint32_t(map->Colors[i].Red) << 16 | uint32_t(map->Colors[i].Green) << 8 | map->Colors[i].Blue);
    return t;
}

// The file as giflib reads it.
Gif slurp(const std::string& path) {
    Gif g;
    int error = 0;
    // On failure no Gif can be read, so the test records the failure and returns the empty Gif.
    // Later size checks then fail instead of reading through a null pointer.
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (!file) {
        ADD_FAILURE() << "giflib cannot open " << path;
        return g;
    }
    EXPECT_EQ(DGifSlurp(file), GIF_OK) << GifErrorString(file->Error);
    g.width = file->SWidth;
    g.height = file->SHeight;
    g.global = tableOf(file->SColorMap);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        // The loop stops one block short because the NETSCAPE2.0 identifier block is judged
        // together with the block after it. That block must be exactly 3 bytes: 1, then a loop
        // count of 0 in two bytes.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && std::string(reinterpret_cast<char*>(b.Bytes), size_t(b.ByteCount)) == "NETSCAPE2.0")
                g.loops = next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0;
        }
        Frame f;
        const GifImageDesc& d = image.ImageDesc;
        f.left = d.Left;
        f.top = d.Top;
        f.width = d.Width;
        f.height = d.Height;
        // DGifSlurp leaves Width * Height index bytes in RasterBits, one per pixel.
        f.indices.assign(image.RasterBits, image.RasterBits + size_t(d.Width) * size_t(d.Height));
        f.table = tableOf(d.ColorMap);
        GraphicsControlBlock control;
        // When the image has no graphics control block, the call fails and delaycs keeps -1. Any
        // block found must mark no colour transparent.
        if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK) {
            f.delaycs = control.DelayTime;
            EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        }
        // An index past the end of the table in use counts as a failure. It maps to 0xFFFFFFFF,
        // which no packed 24-bit entry equals, so any rgb comparison fails as well.
        const std::vector<uint32_t>& inuse = f.table.empty() ? g.global : f.table;
        for (uint8_t index : f.indices) {
            EXPECT_LT(index, inuse.size());
            f.rgb.push_back(index < inuse.size() ? inuse[index] : 0xFFFFFFFF);
        }
        g.frames.push_back(f);
    }
    DGifCloseFile(file, &error);
    return g;
}

// Ties an App to fake dialogs and a scratch directory. save answers the save dialog with a file in
// that directory and runs the export of the active range.
struct Export {
    App app;
    FakeDialogs dialogs;
    ScratchDir dir;
    explicit Export(const lg::Settings& s) : app(s) { dialogs.attach(app); }
    // pages of dots, all active.
    void pages(const std::vector<std::vector<uint8_t>>& all) {
        // Page 0 exists from the start, so only later pages are added before their dots are
        // copied. Each inner vector is copied whole into that page's dots.
        for (size_t p = 0; p < all.size(); ++p) {
            if (p > 0) lg::advancePage(app->store);
            std::copy(all[p].begin(), all[p].end(), app.dots(int32_t(p)));
        }
        // Leaves the first page current once all pages are added.
        app->store.currentpage = 0;
    }
    ExportResult save(ExportKind kind, const std::string& name) {
        dialogs.savePath = dir.file(name);
        return lg::exportActiveRange(app, kind);
    }
};

// Each dot is in 0..levels-1, so levels must not be 0.
std::vector<uint8_t> randomDots(std::mt19937& rng, size_t n, uint32_t levels) {
    std::vector<uint8_t> dots(n);
    for (uint8_t& d : dots) d = uint8_t(rng() % levels);
    return dots;
}

TEST(GifExport, OneFileOfFramesDelaysGreysAndLoopAsGiflibReadsThem) {
    Export e(settings(3, 2));
    const std::vector<std::vector<uint8_t>> pages = {
        {3, 3, 3, 3, 3, 3}, {0, 1, 2, 3, 2, 1}, {3, 2, 1, 0, 0, 0}, {1, 1, 1, 2, 2, 2}, {0, 0, 0, 0, 0, 3}};
    e.pages(pages);
    // Page 0 falls outside the active range, so four frames hold pages 1 to 4 and frame k is
    // compared with pages[k + 1].
    e.app->store.firstactive = 1;
    ASSERT_EQ(e.save(ExportKind::GifAnimation, "a.gif"), ExportResult::Written);
    EXPECT_EQ(e.dialogs.labelsAndPatterns, (std::vector<std::pair<std::string, std::string>>{{"GIF", "*.gif"}}));
    EXPECT_EQ(e.dialogs.defaultext, "gif");
    EXPECT_EQ(e.dir.names(), std::vector<std::string>{"a.gif"});

    const Gif g = slurp(e.dir.file("a.gif"));
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 2);
    EXPECT_EQ(g.global, (std::vector<uint32_t>{0x333333, 0x545454, 0xA8A8A8, 0xFFFFFF}));  // 51, 84, 168, 255
    EXPECT_TRUE(g.loops);
    ASSERT_EQ(g.frames.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        // The frame's palette indices equal the dot levels, so level i is entry i of the four-grey
        // global table.
        EXPECT_EQ(g.frames[k].indices, pages[k + 1]) << "frame " << k;
        EXPECT_TRUE(g.frames[k].table.empty());
        EXPECT_EQ(std::vector<int>({g.frames[k].left, g.frames[k].top, g.frames[k].width, g.frames[k].height}),
                  std::vector<int>({0, 0, 3, 2}));
    }
}

// Page k starts at round(k * MS / 10) hundredths, halves up.
TEST(GifExport, DelaysAddUpToThePagesTimes) {
    // At 25 ms, page k starts at round(2.5k) hundredths: 0, 3, 5, 8, 10, 13, which gives delays 3,
    // 2, 3, 2, 3. At 4 ms the starts are 0, 0, 1, 1, 2, 2, so delays of 0 appear. At 655350 ms
    // each delay is 65535, the largest a 16-bit delay field holds.
    struct Case { uint32_t ms; std::vector<int> delays; };
    const Case cases[] = {
        {25, {3, 2, 3, 2, 3}}, {15, {2, 1, 2, 1, 2}}, {100, {10, 10, 10, 10, 10}},
        {4, {0, 1, 0, 1, 0}}, {655350, {65535, 65535, 65535, 65535, 65535}},
    };
    for (const Case& c : cases) {
        lg::Settings s = settings(1, 1);
        s.delayms = c.ms;
        Export e(s);
        e.pages(std::vector<std::vector<uint8_t>>(5, {0}));
        ASSERT_EQ(e.save(ExportKind::GifAnimation, "d.gif"), ExportResult::Written);
        std::vector<int> delays;
        for (const Frame& f : slurp(e.dir.file("d.gif")).frames) delays.push_back(f.delaycs);
        EXPECT_EQ(delays, c.delays) << c.ms << " ms";
    }
    uint64_t total = 0;
    // A thousand 33 ms pages last 33000 ms. The delays must add up to exactly 3300 hundredths, so
    // rounding never drifts over a long run.
    for (int64_t k = 0; k < 1000; ++k) total += lg::gifDelay(k, 33);
    EXPECT_EQ(total, 3300u);
}

// Our own reader, through the load key u (no dithering), on a display with the same
// settings. Every level comes back as the darkest level of the same brightness: itself
// wherever no two levels share a brightness percent.
TEST(GifExport, LoadedBackWithUGivesThePages) {
    // darkest is the darkest-percent setting. shared says whether some two levels in the palette
    // have the same brightness percent.
    struct Case { int32_t x, y; uint32_t levels, darkest; bool shared; };
    const Case cases[] = {
        {128, 32, 4, 20, false}, {16, 8, 16, 20, false}, {9, 4, 2, 0, false},     {5, 3, 1, 20, false},
        {16, 16, 100, 0, false}, {16, 16, 101, 0, true},  {16, 8, 10, 20, true},   {16, 16, 256, 20, true},
        {8, 8, 5, 100, true},
    };
    std::mt19937 rng(9);
    for (const Case& c : cases) {
        const lg::Settings s = settings(c.x, c.y, c.levels, c.darkest);
        Export e(s);
        std::vector<std::vector<uint8_t>> pages;
        for (int p = 0; p < 3; ++p) pages.push_back(randomDots(rng, size_t(c.x) * size_t(c.y), c.levels));
        e.pages(pages);
        ASSERT_EQ(e.save(ExportKind::GifAnimation, "a.gif"), ExportResult::Written);

        App back(s);
        FakeDialogs open;
        open.attach(back);
        open.openPath = e.dir.file("a.gif");
        // DitherMode::None is the load without dithering, which the comment above calls key u.
        ASSERT_EQ(lg::importAnimation(back, lg::DitherMode::None), lg::ImportResult::Loaded);
        ASSERT_EQ(back->store.pagecount, 3);
        const uint32_t* percent = back->palette.brightness;
        bool changed = false;
        for (int p = 0; p < 3; ++p) {
            std::vector<uint8_t> expected = pages[size_t(p)];
            // Walks each dot down through equal percents. If percent[2] == percent[3], a dot of
            // level 3 is expected back as 2.
            for (uint8_t& d : expected) {
                while (d > 0 && percent[d - 1] == percent[d]) --d;
            }
            changed = changed || expected != pages[size_t(p)];
            EXPECT_EQ(back.page(p), expected) << c.levels << " levels at " << c.darkest << "%, page " << p;
        }
        // The random pages are large enough that, in every case here, a shared percent shows up in
        // some dot. The case's flag must therefore agree with whether any expectation changed.
        EXPECT_EQ(changed, c.shared) << c.levels << " levels at " << c.darkest << "%";
    }
}

// Over every setting: the grey of a level reads back (luminance, then quantize) as the
// darkest level of its brightness percent. Percents are whole numbers, so two levels share a
// grey wherever their percents are equal: always beyond 101 levels, and where the ramp clamps
// to darkestpercent or truncates two steps onto one percent.
TEST(GifExport, EveryLevelsGreyQuantizesToTheDarkestLevelOfItsBrightness) {
    std::set<std::pair<uint32_t, uint32_t>> distinctSettings;  // (levels, darkest percent)
    for (uint32_t n = 1; n <= 256; ++n) {
        for (uint32_t d = 0; d <= 100; ++d) {
            lg::Palette palette;
            ASSERT_TRUE(lg::createPalette(palette, settings(1, 1, n, d)));
            bool distinct = true;
            uint32_t darkest = 0;  // the darkest level of the present brightness
            for (uint32_t i = 0; i < n; ++i) {
                // darkest moves only when the percent changes from the level before, so every
                // level in a run of equal percents expects the first level of that run.
                if (i > 0 && palette.brightness[i] == palette.brightness[i - 1]) distinct = false;
                else darkest = i;
                // The level's luminance byte is copied into red, green and blue by multiplying by
                // 0x010101, so 0x54 becomes 0x545454.
                const int32_t grey = lg::luminanceRgb(palette, lg::levelLuminance(palette, i) * 0x010101u);
                ASSERT_EQ(lg::quantize(palette, grey), darkest) << n << " levels at " << d << "%, level " << i;
            }
            if (distinct) distinctSettings.insert({n, d});
            lg::releasePalette(palette);
        }
    }
    for (auto [n, d] : {std::pair{4u, 20u}, {16u, 20u}, {100u, 0u}, {51u, 1u}, {2u, 99u}})
        EXPECT_TRUE(distinctSettings.count({n, d})) << n << " levels at " << d << "%";
    for (auto [n, d] : {std::pair{10u, 20u}, {101u, 0u}, {52u, 1u}, {3u, 66u}, {2u, 100u}})
        EXPECT_FALSE(distinctSettings.count({n, d})) << n << " levels at " << d << "%";
    EXPECT_LE(distinctSettings.rbegin()->first, 100u);  // 101 levels need 101 percents and 29/100 is 28
}

// The preview, 4 x 4 pixels per dot, as the texel image of each page shows it, under one
// exact colour table. 256 levels at 0 % take all 101 brightness percents: the most colours
// a preview can have, 207 with the pattern shades and the stencil checker.
TEST(GifPreview, FramesAreThePreviewOfEachPageInEverySchemeUnderOneExactTable) {
    // 17 x 16 dots at 4 x 4 pixels per dot gives the 68 x 64 screen checked below.
    Export e(settings(17, 16, 256, 0, 2));
    std::vector<uint8_t> every(17 * 16, 1);  // the stencil colour on both checker colours
    // The first 256 dots take each level once. The remaining 16 stay at level 1.
    for (int i = 0; i < 256; ++i) every[size_t(i)] = uint8_t(i);
    std::mt19937 rng(3);
    e.pages({every, randomDots(rng, every.size(), 256)});
    size_t most = 0;
    // scheme runs through 16 values that split into 4 drawing schemes times 4 colour schemes. Each
    // pair is exported with stencil mode off and on.
    for (int32_t scheme = 0; scheme < 16; ++scheme) {
        for (bool stencil : {false, true}) {
            e.app->editor.drawingscheme = scheme / 4;
            e.app->editor.colorscheme = scheme % 4;
            e.app->editor.stencilmode = stencil;
            ASSERT_EQ(e.save(ExportKind::GifPreview, "p.gif"), ExportResult::Written);
            const Gif g = slurp(e.dir.file("p.gif"));
            EXPECT_EQ(g.width, 68);
            EXPECT_EQ(g.height, 64);
            EXPECT_TRUE(g.loops);
            ASSERT_EQ(g.frames.size(), 2u);
            std::set<uint32_t> colours;
            for (int p = 0; p < 2; ++p) {
                // Rebuilds the texel image for page p under the current editor settings. The GIF
                // frame must match it pixel for pixel through the global table, with no local
                // table.
                lg::buildTexelImage(e.app->image, e.app->palette, e.app->editor, e.app.dots(p));
                const std::vector<uint32_t> texels(e.app->image.texels, e.app->image.texels + 68 * 64);
                EXPECT_EQ(g.frames[size_t(p)].rgb, texels)
                    << "schemes " << scheme / 4 << "," << scheme % 4 << (stencil ? ", stencil mode" : "") << ", page " << p;
                EXPECT_TRUE(g.frames[size_t(p)].table.empty());
                EXPECT_EQ(g.frames[size_t(p)].delaycs, p == 0 ? 3 : 2);
                colours.insert(texels.begin(), texels.end());
            }
            most = std::max(most, colours.size());
        }
    }
    // The largest count of distinct colours over all 32 exports must be exactly 207.
    EXPECT_EQ(most, 207u);
}

TEST(GifColorTable, BeyondTheLimitTheMostFrequentStayAndTheRestTakeTheNearest) {
    lg::ColorCounts counts;
    // Reds 0x000000 to 0xFF0000 with count 2, plus 0x000001, make 257 colours tied at count 2. Of
    // these, the highest value drops out and the kept table comes out in ascending order.
    for (uint32_t red = 0; red < 256; ++red) counts[red << 16] = 2;
    counts[0x000001] = 2;  // 257 colours of one count: the highest value, 0xFF0000, drops out
    counts[0x40FF00] = 1;  // rarer still: drawn as the nearest kept colour
    counts[0x0000FF] = 1;
    lg::GifColorTable table;
    lg::buildColorTable(counts, table);
    EXPECT_FALSE(table.exact);
    ASSERT_EQ(table.colors.size(), 256u);
    EXPECT_EQ(table.colors[0], 0x000000u);
    EXPECT_EQ(table.colors[1], 0x000001u);
    EXPECT_EQ(table.colors[255], 0xFE0000u);
    // Maps a colour through its table entry to the colour actually drawn. at() throws for a colour
    // that was never counted.
    const auto shown = [&](uint32_t c) { return table.colors[table.entry.at(c)]; };
    EXPECT_EQ(shown(0xFF0000), 0xFE0000u);
    // 0x40FF00 has no entry of its own, so it is drawn as the kept colour 0x400000.
    EXPECT_EQ(shown(0x40FF00), 0x400000u);
    EXPECT_EQ(shown(0x0000FF), 0x000001u);
    EXPECT_EQ(shown(0x7F0000), 0x7F0000u);

    // Dropping the dropped red and the two rare colours leaves exactly 256 colours, all kept
    // without substitution.
    counts.erase(0x40FF00);
    counts.erase(0x0000FF);
    counts.erase(0xFF0000);
    lg::buildColorTable(counts, table);
    EXPECT_TRUE(table.exact);
    EXPECT_EQ(table.colors.size(), 256u);
}

TEST(GifExport, SidesBeyond65535PixelsAreRefusedWithABox) {
    struct Case { int32_t x, y; ExportKind kind; ExportResult result; };
    // The animation writes one pixel per dot, so 65536 wide is refused and 65535 is written. The
    // preview uses 4 pixels per dot, so 16384 dots high would be 65536 pixels and is refused,
    // while 16383 gives 65532 pixels.
    const Case cases[] = {
        {65536, 1, ExportKind::GifAnimation, ExportResult::TooLarge},
        {65535, 1, ExportKind::GifAnimation, ExportResult::Written},
        {1, 16384, ExportKind::GifPreview, ExportResult::TooLarge},
        {1, 16383, ExportKind::GifPreview, ExportResult::Written},
    };
    for (const Case& c : cases) {
        Export e(settings(c.x, c.y));
        EXPECT_EQ(e.save(c.kind, "big.gif"), c.result) << c.x << "x" << c.y;
        if (c.result == ExportResult::TooLarge) {
            EXPECT_EQ(e.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                            {"Save", "GIF pictures hold at most 65535 x 65535 pixels"}}));
            // A refused export leaves no file, not even a partial one, in the directory.
            EXPECT_TRUE(e.dir.names().empty());
        }
    }
}

}  // namespace
