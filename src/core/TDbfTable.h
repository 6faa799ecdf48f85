// A dBASE III table loaded whole into memory (the broker list of the chart
// side panel). Refuses truncated, oversized and corrupt files: Open returns
// false and the table stays closed; no read leaves the loaded bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/TDbfField.h"
#include "platform/files/FileApi.h"

class TDbfTable {
 public:
  static constexpr int kMaxFields = 256;
  static constexpr int kPathSize = 260;
  static constexpr int kHeaderSize = 16;

  explicit TDbfTable(const char* path);
  ~TDbfTable();
  TDbfTable(const TDbfTable&) = delete;
  TDbfTable& operator=(const TDbfTable&) = delete;

  // Loads the table; keeps the file open when `keepOpen`. True at once when open.
  bool Open(bool keepOpen);
  void Close();
  bool IsOpen() const { return open_; }

  int GetFieldCount() const { return fieldCount_; }
  int GetRecordLength() const { return recordLength_; }
  int GetRecordCount() const { return loadedRecords_; }
  int GetCurrentRecord() const { return currentRecord_; }
  const TDbfField* GetField(int index) const;

  // Field index by name (case-insensitive), -1 when absent.
  int FindField(const char* name) const;
  // Makes record i current; false when not open or i is not a loaded record.
  bool GoToRecord(int i);
  // Puts the field's bytes of the current record, NUL-terminated and with
  // trailing blanks kept, into the text buffer. False for an invalid index.
  bool ReadField(int index);
  // The text buffer after ReadField, null for a name that is not a field.
  const char* GetFieldValue(const char* name);
  // Scanning from record 0: the index of the record before the first whose
  // field (a decimal integer) exceeds `value`; the last record when none
  // does (the current record is then left as it was); -1 when the name is
  // not a field or the first record already exceeds the value.
  int FindLastNotAbove(const char* name, long long value);

 private:
  bool Load(platform::FileHandle fd);
  bool BuildFields();

  char path_[kPathSize] = {};
  platform::FileHandle file_ = platform::kNoFile;
  int currentRecord_ = 0;
  std::uint8_t header_[kHeaderSize] = {};
  std::vector<unsigned char> descriptors_;
  std::vector<unsigned char> records_;
  std::vector<char> recordBuffer_;
  std::vector<char> textBuffer_;
  bool open_ = false;
  std::vector<std::unique_ptr<TDbfField>> fields_;
  int fieldCount_ = 0;
  int recordLength_ = 0;
  int loadedRecords_ = 0;
};
