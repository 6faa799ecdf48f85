/*
 * Reads a dBASE III file into memory in one go and serves its fields as text. Open runs Load for
 * the header, descriptors and records, then BuildFields for the field positions, and on failure
 * resets the table through Close. After that, data moves in two copies: GoToRecord puts a record
 * into recordBuffer_, and ReadField cuts one field from it into textBuffer_. The text buffer is
 * shared, so a value must be used or copied before the next field is read.
 */
#include "core/TDbfTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/FileHelpers.h"
#include "platform/text/GbkText.h"

namespace {

// Header layout of dBASE III: record count at 4, header length at 8, record length at 10.
constexpr int kDescriptorsOffset = 32;
constexpr int kMinHeaderLength = 33;  // 32-byte header and the 0x0D terminator
// Field text is at most 255 bytes; buffers keep that much room past a record.
constexpr int kFieldRoom = 256;

// The top byte is widened to unsigned first: shifted as an int, a value of 128 or more would reach
// the sign bit.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }
int Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// Leading blanks, an optional sign, then digits; stops at anything else.
long long ParseDecimal(const char* text) {
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Stops before the next digit could overflow, keeping the digits read so far.
    if (value > (std::numeric_limits<long long>::max() - 9) / 10) break;
    value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

}  // namespace

TDbfTable::TDbfTable(const char* path) {
  // path_ starts zeroed and its last byte is not written, so a longer path is cut but stays
  // terminated.
  if (path != nullptr) std::strncpy(path_, path, kPathSize - 1);
}

TDbfTable::~TDbfTable() { Close(); }

bool TDbfTable::Open(bool keepOpen) {
  if (open_) return true;
  const platform::FileHandle fd = OpenFileByMode(path_, "r+b");
  if (fd < 0) return false;
  if (!Load(fd) || !BuildFields()) {
    // file_ is not set yet, so Close alone would leave this handle open.
    CloseFile(fd);
    Close();
    return false;
  }
  if (keepOpen) {
    file_ = fd;
  } else {
    CloseFile(fd);
  }
  open_ = true;
  currentRecord_ = -1;
  // Needs open_ set first, as GoToRecord refuses a closed table. A table without records ends up
  // with current record 0.
  if (!GoToRecord(0)) currentRecord_ = 0;
  return true;
}

bool TDbfTable::Load(platform::FileHandle fd) {
  if (ReadRecords(fd, header_, 1, kHeaderSize) != kHeaderSize) return false;
  const int headerLength = Le16(header_ + 8);
  recordLength_ = Le16(header_ + 10);
  if (headerLength < kMinHeaderLength || recordLength_ == 0) return false;
  // A header of 97 bytes holds (97 - 33) / 32 = 2 fields.
  fieldCount_ = (headerLength - kMinHeaderLength) / TDbfField::kDescriptorSize;
  if (fieldCount_ > kMaxFields) return false;
  const std::int64_t fileSize = platform::FileSize(fd);
  if (fileSize < headerLength) return false;

  // Counts whole records; the smaller of this and the header's count is loaded. A file of 1000
  // bytes with a 97-byte header and 30-byte records holds 30, so a header count of 40 still loads
  // 30.
  const std::int64_t recordsInFile = (fileSize - headerLength) / recordLength_;
  loadedRecords_ = static_cast<int>(std::min<std::int64_t>(recordsInFile, Le32(header_ + 4)));
  loadedRecords_ = std::min(loadedRecords_, std::numeric_limits<int>::max() / recordLength_);

  descriptors_.assign(static_cast<std::size_t>(fieldCount_) * TDbfField::kDescriptorSize, 0);
  records_.assign(static_cast<std::size_t>(loadedRecords_) * recordLength_, 0);
  recordBuffer_.assign(recordLength_ + kFieldRoom, 0);
  textBuffer_.assign(recordLength_ + kFieldRoom, 0);
  if (SeekFile(fd, kDescriptorsOffset, 0) != kDescriptorsOffset ||
      ReadRecords(fd, descriptors_.data(), 1, descriptors_.size()) != descriptors_.size())
    return false;
  return SeekFile(fd, headerLength, 0) == headerLength &&
         ReadRecords(fd, records_.data(), 1, records_.size()) == records_.size();
}

// Fields follow the deletion flag back to back; a field running past the
// record length means a corrupt header.
bool TDbfTable::BuildFields() {
  int offset = 1;
  for (int i = 0; i < fieldCount_; ++i) {
    auto field = std::make_unique<TDbfField>(&descriptors_[std::size_t(i) * TDbfField::kDescriptorSize], offset);
    offset += field->length;
    // This check keeps ReadField inside the record. Lengths 4 and 8 put the fields at 1 and 5 and
    // need a record length of at least 13.
    if (offset > recordLength_) return false;
    fields_.push_back(std::move(field));
  }
  return true;
}

// Also works on a table that is not open, since CloseFile ignores kNoFile. Pointers from GetField
// and GetFieldValue must not be used afterwards.
void TDbfTable::Close() {
  CloseFile(file_);
  file_ = platform::kNoFile;
  fields_.clear();
  descriptors_.clear();
  records_.clear();
  recordBuffer_.clear();
  textBuffer_.clear();
  fieldCount_ = 0;
  recordLength_ = 0;
  loadedRecords_ = 0;
  currentRecord_ = 0;
  open_ = false;
}

const TDbfField* TDbfTable::GetField(int index) const {
  return index >= 0 && index < fieldCount_ && open_ ? fields_[index].get() : nullptr;
}

int TDbfTable::FindField(const char* name) const {
  if (name == nullptr || !open_) return -1;
  for (int i = 0; i < fieldCount_; ++i) {
    if (platform::GbkEqualsNoCase(fields_[i]->name, name)) return i;
  }
  return -1;
}

bool TDbfTable::GoToRecord(int i) {
  if (!open_ || i < 0 || i >= loadedRecords_) return false;
  std::memcpy(recordBuffer_.data(), &records_[std::size_t(i) * recordLength_], recordLength_);
  currentRecord_ = i;
  return true;
}

bool TDbfTable::ReadField(int index) {
  const TDbfField* field = GetField(index);
  if (field == nullptr) return false;
  std::memcpy(textBuffer_.data(), recordBuffer_.data() + field->offset, field->length);
  textBuffer_[field->length] = 0;
  return true;
}

const char* TDbfTable::GetFieldValue(const char* name) {
  return ReadField(FindField(name)) ? textBuffer_.data() : nullptr;
}

int TDbfTable::FindLastNotAbove(const char* name, long long value) {
  const int index = FindField(name);
  if (index < 0) return -1;
  const int previous = currentRecord_;
  for (int i = 0; i < loadedRecords_; ++i) {
    GoToRecord(i);
    ReadField(index);
    // The scan ends at the first larger value and leaves that record current: with 100, 200, 300
    // and a value of 250 it returns 1 while record 2 is current.
    if (value < ParseDecimal(textBuffer_.data())) return i - 1;
  }
  GoToRecord(previous);
  return loadedRecords_ - 1;
}
