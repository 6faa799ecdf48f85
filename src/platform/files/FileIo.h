// Internal to the platform layer (not for callers): the raw descriptor steps
// every file function shares, each going through the fault hook.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::fileio {

// Moves a descriptor that landed on 0-2 above them (close-on-exec kept);
// returns the descriptor to use, -1 when it could not be moved (closed then).
int KeepAboveStdio(int fd);
// Writes all bytes, retrying short writes and interruptions. False on error.
bool WriteFully(int fd, const void* buffer, std::size_t bytes);
// fdatasync (fsync for folders, which fdatasync does not cover everywhere).
bool SyncData(int fd);
bool SyncFolder(int dirFd);
bool Rename(const char* from, const char* to);

}  // namespace platform::fileio
