// The save transaction every writer of user files goes through. The new
// content goes into a temporary file beside the target; commit() flushes it,
// syncs its data, renames it over the target and syncs the folder. Guarantee:
// at any moment (a crash, a full disk, a failed step) the target holds either
// its old content or the whole new content, never a part or a mix. Dropped
// without commit() (or after a failed step) the temporary file is removed and
// the target is untouched. An existing target's permission bits are kept; a
// target that is a symbolic link has the file it points to replaced. A target
// without any write permission bit is read-only and is never replaced.
// One object belongs to one thread; it owns its temporary file's descriptor.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/FileApi.h"

namespace platform {

class SaveFile {
 public:
  // path is the system's path; it is resolved like every other file name.
  explicit SaveFile(std::string_view path);
  ~SaveFile();  // rolls back unless committed
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // Creates the temporary file. False (with errorString) when the target
  // exists but may not be written, or when the folder cannot take the
  // temporary file (for one, because it does not exist).
  bool open();
  // Appends bytes to the new content.
  bool write(const void* data, std::size_t bytes);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // The temporary file's descriptor, for callers that write through the file API.
  FileHandle handle() const { return fd_; }
  // Makes the new content the target's (see the guarantee above). True when
  // the target holds the new content and it has reached the disk. When only
  // the final folder sync fails the target already holds the new content but
  // commit() still reports the failure.
  bool commit();
  // Drops the new content; the target stays as it was.
  void rollback();

  // Why the last step failed ("" when none did).
  const std::string& errorString() const { return error_; }

 private:
  bool fail(const char* step);
  bool createTemp();
  void applyTargetMode();

  std::string target_;
  std::string temp_;
  FileHandle fd_ = kNoFile;
  bool failed_ = false;
  bool committed_ = false;
  std::string error_;
};

// Removes the temporary files that saves of processes no longer running left
// behind (a save killed half-way cannot remove its own), in the folder and in
// its sub-folders down to `depth` levels; symbolic links are not followed.
// Temporary files of running processes are kept. Returns how many went. The
// program calls it at start for the folders it saves into.
std::size_t RemoveStaleSaveFiles(std::string_view folder, int depth = 2);

// One-call form: the whole content through a SaveFile. Returns false and
// fills *error (when given) on failure.
bool SaveFileContents(std::string_view path, std::string_view content, std::string* error = nullptr);

}  // namespace platform
