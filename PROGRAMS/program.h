// The program: its main sequence, and a reset of its state for hosts and
// tests that run it more than once in one process.
#pragma once

// The main sequence: banner, dialogue, settings and geometry, the demo in
// the chosen mode, text mode again. Ends the program through pc::halt(0).
void VGAPAN();

// Puts every global of the program back to its value at program start:
// settings and answers empty or 0, BYTESPERLINE 40, a zeroed slug table.
void RESETPROGRAMSTATE();
