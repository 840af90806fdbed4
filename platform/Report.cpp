/*
 * Turns a caught file exception into a stop box showing its message.
 */
#include "platform/Report.h"

#include "platform/MessageBox.h"

void AfxReportFileException(const CFileException& e)
{
    AfxMessageBox(e.GetErrorMessage(), MsgIcon::Stop);
}
