/*
 * Opens a named file without asking. openFile swaps app.dialogs for a set whose open dialog
 * answers with the given path, runs the import that loadKindOfFile picks, and then restores the
 * dialogs. openFileAfterLastPage does the same into a page past the last one.
 */
#include "commands/open_file.h"

#include <cstring>

#include "pages/page_store.h"

namespace lg {
namespace {

// The open dialog answers with the path; every other call goes to the dialogs in place.
struct Answer {
    const DialogService* dialogs;
    const char* path;
};

DialogService answering(Answer& answer) {
    DialogService d;
    d.user = &answer;
    // The fit mode and timing are left untouched, so the load keeps the settings' values. A path
    // of PATH_BUFFER characters or more answers false, as a cancelled dialog does.
    d.askOpenPath = [](void* user, const FileFilter*, int, char* path, FitMode*, Timing*) {
        const char* chosen = static_cast<Answer*>(user)->path;
        if (std::strlen(chosen) >= PATH_BUFFER) return false;
        std::strcpy(path, chosen);
        return true;
    };
    d.askSavePath = [](void* user, FileFilter filter, const char* defaultext, bool confirm, char* path) {
        const DialogService* d = static_cast<Answer*>(user)->dialogs;
        return d->askSavePath(d->user, filter, defaultext, confirm, path);
    };
    d.showError = [](void* user, const char* text, const char* title) {
        const DialogService* d = static_cast<Answer*>(user)->dialogs;
        d->showError(d->user, text, title);
    };
    return d;
}

}  // namespace

ImportResult importAs(Lumagrid& app, LoadKind kind, DitherMode mode) {
    switch (kind) {
        case LoadKind::Txt: return importTxtPicture(app);
        case LoadKind::Animation: return importAnimation(app, mode);
        default: return importPicture(app, mode);
    }
}

ImportResult openFile(Lumagrid& app, const char* path) {
    // This copy must outlive the import, since answer points at it and the forwarding calls reach
    // the real dialogs through it.
    const DialogService dialogs = app.dialogs;
    Answer answer{&dialogs, path};
    app.dialogs = answering(answer);
    const ImportResult result = importAs(app, loadKindOfFile(path, app.settings.xres, app.settings.yres), DitherMode::None);
    app.dialogs = dialogs;
    return result;
}

ImportResult openFileAfterLastPage(Lumagrid& app, const char* path) {
    PageStore& store = app.store;
    const int32_t before = store.pagecount;
    store.currentpage = before - 1;
    advancePage(store);
    const ImportResult result = openFile(app, path);
    // A load that failed or was cancelled removes the page added after the old last one, if the
    // count grew. For example, with 3 pages, page 3 is dropped and page 0 becomes current.
    if (result != ImportResult::Loaded && store.pagecount > before) {
        store.currentpage = before;
        dropPage(store);
        store.currentpage = 0;
    }
    return result;
}

}  // namespace lg
