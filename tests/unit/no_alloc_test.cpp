// The display pass with its timer, painting, undo and redo run constantly or per mouse
// event: they must not allocate. Both operator new and malloc are counted while a check is running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "commands/key_map.h"
#include "commands/live_output.h"
#include "commands/pace.h"
#include "commands/text.h"
#include "display/preview.h"
#include "display/texel_image.h"
#include "display/title.h"
#include "fake_panel.h"
#include "pages/tools.h"
#include "pages/undo.h"
#include "scratch_dir.h"
#include "test_app.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMAGRID_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMAGRID_SANITIZED 1
#endif
#endif

namespace {
bool counting = false;
int allocations = 0;
}  // namespace

#ifdef LUMAGRID_SANITIZED
// The sanitizer's allocator serves malloc and operator new alike and tells its hooks of
// every allocation (declared here: GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, size_t),
                                                         void (*free)(const volatile void*));
namespace {
void countAllocation(const volatile void*, size_t) {
    if (counting) ++allocations;
}
void ignoreFree(const volatile void*) {}  // the sanitizer takes both hooks or none
}  // namespace
#else
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t size) {
    if (counting) ++allocations;
    return __libc_malloc(size);
}
void* operator new(size_t size) {
    if (counting) ++allocations;
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

template <typename F>
int allocationsDuring(F&& f) {
#ifdef LUMAGRID_SANITIZED
    static const int hooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
    if (!hooked) ADD_FAILURE() << "the sanitizer took no allocation hook";
#endif
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations;
}

TEST(NoAllocation, DisplayPaintUndoAndRedo) {
    lgtest::TestApp t;
    void* (*volatile allocate)(size_t) = std::malloc;  // volatile: not optimised away
    EXPECT_EQ(allocationsDuring([&] { std::free(allocate(16)); }), 1);  // the counter works

    // A live output whose device is busy with the first page: the passes hand pages over.
    lgtest::FakePanel panel;
    panel.holdSends = true;
    t->output = panel.service();
    ASSERT_TRUE(lg::startLiveOutput(t.app));
    lg::offerLiveOutput(t.app);
    ASSERT_TRUE(panel.waitFor([](lgtest::FakePanel& p) { return p.sending() == 1; }));

    char title[256];
    EXPECT_EQ(allocationsDuring([&] {
                  for (int pass = 0; pass < 3; ++pass) {
                      t->editor.playback = pass >= 1;
                      lg::paceTick(t.app, 1000 + 40 * pass);
                      lg::offerLiveOutput(t.app);
                      lgtest::buildTexels(t.app);
                      lg::formatWindowTitle(t.app.store, t.app.editor, t.app.drawing, 1000 * pass, title,
                                            lg::liveOutputLabel(t.app));
                      lg::keyboardHandler(t.app, 'v');
                      lg::keyboardHandler(t.app, 'x');
                      lg::keyboardHandler(t.app, 'n');
                  }
              }),
              0);
    panel.release();
    lg::endLiveOutput(t.app, 1000);
    EXPECT_EQ(allocationsDuring([&] {
                  for (int i = 0; i < 40; ++i) {
                      lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, 4 * i, 4);
                      lg::motionHandler(t.app, 4 * i, 40);
                      lg::motionHandler(t.app, 4 * i + 4, 60);
                      lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, 1, 4 * i + 4, 60);
                  }
                  lg::floodFill(t.app.store, t.app.editor);
                  lg::clearPage(t.app.store, t.app.editor);
                  for (int i = 0; i < 35; ++i) lg::undo(t.app.store);
                  for (int i = 0; i < 35; ++i) lg::redo(t.app.store);
              }),
              0);
}

// A scroll makes every page of a line from the line's strip drawn once.
TEST(NoAllocation, TextPagesOfADrawnLine) {
    lgtest::ScratchDir dir;
    lgtest::TestApp t(lgtest::settings(16, 4));
    // A DMDF font of 2 x 2 cells holding only 'A', with a half-bright dot, so that the pages
    // blend and dither too.
    const std::string header("FPDMDFNT\x02\x00\x02\x00\x5e\x00", 14);
    const std::string a("\x02\x00\x04\x02\x04\x04", 6);
    const std::string path = dir.write("f.dmdf", header + std::string(2 * ('A' - 32), '\0') + a + std::string(2 * (126 - 'A'), '\0'));
    lg::Font font;
    char error[lg::FONT_ERROR];
    ASSERT_EQ(lg::openFont(lg::FontService{}, path.c_str(), false, font, error), lg::FontOpen::Ok);
    lg::TextPlacement placement;
    placement.scroll = lg::Scroll::Left;
    lg::TextStyle style;
    style.color = 3;
    style.dither = lg::DitherMode::Stucki;
    lg::TextJob job;
    ASSERT_EQ(lg::beginTextJob(job, t.app, font, {"AAAAAAAAAAAAAAAAAAAAAAAAAAAA"}, placement, style, 0), lg::TextJobResult::Ok);
    ASSERT_NE(lg::textJobPage(job, 0), nullptr);
    EXPECT_EQ(allocationsDuring([&] {
                  for (int64_t k = 1; k < lg::textJobPages(job); ++k) lg::textJobPage(job, k);
              }),
              0);
    lg::endTextJob(job);
    lg::closeFont(font);
}

// Shapes dragged and drawn, a floating selection carried, flipped and put down, the onion
// skin, each with the display pass that shows it. Only the clipboard's first copy allocates.
TEST(NoAllocation, ShapesFloatingSelectionAndOnionSkin) {
    lgtest::TestApp t(lgtest::settings(64, 16));
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    lg::keyboardHandler(t.app, 1);  // Ctrl+A
    lg::keyboardHandler(t.app, 3);  // the first copy
    char title[256];
    auto pass = [&](int ms) {
        lg::buildPreview(t->image, t->palette, t->editor, t->store, t->drawing);
        lg::formatWindowTitle(t->store, t->editor, t->drawing, ms, title);
    };
    EXPECT_EQ(allocationsDuring([&] {
                  lg::keyboardHandler(t.app, 'O');
                  for (char tool : std::string("LRBEDS")) {
                      lg::keyboardHandler(t.app, static_cast<unsigned char>(tool));
                      lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, 10, 6);
                      for (int i = 0; i < 20; ++i) {
                          lg::motionHandler(t.app, 12 + 11 * i, 8 + 3 * i);
                          if (i == 10) lg::specialKeyHandler(t.app, lg::KEY_SHIFT_L);
                          pass(1000 + i);
                      }
                      lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, 1, 250, 62, lg::MOD_SHIFT);
                      lg::specialUpHandler(t.app, lg::KEY_SHIFT_L);
                      pass(2000);
                  }
                  lg::keyboardHandler(t.app, 3);   // Ctrl+C
                  lg::keyboardHandler(t.app, 22);  // Ctrl+V
                  for (int i = 0; i < 10; ++i) {
                      lg::specialKeyHandler(t.app, lg::KEY_RIGHT);
                      pass(3000 + i);
                  }
                  lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, 100, 30);
                  for (int i = 0; i < 10; ++i) {
                      lg::motionHandler(t.app, 100 - 7 * i, 30 + 2 * i);
                      pass(4000 + i);
                  }
                  lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, 1, 40, 50);
                  lg::keyboardHandler(t.app, 'H');
                  lg::keyboardHandler(t.app, 'V');
                  pass(5000);
                  lg::keyboardHandler(t.app, 'A');
                  lg::keyboardHandler(t.app, 22);
                  lg::keyboardHandler(t.app, 13);
                  lg::keyboardHandler(t.app, 'H');
                  pass(6000);
              }),
              0);
}

}  // namespace
