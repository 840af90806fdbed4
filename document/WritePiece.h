#pragma once

// Bytes to write at an offset: one of many far apart that make one change (the hits of a
// replace), handed to the document as a list.

#include "document/FileOffset.h"

#include <vector>

struct WritePiece {
    FileOffset offset = 0;
    std::vector<unsigned char> bytes;
};
