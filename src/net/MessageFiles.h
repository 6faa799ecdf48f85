// The plain-text messages left for the user, by the kind letter the message
// windows use: 'a' system messages, 'b' the real-time message, 'u' the update
// or welcome notice (written by the service's clients and the main window,
// kept per user in the user data folder); 'd' the trading advertisement and
// any other letter the disclaimer (shipped with the installation, in the
// program folder). Writers and readers take the path from here only.
#pragma once

#include <string>

namespace net {

std::string MessageFile(char kind);

}  // namespace net
