/*
 * Builds a whole wave file in memory: samples for the notes come first, because the header needs
 * their total size. Each note starts its sine at phase zero and is faded at both ends.
 * WriteToneWave then saves the finished bytes.
 */
#include "platform/shell/ToneWave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/files/SaveFile.h"

namespace platform {
namespace {

constexpr int kMinHz = 37;
constexpr int kMaxHz = 32767;
constexpr int kMaxNoteMs = 10'000;
// 22050 * 5 / 1000 is 110 samples in whole numbers.
constexpr int kFadeSamples = kToneSampleRate * 5 / 1000;  // 5 ms
constexpr double kAmplitude = 0.6 * 32767;

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}

// Low half first, as RIFF numbers are little-endian.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace

std::vector<std::uint8_t> ToneWave(const std::vector<ToneNote>& notes) {
  std::vector<std::uint8_t> pcm;
  for (const ToneNote& note : notes) {
    const int ms = std::clamp(note.ms, 0, kMaxNoteMs);
    const int samples = static_cast<int>(std::int64_t{ms} * kToneSampleRate / 1000);
    // A pitch at or above half the sample rate cannot be written: it is kept just below.
    const int hz = note.hz <= 0 ? 0 : std::min(std::clamp(note.hz, kMinHz, kMaxHz), kToneSampleRate / 2 - 1);
    // Half the note at most, so the two fades can't overlap. A single-sample note gets 0, which
    // the division below must avoid.
    const int fade = std::min(kFadeSamples, samples / 2);
    for (int i = 0; i < samples; ++i) {
      double s = 0;
      if (hz > 0) {
        // Rises from 0 at the first sample to 1 after fade samples, and is back at 0 on the last
        // one.
        const double edge = fade > 0 ? std::min({1.0, double(i) / fade, double(samples - 1 - i) / fade}) : 1.0;
        s = kAmplitude * edge * std::sin(2 * std::numbers::pi * hz * i / kToneSampleRate);
      }
      Put16(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s))));
    }
  }
  std::vector<std::uint8_t> wav{'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36.
  Put32(wav, static_cast<std::uint32_t>(36 + pcm.size()));
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, 1);  // mono
  Put32(wav, kToneSampleRate);
  Put32(wav, kToneSampleRate * 2);  // bytes a second
  Put16(wav, 2);                    // bytes a sample
  Put16(wav, 16);                   // bits a sample
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  Put32(wav, static_cast<std::uint32_t>(pcm.size()));
  wav.insert(wav.end(), pcm.begin(), pcm.end());
  return wav;
}

bool WriteToneWave(const std::string& path, const std::vector<ToneNote>& notes) {
  const std::vector<std::uint8_t> wav = ToneWave(notes);
  SaveFile file(path);
  // Commits only after a complete write; a failure at any step gives false.
  return file.open() && file.write(wav.data(), wav.size()) && file.commit();
}

}  // namespace platform
