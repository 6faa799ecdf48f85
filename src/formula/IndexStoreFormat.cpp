/*
 * Turns indicator definitions into stored bytes and back, and holds the byte and file primitives
 * this needs. ReadIndexEntry consumes the fields in exactly the order AppendIndexEntry writes
 * them, so a change to one needs the same change in the other. StoreReader moves its position only
 * when a read succeeds, and a refused length or a short read ends the entry as damaged.
 */
#include "formula/IndexStoreFormat.h"

#include <cstring>

#include "formula/FormulaCompiler.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkText.h"

bool StoreReader::Read(void* out, std::size_t n) {
  // Compared with what remains instead of adding n to pos_, where a huge n could wrap around.
  if (n > Remaining()) return false;
  if (n) std::memcpy(out, bytes_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool StoreReader::ReadInt32(std::int32_t* out) {
  unsigned char b[4];
  if (!Read(b, 4)) return false;
  *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

// The view points into the reader's source bytes and is valid only as long as they are.
bool StoreReader::Take(std::size_t n, std::string_view* out) {
  if (n > Remaining()) return false;
  *out = bytes_.substr(pos_, n);
  pos_ += n;
  return true;
}

// On failure *out may already be resized or partly filled, so callers must go by the result and
// not by the text.
bool ReadFileContents(const char* path, std::string* out) {
  platform::FileHandle fd =
      platform::OpenFile(path ? path : "", platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return false;
  const std::int64_t size = platform::FileSize(fd);
  bool ok = size >= 0;
  if (ok) {
    out->resize(static_cast<std::size_t>(size));
    ok = platform::ReadAll(fd, out->data(), out->size()) == size;
  }
  platform::CloseFileHandle(fd);
  return ok;
}

void AppendInt32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(u >> (8 * i)));
}

namespace {

void AppendText(std::string& out, const char* text, std::size_t limit) {
  // An unterminated field ends at limit. The NUL is not stored: "MA" becomes the bytes 2, 0, 0, 0
  // and the two letters.
  const std::size_t n = strnlen(text, limit);
  AppendInt32(out, static_cast<std::int32_t>(n));
  out.append(text, n);
}

// A length field: not negative, within the cap and within what remains.
bool TakeText(StoreReader& in, std::int32_t cap, std::string_view* out) {
  std::int32_t n = 0;
  return in.ReadInt32(&n) && n >= 0 && n <= cap && in.Take(static_cast<std::size_t>(n), out);
}

// Text up to its first NUL (the stored text ends there for every reader).
std::string_view UpToNul(std::string_view text) { return text.substr(0, strnlen(text.data(), text.size())); }

void CopyField(std::string_view stored, char* field, std::size_t size) {
  platform::GbkCopyToField(UpToNul(stored), field, size);
}

}  // namespace

void AppendIndexEntry(std::string& out, const CVxIndex& d) {
  out.append(d.name, sizeof d.name);
  out.append(d.password, sizeof d.password);
  AppendText(out, d.description, sizeof d.description);
  // Capped so that the count written is one ReadIndexEntry accepts.
  const std::uint32_t params = d.paramCount < kMaxIndexParams ? d.paramCount : kMaxIndexParams;
  AppendInt32(out, static_cast<std::int32_t>(params));
  // The records go out as raw memory, so the layout of CVxIndexParam is part of the file format.
  out.append(reinterpret_cast<const char*>(d.params), params * sizeof(CVxIndexParam));
  AppendText(out, d.Formula(), kMaxStoredText);
  AppendText(out, d.Usage(), kMaxStoredText);
  AppendInt32(out, static_cast<std::int32_t>(d.flags));
}

EntryRead ReadIndexEntry(StoreReader& in, CVxIndex* d) {
  d->Clear();
  std::string_view field;
  if (!in.Take(kIndexNameSize, &field)) return EntryRead::kDamaged;
  CopyField(field, d->name, sizeof d->name);
  if (!in.Take(kIndexPasswordSize, &field)) return EntryRead::kDamaged;
  CopyField(field, d->password, sizeof d->password);
  if (!TakeText(in, kMaxStoredDescription, &field)) return EntryRead::kDamaged;
  CopyField(field, d->description, sizeof d->description);

  std::int32_t params = 0;
  if (!in.ReadInt32(&params) || params < 0 || params > kMaxIndexParams) return EntryRead::kDamaged;
  for (std::int32_t i = 0; i < params; ++i) {
    CVxIndexParam record;
    if (!in.Read(&record, sizeof record)) return EntryRead::kDamaged;
    // The bytes come straight from the file and may lack a terminator.
    record.name[sizeof record.name - 1] = '\0';
    d->AddParam(record);  // a repeated name is refused, as the editor refuses it
  }

  std::string_view formula, usage;
  if (!TakeText(in, kMaxStoredText, &formula)) return EntryRead::kDamaged;
  // A failed compilation does not return yet: usage and flags are still consumed, so that the
  // reader stands behind the whole entry when kCompileFailed is returned.
  const bool compiled = CompileFormula(d, std::string(UpToNul(formula)).c_str(), true);
  if (!TakeText(in, kMaxStoredText, &usage)) return EntryRead::kDamaged;
  std::int32_t flags = 0;
  if (!in.ReadInt32(&flags)) return EntryRead::kDamaged;
  if (!compiled) return EntryRead::kCompileFailed;
  d->SetUsage(std::string(UpToNul(usage)).c_str());
  // Set after compiling, so the stored flags replace any set on the way.
  d->flags = static_cast<std::uint32_t>(flags);
  return EntryRead::kOk;
}
