// The cipher of the formula stores and the indicator export files: a block
// cipher of the DES family in electronic-codebook mode (single with keys of up
// to 8 characters, two-key triple with 9 to 16), and the container file that
// carries a plain file enciphered with it. The cipher's bit order and round
// structure are part of those file formats. The keys ship with every
// installation, so this only obscures the files; it protects nothing.
// One object belongs to one thread at a time; objects share no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::int32_t kContainerVersion = 1;
inline constexpr std::size_t kContainerHeaderSize = 24;
inline constexpr std::size_t kContainerChunk = 10240;
inline constexpr std::size_t kDesMaxKey = 16;

class CDesEnc {
 public:
  // A null or empty key, or one longer than 16 characters, is refused: the
  // object then has no key (HasKey() false) and its file operations fail.
  explicit CDesEnc(const char* key);
  virtual ~CDesEnc() = default;
  CDesEnc(const CDesEnc&) = delete;
  CDesEnc& operator=(const CDesEnc&) = delete;

  bool HasKey() const { return hasKey_; }

  // Enciphers or deciphers length / 8 whole blocks; out may equal in; a
  // trailing part shorter than a block is left untouched.
  void Encrypt(void* out, const void* in, std::size_t length) const;
  void Decrypt(void* out, const void* in, std::size_t length) const;

  // The container of a plain content (header, key check, chunked body; the
  // rounding bytes of the last chunk are zero).
  std::string EncryptToContainer(std::string_view plain) const;
  // The plain content of a container; false when the header is short, the
  // version is not 1, the key check fails or the body is shorter than the
  // plain size.
  bool DecryptContainer(std::string_view container, std::string* plain) const;

  // The same between files; the destination is replaced crash-safely, so on
  // failure it keeps what it held before.
  bool EncryptFile(const char* plainPath, const char* containerPath) const;
  bool DecryptFile(const char* containerPath, const char* plainPath) const;

 private:
  using Schedule = std::uint64_t[16];  // 48-bit subkeys, bit n - 1 holds bit n
  static void MakeSchedule(const unsigned char* half, Schedule& out);
  static std::uint64_t Block(std::uint64_t block, const Schedule& ks, bool encipher);
  std::uint64_t Cipher(std::uint64_t block, bool encipher) const;
  void Run(void* out, const void* in, std::size_t length, bool encipher) const;

  std::int32_t twoKey_ = 0;
  unsigned char key_[kDesMaxKey] = {};
  Schedule ks1_ = {};
  Schedule ks2_ = {};
  bool hasKey_ = false;
};
