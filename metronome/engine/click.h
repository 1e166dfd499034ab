// Clicks as the beat engine takes them: 4410 frames (8820 bytes) of mono 16-bit 44100 Hz.
// Loaded on the main thread while the form is built, before the engine is attached.
#pragma once

#include "audio/pcm_data.h"
#include "audio/pipeline.h"

// 4410 zero samples: the click of a file that could not be read.
audio::PCMData silent_click();

// Loads a click the way the main form does: 8820 bytes filled from the reader's get_data(4410)
// blocks until it runs dry (each copied with copy_in, so at most the room left), the rest zero.
// The blocks' format is not examined: their bytes are taken as 16-bit mono samples. A null
// reader gives the silent click.
audio::PCMData fill_click(audio::Provider<audio::PCMData>* reader);

// The click itself when it is exactly 8820 bytes, else a copy cut or padded with zeros to that.
audio::PCMData exact_click(const audio::PCMData& click);

// The subdivision click of a set that has none: the normal click at half its amplitude (6 dB
// softer), each sample halved towards zero.
audio::PCMData softer_click(const audio::PCMData& normal);
