// The start-up dialogue: banner, questions, and the settings and geometry
// made from the answers. Steps of the main sequence, in the order it runs them.
#pragma once

// Eight lines of credits.
void WRITEBANNER();
// The five numeric questions into STEPS .. SLUGS.
void ASKNUMBERS();
// The traces key into CH and TRACE.
void ASKTRACES();
// The mode menu, its question into MODES and the mode answer into SCREENMODE.
void ASKMODE();
// STEP, SIZEX, SIZEY, QUEUELENGTH and BALLPTR from the answers.
void CONVERTANSWERS();
// BYTESPERLINE, XMAX .. SCRNY from SCREENMODE.
void SETGEOMETRY();
