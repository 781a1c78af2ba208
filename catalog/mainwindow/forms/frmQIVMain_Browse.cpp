// Next, Previous and Select Number.
#include "frmQIVMain.h"

namespace qiv {

void frmQIVMain::mnuVNext_Click() { rules_.Next(); }
void frmQIVMain::mnuVPrevious_Click() { rules_.Previous(); }
void frmQIVMain::mnuVSelNumber_Click() { rules_.SelectNumber(); }

}  // namespace qiv
