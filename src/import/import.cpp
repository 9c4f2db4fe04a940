#include "import/import.h"

namespace lg {

// The readers arrive with the file formats; until then the load keys do nothing.
void importPicture(Lumagrid&, DitherMode) {}
void importTxtPicture(Lumagrid&) {}
void importAnimation(Lumagrid&, DitherMode) {}

}  // namespace lg
