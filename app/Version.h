#pragma once

// The program's version as "major.minor.patch", from the build.
const char* TolvaneVersion();
