// Next, Previous and Select Number.
#include "frmQIVMain.h"

namespace qiv {

void frmQIVMain::mnuVNext_Click() { rules_.Browse.Next(); }
void frmQIVMain::mnuVPrevious_Click() { rules_.Browse.Previous(); }
void frmQIVMain::mnuVSelNumber_Click() { rules_.Browse.SelectNumber(); }

}  // namespace qiv
