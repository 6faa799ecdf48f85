// The eleven column schemes of the quote lists (one per kind of market or
// block), read once per process from the user's SETTING.INI with the
// install-wide file as fallback, changed by column drags and the scheme
// dialog, and written back when the main window closes. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

struct BlockRecord;

inline constexpr int kSchemeCount = 11;
inline constexpr int kMaxSchemeColumns = 64;

struct ColumnScheme {
  std::int32_t count = 0;
  std::int32_t ids[kMaxSchemeColumns];
  std::int32_t widths[kMaxSchemeColumns];  // in digits
  std::int32_t sortColumn = 0;
  std::int32_t fixedCount = 0;
};

struct ColumnSchemeTable {
  ColumnScheme schemes[kSchemeCount];
};

// The column list a scheme falls back to when neither file has its section:
// the pane's own (for a new pane the quote list defaults).
struct PaneColumns {
  int count = 0;
  const std::uint8_t* ids = nullptr;
  int fixedCount = 0;
};

// The table, or null before the first load (or after a failed allocation).
ColumnSchemeTable* ColumnSchemes();
// Creates and loads the table when it does not exist yet.
void LoadColumnTables(const PaneColumns& fallback);
// Writes every scheme to the user's SETTING.INI; nothing without a table.
void SaveColumnTables();
void FreeColumnTables();

// The scheme of a block (null: no block), by its type, market kind and name.
int ColumnSchemeForBlock(const BlockRecord* block);
// The market kind of a block's market, -1 for none (no block, a system or
// user block, or a market index outside the table).
int BlockMarketType(const BlockRecord* block);

// Moves the entry at `from` to `to`, shifting those between (column drags).
void MoveSchemeColumn(ColumnScheme& scheme, int from, int to);
