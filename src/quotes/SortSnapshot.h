// The quote server's ranking answer (a sort snapshot): which columns sort
// locally and which through the server, the id the server is asked for, the
// record size of each answer and the sort value each row gets from its
// record. The records come from the server: their instrument keys are
// checked against the market tables before anything is looked up or written.
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/RowSorts.h"

// Columns sorted from the records the program holds (0, 1, 9, 46-53, 57).
bool IsLocalSortColumn(int column);
// Columns whose answer is not read at all (0, 1, 9, 30-33).
bool IsSkippedSnapshotColumn(int column);
// The column the server ranks by: 22 as 7, 23/54/55/56/58 as 10.
int ServerSortId(int column);
// Bytes per record of the answer for the column: 15, 11 or 8 (0 when skipped).
int SnapshotRecordSize(int column);
// The value a row keeps when its record is missing or gives none.
double SnapshotDefault(int column, int direction);
// A value computed from an answer takes part in a ranking only when it is
// finite and within the defaults' +/-1e15: a NaN would break the sort's
// order and a larger value would rank past the rows that have none.
bool IsRankableValue(double v);

// Fills values[0 .. count) for the rows from the answer's bytes, each record
// for the row of the instrument it names; a row without a record keeps the
// default. Column 21 also writes the quick change of each matched record
// into the quote record it names. False
// (nothing filled) for a skipped column.
bool SnapshotValues(const std::uint8_t* bytes, std::size_t size, int column, int direction, const ReportRow* rows,
                    int count, double* values);

// One record of a ranking answer: market index, code index, then up to three
// 32-bit floats (record sizes 8, 11 and 15).
struct SnapshotRecord {
  std::uint8_t market;
  std::uint16_t index;
  float a, b, c;
};
SnapshotRecord DecodeSnapshotRecord(const std::uint8_t* p, int size);

// The bytes of an answer file, at most `limit` of them (empty when it cannot
// be opened).
std::vector<std::uint8_t> ReadAnswerFile(const std::string& path, std::size_t limit);

// `code` is a whole item of the comma-separated list (not merely inside one).
bool IsHiddenCode(std::string_view list, std::string_view code);
