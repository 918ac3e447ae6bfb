// The directory window's import button opens the import dialog; the window rebuilds
// its list whenever the dialog has closed.

#include "directories/frmSPRAV.h"
#include "import/ImportWindows.h"

bool frmSPRAV::ShowImportDialog() {
    RunImportDialog(this);
    return true;
}
