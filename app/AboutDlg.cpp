/*
 * Binds the About box to the IDD_ABOUTBOX template; CDialog does the rest.
 */
#include "app/AboutDlg.h"

#include "res/Resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
