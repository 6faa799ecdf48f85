/*
 * Maps a message kind to its path: three kinds through UserFile, the others to fixed names
 * relative to the current folder.
 */
#include "net/MessageFiles.h"

#include "market/UtilSettings.h"

namespace net {

std::string MessageFile(char kind) {
  switch (kind) {
    case 'a':
      return UserFile("sysmsg.txt");
    case 'b':
      return UserFile("rtmsg.txt");
    case 'u':
      return UserFile("update.txt");
    case 'd':
      return ".\\tradead.txt";
    default:
      return ".\\notice.txt";
  }
}

}  // namespace net
