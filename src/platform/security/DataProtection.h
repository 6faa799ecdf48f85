// Per-user protection of stored secrets (the saved quote-service and proxy
// passwords): text is sealed with a random key kept in a key file that only
// the user can read (mode 0600, made on first use in the user's data folder),
// so a copied settings file alone gives nothing away. Sealed text is stored
// as "KP1:" followed by base64 of nonce and ciphertext. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Seals the bytes; nullopt when the key file cannot be read or made.
std::optional<std::string> ProtectText(std::string_view plain);
// Opens sealed text. Text not in the sealed form comes back unchanged (a
// value stored before protection). nullopt when it is sealed but the key is
// missing or different, or the text was altered.
std::optional<std::string> UnprotectText(std::string_view stored);
bool IsProtectedText(std::string_view stored);

// The key file: <user data folder>/kalo/protect.key unless a path was set
// (tests; empty brings the default back).
void SetProtectionKeyFile(const std::string& path);
std::string ProtectionKeyFile();

}  // namespace platform
