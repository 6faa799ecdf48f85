// The formula cipher against known answers from an independent implementation
// (data/make_cipher_vectors.py), and its container file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "IndexStoreTestSupport.h"
#include "formula/DesEnc.h"

using namespace index_test;

namespace {

// A lone "-" stands for no bytes, because Vectors() splits each row at whitespace and an empty
// column would shift the ones after it. Digits are taken in pairs, so "0aff" gives the two bytes
// 0x0A and 0xFF; an odd last digit is dropped, and a pair that does not start with a hex digit
// makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string out;
  if (hex == "-") return out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The key stays as the text read from the row, while plain and expected hold decoded bytes and may
// contain zeros. The kind "block" selects the raw cipher calls; any other kind is tested as a
// container.
struct Vector {
  std::string kind, key, plain, expected;
};

// A file that cannot be opened gives an empty list and no error here, so the caller has to check
// how many rows it got.
std::vector<Vector> Vectors() {
  const char* dataDir = std::getenv("KALO_TEST_DATA_DIR");
  std::ifstream in(std::string(dataDir ? dataDir : "tests/formula/data") + "/cipher_vectors.txt");
  std::vector<Vector> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    Vector v;
    std::string plain, expected;
    row >> v.kind >> v.key >> plain >> expected;
    v.plain = FromHex(plain);
    v.expected = FromHex(expected);
    out.push_back(v);
  }
  return out;
}

TEST(DesEnc, KnownAnswersOfBlocksAndContainers) {
  const std::vector<Vector> vectors = Vectors();
  // Without this minimum a missing data file would let the loop below pass without testing
  // anything.
  ASSERT_GE(vectors.size(), 20u);
  for (const Vector& v : vectors) {
    CDesEnc cipher(v.key.c_str());
    ASSERT_TRUE(cipher.HasKey()) << v.key;
    if (v.kind == "block") {
      std::string buffer = v.plain;
      cipher.Encrypt(buffer.data(), buffer.data(), buffer.size());  // in place
      EXPECT_EQ(buffer, v.expected) << v.key;
      cipher.Decrypt(buffer.data(), buffer.data(), buffer.size());
      EXPECT_EQ(buffer, v.plain) << v.key;
    } else {
      EXPECT_EQ(cipher.EncryptToContainer(v.plain), v.expected) << v.key;
      // The old content must be replaced rather than appended to, also when the expected plain
      // text is empty.
      std::string plain = "junk";
      EXPECT_TRUE(cipher.DecryptContainer(v.expected, &plain)) << v.key;
      EXPECT_EQ(plain, v.plain);
    }
  }
}

TEST(DesEnc, CodebookModeAndTrailingBytes) {
  CDesEnc cipher("7Q42MWRTZ5KHX83J");
  // Two equal blocks of 8 bytes and a tail of 3, 19 bytes in all. The output is filled with dots
  // so that bytes the cipher never wrote can be recognised.
  std::string buffer = std::string("ABCDEFGH") + "ABCDEFGH" + "xyz";
  std::string out(buffer.size(), '.');
  cipher.Encrypt(out.data(), buffer.data(), buffer.size());
  EXPECT_EQ(out.substr(0, 8), out.substr(8, 8));  // same block, same cipher text
  EXPECT_NE(out.substr(0, 8), "ABCDEFGH");
  EXPECT_EQ(out.substr(16), "...");  // a part shorter than a block is not touched
}

TEST(DesEnc, RefusedKeysLeaveNoKey) {
  // The last key has 17 characters, one more than the 16-character key accepted below.
  for (const char* key : {static_cast<const char*>(nullptr), "", "12345678901234567"}) {
    CDesEnc cipher(key);
    EXPECT_FALSE(cipher.HasKey()) << (key ? key : "null");
    std::string plain;
    EXPECT_FALSE(cipher.DecryptContainer(CDesEnc("A").EncryptToContainer("x"), &plain));
  }
  EXPECT_TRUE(CDesEnc("1234567890123456").HasKey());
  // Only the ninth character and seven zero bytes make the second half.
  EXPECT_EQ(CDesEnc("123456789").EncryptToContainer("abcdefgh"),
            CDesEnc(std::string("123456789\0\0\0\0\0\0\0", 16).c_str()).EncryptToContainer("abcdefgh"));
}

// A container is a 24-byte header and the plain text rounded up to whole 8-byte blocks: 5 bytes
// give 24 + 8 = 32, and 10241 give 24 + 10240 + 8. An empty file still gets its header.
TEST(DesEnc, ContainerFilesOfEverySize) {
  TempFolder dir;
  CDesEnc cipher("7Q42MWRTZ5KHX83J");
  struct Case {
    std::size_t plain, container;
  };
  for (const Case c : {Case{0, 24}, Case{5, 32}, Case{10240, 24 + 10240}, Case{10241, 24 + 10240 + 8},
                       Case{20480, 24 + 20480}, Case{25000, 24 + 20480 + 4520}}) {
    std::string plain(c.plain, '\0');
    // The step 7 is odd, so the pattern passes through all 256 byte values, zero included, before
    // it repeats.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + 3);
    WriteBytes(dir.path("plain"), plain);
    ASSERT_TRUE(cipher.EncryptFile(dir.path("plain").c_str(), dir.path("box").c_str())) << c.plain;
    const std::string box = ReadBytes(dir.path("box"));
    EXPECT_EQ(box.size(), c.container) << c.plain;
    // The header starts with the value 1 and then the plain size, four bytes each, low byte first.
    // The size is compared through the memory of c.plain, which relies on a little-endian host.
    EXPECT_EQ(box.substr(0, 8), std::string("\1\0\0\0", 4) + std::string(reinterpret_cast<const char*>(&c.plain), 4));
    ASSERT_TRUE(cipher.DecryptFile(dir.path("box").c_str(), dir.path("back").c_str())) << c.plain;
    EXPECT_EQ(ReadBytes(dir.path("back")), plain) << c.plain;
  }
}

TEST(DesEnc, DamagedContainersAreRefusedAndTheTargetKept) {
  TempFolder dir;
  CDesEnc cipher("7Q42MWRTZ5KHX83J");
  const std::string good = cipher.EncryptToContainer(std::string(100, 'x'));
  std::string badVersion = good;
  badVersion[0] = 2;
  std::string badCheck = good;
  badCheck[12] ^= 1;
  std::string hugeSize = good;
  // Byte 7 is the highest byte of the stored plain size, so 100 becomes 0x7F000064, far more than
  // the 104 body bytes present.
  hugeSize[7] = '\x7f';
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const Case& c : {Case{"short header", good.substr(0, 23)}, Case{"bad version", badVersion},
                        Case{"key check", badCheck}, Case{"short body", good.substr(0, good.size() - 8)},
                        Case{"cut inside a block", good.substr(0, good.size() - 3)},
                        Case{"plain size beyond the body", hugeSize}, Case{"empty", ""}}) {
    std::string plain;
    EXPECT_FALSE(cipher.DecryptContainer(c.bytes, &plain)) << c.what;
    WriteBytes(dir.path("box"), c.bytes);
    // The target exists beforehand, so a refused container that still truncated or replaced it
    // would show.
    WriteBytes(dir.path("out"), "before");
    EXPECT_FALSE(cipher.DecryptFile(dir.path("box").c_str(), dir.path("out").c_str())) << c.what;
    EXPECT_EQ(ReadBytes(dir.path("out")), "before") << c.what;
  }
  std::string plain;
  EXPECT_FALSE(CDesEnc("QWHZRMTKX46VB2LN").DecryptContainer(good, &plain)) << "another key";
  EXPECT_FALSE(cipher.DecryptFile(dir.path("missing").c_str(), dir.path("out").c_str()));
  EXPECT_FALSE(cipher.EncryptFile(dir.path("missing").c_str(), dir.path("out").c_str()));
}

}  // namespace
