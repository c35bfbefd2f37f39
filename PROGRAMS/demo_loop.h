// The demonstration in the graphics mode the main sequence has set.
#pragma once

// Border, slug placement, arena bounds, first draw, then frames until a key
// is waiting; the key is read into CH.
void ELLIPSEDEMO();
