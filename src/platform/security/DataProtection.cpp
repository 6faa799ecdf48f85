/*
 * Seals and opens text with libsodium's secretbox under one key from a key file. ProtectText and
 * UnprotectText both get the key from loadKey, which initialises the library, takes the mutex and
 * reads the file anew on each call; only sealing may create it. SetProtectionKeyFile takes the
 * same mutex, because the path override is shared state.
 */
#include "platform/security/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <array>
#include <mutex>

#include "platform/files/FileApi.h"

namespace platform {
namespace {

constexpr std::string_view kPrefix = "KP1:";
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Allocated and not freed, so it still exists for calls made while statics are destroyed at exit.
std::mutex& keyMutex() {
  static auto* mu = new std::mutex;
  return *mu;
}

std::string& keyPathOverride() {
  static auto* path = new std::string;
  return *path;
}

bool readKey(const std::string& path, Key& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, key.data(), key.size());
  unsigned char extra = 0;
  // Asks for one byte too many: a 33-byte file gives more == 1 and is refused, as a short file is
  // by n.
  const ssize_t more = ::read(fd, &extra, 1);
  ::close(fd);
  return n == static_cast<ssize_t>(key.size()) && more == 0;
}

// Makes the key file atomically: written in full under a private name, then
// linked into place, so two programs starting at once agree on one key.
bool createKey(const std::string& path, Key& key) {
  const auto slash = path.rfind('/');
  // The result is not checked: the folder usually exists, and a real failure shows when the file
  // is opened. Only the last folder level is made.
  if (slash != std::string::npos) ::mkdir(path.substr(0, slash).c_str(), 0700);
  randombytes_buf(key.data(), key.size());
  const std::string temp = path + ".new." + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Synced before the link, so the final name does not appear ahead of the key's bytes on disk.
  const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // link fails when the name exists, where rename would replace a key already in use. The key on
  // disk is then read over the random one.
  const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  if (linked) return true;
  return readKey(path, key);  // another program made it first
}

bool loadKey(bool create, Key& key) {
  if (sodium_init() < 0) return false;
  std::lock_guard lock(keyMutex());
  // keyMutex is held here and is not recursive, so ProtectionKeyFile must not lock it.
  const std::string path = ProtectionKeyFile();
  if (path.empty()) return false;
  if (readKey(path, key)) return true;
  // An existing file of the wrong size is not replaced: createKey's link fails on it, the second
  // read fails too, and the caller gets false.
  return create && createKey(path, key);
}

}  // namespace

void SetProtectionKeyFile(const std::string& path) {
  std::lock_guard lock(keyMutex());
  keyPathOverride() = path;
}

std::string ProtectionKeyFile() {
  if (!keyPathOverride().empty()) return keyPathOverride();
  const std::string folder = GetAppDataFolder(true);
  return folder.empty() ? std::string() : folder + "/kalo/protect.key";
}

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool IsProtectedText(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

std::optional<std::string> ProtectText(std::string_view plain) {
  Key key{};
  if (!loadKey(true, key)) return std::nullopt;
  // Laid out as nonce (24 bytes), MAC (16) and ciphertext: a 5-byte text makes 45 bytes, 60 base64
  // characters, 64 with the prefix.
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // A fresh nonce for each call, as secretbox requires under one key; equal texts therefore seal
  // differently.
  randombytes_buf(out, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), out, key.data());
  sodium_memzero(key.data(), key.size());
  const QByteArray text = QByteArray(sealed.data(), static_cast<qsizetype>(sealed.size())).toBase64();
  return std::string(kPrefix) + text.toStdString();
}

std::optional<std::string> UnprotectText(std::string_view stored) {
  if (!IsProtectedText(stored)) return std::string(stored);
  const auto decoded = QByteArray::fromBase64Encoding(
      QByteArray(stored.data() + kPrefix.size(), static_cast<qsizetype>(stored.size() - kPrefix.size())),
      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const QByteArray& bytes = *decoded;
  const std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // Also keeps the size of plain below from wrapping. Exactly 40 bytes is allowed and opens to an
  // empty text.
  if (static_cast<std::size_t>(bytes.size()) < overhead) return std::nullopt;
  Key key{};
  // No key is made here: a new one could not open text sealed under the old.
  if (!loadKey(false, key)) return std::nullopt;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
  std::string plain(static_cast<std::size_t>(bytes.size()) - overhead, '\0');
  const int failed = crypto_secretbox_open_easy(
      reinterpret_cast<unsigned char*>(plain.data()), in + crypto_secretbox_NONCEBYTES,
      static_cast<unsigned long long>(bytes.size()) - crypto_secretbox_NONCEBYTES, in, key.data());
  // Wiped before the result is looked at, so failure clears the key too.
  sodium_memzero(key.data(), key.size());
  if (failed != 0) return std::nullopt;
  return plain;
}

}  // namespace platform
