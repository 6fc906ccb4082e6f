// The decisions behind the install's parallel extraction and its progress
// bar, portable so that native tests reach them.
#ifndef PINEMARSH_INSTALL_EXTRACT_RULES_H
#define PINEMARSH_INSTALL_EXTRACT_RULES_H

#include <stdint.h>

// Entries decoded at once: beyond four, the disk and the user-interface
// thread gain nothing.
const int EXTRACT_MAX_WORKERS = 4;

// The processor count the system states in its NUMBER_OF_PROCESSORS
// variable: its decimal digits, 0 when it holds anything else or is empty.
int ParseProcessorCount(const char* text);

// The threads an install of files files decodes on: one per processor, at
// most EXTRACT_MAX_WORKERS and never more than there are files; at least one.
int ExtractWorkerCount(int processors, int files);

// How far the bar's fill reaches, in pixels, for done of total bytes on a
// bar pixels wide: what moving the bar would change, with no 64-bit
// division (which would pull libgcc's into the stub). 0 for an empty total,
// pixels once done reaches total.
int32_t ProgressBarPixel(uint32_t done, uint32_t total, int32_t pixels);

// Each move of the bar is a redraw on the user-interface thread, which the
// decoding workers leave little room; one move per pixel cost the wizard
// half a second under Wine. Moves that far apart still look continuous.
const uint32_t BAR_MOVE_PERIOD_MS = 25;

// Whether the bar, whose fill reaches drawnPixel of pixels and last moved
// sinceLastMove ms ago, moves to pixel now: only forward; at once to its
// end, otherwise once the period has passed.
int BarMoveDue(int32_t pixel, int32_t drawnPixel, int32_t pixels, uint32_t sinceLastMove);

#endif
