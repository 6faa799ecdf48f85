// Build step: writes the program's default alarm sound, a short two-note
// chime, as a wave file into the install tree's program folder.
//   alarmtone <alarm.wav>
#include <cstdio>

#include "platform/shell/ToneWave.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: alarmtone <alarm.wav>\n");
    return 2;
  }
  // Two rising notes, twice: heard as an alarm, distinct from the beep that
  // comes before it.
  const std::vector<platform::ToneNote> chime{{880, 140}, {0, 40}, {1175, 140}, {0, 120},
                                              {880, 140}, {0, 40}, {1175, 220}};
  if (!platform::WriteToneWave(argv[1], chime)) {
    std::fprintf(stderr, "alarmtone: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
