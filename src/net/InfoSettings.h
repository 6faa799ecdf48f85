// Where the information client's connection and login settings live, and the
// few values several of its files read. Any thread (the login runs on the
// login dialog's connect thread).
#pragma once

#include <string>

// The install-wide server settings in the program folder.
inline constexpr const char* kServerIni = ".\\server.ini";
// The cached login information.
inline constexpr const char* kLoginInfoFile = "..\\cfg\\dsinfo.dat";
inline constexpr const char* kUserSettingIni = "..\\cfg\\usersetting.ini";
inline constexpr int kDefaultDataServerPort = 13152;
inline constexpr int kDefaultNetTimeoutMs = 15'000;

// The user's SERVER.INI (in the user data folder).
std::string UserServerIni();

// Bound on every blocking step of a connection or login: [Server] NetTimeout
// of .\server.ini in milliseconds, 15000 when missing or not positive.
int NetTimeoutMs();

// The quote-service account sent at login: the "fix" prefix followed by the
// user's name (15 characters kept) and the password (11 kept), or the
// installation's service account while the broker account library is loaded.
// Each is NUL-terminated and zero-filled.
void LoginAccount(char name[16], char password[12]);
// The user's own account as stored in SERVER.INI (no prefix), for the password change.
void StoredAccount(char name[16], char password[12]);

// Reads a text key into out (size bytes, NUL-terminated).
std::string ReadIniText(const char* section, const char* key, int maxChars, const char* file);

// A stored password key (sealed with the per-user data protection), opened
// and cut to maxChars; a value not in the sealed form is used as it is, one
// that cannot be opened reads as empty.
std::string ReadProtectedIniText(const char* section, const char* key, int maxChars, const char* file);
// Seals the value and writes it; an empty value is written empty.
bool WriteProtectedIniText(const char* section, const char* key, const std::string& value, const char* file);

// The account the user typed at the login, kept in memory for the run, so
// that a password the user chose not to save still reaches the logins and
// the password change. While set it takes the place of the stored one.
void SetSessionAccount(const std::string& name, const std::string& password);
void ClearSessionAccount();
// False when none was set; else name and password.
bool SessionAccount(std::string* name, std::string* password);
