/*
 * Puts the editor's dialog service on GTK 3: file choosers for open and save, a replace question,
 * a text-and-font dialog, a recovery list and an error box, all modal and without an owner window.
 * The first call starts GTK, and when no display opens, each entry point hands its arguments to
 * the console prompts instead. The file choosers share lastFolder, so each opens where the last
 * path was chosen. They also share the pattern filters and the warning boxes that keep a chooser
 * up after a refused pick. The editor does not run GTK's main loop, so a closed dialog is flushed
 * by pumping GTK's events by hand.
 */
#include "platform/dialogs_gtk.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "commands/dialog_paths.h"
#include "commands/editor_options.h"
#include "platform/dialogs_console.h"

namespace lg {
namespace {

// The toolkit is tried once. Unavailable sticks for the rest of the run, so a run without a
// display asks on the console every time.
enum class Toolkit { Untried, Ready, Unavailable };
Toolkit toolkit = Toolkit::Untried;

// The folder the next file dialog opens in: the last one a path was chosen from.
std::string lastFolder;

// Installed only for the Gtk domain at message level; every other message goes on to GLib's
// default handler unchanged.
void dropOwnerlessNotice(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
    // Our dialogs have no owner window on purpose; GTK would say so on every one.
    if (g_str_has_prefix(message, "GtkDialog mapped without a transient parent")) return;
    g_log_default_handler(domain, level, message, data);
}

// Tells whether GTK runs, starting it on the first call; every dialog entry point asks before
// touching a widget.
bool toolkitReady() {
    if (toolkit == Toolkit::Untried) {
        toolkit = gtk_init_check(nullptr, nullptr) ? Toolkit::Ready : Toolkit::Unavailable;
        // GTK adopts the user's locale; numbers in our files keep the C form.
        std::setlocale(LC_NUMERIC, "C");
        if (toolkit == Toolkit::Ready) {
            g_log_set_handler("Gtk", G_LOG_LEVEL_MESSAGE, dropOwnerlessNotice, nullptr);
        }
    }
    return toolkit == Toolkit::Ready;
}

// Lets GTK unmap a destroyed dialog now: the editor's loop does not run GTK's.
void closeDialog(GtkWidget* dialog) {
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
}

// Filter patterns are written as on other desktops: "*.*" means every file, ";" separates
// patterns, and case does not matter (GTK 3 globs are case-sensitive here).
void addPatterns(GtkFileFilter* filter, const char* patterns) {
    // Walks the list once, cutting a piece at each ';' and at the end; an empty piece, as in
    // "*.png;;*.bmp", adds nothing. For "*.png;*.*" the filter gets "*.[pP][nN][gG]" and "*".
    const char* start = patterns;
    for (const char* p = patterns;; ++p) {
        if (*p != ';' && *p != '\0') continue;
        const std::string piece(start, p);
        if (piece == "*.*") {
            gtk_file_filter_add_pattern(filter, "*");
        } else if (!piece.empty()) {
            std::string glob;
            for (char c : piece) {
                // Each ASCII letter becomes a bracket holding both of its cases, which is what
                // makes the match ignore case; digits, '*', '.' and other bytes pass as they are.
                if (g_ascii_isalpha(c)) {
                    glob += '[';
                    glob += g_ascii_tolower(c);
                    glob += g_ascii_toupper(c);
                    glob += ']';
                } else {
                    glob += c;
                }
            }
            gtk_file_filter_add_pattern(filter, glob.c_str());
        }
        // The terminator is tested only after the piece is added, so the last piece before '\0' is
        // not lost.
        if (*p == '\0') break;
        start = p + 1;
    }
}

// Only the filter passed with select set becomes the active one; the others stay in the chooser's
// list to switch to.
void addFilter(GtkFileChooser* chooser, FileFilter filter, bool select) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter.label);
    addPatterns(gtkFilter, filter.pattern);
    gtk_file_chooser_add_filter(chooser, gtkFilter);
    if (select) gtk_file_chooser_set_filter(chooser, gtkFilter);
}

// Local-only makes gtk_file_chooser_get_filename give a path on disk. Return means accept. The
// dialog opens in lastFolder or, before any path has been chosen, in the process's current folder.
GtkWidget* newChooser(const char* title, GtkFileChooserAction action, const char* accept) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (lastFolder.empty()) {
        gchar* here = g_get_current_dir();
        gtk_file_chooser_set_current_folder(chooser, here);
        g_free(here);
    } else {
        gtk_file_chooser_set_current_folder(chooser, lastFolder.c_str());
    }
    return dialog;
}

// A chosen path goes back to the caller and its folder is remembered.
void accept(const char* chosen, char* path) {
    // path must hold chosen and its terminator; callers get here only after checkOpenPath answered
    // Ok or completeSavePath succeeded into a PATH_BUFFER array.
    std::memcpy(path, chosen, std::strlen(chosen) + 1);
    // The chosen path's parent is remembered, so the next open, save or DMDF font dialog starts
    // there.
    gchar* folder = g_path_get_dirname(chosen);
    lastFolder = folder;
    g_free(folder);
}

// A path as the user reads it, in quotes.
std::string quoted(const char* path) {
    // g_filename_display_name turns a name in the file system's encoding into valid UTF-8 that a
    // label can show.
    gchar* shown = g_filename_display_name(path);
    std::string text = std::string("“") + shown + "”";
    g_free(shown);
    return text;
}

// Modal over parent and destroyed with it; the text goes through "%s", so a '%' in a path is shown
// rather than read as a format.
GtkWidget* newBox(GtkWidget* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& text) {
    return gtk_message_dialog_new(GTK_WINDOW(parent), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                  buttons, "%s", text.c_str());
}

// Runs the box's own nested loop until it gets a response, then destroys the box. Unlike
// closeDialog it pumps no events, because the dialog under it is still up and running.
int runBox(GtkWidget* box) {
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return response;
}

// A warning with one OK button; the chooser under it stays open so the user can pick again.
void refuse(GtkWidget* parent, const std::string& text) { runBox(newBox(parent, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, text)); }

// The question before files are replaced, over the dialog that asked for their name or on
// its own.
bool askReplace(GtkWidget* parent, const std::string& question) {
    GtkWidget* box = newBox(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, question);
    gtk_window_set_title(GTK_WINDOW(box), "Confirm Save As");
    gtk_dialog_add_buttons(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT, nullptr);
    // Keeping the old file is the safe answer to a stray Return.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
    // Any response other than Replace, closing the box included, keeps the files.
    return runBox(box) == GTK_RESPONSE_ACCEPT;
}

// A path that does not fit PATH_BUFFER.
std::string tooLong() { return "The path is longer than " + std::to_string(PATH_BUFFER - 1) + " characters."; }

// A choice of the open dialog: one option per word of its command-line option, each with
// its label, starting from the command line's value.
template <typename T, size_t N>
void addChoice(GtkFileChooser* chooser, const char* id, const char* label, const Word<T> (&words)[N],
               const char* const (&labels)[N], T value) {
    // Both arrays have one slot more than there are words and start zeroed, so GTK gets the
    // null-terminated lists it reads. When value matches no word, the first word is selected.
    const char* ids[N + 1] = {};
    const char* shown[N + 1] = {};
    const char* selected = words[0].text;
    for (size_t i = 0; i < N; ++i) {
        ids[i] = words[i].text;
        shown[i] = labels[i];
        if (words[i].value == value) selected = words[i].text;
    }
    gtk_file_chooser_add_choice(chooser, id, label, ids, shown);
    gtk_file_chooser_set_choice(chooser, id, selected);
}

// *value is handed to lookUp only when the chooser reports a selected option for id; otherwise it
// stays as given.
template <typename T, size_t N>
void readChoice(GtkFileChooser* chooser, const char* id, const Word<T> (&words)[N], T* value) {
    if (const char* chosen = gtk_file_chooser_get_choice(chooser, id)) lookUp(words, chosen, *value);
}

constexpr const char* FIT_CHOICE = "fit";
constexpr const char* FIT_LABELS[] = {"None (same size only)", "Stretch", "Contain (black bars)", "Cover (cut to fill)"};
// The label arrays run parallel to the command-line words, and these checks stop a word from being
// added without its label.
static_assert(std::size(FIT_LABELS) == std::size(FIT_WORDS));
constexpr const char* TIMING_CHOICE = "timing";
constexpr const char* TIMING_LABELS[] = {"One page per frame", "Keep the source's speed"};
static_assert(std::size(TIMING_LABELS) == std::size(TIMING_WORDS));

// A refused pick keeps the chooser open; only Open with an accepted path, Cancel or closing ends
// the loop. Fit and timing are read back only for an accepted path, so cancelling leaves the
// caller's values as given. A null fit or timing shows no choice for it.
bool askOpenPath(void*, const FileFilter* filters, int count, char* path, FitMode* fit, Timing* timing) {
    if (!toolkitReady()) return consoleDialogs().askOpenPath(nullptr, filters, count, path, fit, timing);
    GtkWidget* dialog = newChooser("Open", GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    for (int i = 0; i < count; ++i) addFilter(chooser, filters[i], i == 0);
    if (fit) addChoice(chooser, FIT_CHOICE, "Fit to the display:", FIT_WORDS, FIT_LABELS, *fit);
    if (timing) addChoice(chooser, TIMING_CHOICE, "Timing:", TIMING_WORDS, TIMING_LABELS, *timing);

    bool chosen = false;
    while (!chosen && gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        // With nothing selected GTK gives no name, and the loop runs the dialog again.
        if (!name) continue;
        switch (checkOpenPath(name)) {
            case OpenPathCheck::Ok:
                accept(name, path);
                if (fit) readChoice(chooser, FIT_CHOICE, FIT_WORDS, fit);
                if (timing) readChoice(chooser, TIMING_CHOICE, TIMING_WORDS, timing);
                chosen = true;
                break;
            case OpenPathCheck::TooLong:
                refuse(dialog, tooLong());
                break;
            case OpenPathCheck::Missing:
                refuse(dialog, quoted(name) + " does not exist.");
                break;
            case OpenPathCheck::Folder:
                refuse(dialog, quoted(name) + " is a folder.");
                break;
        }
        g_free(name);
    }
    // closeDialog pumps GTK's events, so the chooser disappears before the editor's loop resumes.
    closeDialog(dialog);
    return chosen;
}

// A name typed without an extension is checked as completeSavePath extends it, so the folder test,
// the existence test and the replace question all concern the path that will be written.
bool askSavePath(void*, FileFilter filter, const char* defaultext, bool confirm, char* path) {
    if (!toolkitReady()) return consoleDialogs().askSavePath(nullptr, filter, defaultext, confirm, path);
    GtkWidget* dialog = newChooser("Save As", GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK would ask about the name as typed; the question belongs to the name after the
    // default extension is appended, so it is asked below.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    addFilter(chooser, filter, true);

    bool chosen = false;
    while (!chosen && gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        if (!name) continue;
        char final[PATH_BUFFER];
        // A false answer means the completed name does not fit PATH_BUFFER. The folder test comes
        // before the existence test, so the replace question is never asked about a folder.
        // Declining it leaves chosen false and shows the chooser again for another name.
        if (!completeSavePath(name, defaultext, final)) {
            refuse(dialog, tooLong());
        } else if (isFolder(final)) {
            refuse(dialog, quoted(final) + " is a folder.");
        } else if (!confirm || !pathExists(final) ||
                   askReplace(dialog, "A file named " + quoted(final) + " already exists. Do you want to replace it?")) {
            accept(final, path);
            chosen = true;
        }
        g_free(name);
    }
    closeDialog(dialog);
    return chosen;
}

// The question may carry a path that is not UTF-8, so it is made valid first. Events are pumped
// afterwards because askReplace only destroys the box.
bool confirmReplace(void*, const char* question) {
    if (!toolkitReady()) return consoleDialogs().confirmReplace(nullptr, question);
    gchar* shown = g_utf8_make_valid(question, -1);
    const bool replace = askReplace(nullptr, shown);
    g_free(shown);
    while (gtk_events_pending()) gtk_main_iteration();
    return replace;
}

// The text dialog while it is up: the label that shows the font, and the name of the font picked.
struct TextDialog {
    // dialog is the parent for the font choosers and their warnings; font is the label that
    // showFont rewrites.
    GtkWidget* dialog = nullptr;
    GtkWidget* font = nullptr;
    // Starts as the request's fontname. The two font buttons replace it, and it is copied back
    // only when OK is accepted.
    std::string wanted;
};

// The name is made valid UTF-8 before it reaches the label.
void showFont(TextDialog& t, const char* name) {
    gchar* shown = g_utf8_make_valid(name, -1);
    const std::string text = std::string("Font: ") + shown;
    gtk_label_set_text(GTK_LABEL(t.font), text.c_str());
    g_free(shown);
}

// A font of GTK's chooser as a fontconfig pattern: its family (the pattern's own characters
// escaped), its size taken as dots, bold and italic.
std::string patternOf(const PangoFontDescription* font) {
    std::string pattern;
    for (const char* p = pango_font_description_get_family(font); p && *p; ++p) {
        // Backslash, '-', ':' and ',' are escaped, so "Foo-Bar" becomes "Foo\-Bar" and fontconfig
        // reads the whole as the family.
        if (std::strchr("\\-:,", *p)) pattern += '\\';
        pattern += *p;
    }
    // Pango sizes count PANGO_SCALE units, and adding half a unit rounds to the nearest whole:
    // 12902 units give (12902 + 512) / 1024 = 13. A size under half a unit adds no pixelsize.
    const int dots = (pango_font_description_get_size(font) + PANGO_SCALE / 2) / PANGO_SCALE;
    if (dots > 0) pattern += ":pixelsize=" + std::to_string(dots);
    // Any weight from bold up counts as bold, and any style but normal, oblique too, gives italic.
    if (pango_font_description_get_weight(font) >= PANGO_WEIGHT_BOLD) pattern += ":bold";
    if (pango_font_description_get_style(font) != PANGO_STYLE_NORMAL) pattern += ":italic";
    return pattern;
}

// Cancelling the font chooser, or getting no font from it, leaves wanted and the label as they
// were.
void pickInstalledFont(GtkButton*, gpointer data) {
    auto& t = *static_cast<TextDialog*>(data);
    GtkWidget* chooser = gtk_font_chooser_dialog_new("Font", GTK_WINDOW(t.dialog));
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_OK) {
        if (PangoFontDescription* font = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(chooser))) {
            t.wanted = patternOf(font);
            pango_font_description_free(font);
            showFont(t, t.wanted.c_str());
        }
    }
    gtk_widget_destroy(chooser);
}

// Follows the open dialog's loop with a single DMDF filter. Going through accept both copies the
// path and moves lastFolder to the font's folder.
void pickDmdfFont(GtkButton*, gpointer data) {
    auto& t = *static_cast<TextDialog*>(data);
    GtkWidget* dialog = newChooser("Open DMDF Font", GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    addFilter(chooser, {"DMDF", "*.dmdf"}, true);
    bool chosen = false;
    while (!chosen && gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        if (!name) continue;
        switch (checkOpenPath(name)) {
            case OpenPathCheck::Ok: {
                char path[PATH_BUFFER];
                accept(name, path);
                t.wanted = path;
                showFont(t, path);
                chosen = true;
                break;
            }
            case OpenPathCheck::TooLong: refuse(dialog, tooLong()); break;
            case OpenPathCheck::Missing: refuse(dialog, quoted(name) + " does not exist."); break;
            case OpenPathCheck::Folder: refuse(dialog, quoted(name) + " is a folder."); break;
        }
        g_free(name);
    }
    gtk_widget_destroy(dialog);
}

// The dialog is built anew on each call, its entry preset with request->text and its label with
// request->fontresolved. The button handlers hold &t, which lives until closeDialog has destroyed
// the dialog below. The request is written only on OK with values that fit, so cancelling leaves
// it untouched.
bool askText(void*, TextRequest* request) {
    if (!toolkitReady()) return consoleDialogs().askText(nullptr, request);
    TextDialog t;
    t.wanted = request->fontname;
    t.dialog = gtk_dialog_new_with_buttons("Text", nullptr, GTK_DIALOG_MODAL, "_Cancel", GTK_RESPONSE_CANCEL, "_OK",
                                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(t.dialog), GTK_RESPONSE_ACCEPT);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 8);
    GtkWidget* entry = gtk_entry_new();
    // Return in the entry gives the default response, which is OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 40);
    gtk_entry_set_text(GTK_ENTRY(entry), request->text);
    t.font = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(t.font), 0);
    gtk_label_set_line_wrap(GTK_LABEL(t.font), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(t.font), 60);
    showFont(t, request->fontresolved);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* installed = gtk_button_new_with_mnemonic("_Font…");
    GtkWidget* dmdf = gtk_button_new_with_mnemonic("_DMDF Font…");
    g_signal_connect(installed, "clicked", G_CALLBACK(pickInstalledFont), &t);
    g_signal_connect(dmdf, "clicked", G_CALLBACK(pickDmdfFont), &t);
    gtk_box_pack_start(GTK_BOX(buttons), installed, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), dmdf, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), t.font, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(t.dialog))), box);
    gtk_widget_show_all(t.dialog);

    bool chosen = false;
    while (!chosen && gtk_dialog_run(GTK_DIALOG(t.dialog)) == GTK_RESPONSE_ACCEPT) {
        const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
        // Both lengths are checked before either is copied, so the request never holds half an
        // answer. A value too long for its buffer brings up the warning and shows the dialog
        // again.
        if (std::strlen(text) >= TEXT_BUFFER || t.wanted.size() >= PATH_BUFFER) {
            refuse(t.dialog, "The text holds at most " + std::to_string(TEXT_BUFFER - 1) + " bytes.");
            continue;
        }
        std::memcpy(request->text, text, std::strlen(text) + 1);
        std::memcpy(request->fontname, t.wanted.c_str(), t.wanted.size() + 1);
        chosen = true;
    }
    closeDialog(t.dialog);
    return chosen;
}

// The recovery dialog: a list of the copies and three buttons that act on the chosen one.
enum RecoveryResponse { RESPONSE_RESTORE = 1, RESPONSE_KEEP, RESPONSE_DISCARD };
// Each row carries its offer's index under this key, because row positions shift as rows are
// removed and then no longer match the offers.
constexpr const char* OFFER_KEY = "lumagrid-offer";

// Everything offerSelected needs: the dialog whose Restore button it enables and the offers to
// look up. It lives on askRecovery's stack.
struct RecoveryDialog {
    GtkWidget* dialog;
    const RecoveryOffer* offers;
};

// Reads back the index stored with GINT_TO_POINTER when the row was added.
int offerOf(GtkListBoxRow* row) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(row), OFFER_KEY)); }

// Restore is enabled only while a restorable copy is selected. row is null once the list is empty,
// and Restore goes insensitive then.
void offerSelected(GtkListBox*, GtkListBoxRow* row, gpointer data) {
    const auto* d = static_cast<const RecoveryDialog*>(data);
    gtk_dialog_set_response_sensitive(GTK_DIALOG(d->dialog), RESPONSE_RESTORE, row && d->offers[offerOf(row)].restorable);
}

// Each answer sets the selected offer's choice and removes its row. Restore on a copy that cannot
// be restored, or an answer with nothing selected, is ignored. The loop ends when every copy has
// been answered, or on any other response such as closing the dialog, which leaves the remaining
// offers with the choice they came in with.
void askRecovery(void*, RecoveryOffer* offers, int count) {
    if (!toolkitReady()) return consoleDialogs().askRecovery(nullptr, offers, count);
    GtkWidget* dialog = gtk_dialog_new_with_buttons("Recover Pages", nullptr, GTK_DIALOG_MODAL, "_Discard",
                                                    RESPONSE_DISCARD, "_Keep for Later", RESPONSE_KEEP, "_Restore",
                                                    RESPONSE_RESTORE, nullptr);
    // Keeping a copy loses nothing: it is the answer to a stray Return.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), RESPONSE_KEEP);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 12);
    gtk_box_set_spacing(GTK_BOX(area), 8);
    GtkWidget* intro = gtk_label_new(
        "The pages of editors that are no longer running are kept in recovery copies. Choose a copy, then "
        "restore its pages, keep it for a later start, or discard it. Copies left in the list are kept.");
    gtk_label_set_line_wrap(GTK_LABEL(intro), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(intro), 60);
    gtk_label_set_xalign(GTK_LABEL(intro), 0);
    gtk_container_add(GTK_CONTAINER(area), intro);
    GtkWidget* list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_BROWSE);
    for (int i = 0; i < count; ++i) {
        gchar* shown = g_utf8_make_valid(offers[i].text, -1);
        GtkWidget* label = gtk_label_new(shown);
        g_free(shown);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        g_object_set(label, "margin", 6, nullptr);
        gtk_list_box_insert(GTK_LIST_BOX(list), label, -1);
        // gtk_list_box_insert at -1 wraps the label in a new row at the end, so row i is the one
        // just added.
        g_object_set_data(G_OBJECT(gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), i)), OFFER_KEY, GINT_TO_POINTER(i));
    }
    gtk_container_add(GTK_CONTAINER(area), list);
    RecoveryDialog data{dialog, offers};
    g_signal_connect(list, "row-selected", G_CALLBACK(offerSelected), &data);
    gtk_widget_show_all(dialog);
    // The handler is already connected, so selecting the first row sets Restore's state for that
    // copy.
    gtk_list_box_select_row(GTK_LIST_BOX(list), gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0));
    gtk_widget_grab_focus(list);

    for (int left = count; left > 0;) {
        const int response = gtk_dialog_run(GTK_DIALOG(dialog));
        // The three responses are positive, apart from GTK's negative predefined ones, so closing
        // or Escape ends the loop here.
        if (response != RESPONSE_RESTORE && response != RESPONSE_KEEP && response != RESPONSE_DISCARD) break;
        GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(list));
        if (!row) continue;
        RecoveryOffer& offer = offers[offerOf(row)];
        if (response == RESPONSE_RESTORE && !offer.restorable) continue;
        offer.choice = response == RESPONSE_RESTORE  ? RecoveryChoice::Restore
                       : response == RESPONSE_DISCARD ? RecoveryChoice::Discard
                                                      : RecoveryChoice::Keep;
        const int at = gtk_list_box_row_get_index(row);
        gtk_widget_destroy(GTK_WIDGET(row));
        left -= 1;
        // Selects the row now at the removed one's place, or the new last row. With three copies,
        // answering the third (at 2) leaves left at 2 and selects row 1; answering the first
        // selects row 0, the former second. With none left, index -1 gives no row.
        GtkListBoxRow* next = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), at < left ? at : left - 1);
        if (next) gtk_list_box_select_row(GTK_LIST_BOX(list), next);
    }
    // The handler is removed before the list is destroyed, so tearing down its rows does not run
    // offerSelected on a dying dialog.
    g_signal_handlers_disconnect_by_data(list, &data);
    closeDialog(dialog);
}

void showError(void*, const char* text, const char* title) {
    if (!toolkitReady()) return consoleDialogs().showError(nullptr, text, title);
    // GTK shows nothing of a text that is not UTF-8 (a path may not be).
    gchar* shownText = g_utf8_make_valid(text, -1);
    gchar* shownTitle = g_utf8_make_valid(title, -1);
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", shownText);
    gtk_window_set_title(GTK_WINDOW(box), shownTitle);
    // GTK 3 message boxes show no icon of their own any more; an error box needs its one.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    // gtk_dialog_run shows the box but not a newly set image, which is why the icon is shown by
    // hand below.
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(icon);
    g_free(shownText);
    g_free(shownTitle);
    gtk_dialog_run(GTK_DIALOG(box));
    closeDialog(box);
}

}  // namespace

// Each of these functions ignores its first argument; the trailing null fills the service's last
// member.
DialogService gtkDialogs() {
    return DialogService{askOpenPath, askSavePath, showError, confirmReplace, askText, askRecovery, nullptr};
}

// Only the exact value "console" selects the console prompts. Unset or any other value gives the
// GTK service, which still falls back to the console without a display.
DialogService platformDialogs() {
    const char* choice = std::getenv("LUMAGRID_DIALOGS");
    if (choice && std::strcmp(choice, "console") == 0) return consoleDialogs();
    return gtkDialogs();
}

}  // namespace lg
