// One field of a dBASE III table: its 32-byte descriptor as read, and where the
// field lies in a record (offsets are recomputed from the lengths, after the
// deletion-flag byte; the file's own offsets are not trusted).
#pragma once

#include <cstdint>
#include <cstring>

struct TDbfField {
  static constexpr int kDescriptorSize = 32;
  static constexpr int kNameSize = 11;

  TDbfField(const unsigned char* descriptorBytes, int fieldOffset) : offset(fieldOffset) {
    std::memcpy(descriptor, descriptorBytes, kDescriptorSize);
    std::memcpy(name, descriptorBytes, kNameSize);
    name[kNameSize] = 0;
    type = static_cast<char>(descriptorBytes[11]);
    length = descriptorBytes[16];
    decimals = descriptorBytes[17];
  }

  unsigned char descriptor[kDescriptorSize];
  char name[kNameSize + 1];
  char type;
  int offset;
  int length;
  int decimals;
};
