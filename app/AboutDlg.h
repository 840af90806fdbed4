#pragma once

#include "platform/Dialog.h"

// The About box: name, version and authorship; OK, Esc and the close box end it.
class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
};
