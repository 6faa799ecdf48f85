/*
 * Enciphers and deciphers 8-byte blocks with DES in codebook mode, and wraps a plain content into
 * a container or unwraps it. The constructor turns the key into one or two schedules of sixteen
 * subkeys; Run then loads each block, passes it through Cipher, which calls Block once or three
 * times, and stores the result. The lookup tables are built from the standard's tables on first
 * use and shared read-only by the objects. The container methods add or check a header around the
 * enciphered body, and the file methods hold the whole file in memory while they work.
 */
#include "formula/DesEnc.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formula/IndexStoreFormat.h"
#include "platform/files/SaveFile.h"

// Bit n (1-based) of a value sits at bit n - 1 of the integer holding it: a
// little-endian load of 8 bytes puts bit (n - 1) mod 8 of byte (n - 1) div 8
// there, which is the numbering the file formats use.
namespace {

// The tables of the FIPS DES standard, laid out as printed there.
// clang-format off
constexpr std::uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of kIp: kIp's first entry takes bit 58 to place 1, and the 58th entry here is 1,
// which takes it back.
constexpr std::uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                  38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                  36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                  34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by giving each group of six its own four bits plus the neighbouring bit on
// either side, wrapping round: the first group is 32, 1, 2, 3, 4, 5.
constexpr std::uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Multiples of 8 are absent. In this file's numbering bit 8 is the top bit of the first byte, so
// the top bit of a key byte has no part in the subkeys.
constexpr std::uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries are at most 28 and so draw on C alone; the other 24 draw on D.
constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the width of a half, so the last round's halves are back where they
// started.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kSbox[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};
// clang-format on

template <std::size_t N>
std::uint64_t Permute(std::uint64_t in, const std::uint8_t (&table)[N]) {
  // Entry i names the 1-based input bit that lands at output bit i: kP begins with 16, so input
  // bit 15 of the integer moves to bit 0. Entries must lie in 1 to 64, as the entry less one is a
  // shift count.
  std::uint64_t out = 0;
  for (std::size_t i = 0; i < N; ++i) out |= ((in >> (table[i] - 1)) & 1u) << i;
  return out;
}

// Substitution box and P together: for group g and its six bits (b1 in bit 0),
// the 32-bit contribution after P.
using SpTable = std::array<std::array<std::uint32_t, 64>, 8>;
SpTable MakeSpTable() {
  SpTable sp{};
  for (int g = 0; g < 8; ++g) {
    for (unsigned x = 0; x < 64; ++x) {
      const unsigned b[6] = {x & 1, (x >> 1) & 1, (x >> 2) & 1, (x >> 3) & 1, (x >> 4) & 1, (x >> 5) & 1};
      // The outer two bits pick the row and the inner four the column. For g = 0 and x = 54 the
      // bits b1 to b6 are 0, 1, 1, 0, 1, 1, giving row 1, column 13 and the box value 5; kP then
      // sends its two set bits to bits 8 and 22, so the entry is 0x400100.
      const unsigned row = 2 * b[0] + b[5];
      const unsigned col = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
      // The box's value goes out least significant bit first.
      const std::uint64_t s = static_cast<std::uint64_t>(kSbox[g][row][col]) << (4 * g);
      sp[g][x] = static_cast<std::uint32_t>(Permute(s, kP));
    }
  }
  return sp;
}
// Built on the first call. The language runs the initialisation of a local static once even when
// threads arrive together, so objects on different threads can share the table; Ip, Fp and Expand
// rely on the same rule.
const SpTable& Sp() {
  static const SpTable table = MakeSpTable();
  return table;
}

// A permutation applied a byte at a time: for each input byte position and
// value, the output bits it gives. Bytes beyond `inBytes` are zero.
template <std::size_t N>
struct BytePermutation {
  // Splitting by bytes works because each output bit depends on one input bit: the result for a
  // word is the OR of the results for its bytes taken alone.
  std::uint64_t part[8][256];
  explicit BytePermutation(const std::uint8_t (&table)[N]) {
    for (int b = 0; b < 8; ++b) {
      for (unsigned v = 0; v < 256; ++v) part[b][v] = Permute(static_cast<std::uint64_t>(v) << (8 * b), table);
    }
  }
  // With inBytes = 4 the upper four lookups are skipped, which suits kE, whose entries stop at 32.
  std::uint64_t operator()(std::uint64_t in, int inBytes = 8) const {
    std::uint64_t out = 0;
    for (int b = 0; b < inBytes; ++b) out |= part[b][(in >> (8 * b)) & 0xFF];
    return out;
  }
};
const BytePermutation<64>& Ip() {
  static const BytePermutation<64> p(kIp);
  return p;
}
const BytePermutation<64>& Fp() {
  static const BytePermutation<64> p(kFp);
  return p;
}
const BytePermutation<48>& Expand() {
  static const BytePermutation<48> p(kE);
  return p;
}

// The round function: expand the half to 48 bits, mix in the subkey, then look up eight groups of
// six bits. Group 1, for example, is bits 6 to 11. The groups' outputs fall on separate bits
// because P is a permutation, so combining them by exclusive or loses nothing.
std::uint32_t F(std::uint32_t half, std::uint64_t subkey) {
  const std::uint64_t e = Expand()(half, 4) ^ subkey;
  const SpTable& sp = Sp();
  std::uint32_t out = 0;
  for (int g = 0; g < 8; ++g) out ^= sp[g][(e >> (6 * g)) & 63];
  return out;
}

// Assembles the value from the last byte down, so the result is little-endian on any machine and p
// needs no alignment.
std::uint64_t Load(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
void Store(std::uint64_t v, unsigned char* p) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutInt32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// The cast to unsigned char matters where char is signed: a byte of 0x80 or more would otherwise
// extend its sign over the higher bytes already gathered.
std::uint32_t GetInt32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

CDesEnc::CDesEnc(const char* key) {
  const std::size_t length = key ? std::strlen(key) : 0;
  if (length == 0 || length > kDesMaxKey) return;
  // key_ starts as zeros, so a short key is padded with zero bytes to the eight that MakeSchedule
  // reads. With 12 characters the second half is four characters and four zeros.
  std::memcpy(key_, key, length);
  MakeSchedule(key_, ks1_);
  if (length > 8) {
    twoKey_ = 1;
    MakeSchedule(key_ + 8, ks2_);
  }
  hasKey_ = true;
}

void CDesEnc::MakeSchedule(const unsigned char* half, Schedule& out) {
  constexpr std::uint32_t kMask28 = (1u << 28) - 1;
  // C occupies bits 0 to 27 and D bits 28 to 55, the layout that kPc2 expects when the halves are
  // joined again below.
  const std::uint64_t cd = Permute(Load(half), kPc1);
  std::uint32_t c = static_cast<std::uint32_t>(cd & kMask28);
  std::uint32_t d = static_cast<std::uint32_t>(cd >> 28);
  for (int i = 0; i < 16; ++i) {
    // A left rotation moves bit n + s to bit n, which is a right shift here.
    const int s = kShifts[i];
    // With s = 2, bits 0 and 1 wrap to 26 and 27, and the mask drops what the left shift pushes
    // past bit 27. The rotations accumulate from round to round, so the subkeys have to be made in
    // order.
    c = ((c >> s) | (c << (28 - s))) & kMask28;
    d = ((d >> s) | (d << (28 - s))) & kMask28;
    out[i] = Permute(static_cast<std::uint64_t>(c) | (static_cast<std::uint64_t>(d) << 28), kPc2);
  }
}

// Each round changes one half by a function of the other, which stays as it was; that is why a
// round can be undone without inverting F.
std::uint64_t CDesEnc::Block(std::uint64_t block, const Schedule& ks, bool encipher) {
  const std::uint64_t v = Ip()(block);
  std::uint32_t l = static_cast<std::uint32_t>(v);
  std::uint32_t r = static_cast<std::uint32_t>(v >> 32);
  if (encipher) {
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t t = l ^ F(r, ks[i]);
      l = r;
      r = t;
    }
  } else {
    // Takes the rounds back from the last to the first. After round i, l holds the old r, so r ^
    // F(l, ks[i]) restores the old l. Because the halves are not swapped at the end, this needs
    // its own loop and not just the subkeys in reverse.
    for (int i = 15; i >= 0; --i) {
      const std::uint32_t t = r ^ F(l, ks[i]);
      r = l;
      l = t;
    }
  }
  // The halves go into the final permutation as they are, left first.
  return Fp()(static_cast<std::uint64_t>(l) | (static_cast<std::uint64_t>(r) << 32));
}

// Two keys give encipher, decipher, encipher with the schedules 1, 2, 1. Flipping the direction of
// each step yields the exact inverse, since the order 1, 2, 1 reads the same backwards.
std::uint64_t CDesEnc::Cipher(std::uint64_t block, bool encipher) const {
  if (!twoKey_) return Block(block, ks1_, encipher);
  block = Block(block, ks1_, encipher);
  block = Block(block, ks2_, !encipher);
  return Block(block, ks1_, encipher);
}

void CDesEnc::Run(void* out, const void* in, std::size_t length, bool encipher) const {
  auto* dst = static_cast<unsigned char*>(out);
  const auto* src = static_cast<const unsigned char*>(in);
  // For length 20 the blocks at 0 and 8 are done and bytes 16 to 19 are not written. Each block is
  // loaded in full before it is stored, which allows ciphering in place.
  for (std::size_t i = 0; i + 8 <= length; i += 8) Store(Cipher(Load(src + i), encipher), dst + i);
}

void CDesEnc::Encrypt(void* out, const void* in, std::size_t length) const { Run(out, in, length, true); }
void CDesEnc::Decrypt(void* out, const void* in, std::size_t length) const { Run(out, in, length, false); }

std::string CDesEnc::EncryptToContainer(std::string_view plain) const {
  std::string out;
  const std::size_t whole = plain.size() / kContainerChunk * kContainerChunk;
  // The remainder after whole chunks is rounded up to blocks: 10250 bytes give whole = 10240 and,
  // for the other 10, tail = 16.
  const std::size_t tail = (plain.size() - whole + 7) / 8 * 8;
  out.reserve(kContainerHeaderSize + whole + tail);
  PutInt32(out, kContainerVersion);
  PutInt32(out, static_cast<std::uint32_t>(plain.size()));
  unsigned char check[kDesMaxKey];
  // The check is the zero-padded key enciphered with itself; with the two 4-byte integers it fills
  // the 24 header bytes.
  Encrypt(check, key_, sizeof check);
  out.append(reinterpret_cast<const char*>(check), sizeof check);
  const std::size_t bodyStart = out.size();
  out.append(plain);
  out.resize(bodyStart + whole + tail, '\0');
  // Chunks are ciphered on their own; with a block cipher in codebook mode
  // that is the same as ciphering the whole rounded body.
  Encrypt(out.data() + bodyStart, out.data() + bodyStart, out.size() - bodyStart);
  return out;
}

bool CDesEnc::DecryptContainer(std::string_view container, std::string* plain) const {
  if (!hasKey_ || container.size() < kContainerHeaderSize) return false;
  const auto version = static_cast<std::int32_t>(GetInt32(container.data()));
  const std::uint32_t plainSize = GetInt32(container.data() + 4);
  unsigned char check[kDesMaxKey];
  // Deciphering the check with the right key gives back that key, so a container made with another
  // key is refused before its body is touched.
  Decrypt(check, container.data() + 8, sizeof check);
  if (version != kContainerVersion || std::memcmp(check, key_, sizeof check) != 0) return false;
  // Every chunk is rounded up to whole blocks; a trailing part of a block
  // (a cut file) is not deciphered and does not count.
  const std::size_t body = (container.size() - kContainerHeaderSize) / 8 * 8;
  // As body is a multiple of 8, passing this test also means the last, partly used block is there
  // in full. For plainSize 10, a body of 15 bytes counts as 8 and fails.
  if (body < plainSize) return false;
  // plain is first written here, after the checks, so a refused container leaves it as it was.
  plain->assign(container.data() + kContainerHeaderSize, plainSize);
  std::string tail(8, '\0');
  const std::size_t whole = plainSize / 8 * 8;
  Decrypt(plain->data(), plain->data(), whole);
  // The last block goes through a buffer because plain has no room for its padding: with plainSize
  // 21, 16 bytes are deciphered in place and 5 copied from tail.
  if (whole < plainSize) {
    Decrypt(tail.data(), container.data() + kContainerHeaderSize + whole, 8);
    std::memcpy(plain->data() + whole, tail.data(), plainSize - whole);
  }
  return true;
}

bool CDesEnc::EncryptFile(const char* plainPath, const char* containerPath) const {
  std::string plain;
  if (!hasKey_ || !containerPath || !ReadFileContents(plainPath, &plain)) return false;
  // The header stores the plain size in 32 bits, so a larger file would not fit its own
  // description.
  if (plain.size() > UINT32_MAX) return false;
  return platform::SaveFileContents(containerPath, EncryptToContainer(plain));
}

bool CDesEnc::DecryptFile(const char* containerPath, const char* plainPath) const {
  std::string container;
  std::string plain;
  if (!hasKey_ || !plainPath || !ReadFileContents(containerPath, &container)) return false;
  // The destination is not touched until the whole container has been checked and deciphered.
  if (!DecryptContainer(container, &plain)) return false;
  return platform::SaveFileContents(plainPath, plain);
}
