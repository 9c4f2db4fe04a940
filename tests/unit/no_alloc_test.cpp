// The display pass with its timer, painting, undo and redo run constantly or per mouse
// event: they must not allocate. Both operator new and malloc are counted while a check is running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "commands/key_map.h"
#include "commands/pace.h"
#include "display/texel_image.h"
#include "display/title.h"
#include "pages/tools.h"
#include "pages/undo.h"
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
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations;
}

TEST(NoAllocation, DisplayPaintUndoAndRedo) {
#ifdef LUMAGRID_SANITIZED
    static const int hooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
    ASSERT_NE(hooked, 0) << "the sanitizer took no allocation hook";
#endif
    lgtest::TestApp t;
    void* (*volatile allocate)(size_t) = std::malloc;  // volatile: not optimised away
    EXPECT_EQ(allocationsDuring([&] { std::free(allocate(16)); }), 1);  // the counter works

    char title[256];
    EXPECT_EQ(allocationsDuring([&] {
                  for (int pass = 0; pass < 3; ++pass) {
                      t->editor.playback = pass >= 1;
                      lg::paceTick(t.app, 1000 + 40 * pass);
                      lgtest::buildTexels(t.app);
                      lg::formatWindowTitle(t.app.store, t.app.editor, 1000 * pass, title);
                      lg::keyboardHandler(t.app, 'v');
                      lg::keyboardHandler(t.app, 'x');
                  }
              }),
              0);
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

}  // namespace
