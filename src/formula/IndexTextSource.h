// The readable text form of an indicator set, from which the build writes the
// system store. UTF-8, one keyword per line:
//   group <name>                       starts a group
//   index <NAME>                       starts a definition, ended by "end"
//   description <text>
//   pane main|overlay|sub
//   relative                           overlay on relative coordinates
//   param <NAME> <min> <max> <default>
//   formula                            the lines up to "usage" or "end"
//   usage                              the lines up to "end"
// Blank lines and lines starting with "#" outside formula and usage texts are
// ignored. Texts are stored as GBK with CRLF line ends, as the editor keeps them.
#pragma once

#include <string>
#include <string_view>

class CVxIndexManager;

// Appends the groups and definitions of the text to the manager, each
// definition compiled and flagged as a system one (when system is true).
// False with a message naming the line (or the definition whose formula
// does not compile) at the first fault; what was read before stays.
bool ParseIndexTextSource(std::string_view text, CVxIndexManager& manager, bool system, std::string* error);
