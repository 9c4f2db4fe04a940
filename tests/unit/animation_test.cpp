#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "gif_writer.h"
#include "formats/dmdf.h"
#include "formats/gif.h"
#include "pages/page_store.h"
#include "commands/export.h"
#include "commands/import.h"
#include "core/luminance.h"
#include "pages/undo.h"

namespace {

using lgtest::App;
using lgtest::FakeDialogs;
using lgtest::ScratchDir;
using Bytes = std::string;

// A GIF without colour tables (index i shows as grey i), every frame covering the screen.
Bytes gif(int width, int height, const std::vector<std::vector<uint8_t>>& frames) {
    const lgtest::GifBytes b = lgtest::greyGif(uint32_t(width), uint32_t(height), frames);
    return Bytes(b.begin(), b.end());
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
    const auto& offered = f.dialogs.labelsAndPatterns;
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], (std::pair<std::string, std::string>{"All", "*.*"}));
    for (const std::pair<std::string, std::string>& filter :
         {std::pair<std::string, std::string>{"GIF", "*.gif"}, {"WebP", "*.webp"}, {"PNG", "*.png"}, {"MP4", "*.mp4"},
          {"MKV", "*.mkv"}, {"WebM", "*.webm"}, {"MPEG", "*.mpg;*.mpeg"}, {"DMDF", "*.dmdf"}}) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), filter), offered.end()) << filter.first;
    }
    EXPECT_EQ(f.app->store.pagecount, 10);
    EXPECT_EQ(f.app->store.currentpage, 0);
    EXPECT_EQ(f.app->store.lastactive, 9);
    for (int k = 0; k < 10; ++k) {
        std::vector<uint8_t> expected(32);
        for (size_t i = 0; i < 32; ++i) expected[i] = uint8_t(lg::quantize(f.app->palette, frames[size_t(k)][i]));
        EXPECT_EQ(f.app.page(k), expected) << "page " << k;
        EXPECT_EQ(f.undoDepth(k), 1) << "page " << k;
    }

    // Loaded again on page 3 of 20 pages: pages 3 to 12 are overwritten, nothing appended.
    Fixture g;
    while (g.app->store.pagecount < 20) lg::advancePage(g.app->store);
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
    // A GIF without an image is an error, not a blank page.
    ASSERT_EQ(f.load("none.gif", gif(8, 4, {})), lg::ImportResult::NoImage);
    EXPECT_EQ(f.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                    {"LoadPic", f.dir.file("none.gif") + " holds no image that can be decoded: the file holds no image"}}));
    EXPECT_EQ(f.app->store.pagecount, 1);
    EXPECT_EQ(f.undoDepth(0), 1);
}

TEST(AnimationImport, FilesThatAreNoGifSaySo) {
    const std::pair<std::string, std::string> cases[] = {
        {"broken.gif", " is not a GIF file"},
        {"cut.gif", " holds no image that can be decoded: the file ends before its first image is complete"},
    };
    for (const auto& [name, why] : cases) {
        Fixture f;
        const Bytes bytes = name == "broken.gif" ? Bytes("GX") : gif(8, 4, greyFrames(8, 4, 1)).substr(0, 20);
        EXPECT_NE(f.load(name, bytes), lg::ImportResult::Loaded) << name;
        EXPECT_EQ(f.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{{"LoadPic", f.dir.file(name) + why}}));
        EXPECT_EQ(f.app->store.pagecount, 1);
        EXPECT_EQ(f.undoDepth(0), 0);
    }
}

// A 4 x 2 GIF onto 2 x 1 dots: each frame is composed on the GIF's own screen, then fitted
// (each dot averages 2 x 2 pixels).
TEST(AnimationImport, GifFramesAreComposedThenFitted) {
    Fixture f(lgtest::settings(2, 1));
    f.app->settings.fit = lg::FitMode::Stretch;
    const std::vector<std::vector<uint8_t>> frames = {{0, 0, 200, 200, 0, 0, 200, 200}, {0, 0, 255, 255, 0, 0, 255, 255}};
    lgtest::GifBytes bytes = lgtest::greyGif(4, 2, frames);
    ASSERT_EQ(f.load("two.gif", Bytes(bytes.begin(), bytes.end())), lg::ImportResult::Loaded);
    ASSERT_EQ(f.app->store.pagecount, 2);
    EXPECT_EQ(f.app.page(0), (std::vector<uint8_t>{0, 2}));
    EXPECT_EQ(f.app.page(1), (std::vector<uint8_t>{0, 3}));
}

TEST(AnimationImport, SourcesOfAnotherSizeAreRefusedWithTheBox) {
    const std::pair<std::string, Bytes> cases[] = {
        {"wide.gif", gif(9, 4, greyFrames(9, 4, 2))},
        {"WIDE.GIF", gif(8, 5, greyFrames(8, 5, 2))},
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

// Real GIF files imported by the command, against the frames another decoder composed from
// them: quantized as they are, and under ordered dithering with each page's frame number.
TEST(AnimationImport, RealGifFilesGiveTheirComposedFrames) {
    struct Case {
        const char* name;
        uint32_t frames;
    };
    for (const Case& c : {Case{"anim128x32", 4}, Case{"interlaced61x29", 1}}) {
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> golden = lgtest::readPpm(lgtest::testData("gif/") + c.name + ".ppm", width, height);
        ASSERT_FALSE(golden.empty()) << c.name;
        height /= c.frames;
        const size_t area = size_t(width) * height;
        for (const lg::DitherMode mode : {lg::DitherMode::None, lg::DitherMode::Ordered}) {
            Fixture f(lgtest::settings(int(width), int(height)));
            f.dialogs.openPath = lgtest::testData("gif/") + c.name + ".gif";
            ASSERT_EQ(lg::importAnimation(f.app, mode), lg::ImportResult::Loaded) << c.name;
            ASSERT_EQ(f.app->store.pagecount, int32_t(c.frames)) << c.name;
            lg::LuminanceGrid grid;
            ASSERT_TRUE(lg::createLuminanceGrid(grid, f.app->settings.xres, f.app->settings.yres));
            for (uint32_t k = 0; k < c.frames; ++k) {
                std::vector<uint8_t> expected(area);
                for (size_t i = 0; i < area; ++i) {
                    grid.values[i] = lg::luminanceRgb(f.app->palette, golden[k * area + i]);
                    expected[i] = uint8_t(lg::quantize(f.app->palette, grid.values[i]));
                }
                if (mode == lg::DitherMode::Ordered) lg::ditherIntoPage(f.app->palette, grid, mode, int32_t(k), expected.data());
                EXPECT_EQ(f.app.page(int(k)), expected) << c.name << " frame " << k << " mode " << int(mode);
            }
            lg::releaseLuminanceGrid(grid);
        }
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
    lg::advancePage(f.app->store);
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
    std::vector<uint32_t> pixels;  // the frame last fetched
    std::vector<int64_t> starts;   // each frame's time in microseconds; empty: untimed

    void attach(lg::Lumagrid& app) {
        app.video.user = this;
        app.video.open = [](void* user, const char*, const lg::VideoRequest&, void** handle, lg::VideoInfo* info) {
            auto* self = static_cast<FakeVideo*>(user);
            if (self->result != lg::VideoOpenResult::Ok) {
                std::memcpy(info->error, self->info.error, sizeof info->error);
                return self->result;
            }
            *handle = self;
            *info = self->info;
            return lg::VideoOpenResult::Ok;
        };
        // The top byte is padding, as a decoder may leave it: set here, it must not count.
        app.video.fetch = [](void* handle, int32_t position) {
            auto* self = static_cast<FakeVideo*>(handle);
            self->asked.push_back(position);
            if (self->next >= self->frames.size()) return lg::VideoFetch::Ended;
            const int grey = self->frames[self->next++];
            if (grey < 0) return lg::VideoFetch::Failed;
            self->pixels.assign(size_t(self->info.width) * size_t(self->info.height), 0xFF000000u | uint32_t(grey) * 0x010101u);
            self->pixels[0] = 0xFFFF0000;  // the top-left dot: pure red, luminance 68
            return lg::VideoFetch::Frame;
        };
        app.video.row = [](void* handle, int32_t y) -> const uint32_t* {
            auto* self = static_cast<FakeVideo*>(handle);
            return self->pixels.data() + size_t(y) * size_t(self->info.width);
        };
        app.video.time = [](void* handle, lg::FrameTime* time) {
            auto* self = static_cast<FakeVideo*>(handle);
            if (self->starts.empty()) return false;
            time->start = self->starts[self->next - 1];
            time->duration = -1;  // as a container that keeps no durations
            return true;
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

    // A length of 1 leaves nothing after position 0: no page is touched.
    Fixture g(lgtest::settings(2, 2));
    FakeVideo one;
    one.info = {2, 2, 1};
    one.frames = {};
    one.attach(g.app);
    ASSERT_EQ(g.load("one.avi", ""), lg::ImportResult::Loaded);
    EXPECT_TRUE(one.asked.empty());
    EXPECT_EQ(g.undoDepth(0), 0);
}

// Endings choose the reader whatever their case: ANIM.GIF is a GIF, CLIP.AVI a video.
TEST(AnimationImport, EndingsChooseTheReaderInAnyCase) {
    for (const char* name : {"anim.gif", "ANIM.GIF", "Anim.Gif"}) {
        Fixture f;
        FakeVideo video;
        video.attach(f.app);
        ASSERT_EQ(f.load(name, gif(8, 4, greyFrames(8, 4, 4))), lg::ImportResult::Loaded) << name;
        EXPECT_EQ(f.app->store.pagecount, 4) << name;
        EXPECT_TRUE(video.asked.empty()) << name;
    }
    Fixture f(lgtest::settings(2, 2));
    FakeVideo video;
    video.info = {2, 2, 3};
    video.frames = {0, 84};
    video.attach(f.app);
    ASSERT_EQ(f.load("CLIP.AVI", ""), lg::ImportResult::Loaded);
    EXPECT_EQ(video.asked, (std::vector<int>{1, 2}));
}

TEST(AnimationImport, VideoFailuresShowTheirBoxes) {
    const struct {
        lg::VideoOpenResult result;
        lg::VideoInfo info;
        lg::ImportResult expected;
        std::pair<std::string, std::string> box;
    } cases[] = {
        {lg::VideoOpenResult::NoStream, {0, 0, 0, "Invalid data found when processing input"}, lg::ImportResult::NoVideo,
         {"UhOh!", " cannot be opened as a video: Invalid data found when processing input"}},
        {lg::VideoOpenResult::NoDecoder, {0, 0, 0, "no decoder for its codec vp9"}, lg::ImportResult::NoVideoDecoder,
         {"UhOh!", " holds a video that cannot be decoded: no decoder for its codec vp9"}},
        {lg::VideoOpenResult::Ok, {3, 2, 5, ""}, lg::ImportResult::WrongSize,
         {"LoadPic", "Resolution does not match the DMD, please change resolution via command line options"}},
    };
    for (const auto& c : cases) {
        Fixture f(lgtest::settings(2, 2));
        FakeVideo video;
        video.result = c.result;
        video.info = c.info;
        video.attach(f.app);
        EXPECT_EQ(f.load("clip.mp4", ""), c.expected);
        const std::string text = c.expected == lg::ImportResult::WrongSize ? c.box.second : f.dir.file("clip.mp4") + c.box.second;
        EXPECT_EQ(f.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{{c.box.first, text}}));
        EXPECT_EQ(f.undoDepth(0), 0);
        EXPECT_EQ(video.closed, c.result == lg::VideoOpenResult::Ok);
    }
}

// A reader whose library could not be loaded is not asked to open anything: one box names
// the file and says why, and no page changes.
TEST(AnimationImport, UnavailableReadersSayWhyAndChangeNothing) {
    constexpr const char* WHY = "the decoding module cannot be loaded: gone";
    const struct {
        const char* file;
        bool picture;  // loaded by the picture keys
    } cases[] = {{"clip.mp4", false}, {"anim.webp", false}, {"anim.apng", false}, {"photo.jpg", true}};
    for (const auto& c : cases) {
        Fixture f(lgtest::settings(2, 2));
        static bool opened;
        opened = false;
        const lg::Unavailable gone = [](void*) -> const char* { return WHY; };
        f.app->picture.unavailable = f.app->video.unavailable = f.app->webp.unavailable = f.app->apng.unavailable = gone;
        f.app->video.open = [](void*, const char*, const lg::VideoRequest&, void**, lg::VideoInfo*) {
            return opened = true, lg::VideoOpenResult::NoStream;
        };
        f.app->webp.open = f.app->apng.open = [](void*, const char*, int64_t, void**, lg::AnimationInfo*) {
            return opened = true, lg::AnimationOpen::NotAnimation;
        };
        f.app->picture.probe = [](void*, const char*, int32_t*, int32_t*) { return opened = true; };
        lgtest::writeAll(f.dir.file(c.file), "bytes");
        f.dialogs.openPath = f.dir.file(c.file);
        const lg::ImportResult result = c.picture ? lg::importPicture(f.app.app, lg::DitherMode::None)
                                                  : lg::importAnimation(f.app.app, lg::DitherMode::None);
        EXPECT_EQ(result, lg::ImportResult::NoReader) << c.file;
        EXPECT_FALSE(opened) << c.file;
        EXPECT_EQ(f.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                        {"LoadPic", f.dir.file(c.file) + " cannot be read: " + WHY}}))
            << c.file;
        EXPECT_EQ(f.app->store.pagecount, 1);
        EXPECT_EQ(f.undoDepth(0), 0);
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
    const std::string clip = f.dir.file("clip.mkv");
    EXPECT_EQ(f.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                    {"UhOh!", "Frame 1 of " + clip + " cannot be decoded; its page repeats the one before"},
                                    {"UhOh!", "Frame 3 of " + clip + " cannot be decoded; its page repeats the one before"},
                                    {"UhOh!", clip + " ends after 4 of its 6 frames; the pages read so far are kept"}}));
    ASSERT_EQ(f.app->store.pagecount, 4);
    EXPECT_EQ(f.app.page(0), std::vector<uint8_t>(4, 0));          // failed first frame: all 0
    EXPECT_EQ(f.app.page(1), (std::vector<uint8_t>{1, 3, 3, 3}));  // position 1, asked again
    EXPECT_EQ(f.app.page(2), f.app.page(1));                       // failed: repeats
    EXPECT_EQ(f.app.page(3), (std::vector<uint8_t>{1, 1, 1, 1}));  // position 2, asked again
    EXPECT_EQ(f.app->store.currentpage, 0);
    EXPECT_TRUE(video.closed);
}

// A progress service that stops the work once `after` frames or pages are done.
struct Stopper {
    int64_t after = 0;
    bool began = false;
    bool ended = false;
    void attach(lg::Lumagrid& app) {
        app.progress.user = this;
        app.progress.begin = [](void* user, const lg::WorkProgress&) { static_cast<Stopper*>(user)->began = true; };
        app.progress.step = [](void* user, const lg::WorkProgress& work) {
            return work.done < static_cast<Stopper*>(user)->after;
        };
        app.progress.end = [](void* user, const lg::WorkProgress&) { static_cast<Stopper*>(user)->ended = true; };
    }
};

// A GIF of 8 x 4 frames with these delays in hundredths of a second.
Bytes timedGif(const std::vector<uint32_t>& delays) {
    lgtest::GifBytes b = lgtest::gifHeader(8, 4, 0x07);
    const auto frames = greyFrames(8, 4, int(delays.size()));
    for (size_t k = 0; k < delays.size(); ++k) {
        lgtest::gifControl(b, 0, delays[k], 0);
        lgtest::gifImage(b, {.width = 8, .height = 4, .codes = lgtest::rootCodes(8, frames[k], 250)});
    }
    b.push_back(0x3B);
    return Bytes(b.begin(), b.end());
}

// With the source's timing each frame fills the pages of its time on the 25 ms beat (delays
// of 0 and 1 hundredth play 100 ms), and the GIF saved from them plays as long as the source.
TEST(AnimationTiming, GifOnTheBeatPlaysAsLongAsTheSourceWhenSavedAgain) {
    Fixture f;
    f.dialogs.timingChosen = lg::Timing::Source;
    const std::vector<uint32_t> delays = {10, 10, 7, 0, 1, 33};  // 800 ms in all
    ASSERT_EQ(f.load("timed.gif", timedGif(delays)), lg::ImportResult::Loaded);
    EXPECT_EQ(f.dialogs.timingOffered, lg::Timing::Frames);  // the settings' own to start with
    const int pages[] = {4, 4, 3, 4, 4, 13};
    const auto frames = greyFrames(8, 4, 6);
    int page = 0;
    for (int k = 0; k < 6; ++k) {
        std::vector<uint8_t> expected(32);
        for (size_t i = 0; i < 32; ++i) expected[i] = uint8_t(lg::quantize(f.app->palette, frames[size_t(k)][i]));
        for (int n = 0; n < pages[k]; ++n, ++page) {
            EXPECT_EQ(f.app.page(page), expected) << "frame " << k << ", page " << page;
            EXPECT_EQ(f.undoDepth(page), 1) << "page " << page;
        }
    }
    ASSERT_EQ(f.app->store.pagecount, 32);

    f.dialogs.savePath = f.dir.file("again.gif");
    ASSERT_EQ(lg::exportActiveRange(f.app, lg::ExportKind::GifAnimation), lg::ExportResult::Written);
    lg::GifAnimation again;
    ASSERT_EQ(lg::readGif(f.dir.file("again.gif").c_str(), again), lg::GifResult::Ok);
    uint32_t total = 0;
    for (uint32_t k = 0; k < again.framecount; ++k) total += again.frames[k].delayms;
    lg::releaseGif(again);
    EXPECT_EQ(total, 800u);

    // Frames, the default, keeps one page per frame; the dialog starts from the settings.
    Fixture g;
    g.app->settings.timing = lg::Timing::Source;
    g.dialogs.timingChosen = lg::Timing::Frames;
    ASSERT_EQ(g.load("timed.gif", timedGif(delays)), lg::ImportResult::Loaded);
    EXPECT_EQ(g.dialogs.timingOffered, lg::Timing::Source);
    EXPECT_EQ(g.app->store.pagecount, 6);
}

// Timestamps that would fill more pages than a load may make (a jump of years, the ends of
// the clock) are refused with their own box before any page is placed; nothing changes.
TEST(AnimationTiming, TimestampsOfYearsAreRefusedNotPlaced) {
    const std::vector<int64_t> cases[] = {
        {0, int64_t(1) << 45},
        {0, 25000, INT64_MAX},
        {INT64_MIN, 0, INT64_MAX},
    };
    for (const std::vector<int64_t>& starts : cases) {
        Fixture f(lgtest::settings(2, 2));
        f.dialogs.timingChosen = lg::Timing::Source;
        FakeVideo video;
        video.info = {2, 2, int32_t(starts.size())};
        video.frames.assign(starts.size(), 255);
        video.starts = starts;
        video.attach(f.app);
        EXPECT_EQ(f.load("jump.mkv", ""), lg::ImportResult::TooManyPages) << starts.back();
        EXPECT_EQ(f.app->store.pagecount, 1);
        EXPECT_EQ(f.undoDepth(0), 0);
        ASSERT_EQ(f.dialogs.errors.size(), 1u);
        EXPECT_NE(f.dialogs.errors[0].second.find("would fill more pages than one load may make"), std::string::npos);
    }
}

// On the beat a video's frames from position 0 on are placed by their timestamps, a variable
// rate included; the last lasts as long as the gap before it.
TEST(AnimationTiming, VideoFramesOnTheBeatByTheirTimestamps) {
    Fixture f(lgtest::settings(2, 2));
    f.dialogs.timingChosen = lg::Timing::Source;
    FakeVideo video;
    video.info = {2, 2, 4};
    video.frames = {0, 84, 168, 255};
    video.starts = {5000000, 5100000, 5150000, 5175000};  // 100, 50, 25 ms apart
    video.attach(f.app);
    ASSERT_EQ(f.load("vfr.mkv", ""), lg::ImportResult::Loaded);
    EXPECT_EQ(video.asked, (std::vector<int>{0, 1, 2, 3}));
    const std::vector<uint8_t> shown[] = {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 2, 2, 2}, {1, 3, 3, 3}};
    const int pages[] = {4, 2, 1, 1};
    ASSERT_EQ(f.app->store.pagecount, 8);
    for (int k = 0, page = 0; k < 4; ++k) {
        for (int n = 0; n < pages[k]; ++n, ++page) EXPECT_EQ(f.app.page(page), shown[k]) << "page " << page;
    }
}

// A load stopped part way (Esc, a signal) leaves every page as it was, takes no snapshot and
// shows no box; so does one stopped before its first frame.
TEST(AnimationTiming, StoppedLoadLeavesEveryPageAsItWas) {
    for (const int64_t after : {0, 5}) {
        Fixture f;
        for (int p = 1; p < 3; ++p) lg::advancePage(f.app->store);
        for (int p = 0; p < 3; ++p) std::memset(f.app.dots(p), p + 1, 32);
        f.app->store.currentpage = 1;
        Stopper stopper{after};
        stopper.attach(f.app);
        EXPECT_EQ(f.load("ten.gif", gif(8, 4, greyFrames(8, 4, 10))), lg::ImportResult::Stopped) << after;
        EXPECT_TRUE(stopper.began && stopper.ended);
        EXPECT_FALSE(f.app->work.running);
        EXPECT_TRUE(f.dialogs.errors.empty());
        EXPECT_EQ(f.app->store.pagecount, 3);
        EXPECT_EQ(f.app->store.currentpage, 1);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(f.app.page(p), std::vector<uint8_t>(32, uint8_t(p + 1))) << "page " << p;
            EXPECT_EQ(f.undoDepth(p), 0) << "page " << p;
        }
    }
}

// A save stopped part way creates no file and replaces none: numbered files and one GIF.
TEST(AnimationTiming, StoppedSaveCreatesAndReplacesNothing) {
    Fixture f;
    for (int p = 1; p < 6; ++p) lg::advancePage(f.app->store);
    f.app->store.firstactive = 0;
    f.app->store.lastactive = 5;
    f.dialogs.replace = true;
    lgtest::writeAll(f.dir.file("pic000002.pgm"), "old");
    lgtest::writeAll(f.dir.file("anim.gif"), "old");
    Stopper stopper{3};
    stopper.attach(f.app);
    for (const auto& [kind, name] : {std::pair{lg::ExportKind::PgmPreview, "pic.pgm"}, std::pair{lg::ExportKind::GifAnimation, "anim.gif"}}) {
        f.dialogs.savePath = f.dir.file(name);
        EXPECT_EQ(lg::exportActiveRange(f.app, kind), lg::ExportResult::Stopped) << name;
        EXPECT_EQ(f.dir.names(), (std::vector<std::string>{"anim.gif", "pic000002.pgm"})) << name;
        EXPECT_EQ(lgtest::readAll(f.dir.file("pic000002.pgm")), "old");
        EXPECT_EQ(lgtest::readAll(f.dir.file("anim.gif")), "old");
        EXPECT_FALSE(f.app->work.running);
    }
    EXPECT_TRUE(f.dialogs.errors.empty());
}

}  // namespace
