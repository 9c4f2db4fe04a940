#include "commands/open_file.h"

#include <cstring>

#include "commands/readers.h"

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
    d.askOpenPath = [](void* user, const FileFilter*, int, char* path, FitMode*) {
        const char* chosen = static_cast<Answer*>(user)->path;
        if (std::strlen(chosen) >= PATH_BUFFER) return false;
        std::strcpy(path, chosen);
        return true;
    };
    d.askSavePath = [](void* user, FileFilter filter, const char* defaultext, char* path) {
        const DialogService* d = static_cast<Answer*>(user)->dialogs;
        return d->askSavePath(d->user, filter, defaultext, path);
    };
    d.showError = [](void* user, const char* text, const char* title) {
        const DialogService* d = static_cast<Answer*>(user)->dialogs;
        d->showError(d->user, text, title);
    };
    return d;
}

}  // namespace

ImportResult openFile(Lumagrid& app, const char* path) {
    const DialogService dialogs = app.dialogs;
    Answer answer{&dialogs, path};
    app.dialogs = answering(answer);
    ImportResult result;
    switch (loadKindOfFile(path, app.settings.xres, app.settings.yres)) {
        case LoadKind::Txt: result = importTxtPicture(app); break;
        case LoadKind::Animation: result = importAnimation(app, DitherMode::None); break;
        default: result = importPicture(app, DitherMode::None); break;
    }
    app.dialogs = dialogs;
    return result;
}

}  // namespace lg
