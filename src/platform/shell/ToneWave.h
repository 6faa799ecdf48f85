// Sine tones as wave files: the beep of the alarms and the program's default
// alarm sound are made here, so no sound card bell and no outside recording
// is needed to hear them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One note of a tone: its pitch (0 = silence) and length.
struct ToneNote {
  int hz = 0;
  int ms = 0;
};

inline constexpr int kToneSampleRate = 22050;

// The notes one after another as a RIFF/WAVE file: PCM, 16 bits, mono,
// kToneSampleRate samples a second. Each note fades in and out over a few
// milliseconds so it starts and stops without a click. Pitches are kept
// between 37 and 32767 Hz (the range a beep takes) and below half the
// sample rate; a note is at most 10 s long.
std::vector<std::uint8_t> ToneWave(const std::vector<ToneNote>& notes);

// Writes ToneWave(notes) to path through the save transaction. False when
// the file could not be written.
bool WriteToneWave(const std::string& path, const std::vector<ToneNote>& notes);

}  // namespace platform
