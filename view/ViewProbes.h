#pragma once

// How the byte view's page reached the screen, for tests and benchmarks: how often a page was
// rebuilt and painted and glyph cells were made, whether the last composed page went straight
// into the painter's back buffer, and a switch that paints the page through Qt's glyph runs, the
// picture the cells must reproduce. The counts run over the whole process (it has one view);
// a reader compares two readings. The program never reads or sets these, and no header of the
// view includes this one.

namespace ViewProbes {

int PageBuilds();
int PageDraws();
// The logical pixels of the area the last paint of the page drew: fewer than the window's
// where a move by lines scrolled the pixels already drawn.
long long LastDrawnPixels();
// Every page drawn glyph by glyph through Qt's text drawing instead of from the cells.
void SetDrawGlyphRuns(bool on);

// Cells are made once per font, cell size, paper and scale.
int CellBuilds();
bool LastComposedInPlace();

}  // namespace ViewProbes
