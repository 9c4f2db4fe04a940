#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_support.h"
#include "formats/dmdf.h"
#include "formats/export.h"
#include "import/import.h"
#include "pages/undo.h"

namespace {

using lgtest::App;
using lgtest::FakeDialogs;
using lgtest::ScratchDir;
using Bytes = std::string;

// A GIF without colour tables (index i shows as grey i), every frame covering the screen.
// Codes are 9 bits wide: a clear code before every 250 root codes keeps the table small.
Bytes gif(int width, int height, const std::vector<std::vector<uint8_t>>& frames) {
    auto put16 = [](Bytes& b, int v) { b += char(v & 0xFF), b += char(v >> 8); };
    Bytes b = "GIF89a";
    put16(b, width);
    put16(b, height);
    b += std::string{0x07 /* no global table, N 7 */, 0 /* background */, 0 /* aspect */};
    for (const auto& pixels : frames) {
        b += char(0x2C);
        put16(b, 0), put16(b, 0), put16(b, width), put16(b, height);
        b += std::string{0 /* no local table */, 8 /* m */};
        std::vector<uint32_t> codes;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 250 == 0) codes.push_back(256);
            codes.push_back(pixels[i]);
        }
        codes.push_back(257);
        Bytes data;
        for (size_t bit = 0; bit < codes.size() * 9; ++bit) {
            if (bit % 8 == 0) data += char(0);
            if (codes[bit / 9] >> (bit % 9) & 1) data.back() = char(data.back() | 1 << (bit % 8));
        }
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            b += char(n);
            b += data.substr(at, n);
        }
        b += char(0);
    }
    b += char(0x3B);
    return b;
}

// Frame k of a test animation: every dot grey 255 * k / frames, one bright dot moving along.
std::vector<std::vector<uint8_t>> greyFrames(int width, int height, int count) {
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 0; k < count; ++k) {
        std::vector<uint8_t> f(size_t(width) * height, uint8_t(k * 20));
        f[size_t(k) % f.size()] = 255;
        frames.push_back(f);
    }
    return frames;
}

struct Fixture {
    ScratchDir dir;
    FakeDialogs dialogs;
    App app;
    explicit Fixture(lg::Settings s = lgtest::settings(8, 4)) : app(s) { dialogs.attach(app); }
    lg::ImportResult load(const std::string& name, const Bytes& bytes, lg::DitherMode mode = lg::DitherMode::None) {
        lgtest::writeAll(dir.file(name), bytes);
        dialogs.openPath = dir.file(name);
        return lg::importAnimation(app, mode);
    }
    int undoDepth(int page) { return app->store.pages[page].history.undopos + 1; }
};

TEST(AnimationImport, GifFramesFillPagesFromTheCurrentOne) {
    Fixture f;
    const auto frames = greyFrames(8, 4, 10);
    ASSERT_EQ(f.load("ten.gif", gif(8, 4, frames)), lg::ImportResult::Loaded);
    EXPECT_EQ(f.dialogs.labelsAndPatterns,
              (std::vector<std::pair<std::string, std::string>>{
                  {"All", "*.*"}, {"AVI", "*.avi"}, {"DIVX", "*.divx"}, {"GIF", "*.gif"}, {"DMDF", "*.dmdf"}}));
    EXPECT_EQ(f.app->store.pagecount, 10);
    EXPECT_EQ(f.app->store.currentpage, 0);
    EXPECT_EQ(f.app->store.lastactive, 9);
    for (int k = 0; k < 10; ++k) {
        std::vector<uint8_t> expected(32);
        for (size_t i = 0; i < 32; ++i) expected[i] = uint8_t(lg::quantize(f.app, frames[size_t(k)][i]));
        EXPECT_EQ(f.app.page(k), expected) << "page " << k;
        EXPECT_EQ(f.undoDepth(k), 1) << "page " << k;
    }

    // Loaded again on page 3 of 20 pages: pages 3 to 12 are overwritten, nothing appended.
    Fixture g;
    while (g.app->store.pagecount < 20) lg::advancePage(g.app);
    g.app->store.currentpage = 3;
    ASSERT_EQ(g.load("ten.gif", gif(8, 4, frames)), lg::ImportResult::Loaded);
    EXPECT_EQ(g.app->store.pagecount, 20);
    EXPECT_EQ(g.app->store.currentpage, 3);
    for (int p = 0; p < 20; ++p) EXPECT_EQ(g.undoDepth(p), p >= 3 && p <= 12 ? 1 : 0) << "page " << p;
}

TEST(AnimationImport, OneFrameOrNone) {
    Fixture f;
    ASSERT_EQ(f.load("one.gif", gif(8, 4, greyFrames(8, 4, 1))), lg::ImportResult::Loaded);
    EXPECT_EQ(f.app->store.pagecount, 1);
    EXPECT_EQ(f.undoDepth(0), 1);
    ASSERT_EQ(f.load("none.gif", gif(8, 4, {})), lg::ImportResult::Loaded);
    EXPECT_EQ(f.app->store.pagecount, 1);
    EXPECT_EQ(f.undoDepth(0), 1);
}

TEST(AnimationImport, SourcesOfAnotherSizeAreRefusedWithTheBox) {
    const std::pair<std::string, Bytes> cases[] = {
        {"wide.gif", gif(9, 4, greyFrames(9, 4, 2))},
        {"broken.gif", "GX"},  // unreadable: a 0 x 0 screen
    };
    for (const auto& [name, bytes] : cases) {
        Fixture f;
        EXPECT_EQ(f.load(name, bytes), lg::ImportResult::WrongSize) << name;
        EXPECT_EQ(f.dialogs.errors,
                  (std::vector<std::pair<std::string, std::string>>{
                      {"LoadPic", "Resolution does not match the DMD, please change resolution via command line options"}}));
        EXPECT_EQ(f.app->store.pagecount, 1);
        EXPECT_EQ(f.undoDepth(0), 0);
    }
}

TEST(AnimationImport, SameFrameEverywhereOnlyOrderedMovesItsPattern) {
    std::vector<std::vector<uint8_t>> still(4, std::vector<uint8_t>(32, 100));
    std::vector<std::vector<uint8_t>> pages[3];
    const lg::DitherMode modes[] = {lg::DitherMode::None, lg::DitherMode::Stucki, lg::DitherMode::Ordered};
    for (int m = 0; m < 3; ++m) {
        Fixture f;
        ASSERT_EQ(f.load("still.gif", gif(8, 4, still), modes[m]), lg::ImportResult::Loaded);
        for (int p = 0; p < 4; ++p) pages[m].push_back(f.app.page(p));
    }
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(pages[0][size_t(p)], pages[0][0]);
        EXPECT_EQ(pages[1][size_t(p)], pages[1][0]);
        EXPECT_NE(pages[2][size_t(p)], pages[2][0]) << "ordered page " << p;
    }
}

TEST(AnimationImport, FullPageFontFromTheExportGivesNinetyFivePages) {
    Fixture f;
    lg::advancePage(f.app);
    f.app.dot(0, 0) = 3;
    f.app.dot(7, 3) = 1;  // the stencil colour: level 7 in stencil mode
    f.app->editor.stencilmode = true;
    f.dialogs.savePath = f.dir.file("font.dmdf");
    ASSERT_EQ(lg::exportActiveRange(f.app, lg::ExportKind::FontAllPages), lg::ExportResult::Written);
    const std::string font = f.dir.file("font000000.dmdf");

    Fixture g;
    g.dialogs.openPath = font;
    ASSERT_EQ(lg::importAnimation(g.app, lg::DitherMode::None), lg::ImportResult::Loaded);
    EXPECT_EQ(g.app->store.pagecount, 95);
    EXPECT_EQ(g.app.page(0), std::vector<uint8_t>(32, 0));
    std::vector<uint8_t> second(32, 0);
    second[0] = 3;
    second[31] = 1;  // level 7: the stencil colour's luminance, quantized back to it
    EXPECT_EQ(g.app.page(1), second);
    EXPECT_EQ(g.app.page(2), std::vector<uint8_t>(32, 1));  // padding glyphs are all level 7

    // A sheet font (cells of xres/19 x yres/5) does not have the display's size.
    Fixture h(lgtest::settings(19, 5));
    h.dialogs.savePath = h.dir.file("sheet.dmdf");
    ASSERT_EQ(lg::exportActiveRange(h.app, lg::ExportKind::FontPerPage), lg::ExportResult::Written);
    h.dialogs.openPath = h.dir.file("sheet.dmdf");
    EXPECT_EQ(lg::importAnimation(h.app, lg::DitherMode::None), lg::ImportResult::WrongSize);
    EXPECT_EQ(h.dialogs.errors.size(), 1u);
}

// A glyph record of another width is read with its own width, left-aligned and clipped.
TEST(AnimationImport, FontRecordOfAnotherWidthIsReadWithItsOwn) {
    uint8_t header[lg::DMDF_HEADER_SIZE];
    lg::buildDmdfHeader(4, 2, header);
    Bytes font(reinterpret_cast<char*>(header), sizeof header);
    font += Bytes{2, 0} + Bytes{4, 4, 4, 4};              // 2 wide: left half lit
    font += Bytes{6, 0} + Bytes(6, 4) + Bytes{0, 0, 0, 0, 0, 4};  // 6 wide: clipped to 4
    font += Bytes{4, 0} + Bytes{0, 4, 0, 4, 0, 4, 0, 4};  // found right after the others
    Fixture f(lgtest::settings(4, 2));
    ASSERT_EQ(f.load("odd.dmdf", font), lg::ImportResult::Loaded);
    EXPECT_EQ(f.app->store.pagecount, 95);  // records missing at the end are empty
    EXPECT_EQ(f.app.page(0), (std::vector<uint8_t>{3, 3, 0, 0, 3, 3, 0, 0}));
    EXPECT_EQ(f.app.page(1), (std::vector<uint8_t>{3, 3, 3, 3, 0, 0, 0, 0}));
    EXPECT_EQ(f.app.page(2), (std::vector<uint8_t>{0, 3, 0, 3, 0, 3, 0, 3}));
    EXPECT_EQ(f.app.page(94), std::vector<uint8_t>(8, 0));
}

// A video source over the frames after position 0, held in memory: each fetch takes the next
// one, as a decoder does; -1 cannot be decoded; after the last the stream has ended, whatever
// the length claims.
struct FakeVideo {
    lg::VideoOpenResult result = lg::VideoOpenResult::Ok;
    lg::VideoInfo info;
    std::vector<int> frames;  // grey of each frame in stream order; -1: cannot be decoded
    size_t next = 0;
    std::vector<int> asked;
    bool closed = false;

    void attach(lg::Lumagrid& app) {
        app.video.user = this;
        app.video.open = [](void* user, const char*, void** handle, lg::VideoInfo* info) {
            auto* self = static_cast<FakeVideo*>(user);
            if (self->result != lg::VideoOpenResult::Ok) return self->result;
            *handle = self;
            *info = self->info;
            return lg::VideoOpenResult::Ok;
        };
        app.video.fetch = [](void* handle, int32_t position, uint32_t* pixels) {
            auto* self = static_cast<FakeVideo*>(handle);
            self->asked.push_back(position);
            if (self->next >= self->frames.size()) return lg::VideoFetch::Ended;
            const int grey = self->frames[self->next++];
            if (grey < 0) return lg::VideoFetch::Failed;
            for (int i = 0; i < self->info.width * self->info.height; ++i) pixels[i] = uint32_t(grey) * 0x010101u;
            pixels[0] = 0xFF0000;  // the top-left dot: pure red, luminance 68
            return lg::VideoFetch::Frame;
        };
        app.video.close = [](void* handle) { static_cast<FakeVideo*>(handle)->closed = true; };
    }
};

TEST(AnimationImport, VideoFramesFromPositionOne) {
    Fixture f(lgtest::settings(2, 2));
    FakeVideo video;
    video.info = {2, 2, 4};
    video.frames = {0, 84, 168};
    video.attach(f.app);
    ASSERT_EQ(f.load("clip.avi", ""), lg::ImportResult::Loaded);
    EXPECT_EQ(video.asked, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(video.closed);
    EXPECT_EQ(f.app->store.pagecount, 3);
    EXPECT_EQ(f.app.page(0), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(f.app.page(1), (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(f.app.page(2), (std::vector<uint8_t>{1, 2, 2, 2}));

    // A path ending in capitals is no GIF to the reader: it goes to the video source.
    Fixture g(lgtest::settings(2, 2));
    FakeVideo one;
    one.info = {2, 2, 1};
    one.frames = {};
    one.attach(g.app);
    ASSERT_EQ(g.load("one.GIF", "GIF89a"), lg::ImportResult::Loaded);
    EXPECT_TRUE(one.asked.empty());
    EXPECT_EQ(g.undoDepth(0), 0);
}

TEST(AnimationImport, VideoFailuresShowTheirBoxes) {
    const struct {
        lg::VideoOpenResult result;
        lg::VideoInfo info;
        lg::ImportResult expected;
        std::pair<std::string, std::string> box;
    } cases[] = {
        {lg::VideoOpenResult::NoStream, {}, lg::ImportResult::NoVideo, {"UhOh!", "AVIStreamOpenFromFile"}},
        {lg::VideoOpenResult::NoDecoder, {}, lg::ImportResult::NoVideoDecoder, {"UhOh!", "AVIStreamGetFrameOpen"}},
        {lg::VideoOpenResult::Ok, {3, 2, 5}, lg::ImportResult::WrongSize,
         {"LoadPic", "Resolution does not match the DMD, please change resolution via command line options"}},
    };
    for (const auto& c : cases) {
        Fixture f(lgtest::settings(2, 2));
        FakeVideo video;
        video.result = c.result;
        video.info = c.info;
        video.attach(f.app);
        EXPECT_EQ(f.load("clip.mp4", ""), c.expected);
        EXPECT_EQ(f.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{c.box}));
        EXPECT_EQ(f.undoDepth(0), 0);
        EXPECT_EQ(video.closed, c.result == lg::VideoOpenResult::Ok);
    }
}

// A frame that fails repeats the page before, and its position is asked again for the next
// page; once the stream has ended one box is shown and the import stops there.
TEST(AnimationImport, FailedVideoFramesRepeatThePageBefore) {
    Fixture f(lgtest::settings(2, 2));
    FakeVideo video;
    video.info = {2, 2, 7};  // claims six frames after position 0; the file holds four
    video.frames = {-1, 255, -1, 84};
    video.attach(f.app);
    ASSERT_EQ(f.load("clip.mkv", ""), lg::ImportResult::Loaded);
    EXPECT_EQ(video.asked, (std::vector<int>{1, 1, 2, 2, 3}));
    EXPECT_EQ(f.dialogs.errors.size(), 3u);
    for (const auto& e : f.dialogs.errors) EXPECT_EQ(e, (std::pair<std::string, std::string>{"UhOh!", "AVIStreamGetFrame"}));
    ASSERT_EQ(f.app->store.pagecount, 4);
    EXPECT_EQ(f.app.page(0), std::vector<uint8_t>(4, 0));          // failed first frame: all 0
    EXPECT_EQ(f.app.page(1), (std::vector<uint8_t>{1, 3, 3, 3}));  // position 1, asked again
    EXPECT_EQ(f.app.page(2), f.app.page(1));                       // failed: repeats
    EXPECT_EQ(f.app.page(3), (std::vector<uint8_t>{1, 1, 1, 1}));  // position 2, asked again
    EXPECT_EQ(f.app->store.currentpage, 0);
    EXPECT_TRUE(video.closed);
}

}  // namespace
