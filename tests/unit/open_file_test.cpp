#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/export.h"
#include "commands/open_file.h"
#include "file_test_support.h"
#include "pages/page_store.h"

namespace {

using lg::ImportResult;
using lgtest::App;
using lgtest::FakeDecoder;
using lgtest::FakeDialogs;
using lgtest::ScratchDir;
using lgtest::settings;

// The editor's start-up load: the file's kind picks the command, errors reach the dialogs in
// place, and those dialogs are back afterwards.
TEST(OpenFile, TheFilesKindPicksTheLoadAndTheDialogsStayTheUsers) {
    ScratchDir dir;
    // A full-page font of one 4 x 2 page, written by the save of ','.
    std::string font;
    {
        App maker(settings(4, 2));
        FakeDialogs save;
        save.attach(maker);
        save.savePath = dir.file("frames.dmdf");
        maker.fillCurrent(3);
        lg::exportActiveRange(maker, lg::ExportKind::FontAllPages);
        font = dir.file("frames.dmdf");  // one page: not numbered
    }
    const std::string txt = dir.write("two.txt", "0123\n3210\n\n1111\n2222\n");
    const std::string narrow = dir.file("narrow.png");

    struct Case {
        lg::Settings display;
        std::string path;
        ImportResult result;
        int32_t pages;
        std::vector<uint8_t> first;  // page 0 after the load
        std::string box;             // title of the box shown, if any
    };
    const Case cases[] = {
        {settings(4, 2), txt, ImportResult::Loaded, 2, {0, 1, 2, 3, 3, 2, 1, 0}, ""},
        // Cells of the display's size: one page per glyph, blank glyphs beyond the one page.
        {settings(4, 2), font, ImportResult::Loaded, 95, {3, 3, 3, 3, 3, 3, 3, 3}, ""},
        // Other cells: a sheet into the current page; the empty glyph 1 (level 7) takes the
        // stencil colour, index 1.
        {settings(8, 2), font, ImportResult::Loaded, 1, {3, 3, 3, 3, 1, 1, 1, 1, 3, 3, 3, 3, 1, 1, 1, 1}, ""},
        // The picture decoder, whose picture has another size: the box of the load command.
        {settings(4, 2), narrow, ImportResult::WrongSize, 1, std::vector<uint8_t>(8, 0), "LoadPic"},
        {settings(4, 2), std::string(lg::PATH_BUFFER, 'x'), ImportResult::Cancelled, 1, std::vector<uint8_t>(8, 0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80) + " on " + std::to_string(c.display.xres) + "x" +
                     std::to_string(c.display.yres));
        App app(c.display);
        FakeDialogs dialogs;  // cancels every dialog of its own
        dialogs.attach(app);
        FakeDecoder decoder;
        decoder.fill(3, 2, 0);
        decoder.attach(app);

        EXPECT_EQ(lg::openFile(app, c.path.c_str()), c.result);
        EXPECT_EQ(app->store.pagecount, c.pages);
        EXPECT_EQ(app->store.currentpage, 0);
        EXPECT_EQ(app.page(0), c.first);
        ASSERT_EQ(dialogs.errors.size(), c.box.empty() ? 0u : 1u);
        if (!c.box.empty()) {
            EXPECT_EQ(dialogs.errors[0].first, c.box);
        }
        EXPECT_EQ(app->dialogs.user, &dialogs);
        EXPECT_EQ(lg::importPicture(app, lg::DitherMode::None), ImportResult::Cancelled);
    }
}

// After pages restored at start the file goes on a new page after them; a file that does not
// load takes that page away again.
TEST(OpenFile, AfterTheLastPageTheRestoredPagesStay) {
    ScratchDir dir;
    const std::string txt = dir.write("two.txt", "0123\n3210\n\n1111\n2222\n");
    const std::string bad = dir.write("bad.txt", "01\n");
    App app(settings(4, 2));
    FakeDialogs dialogs;
    dialogs.attach(app);
    app.fillCurrent(3);
    lg::advancePage(app->store);
    app->store.currentpage = 0;

    EXPECT_EQ(lg::openFileAfterLastPage(app, bad.c_str()), ImportResult::NotTxt);
    EXPECT_EQ(app->store.pagecount, 2);
    EXPECT_EQ(app->store.currentpage, 0);
    EXPECT_EQ(app->store.deletedcount, 0) << "the page taken back is not offered by U";

    ASSERT_EQ(lg::openFileAfterLastPage(app, txt.c_str()), ImportResult::Loaded);
    EXPECT_EQ(app->store.pagecount, 4);
    EXPECT_EQ(app->store.currentpage, 2);
    EXPECT_EQ(app.page(0), std::vector<uint8_t>(8, 3));
    EXPECT_EQ(app.page(1), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(app.page(2), (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
    EXPECT_EQ(app.page(3), (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
}

}  // namespace
