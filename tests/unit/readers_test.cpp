#include <gtest/gtest.h>

#include <string>

#include "commands/readers.h"

namespace {

using lg::LoadDialog;
using lg::LoadKind;

// Whether a dialog's command reads files of this kind of row.
bool reads(LoadDialog dialog, LoadKind kind) {
    switch (dialog) {
        case LoadDialog::Txt: return kind == LoadKind::Txt;
        case LoadDialog::Picture: return kind != LoadKind::Txt && kind != LoadKind::Animation;
        case LoadDialog::Animation: return kind != LoadKind::Txt && kind != LoadKind::Picture;
    }
    return false;
}

// Every ending a load command reads has a filter in its dialog, which matches no ending it
// does not read; "All" comes first where more than one kind of file is read.
TEST(Readers, EachOpenDialogOffersExactlyTheEndingsItsCommandReads) {
    for (LoadDialog dialog : {LoadDialog::Txt, LoadDialog::Picture, LoadDialog::Animation}) {
        const std::vector<lg::FileFilter>& filters = lg::openDialogFilters(dialog);
        ASSERT_FALSE(filters.empty());
        EXPECT_EQ(std::string(filters[0].pattern) == "*.*", dialog != LoadDialog::Txt);
        for (const lg::ReaderEnding& row : lg::READER_ENDINGS) {
            int offered = 0;
            for (const lg::FileFilter& f : filters) {
                const std::string patterns = std::string(";") + f.pattern + ";";
                if (patterns.find(std::string(";*.") + row.ending + ";") != std::string::npos) offered += 1;
            }
            EXPECT_EQ(offered, reads(dialog, row.kind) ? 1 : 0) << row.ending << " in dialog " << int(dialog);
        }
    }
}

}  // namespace
