#include "formats/export.h"

namespace lg {

// The writers arrive with the file formats; until then the save keys do nothing.
void exportActiveRange(Lumagrid&, ExportKind) {}

}  // namespace lg
