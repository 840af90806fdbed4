/*
 * Returns the build's TOLVANE_VERSION, which CTolvaneApp::GetVersionText reads as Latin-1 text.
 */
#include "app/Version.h"

const char* TolvaneVersion()
{
    return TOLVANE_VERSION;
}
