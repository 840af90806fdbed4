#pragma once

// Where a failure of a file operation, raised anywhere inside the handling of one user action,
// ends that action and is reported once: a stop box naming the file. The program goes on.

#include "platform/File.h"

void AfxReportFileException(const CFileException& e);

// Runs one handler of a window notification; a file error ends it and is reported.
template <class F>
void AfxCallHandler(F&& handler)
{
    try {
        handler();
    } catch (const CFileException& e) {
        AfxReportFileException(e);
    }
}
