/*
 * Reads and writes the binary formats that resources use: the ZVRS resource directory, string
 * blocks, uncompressed bitmaps, version information and icon groups, and finds named sections in
 * ELF files. Input may be damaged, so offsets and sizes are compared with the bytes at hand before
 * they are followed, and a violation ends in Fail as EInvalidResource; a resource or section that
 * is merely absent comes back as nullopt or nullptr. Parse, FindResourceIn and ReadResourceAt
 * share one checker, ScanDirectory, which asks a TDirBytes for a prefix of the directory, taken
 * from memory or through a read callback. The functions keep no state between calls, and spans
 * they return point into the caller's bytes, which have to stay alive as long.
 */
#include "rtl/Resources.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace System {

using SysUtils::EInvalidResource;
using SysUtils::Format;

namespace {

// Being noreturn, it can end a branch that has no value to give, such as the default case in
// DibPixel.
[[noreturn]] void Fail(const String& message) { throw EInvalidResource(message); }

// Numbers for messages. Format's %d takes 64-bit signed values; sizes and
// offsets from a file can use all 64 bits, so they go in as text.
String Num(std::uint64_t v) { return std::to_string(v); }

// Little-endian access to outside bytes. Every read checks its own bounds, so
// a caller's arithmetic mistake becomes an exception instead of a stray read.
class TLeReader {
 public:
  // Both the bytes and the text are borrowed, not copied. The text becomes the start of each error
  // message, so callers pass a string literal.
  TLeReader(TByteSpan bytes, const char* what) : FBytes(bytes), FWhat(what) {}

  std::size_t Size() const { return FBytes.size(); }
  TByteSpan Bytes() const { return FBytes; }

  // True when [offset, offset + count) lies inside the bytes; no overflow for
  // any operands.
  bool Fits(std::uint64_t offset, std::uint64_t count) const {
    // The subtraction runs only after the first test has shown that it cannot wrap. With 10 bytes,
    // offset 8 and count 3, it compares 3 with 2 and refuses, where offset + count could wrap for
    // huge operands.
    return offset <= FBytes.size() && count <= FBytes.size() - offset;
  }
  void Need(std::uint64_t offset, std::uint64_t count, const char* item) const {
    if (!Fits(offset, count))
      Fail(Format("%s: %s (%s bytes at offset %s) runs past the end of the %s bytes",
                  {FWhat, item, Num(count), Num(offset), Num(FBytes.size())}));
  }
  std::uint8_t U8(std::uint64_t offset) const {
    Need(offset, 1, "a field");
    return FBytes[offset];
  }
  std::uint16_t U16(std::uint64_t offset) const {
    Need(offset, 2, "a field");
    // The shift binds tighter than the or, so the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(FBytes[offset] | FBytes[offset + 1] << 8);
  }
  std::uint32_t U32(std::uint64_t offset) const {
    Need(offset, 4, "a field");
    std::uint32_t v = 0;
    // Runs from the last byte to the first, because the last one is the most significant: 78 56 34
    // 12 gives 0x12345678 on a host of either byte order.
    for (int i = 3; i >= 0; --i) v = v << 8 | FBytes[offset + i];
    return v;
  }
  std::uint64_t U64(std::uint64_t offset) const {
    Need(offset, 8, "a field");
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | FBytes[offset + i];
    return v;
  }
  TByteSpan Slice(std::uint64_t offset, std::uint64_t count, const char* item) const {
    Need(offset, count, item);
    return FBytes.subspan(offset, count);
  }

 private:
  TByteSpan FBytes;
  // Names the kind of input in error messages.
  const char* FWhat;
};

class TLeWriter {
 public:
  TBytes& Bytes() { return FBytes; }
  std::size_t Size() const { return FBytes.size(); }
  void U8(std::uint8_t v) { FBytes.push_back(v); }
  void U16(std::uint16_t v) {
    FBytes.push_back(static_cast<std::uint8_t>(v));
    FBytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<std::uint8_t>(v >> 8 * i));
  }
  // Overwrites two bytes that were written before and checks no bounds, so the caller must have
  // put a placeholder there. TVerWriter::End fills in block lengths this way.
  void Put16(std::size_t offset, std::uint16_t v) {
    FBytes[offset] = static_cast<std::uint8_t>(v);
    FBytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void Put32(std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes[offset + i] = static_cast<std::uint8_t>(v >> 8 * i);
  }
  void Append(TByteSpan bytes) { FBytes.insert(FBytes.end(), bytes.begin(), bytes.end()); }
  void Text16(std::u16string_view s) {
    for (char16_t c : s) U16(static_cast<std::uint16_t>(c));
  }
  // Pads relative to the start of the buffer. Offsets in the output are multiples of four only
  // because each writer starts its format at position 0 of a fresh TLeWriter.
  void Align4() {
    while (FBytes.size() % 4) FBytes.push_back(0);
  }

 private:
  TBytes FBytes;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
constexpr std::uint64_t Align4(std::uint64_t v) { return (v + 3) & ~std::uint64_t(3); }

// Bytes above 0x7E fail whether char is signed or not: as negative values they fail the first
// test, as large ones the second.
bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// A name is stored exactly as TResId makes it, so that a parsed entry equals
// the TResId that a caller looks it up with.
// What TResId keeps as a name: printable ASCII without lower-case letters,
// and not a number written "#N".
bool IsCanonicalName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!IsPrintableAscii(c) || (c >= 'a' && c <= 'z')) return false;
  // "#12" is refused because TResId would turn it into the number 12 and never look for it as a
  // name. "#" alone and "#1A" stay names.
  const bool numeric = name.size() > 1 && name[0] == '#' &&
                       std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
  return !numeric;
}

// Id and Name can be set separately, so an input may hold combinations that the directory cannot
// express. After the first test, a nonzero Id implies an empty name, and the last test needs to
// look only at ids without a number. The index is the position in the caller's list.
void CheckResId(const TResId& id, const char* what, std::size_t index) {
  if (id.Id != 0 && !id.Name.empty())
    Fail(Format("Resource %d: the %s has both a number and a name", {static_cast<long long>(index), what}));
  if (id.Id == 0 && id.Name.empty())
    Fail(Format("Resource %d: the %s has neither a number (0 is none) nor a name", {static_cast<long long>(index), what}));
  if (id.Id == 0 && !IsCanonicalName(id.Name))
    Fail(Format("Resource %d: the %s '%s' is not an upper-case printable ASCII name",
                {static_cast<long long>(index), what, id.Name}));
}

using TResKey = std::tuple<std::uint16_t, String, std::uint16_t, String>;
// Number and name are separate fields of the key, so the number 5 and the name "5" are different
// resources.
TResKey KeyOf(const TResId& type, const TResId& name) { return {type.Id, type.Name, name.Id, name.Name}; }

}  // namespace

// Takes an int so that 65536 or -1 is refused instead of being cut to 16 bits. 0 is accepted
// although it means "no number": IdOf starts from it before filling in a name.
TResId::TResId(int id) {
  if (id < 0 || id > 0xFFFF) Fail(Format("Resource number %d is out of range (0 to 65535)", {id}));
  Id = static_cast<std::uint16_t>(id);
}

// A null pointer becomes the empty name, which is neither a number nor a name;
// WriteResourceDirectory refuses such an id.
TResId::TResId(const char* name) : TResId(String(name ? name : "")) {}

// Text of the form "#N" becomes a number, so "#7" equals TResId(7); other text becomes an
// upper-cased name. "#0" yields Id 0 with an empty name, the same as no id.
TResId::TResId(const String& name) {
  bool numeric = name.size() > 1 && name[0] == '#' &&
                 std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!numeric) {
    Name = SysUtils::UpperCase(name);
    return;
  }
  std::uint32_t value = 0;
  // The range is tested after each digit, so value never exceeds 65535 * 10 + 9 before it is
  // refused, and a long run of digits cannot wrap around 32 bits.
  for (std::size_t i = 1; i < name.size(); ++i) {
    value = value * 10 + static_cast<std::uint32_t>(name[i] - '0');
    if (value > 0xFFFF) Fail(Format("Resource number %s is out of range (0 to 65535)", {name}));
  }
  Id = static_cast<std::uint16_t>(value);
}

// A named type has Id 0 and reaches the default case, which shows its name.
String TResId::TypeText() const {
  switch (Id) {
    case RT_RCDATA: return "RCDATA";
    case RT_BITMAP: return "BITMAP";
    case RT_STRING: return "STRING";
    case RT_VERSION: return "VERSION";
    case RT_ICON: return "ICON";
    case RT_GROUP_ICON: return "GROUP_ICON";
    default: return Text();
  }
}

// An id with neither number nor name shows as "0", so a message never has a blank in its place.
String TResId::Text() const { return Id != 0 || Name.empty() ? std::to_string(Id) : Name; }

// ---------------------------------------------------------------------------
// The resource directory

namespace {

// Four fields of four bytes: the magic, the version, the stated size and the entry count.
constexpr std::uint32_t DirHeaderSize = 16;
// Six 32-bit fields: type number, type name offset, name number, name offset, data offset and data
// size.
constexpr std::uint32_t DirEntrySize = 24;

// A type or name as the table states it: a number, or a name at an offset.
struct TRawId {
  // Nonzero for a number, and then both name fields stay 0. NameOf thus gives an empty text for
  // numbers, which lets Matches and the duplicate check compare number and text without asking
  // which kind they have.
  std::uint16_t Id = 0;
  std::uint32_t NameAt = 0;
  std::uint32_t NameLength = 0;
};

// Holds offsets rather than pointers, because the bytes under a scan may move when TReadDirBytes
// fetches more.
struct TRawEntry {
  TRawId Type;
  TRawId Name;
  std::uint32_t DataOffset = 0;
  std::uint32_t DataSize = 0;
};

// The bytes of a directory blob as far as a scan has needed them: a scan of
// a file reads the header, the table and the names, not the data.
class TDirBytes {
 public:
  virtual ~TDirBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // At least the first `end` bytes (end <= Size()); valid until the next call.
  virtual TByteSpan First(std::uint64_t end) = 0;
};

// Hands out the whole blob whatever is asked for. Code that uses First must therefore expect more
// bytes than it requested, even bytes beyond the directory's stated size.
class TMemoryDirBytes : public TDirBytes {
 public:
  explicit TMemoryDirBytes(TByteSpan blob) : FBlob(blob) {}
  std::uint64_t Size() const override { return FBlob.size(); }
  TByteSpan First(std::uint64_t) override { return FBlob; }

 private:
  TByteSpan FBlob;
};

// Checks no bounds. The caller must already hold a prefix that covers offset + 4, as ScanDirectory
// does by asking First for the header or the table.
std::uint32_t U32At(TByteSpan bytes, std::uint64_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes[offset + i];
  return v;
}

// Also unchecked: the id must come from ReadDirId, and bytes must reach to the end of the name.
std::string_view NameOf(TByteSpan bytes, const TRawId& id) {
  return {reinterpret_cast<const char*>(bytes.data()) + id.NameAt, id.NameLength};
}

TResId IdOf(TByteSpan bytes, const TRawId& id) {
  if (id.Id != 0) return TResId(static_cast<int>(id.Id));
  TResId result(0);
  // Sets the name directly instead of going through the constructor. ReadDirId has already shown
  // that it is in the form that the constructor would produce.
  result.Name = String(NameOf(bytes, id));
  return result;
}

std::uint64_t HashOf(std::uint16_t typeId, std::string_view typeName, std::uint16_t nameId, std::string_view name) {
  // FNV-1a over both ids, with a separator that no name holds.
  std::uint64_t h = 0xcbf29ce484222325u;
  auto add = [&h](std::uint16_t id, std::string_view text) {
    // The type's text is hashed before its separator, so type "AB" with name "C" takes a different
    // path than type "A" with name "BC". Collisions remain possible and do no harm, since
    // ScanDirectory compares equal hashes in full.
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    h = (h ^ (0x10000u | id)) * 0x100000001b3u;
  };
  add(typeId, typeName);
  add(nameId, name);
  return h;
}

// `size`: the directory's stated size, within src.Size().
TRawId ReadDirId(TDirBytes& src, std::uint64_t size, std::uint64_t tableEnd, std::uint32_t id,
                 std::uint32_t nameOffset, std::uint32_t entry, const char* what) {
  // Offset 0 can stand for "no name" because the header lies there, so no name can start at it.
  if (id != 0 && nameOffset != 0)
    Fail(Format("Resource directory: entry %d: the %s has both a number and a name", {entry, what}));
  if (id == 0 && nameOffset == 0)
    Fail(Format("Resource directory: entry %d: the %s has neither a number nor a name", {entry, what}));
  if (id != 0) {
    if (id > 0xFFFF)
      Fail(Format("Resource directory: entry %d: the %s number %s is out of range", {entry, what, Num(id)}));
    return TRawId{static_cast<std::uint16_t>(id), 0, 0};
  }
  // A name may not start inside the header or the table, nor at or past the end of the directory.
  if (nameOffset < tableEnd || nameOffset >= size)
    Fail(Format("Resource directory: entry %d: the %s's name offset %s is outside the name area",
                {entry, what, Num(nameOffset)}));
  // Names are short and lie together after the table: what is there is
  // searched first, and more is fetched only for a name that runs on.
  std::uint64_t searched = nameOffset;
  // Asks for 64 bytes past the name's start, then doubles the prefix until the zero turns up. A
  // name at offset 100 in a large directory asks for 164 bytes, then 328, then 656.
  for (std::uint64_t want = std::min<std::uint64_t>(size, std::uint64_t(nameOffset) + 64);;
       want = std::min<std::uint64_t>(size, want * 2)) {
    TByteSpan bytes = src.First(want);
    // First may return bytes beyond the stated size. Without this cut, a zero behind the directory
    // could pass as the terminator of its last name.
    bytes = bytes.first(std::min<std::uint64_t>(size, bytes.size()));
    const void* zero = std::memchr(bytes.data() + searched, 0, bytes.size() - searched);
    if (zero) {
      std::string_view name(reinterpret_cast<const char*>(bytes.data()) + nameOffset,
                            static_cast<const std::uint8_t*>(zero) - (bytes.data() + nameOffset));
      if (!IsCanonicalName(name))
        Fail(Format("Resource directory: entry %d: the %s's name is empty or not upper-case printable ASCII",
                    {entry, what}));
      // Returns the offset and not a view, as a later call of First may invalidate the bytes. The
      // length fits 32 bits because the name lies within the stated size.
      return TRawId{0, nameOffset, static_cast<std::uint32_t>(name.size())};
    }
    // The whole directory has been searched. Without this test the loop would not end, as want can
    // grow no further than size.
    if (bytes.size() >= size) Fail(Format("Resource directory: entry %d: the %s's name is not terminated", {entry, what}));
    // The next round searches only the newly fetched bytes.
    searched = bytes.size();
  }
}

// Every check of the directory, as Parse documents it; the entries' names
// lie in src.First(size) afterwards.
std::vector<TRawEntry> ScanDirectory(TDirBytes& src, std::uint32_t& statedSize) {
  // Compared with the header size before First is called, because First may only be asked for
  // bytes that exist.
  const std::uint64_t available = src.Size();
  if (available < DirHeaderSize)
    Fail(Format("Resource directory: the header (%s bytes at offset 0) runs past the end of the %s bytes",
                {Num(DirHeaderSize), Num(available)}));
  TByteSpan head = src.First(DirHeaderSize);
  if (std::memcmp(head.data(), "ZVRS", 4) != 0) Fail("Resource directory: the magic 'ZVRS' is missing");
  std::uint32_t version = U32At(head, 4);
  if (version != 1) Fail(Format("Resource directory: version %s is not supported (only 1)", {Num(version)}));
  // Both fields are read while head is still valid, that is, before the next call of First.
  std::uint32_t size = U32At(head, 8);
  std::uint32_t count = U32At(head, 12);
  if (size > available)
    Fail(Format("Resource directory: states a size of %s bytes but has only %s", {Num(size), Num(available)}));
  // Computed in 64 bits, so that a count near 2^32 cannot wrap to a small table. Two entries give
  // 16 + 48 = 64.
  std::uint64_t tableEnd = DirHeaderSize + std::uint64_t(DirEntrySize) * count;
  if (tableEnd > size)
    Fail(Format("Resource directory: %s entries do not fit in its size of %s bytes", {Num(count), Num(size)}));

  std::vector<TRawEntry> entries;
  // Comes after the count has been checked against the size, so a damaged count cannot ask for
  // more memory than the directory could fill with entries.
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t e = DirHeaderSize + std::uint64_t(DirEntrySize) * i;
    std::uint32_t fields[6];
    // Asked for anew in each round, because ReadDirId may have fetched more bytes and so ended the
    // life of the previous span. All six fields are copied out before ReadDirId is called.
    TByteSpan table = src.First(tableEnd);
    for (int k = 0; k < 6; ++k) fields[k] = U32At(table, e + 4 * k);
    TRawEntry entry;
    entry.Type = ReadDirId(src, size, tableEnd, fields[0], fields[1], i, "type");
    entry.Name = ReadDirId(src, size, tableEnd, fields[2], fields[3], i, "name");
    entry.DataOffset = fields[4];
    entry.DataSize = fields[5];
    // The offset is tested against size first, so that the subtraction cannot wrap. Empty data may
    // lie exactly at the end of the directory.
    if (entry.DataOffset < tableEnd || entry.DataOffset > size || entry.DataSize > size - entry.DataOffset)
      Fail(Format("Resource directory: entry %d: its data (%s bytes at offset %s) lies outside the data area",
                  {i, Num(entry.DataSize), Num(entry.DataOffset)}));
    entries.push_back(entry);
  }

  // Duplicates are found among equal hashes, sorted: no copies of the names.
  std::uint64_t named = tableEnd;
  // Finds the end of the furthest name, so that one call of First yields a single span holding all
  // names. From there on nothing more is fetched, and views into that span stay valid during the
  // comparison.
  for (const TRawEntry& entry : entries)
    for (const TRawId* id : {&entry.Type, &entry.Name})
      if (id->Id == 0) named = std::max<std::uint64_t>(named, std::uint64_t(id->NameAt) + id->NameLength);
  TByteSpan bytes = src.First(named);
  auto same = [&bytes](const TRawId& a, const TRawId& b) { return a.Id == b.Id && NameOf(bytes, a) == NameOf(bytes, b); };
  std::vector<std::pair<std::uint64_t, std::uint32_t>> hashes;
  hashes.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TRawEntry& e = entries[i];
    hashes.emplace_back(HashOf(e.Type.Id, NameOf(bytes, e.Type), e.Name.Id, NameOf(bytes, e.Name)), i);
  }
  // The pairs sort by hash and then by entry number. Among equal hashes the later position is thus
  // the later entry, which the loop below relies on.
  std::sort(hashes.begin(), hashes.end());
  // The error names the first entry that repeats an earlier one.
  std::uint32_t repeat = count;
  // With entries 1 and 4 alike and entries 2 and 3 alike, the repeats are 4 and 3, and the smaller
  // one, 3, is reported. The sort order of the hashes does not affect which entry the message
  // names.
  for (std::size_t k = 0; k < hashes.size(); ++k) {
    for (std::size_t j = k + 1; j < hashes.size() && hashes[j].first == hashes[k].first; ++j) {
      const TRawEntry& a = entries[hashes[k].second];
      const TRawEntry& b = entries[hashes[j].second];
      if (same(a.Type, b.Type) && same(a.Name, b.Name)) repeat = std::min(repeat, hashes[j].second);
    }
  }
  // No entry has the number count, so that value means that no repeat was found.
  if (repeat < count) {
    const TRawEntry& e = entries[repeat];
    Fail(Format("Resource directory: entry %d: resource %s %s occurs twice",
                {repeat, IdOf(bytes, e.Type).TypeText(), IdOf(bytes, e.Name).Text()}));
  }
  // Set only after the checks have passed; when one raises, the caller's variable keeps its old
  // value.
  statedSize = size;
  return entries;
}

// An empty id (number 0, no name) matches nothing, since a scanned entry has either a number or a
// name.
bool Matches(TByteSpan bytes, const TRawId& raw, const TResId& id) {
  return raw.Id == id.Id && NameOf(bytes, raw) == id.Name;
}

// The first match is the only one, because ScanDirectory refuses duplicates. The result points
// into entries and lives no longer than that vector.
const TRawEntry* FindRaw(TByteSpan bytes, const std::vector<TRawEntry>& entries, const TResId& type,
                         const TResId& name) {
  for (const TRawEntry& e : entries)
    if (Matches(bytes, e.Type, type) && Matches(bytes, e.Name, name)) return &e;
  return nullptr;
}

// The first bytes of a directory read through `read` as a scan asks for
// them, in a few reads that grow the prefix.
class TReadDirBytes : public TDirBytes {
 public:
  // Keeps a reference to the read function, not a copy, so the function must outlive this object.
  TReadDirBytes(std::uint64_t size, const TReadAtFn& read) : FSize(size), FRead(read) {}
  std::uint64_t Size() const override { return FSize; }
  TByteSpan First(std::uint64_t end) override {
    // For a directory of 100000 bytes, a request for 16 reads 8192 at once, a later one for 8200
    // extends the prefix to 16384, and one for 40000 extends it to just that. FSize caps the
    // amount, so nothing past the directory is read.
    if (end > FBytes.size()) {
      // Enough for the header and a table of a hundred entries with their
      // names at once; doubling after that.
      std::uint64_t want = std::min(FSize, std::max<std::uint64_t>({end, 2 * FBytes.size(), 8192}));
      // Only the missing tail is read; the prefix already held is kept.
      TBytes more = FRead(FBytes.size(), want - FBytes.size());
      // A short read is an error at once. Accepting it would leave the prefix shorter than First
      // promises, and callers index into it unchecked.
      if (more.size() != want - FBytes.size()) Fail("Resource directory: could not be read");
      // May move the buffer, which is why earlier spans end with the next call.
      FBytes.insert(FBytes.end(), more.begin(), more.end());
    }
    return FBytes;
  }

 private:
  std::uint64_t FSize;
  const TReadAtFn& FRead;
  TBytes FBytes;
};

}  // namespace

TResourceDirectory TResourceDirectory::Parse(TByteSpan blob) {
  TMemoryDirBytes src(blob);
  std::uint32_t size = 0;
  std::vector<TRawEntry> entries = ScanDirectory(src, size);
  // Cut to the stated size, so bytes after the directory are ignored. Names are copied into the
  // entries, while the data is handed on as views into blob.
  TByteSpan bytes = blob.first(size);
  TResourceDirectory dir;
  dir.FEntries.reserve(entries.size());
  for (const TRawEntry& e : entries)
    dir.FEntries.push_back(
        TResourceEntry{IdOf(bytes, e.Type), IdOf(bytes, e.Name), bytes.subspan(e.DataOffset, e.DataSize)});
  return dir;
}

// The whole directory is checked before the search, so damage in another entry raises even if the
// wanted one is intact. A resource without data gives an empty span, which differs from nullopt.
std::optional<TByteSpan> FindResourceIn(TByteSpan blob, const TResId& type, const TResId& name) {
  TMemoryDirBytes src(blob);
  std::uint32_t size = 0;
  std::vector<TRawEntry> entries = ScanDirectory(src, size);
  const TRawEntry* e = FindRaw(blob, entries, type, name);
  if (!e) return std::nullopt;
  return blob.subspan(e->DataOffset, e->DataSize);
}

std::optional<TBytes> ReadResourceAt(std::uint64_t size, const TReadAtFn& read, const TResId& type,
                                     const TResId& name) {
  TReadDirBytes src(size, read);
  std::uint32_t statedSize = 0;
  std::vector<TRawEntry> entries = ScanDirectory(src, statedSize);
  // Asking for 0 bytes reads nothing and returns the prefix gathered so far. It holds all the
  // names, because ScanDirectory last asked for the bytes up to the furthest one.
  TByteSpan bytes = src.First(0);
  const TRawEntry* e = FindRaw(bytes, entries, type, name);
  if (!e) return std::nullopt;
  // Small directories often lie wholly in the prefix, and then no second read is needed. The sum
  // is formed in 64 bits so that it cannot wrap.
  if (std::uint64_t(e->DataOffset) + e->DataSize <= bytes.size()) {
    TByteSpan data = bytes.subspan(e->DataOffset, e->DataSize);
    return TBytes(data.begin(), data.end());
  }
  // Otherwise only the bytes of this one resource are fetched, not those of its neighbours.
  TBytes data = read(e->DataOffset, e->DataSize);
  if (data.size() != e->DataSize) Fail("Resource directory: the data of a resource could not be read");
  return data;
}

// The result points into this directory's own list and must not be used after the directory is
// gone.
const TResourceEntry* TResourceDirectory::Find(const TResId& type, const TResId& name) const {
  for (const TResourceEntry& e : FEntries)
    if (e.Type == type && e.Name == name) return &e;
  return nullptr;
}

// Works in two passes: the first gives each name and data block its offset, the second writes them
// in exactly the same order. Any change to order or padding must be made in both, or the table
// will point at the wrong bytes.
TBytes WriteResourceDirectory(const std::vector<TResourceInput>& resources) {
  std::set<TResKey> seen;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const TResourceInput& r = resources[i];
    CheckResId(r.Type, "type", i);
    CheckResId(r.Name, "name", i);
    // insert reports false for a key that is already there. ScanDirectory would refuse the result,
    // so duplicates are stopped here.
    if (!seen.insert(KeyOf(r.Type, r.Name)).second)
      Fail(Format("Resource %s %s occurs twice", {r.Type.TypeText(), r.Name.Text()}));
  }

  // The layout in 64 bits first, so that an oversized input is refused before
  // anything is written with truncated offsets.
  std::uint64_t tableEnd = DirHeaderSize + std::uint64_t(DirEntrySize) * resources.size();
  // The running end of the layout. For one resource with a numbered type, the name "AB" and 5 data
  // bytes, the table ends at 40, the name takes 40 to 44 with its zero and padding, the data
  // starts at 44, and the total is 52.
  std::uint64_t total = tableEnd;
  std::vector<std::uint64_t> typeNames, names, data;
  auto placeName = [&total](const TResId& id) -> std::uint64_t {
    // Offset 0 tells the reader that there is no name.
    if (id.Id != 0) return 0;
    std::uint64_t at = total;
    total = Align4(total + id.Name.size() + 1);
    return at;
  };
  for (const TResourceInput& r : resources) {
    typeNames.push_back(placeName(r.Type));
    names.push_back(placeName(r.Name));
  }
  // Data is placed after all names, so that ReadResourceAt can check the directory from a short
  // prefix without reading the data.
  for (const TResourceInput& r : resources) {
    data.push_back(total);
    total = Align4(total + r.Data.size());
  }
  // No offset, size or count exceeds the total, so this one test covers the casts to 32 bits
  // below.
  if (total > 0xFFFFFFFFu) Fail(Format("Resource directory: %s bytes are too many (the limit is 4 GiB)", {Num(total)}));

  TLeWriter out;
  out.Bytes().reserve(total);
  out.Append(TByteSpan(reinterpret_cast<const std::uint8_t*>("ZVRS"), 4));
  out.U32(1);
  out.U32(static_cast<std::uint32_t>(total));
  out.U32(static_cast<std::uint32_t>(resources.size()));
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const TResourceInput& r = resources[i];
    out.U32(r.Type.Id);
    out.U32(static_cast<std::uint32_t>(typeNames[i]));
    out.U32(r.Name.Id);
    out.U32(static_cast<std::uint32_t>(names[i]));
    out.U32(static_cast<std::uint32_t>(data[i]));
    out.U32(static_cast<std::uint32_t>(r.Data.size()));
  }
  // Mirrors placeName: the same ids skipped, one zero and the same padding.
  auto writeName = [&out](const TResId& id) {
    if (id.Id != 0) return;
    out.Append(TByteSpan(reinterpret_cast<const std::uint8_t*>(id.Name.data()), id.Name.size()));
    out.U8(0);
    out.Align4();
  };
  for (const TResourceInput& r : resources) {
    writeName(r.Type);
    writeName(r.Name);
  }
  for (const TResourceInput& r : resources) {
    out.Append(r.Data);
    out.Align4();
  }
  // Bytes() returns a reference, so without the move the whole directory would be copied.
  return std::move(out.Bytes());
}

// ---------------------------------------------------------------------------
// String tables

std::u16string ReadStringBlock(TByteSpan block, unsigned index) {
  // A block holds 16 strings, numbered 0 to 15.
  if (index > 15) Fail(Format("String block: index %u is out of range (0 to 15)", {index}));
  TLeReader in(block, "String block");
  std::uint64_t offset = 0;
  // Each string is a 16-bit length followed by that many code units, so reaching one means walking
  // over those before it. The loop ends at the wanted index or with an error. In the bytes 01 00
  // 41 00 00 00, string 0 is "A", string 1 is empty, and asking for string 2 fails.
  for (unsigned i = 0;; ++i) {
    if (!in.Fits(offset, 2)) Fail(Format("String block: ends before string %u", {i}));
    std::uint16_t length = in.U16(offset);
    offset += 2;
    if (!in.Fits(offset, std::uint64_t(length) * 2))
      Fail(Format("String block: string %u (%u code units) runs past the end of the block", {i, unsigned(length)}));
    if (i == index) {
      std::u16string s(length, u'\0');
      for (std::uint16_t k = 0; k < length; ++k) s[k] = static_cast<char16_t>(in.U16(offset + 2 * k));
      // Strings after the wanted one are not looked at, so damage there goes unreported.
      return s;
    }
    offset += std::uint64_t(length) * 2;
  }
}

// Empty strings still take their two length bytes, because ReadStringBlock finds a string by
// counting; 16 empty ones give 32 bytes.
TBytes WriteStringBlock(const std::array<std::u16string, 16>& strings) {
  TLeWriter out;
  for (const std::u16string& s : strings) {
    if (s.size() > 0xFFFF)
      Fail(Format("String block: a string of %s code units is too long (the limit is 65535)", {Num(s.size())}));
    out.U16(static_cast<std::uint16_t>(s.size()));
    out.Text16(s);
  }
  return std::move(out.Bytes());
}

// ---------------------------------------------------------------------------
// Bitmaps

namespace {

constexpr std::uint32_t BitmapInfoHeaderSize = 40;
constexpr std::uint32_t FileHeaderSize = 14;
// Keeps every size product far inside 64 bits and every coordinate inside int.
constexpr std::int64_t MaxDibSide = 32768;

}  // namespace

// Returns only measurements and offsets from the start of dib and copies no pixels. Colour indexes
// in the pixels are not examined here; DibPixel checks them when it meets them.
TDibInfo ParseDib(TByteSpan dib) {
  TLeReader in(dib, "Bitmap");
  in.Need(0, BitmapInfoHeaderSize, "the header");
  std::uint32_t headerSize = in.U32(0);
  if (headerSize != BitmapInfoHeaderSize)
    Fail(Format("Bitmap: a header of %s bytes is not supported (only BITMAPINFOHEADER, 40 bytes)", {Num(headerSize)}));
  // Width and height are signed in the header. They are read as 32-bit signed values and then
  // widened, so a height of -20 stays -20 for the range test and negating it cannot overflow.
  std::int64_t width = static_cast<std::int32_t>(in.U32(4));
  std::int64_t height = static_cast<std::int32_t>(in.U32(8));
  std::uint16_t planes = in.U16(12);
  std::uint16_t bitCount = in.U16(14);
  std::uint32_t compression = in.U32(16);
  std::uint32_t colorsUsed = in.U32(32);

  if (width <= 0 || width > MaxDibSide)
    Fail(Format("Bitmap: width %d is out of range (1 to %d)", {static_cast<long long>(width), static_cast<long long>(MaxDibSide)}));
  if (height == 0 || height > MaxDibSide || height < -MaxDibSide)
    Fail(Format("Bitmap: height %d is out of range (1 to %d, negative for top-down)",
                {static_cast<long long>(height), static_cast<long long>(MaxDibSide)}));
  if (planes != 1) Fail(Format("Bitmap: %u planes (must be 1)", {unsigned(planes)}));
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    Fail(Format("Bitmap: %u bits per pixel are not supported (1, 4, 8, 24 or 32)", {unsigned(bitCount)}));
  if (compression != 0) Fail(Format("Bitmap: compression %s is not supported (only BI_RGB)", {Num(compression)}));

  // 24 and 32 bits per pixel take no colour table unless biClrUsed asks for
  // one (an optional display palette, which is then skipped like Windows does).
  std::uint64_t maxColors = std::uint64_t(1) << bitCount;
  // A stated count of 0 means a full table for up to 8 bits per pixel, so 4 bits give 16 colours.
  // For 24 and 32 bits it means no table.
  std::uint64_t colors = colorsUsed;
  if (colors == 0 && bitCount <= 8) colors = maxColors;
  if (colors > maxColors)
    Fail(Format("Bitmap: %s colours are too many for %u bits per pixel", {Num(colors), unsigned(bitCount)}));

  TDibInfo info;
  info.Width = static_cast<std::int32_t>(width);
  info.Height = static_cast<std::int32_t>(height < 0 ? -height : height);
  // A positive height means that the last row is stored first.
  info.BottomUp = height > 0;
  info.BitCount = bitCount;
  std::uint64_t paletteBytes = colors * 4;
  // Each colour table entry takes four bytes.
  in.Need(BitmapInfoHeaderSize, paletteBytes, "the colour table");
  info.ColorCount = static_cast<std::uint32_t>(colors);
  info.PaletteOffset = BitmapInfoHeaderSize;
  info.PixelOffset = BitmapInfoHeaderSize + paletteBytes;
  // Rows are padded to a multiple of 32 bits: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
  // 32 * 4 gives 16 bytes.
  info.RowSize = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  info.PixelSize = info.RowSize * static_cast<std::uint64_t>(info.Height);
  in.Need(info.PixelOffset, info.PixelSize, "the pixels");
  return info;
}

// Coordinates count from the top left however the rows are stored: in a bottom-up bitmap of height
// 10, y = 0 reads stored row 9. The result is 0x00RRGGBB.
std::uint32_t DibPixel(TByteSpan dib, const TDibInfo& info, int x, int y) {
  if (x < 0 || y < 0 || x >= info.Width || y >= info.Height)
    Fail(Format("Bitmap: pixel (%d, %d) is outside the %dx%d bitmap", {x, y, info.Width, info.Height}));
  TLeReader in(dib, "Bitmap");
  // `info` may come from another bitmap; every read below is checked against
  // this one's bytes.
  std::uint64_t row = static_cast<std::uint64_t>(info.BottomUp ? info.Height - 1 - y : y);
  std::uint64_t rowStart = 0;
  // A product or sum that wrapped could land inside the bytes, pass the bounds check and yield a
  // wrong pixel, so overflow is tested on its own.
  if (__builtin_mul_overflow(row, static_cast<std::uint64_t>(info.RowSize), &rowStart) ||
      __builtin_add_overflow(rowStart, static_cast<std::uint64_t>(info.PixelOffset), &rowStart))
    Fail("Bitmap: the pixel layout does not fit in memory");
  std::uint64_t ux = static_cast<std::uint64_t>(x);
  // Pixels and colour table entries both store blue first, then green, then red. The fourth byte
  // of a 32-bit pixel or a table entry is left out.
  auto bgr = [](std::uint8_t b, std::uint8_t g, std::uint8_t r) { return std::uint32_t(r) << 16 | g << 8 | b; };
  std::uint32_t index = 0;
  switch (info.BitCount) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts right by 7 - 2 =
    // 5.
    case 1: index = in.U8(rowStart + ux / 8) >> (7 - ux % 8) & 1; break;
    // The even pixel of a pair sits in the high half of its byte: x = 3 reads the low half of byte
    // 1.
    case 4: index = in.U8(rowStart + ux / 2) >> (ux % 2 ? 0 : 4) & 0xF; break;
    case 8: index = in.U8(rowStart + ux); break;
    case 24: {
      std::uint64_t p = rowStart + ux * 3;
      in.Need(p, 3, "a pixel");
      return bgr(in.U8(p), in.U8(p + 1), in.U8(p + 2));
    }
    case 32: {
      std::uint64_t p = rowStart + ux * 4;
      in.Need(p, 4, "a pixel");
      return bgr(in.U8(p), in.U8(p + 1), in.U8(p + 2));
    }
    default: Fail(Format("Bitmap: %u bits per pixel are not supported", {unsigned(info.BitCount)}));
  }
  // The table may be shorter than the bit depth allows: with 8 bits and 10 colours, a pixel value
  // of 200 has no entry.
  if (index >= info.ColorCount)
    Fail(Format("Bitmap: colour %u at (%d, %d) is not in the colour table of %u entries", {index, x, y, info.ColorCount}));
  std::uint64_t entry = static_cast<std::uint64_t>(info.PaletteOffset) + std::uint64_t(index) * 4;
  in.Need(entry, 4, "a colour table entry");
  return bgr(in.U8(entry), in.U8(entry + 1), in.U8(entry + 2));
}

TBytes DibFromBmpFile(TByteSpan file) {
  TLeReader in(file, "Bitmap file");
  in.Need(0, FileHeaderSize, "the file header");
  if (file[0] != 'B' || file[1] != 'M') Fail("Bitmap file: the signature 'BM' is missing");
  std::uint32_t pixelsAt = in.U32(10);
  TByteSpan dib = file.subspan(FileHeaderSize);
  TDibInfo info = ParseDib(dib);
  // The result has no file header and so no place for a separate pixel offset; ParseDib takes the
  // pixels to follow the colour table. For 24 bits without a table, the only accepted offset is 14
  // + 40 = 54.
  if (pixelsAt != FileHeaderSize + info.PixelOffset)
    Fail(Format("Bitmap file: the pixels start at offset %s, not right after the colour table at %s",
                {Num(pixelsAt), Num(FileHeaderSize + info.PixelOffset)}));
  // Whatever follows the pixels (some writers pad files) is no part of the
  // bitmap and would only bloat the module.
  return TBytes(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(info.PixelOffset + info.PixelSize));
}

// ---------------------------------------------------------------------------
// Version information
//
// Every block is {u16 wLength; u16 wValueLength; u16 wType; key; value;
// children}, the key zero-terminated UTF-16 and the value and each child
// starting at a multiple of 4 (from the start of the resource). wLength covers
// the block up to the end of its last child, without trailing padding.
//
// A String's wValueLength counts UTF-16 code units including the terminating
// zero; the writer always stores that zero, so an empty value has
// wValueLength 1. The reader also takes wValueLength 0 as an empty value,
// which other resource compilers write.

namespace {

constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t FixedFileInfoSize = 52;
// Decides the unit of wValueLength: bytes for a binary value, UTF-16 code units for text.
constexpr std::uint16_t VerBinary = 0;
constexpr std::uint16_t VerText = 1;

struct TVerBlock {
  // All positions count from the start of the resource, not of the block, since alignment is
  // measured from there too.
  std::uint64_t Start = 0;
  std::uint64_t End = 0;
  std::u16string Key;
  std::uint16_t ValueLength = 0;
  std::uint16_t Type = 0;
  std::uint64_t ValueStart = 0;
  std::uint64_t ChildrenStart = 0;
};

// limit is the end of the parent block, or of the resource for the root. A child that passes these
// checks cannot reach outside its parent.
TVerBlock ReadVerBlock(const TLeReader& in, std::uint64_t start, std::uint64_t limit, const char* what) {
  if (limit < start || limit - start < 6) Fail(Format("Version info: the %s block's header is truncated", {what}));
  TVerBlock b;
  b.Start = start;
  std::uint16_t length = in.U16(start);
  b.ValueLength = in.U16(start + 2);
  b.Type = in.U16(start + 4);
  // Ensures that End lies at or after the key's start. Otherwise the subtraction in the key loop
  // would wrap and the loop would read on past the block.
  if (length < 6) Fail(Format("Version info: the %s block's length %u is shorter than its header", {what, unsigned(length)}));
  if (length > limit - start)
    Fail(Format("Version info: the %s block (%u bytes at offset %s) runs past the end of its parent",
                {what, unsigned(length), Num(start)}));
  b.End = start + length;
  std::uint64_t p = start + 6;
  for (;; p += 2) {
    // p starts at or before End and moves on by two only after this test has found two bytes left,
    // so the subtraction stays nonnegative.
    if (b.End - p < 2) Fail(Format("Version info: the %s block's key is not terminated", {what}));
    std::uint16_t c = in.U16(p);
    if (c == 0) break;
    b.Key.push_back(static_cast<char16_t>(c));
  }
  // A block without value or children may end right after its key, before
  // the padding.
  b.ValueStart = std::min(Align4(p + 2), b.End);
  // A text value of length 3 takes 6 bytes, a binary one 3.
  std::uint64_t valueBytes = b.Type == VerText ? std::uint64_t(b.ValueLength) * 2 : b.ValueLength;
  if (valueBytes > b.End - b.ValueStart)
    Fail(Format("Version info: the %s block's value (%s bytes) runs past the end of the block", {what, Num(valueBytes)}));
  // With no children the padding may be missing as well, so the start is capped at End, and
  // ReadVerChildren then finds none.
  b.ChildrenStart = std::min(Align4(b.ValueStart + valueBytes), b.End);
  return b;
}

std::vector<TVerBlock> ReadVerChildren(const TLeReader& in, const TVerBlock& parent, const char* what) {
  std::vector<TVerBlock> children;
  // back() is evaluated only after a child has been added. Each child is at least 6 bytes long, so
  // p advances and the loop ends. Aligning the last child's end may carry p past the parent's end,
  // which also stops it.
  for (std::uint64_t p = parent.ChildrenStart; p < parent.End; p = Align4(children.back().End))
    children.push_back(ReadVerBlock(in, p, parent.End, what));
  return children;
}

String KeyText(const TVerBlock& b) { return SysUtils::Utf16ToUtf8(b.Key); }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// "040904E4" for language 0x0409 and code page 1252.
String TranslationKey(std::uint16_t language, std::uint16_t codePage) {
  static const char digits[] = "0123456789ABCDEF";
  // The language takes the high half; ParseVersionInfo splits the key the same way.
  std::uint32_t code = std::uint32_t(language) << 16 | codePage;
  String key(8, '0');
  for (int i = 7; i >= 0; --i, code >>= 4) key[i] = digits[code & 0xF];
  return key;
}

std::u16string VerText16(const String& text, const char* what) {
  std::u16string s = SysUtils::Utf8ToUtf16(text);
  // Keys and values end at the first zero, so one inside the text would cut it short for a reader.
  if (s.find(u'\0') != std::u16string::npos) Fail(Format("Version info: the %s '%s' contains a zero character", {what, text}));
  return s;
}

class TVerWriter {
 public:
  // Opens a block and returns its start, which the caller passes to End once the value and all
  // children are written. The caller must write a value of exactly the announced length, as
  // nothing here compares the two.
  std::size_t Begin(std::u16string_view key, std::uint16_t valueLength, std::uint16_t type) {
    // Pads before start is taken, so the gap between two siblings belongs to neither of their
    // lengths, though it does count in the parent's.
    FOut.Align4();
    std::size_t start = FOut.Size();
    // Placeholder for wLength, which End fills in.
    FOut.U16(0);
    FOut.U16(valueLength);
    FOut.U16(type);
    FOut.Text16(key);
    FOut.U16(0);
    FOut.Align4();
    return start;
  }
  void End(std::size_t start, const char* what) {
    // Takes everything written since Begin, so inner blocks must be ended before the outer one,
    // and no later sibling may have begun.
    std::size_t length = FOut.Size() - start;
    if (length > 0xFFFF)
      Fail(Format("Version info: the %s block of %s bytes is too long (the limit is 65535)", {what, Num(length)}));
    FOut.Put16(start, static_cast<std::uint16_t>(length));
  }
  TLeWriter& Out() { return FOut; }

 private:
  TLeWriter FOut;
};

}  // namespace

TBytes WriteVersionInfo(const TVersionInfo& info) {
  TVerWriter w;
  TLeWriter& out = w.Out();
  // The value announced here is the 13 32-bit fields written below, 52 bytes in all. Adding or
  // dropping one would break the announced length.
  std::size_t root = w.Begin(u"VS_VERSION_INFO", FixedFileInfoSize, VerBinary);
  auto ms = [](const std::array<std::uint16_t, 4>& v) { return std::uint32_t(v[0]) << 16 | v[1]; };
  auto ls = [](const std::array<std::uint16_t, 4>& v) { return std::uint32_t(v[2]) << 16 | v[3]; };
  out.U32(FixedFileInfoSignature);
  out.U32(0x00010000);  // structure version
  out.U32(ms(info.FileVersion));
  out.U32(ls(info.FileVersion));
  out.U32(ms(info.ProductVersion));
  out.U32(ls(info.ProductVersion));
  out.U32(0x3F);  // flags mask: every VS_FF_ flag
  out.U32(0);     // flags
  out.U32(4);     // VOS__WINDOWS32
  out.U32(2);     // VFT_DLL
  out.U32(0);     // subtype
  out.U32(0);     // date, most significant
  out.U32(0);     // date, least significant

  std::size_t fileInfo = w.Begin(u"StringFileInfo", 0, VerText);
  std::size_t table = w.Begin(SysUtils::Utf8ToUtf16(TranslationKey(info.Language, info.CodePage)), 0, VerText);
  for (const auto& [name, value] : info.Strings) {
    if (name.empty()) Fail("Version info: a string has no name");
    std::u16string key = VerText16(name, "name");
    std::u16string text = VerText16(value, "value");
    // The terminating zero is counted as well, so text.size() + 1 must still fit 16 bits. The
    // block limit in End is stricter in practice, since each code unit takes two bytes.
    if (text.size() >= 0xFFFF) Fail(Format("Version info: the value of '%s' is too long", {name}));
    std::size_t entry = w.Begin(key, static_cast<std::uint16_t>(text.size() + 1), VerText);
    out.Text16(text);
    out.U16(0);
    w.End(entry, "String");
  }
  w.End(table, "string table");
  w.End(fileInfo, "StringFileInfo");

  std::size_t varInfo = w.Begin(u"VarFileInfo", 0, VerText);
  std::size_t translation = w.Begin(u"Translation", 4, VerBinary);
  // The same pair as in the string table's key; ParseVersionInfo refuses a resource in which the
  // two differ.
  out.U16(info.Language);
  out.U16(info.CodePage);
  w.End(translation, "Translation");
  w.End(varInfo, "VarFileInfo");
  w.End(root, "VS_VERSION_INFO");
  return std::move(out.Bytes());
}

TVersionInfo ParseVersionInfo(TByteSpan block) {
  TLeReader in(block, "Version info");
  TVerBlock root = ReadVerBlock(in, 0, block.size(), "VS_VERSION_INFO");
  if (root.Key != u"VS_VERSION_INFO") Fail(Format("Version info: the root key is '%s', not VS_VERSION_INFO", {KeyText(root)}));
  // With this length confirmed, ReadVerBlock has already shown that 52 bytes are there, so the
  // fixed offsets below stay inside the value.
  if (root.Type != VerBinary || root.ValueLength != FixedFileInfoSize)
    Fail("Version info: the root block has no VS_FIXEDFILEINFO value");
  std::uint64_t v = root.ValueStart;
  if (in.U32(v) != FixedFileInfoSignature) Fail("Version info: the VS_FIXEDFILEINFO signature is wrong");
  TVersionInfo info;
  auto split = [](std::uint32_t ms, std::uint32_t ls) {
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
                                        static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
  };
  info.FileVersion = split(in.U32(v + 8), in.U32(v + 12));
  info.ProductVersion = split(in.U32(v + 16), in.U32(v + 20));

  bool haveStrings = false, haveVars = false, haveTranslation = false;
  std::uint16_t tableLanguage = 0, tableCodePage = 0;
  for (const TVerBlock& child : ReadVerChildren(in, root, "VS_VERSION_INFO child")) {
    if (child.Key == u"StringFileInfo") {
      if (haveStrings) Fail("Version info: StringFileInfo occurs twice");
      haveStrings = true;
      std::vector<TVerBlock> tables = ReadVerChildren(in, child, "string table");
      // TVersionInfo has one list of strings and one language, so a resource with several tables
      // is refused rather than merged.
      if (tables.size() != 1)
        Fail(Format("Version info: StringFileInfo holds %s string tables (must be one)", {Num(tables.size())}));
      const TVerBlock& table = tables[0];
      std::uint32_t code = 0;
      bool hex = table.Key.size() == 8;
      for (char16_t c : table.Key) {
        int d = HexDigit(c);
        // A bad digit only clears the flag. The mask keeps the arithmetic defined for -1, and the
        // resulting code is not used once hex is false.
        if (d < 0) hex = false;
        code = code << 4 | static_cast<std::uint32_t>(d & 0xF);
      }
      if (!hex) Fail(Format("Version info: the string table key '%s' is not 8 hex digits", {KeyText(table)}));
      tableLanguage = static_cast<std::uint16_t>(code >> 16);
      tableCodePage = static_cast<std::uint16_t>(code);
      for (const TVerBlock& s : ReadVerChildren(in, table, "String")) {
        if (s.Type != VerText) Fail(Format("Version info: the String '%s' is not text", {KeyText(s)}));
        if (s.Key.empty()) Fail("Version info: a String has no name");
        std::u16string text;
        if (s.ValueLength > 0) {
          // Stops before the last code unit, which is the terminator: for a length of 3, units 0
          // and 1 are text and unit 2 must be zero.
          for (std::uint16_t k = 0; k + 1 < s.ValueLength; ++k) {
            char16_t c = static_cast<char16_t>(in.U16(s.ValueStart + 2 * k));
            if (c == 0) Fail(Format("Version info: the value of '%s' ends before its stated length", {KeyText(s)}));
            text.push_back(c);
          }
          if (in.U16(s.ValueStart + 2 * (s.ValueLength - 1)) != 0)
            Fail(Format("Version info: the value of '%s' is not terminated", {KeyText(s)}));
        }
        info.Strings.emplace_back(KeyText(s), SysUtils::Utf16ToUtf8(text));
      }
    } else if (child.Key == u"VarFileInfo") {
      if (haveVars) Fail("Version info: VarFileInfo occurs twice");
      haveVars = true;
      for (const TVerBlock& var : ReadVerChildren(in, child, "Var")) {
        // Other variables are skipped, not refused.
        if (var.Key != u"Translation") continue;
        if (haveTranslation) Fail("Version info: Translation occurs twice");
        haveTranslation = true;
        if (var.Type != VerBinary || var.ValueLength < 4 || var.ValueLength % 4 != 0)
          Fail(Format("Version info: the Translation value of %u bytes is not language and code page pairs",
                      {unsigned(var.ValueLength)}));
        // If the value lists several pairs, only the first is kept.
        info.Language = in.U16(var.ValueStart);
        info.CodePage = in.U16(var.ValueStart + 2);
      }
    } else {
      Fail(Format("Version info: unknown block '%s'", {KeyText(child)}));
    }
  }
  // Compared after the loop because StringFileInfo and VarFileInfo may come in either order.
  if (haveStrings && haveTranslation && (tableLanguage != info.Language || tableCodePage != info.CodePage))
    Fail(Format("Version info: the string table %s does not match the translation %s",
                {TranslationKey(tableLanguage, tableCodePage), TranslationKey(info.Language, info.CodePage)}));
  // Without a Translation the table's key supplies language and code page. With neither, info
  // keeps the values it was created with.
  if (haveStrings && !haveTranslation) {
    info.Language = tableLanguage;
    info.CodePage = tableCodePage;
  }
  return info;
}

// ---------------------------------------------------------------------------
// Icons

TIconResources IconResourcesFromIcoFile(TByteSpan file, std::uint16_t firstId) {
  TLeReader in(file, "Icon file");
  in.Need(0, 6, "the header");
  if (in.U16(0) != 0 || in.U16(2) != 1) Fail("Icon file: the header is not that of an icon (reserved 0, type 1)");
  std::uint16_t count = in.U16(4);
  if (count == 0) Fail("Icon file: holds no images");
  in.Need(6, std::uint64_t(count) * 16, "the image directory");
  // Number 0 means "none" and cannot name an image. Six images from 65530 end at 65535 and fit; a
  // seventh would not.
  if (firstId == 0 || std::uint32_t(firstId) + count - 1 > 0xFFFF)
    Fail(Format("Icon file: %u images numbered from %u run out of resource numbers", {unsigned(count), unsigned(firstId)}));

  TIconResources result;
  TLeWriter group;
  group.U16(0);
  group.U16(1);
  group.U16(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint64_t e = 6 + std::uint64_t(i) * 16;
    std::uint32_t bytes = in.U32(e + 8);
    std::uint32_t offset = in.U32(e + 12);
    if (bytes == 0) Fail(Format("Icon file: image %u is empty", {unsigned(i)}));
    if (!in.Fits(offset, bytes))
      Fail(Format("Icon file: image %u (%s bytes at offset %s) runs past the end of the %s-byte file",
                  {unsigned(i), Num(bytes), Num(offset), Num(file.size())}));
    TByteSpan image = file.subspan(offset, bytes);
    // Image i is referred to in the group as firstId + i, so the caller must store Images under
    // those numbers, in this order.
    result.Images.emplace_back(image.begin(), image.end());
    // Of the 16-byte file entry, only the final 4-byte file offset is replaced, by a 2-byte
    // resource number. An entry in the group thus takes 14 bytes, and two images give 6 + 28 = 34.
    group.Append(file.subspan(e, 12));  // width, height, colours, reserved, planes, bit count, size
    group.U16(static_cast<std::uint16_t>(firstId + i));
  }
  result.Group = std::move(group.Bytes());
  return result;
}

// ---------------------------------------------------------------------------
// ELF sections

namespace {

constexpr std::uint64_t ElfHeaderSize = 64;
constexpr std::uint64_t ElfSectionHeaderSize = 64;
// The type of a section that takes no bytes in the file; its size counts only in memory.
constexpr std::uint32_t ShtNobits = 8;
constexpr std::uint16_t ShnXindex = 0xFFFF;

struct TElfSection {
  std::uint32_t Name;
  std::uint32_t Type;
  std::uint64_t Offset;
  std::uint64_t Size;
  // Used only in the first section header, where it holds the name table's index if the ELF header
  // has no room for it.
  std::uint32_t Link;
};

TElfSection ReadElfSection(const TLeReader& in, std::uint64_t at) {
  return {in.U32(at), in.U32(at + 4), in.U64(at + 24), in.U64(at + 32), in.U32(at + 40)};
}

}  // namespace

namespace {

// The checks of TLeReader::Need, against a file that is not in memory.
void NeedInFile(std::uint64_t fileSize, std::uint64_t offset, std::uint64_t count, const char* item) {
  if (offset <= fileSize && count <= fileSize - offset) return;
  Fail(Format("ELF file: %s (%s bytes at offset %s) runs past the end of the %s bytes",
              {item, Num(count), Num(offset), Num(fileSize)}));
}

// `count` bytes at `offset`, checked to lie in the file first.
TBytes ReadChecked(const TReadAtFn& read, std::uint64_t fileSize, std::uint64_t offset, std::uint64_t count,
                   const char* item) {
  // Checked before reading, so a damaged size cannot make read fetch, or allocate for, more than
  // the file holds.
  NeedInFile(fileSize, offset, count, item);
  TBytes bytes = read(offset, count);
  if (bytes.size() != count) Fail(Format("ELF file: %s could not be read", {item}));
  return bytes;
}

}  // namespace

std::optional<TElfSectionPlace> LocateElfSection(std::uint64_t fileSize, const TReadAtFn& read, const char* name) {
  if (fileSize < ElfHeaderSize) Fail("ELF file: not an ELF file");
  const TBytes header = read(0, ElfHeaderSize);
  if (header.size() != ElfHeaderSize || std::memcmp(header.data(), "\x7F" "ELF", 4) != 0)
    Fail("ELF file: not an ELF file");
  if (header[4] != 2) Fail("ELF file: not a 64-bit ELF file");
  if (header[5] != 1) Fail("ELF file: not a little-endian ELF file");
  TLeReader in(header, "ELF file");
  std::uint64_t tableAt = in.U64(0x28);
  std::uint16_t entrySize = in.U16(0x3A);
  std::uint64_t count = in.U16(0x3C);
  std::uint32_t namesIndex = in.U16(0x3E);
  // A file without a section table is valid and simply has no such section.
  if (tableAt == 0) {
    if (count != 0) Fail("ELF file: has sections but no section header table");
    return std::nullopt;
  }
  if (entrySize != ElfSectionHeaderSize)
    Fail(Format("ELF file: section headers of %u bytes (must be 64)", {unsigned(entrySize)}));
  // Files with 0xFF00 sections or more keep the real count and the name
  // table's index in the first section header.
  NeedInFile(fileSize, tableAt, ElfSectionHeaderSize, "the section header table");
  if (count == 0 || namesIndex == ShnXindex) {
    const TBytes firstBytes = ReadChecked(read, fileSize, tableAt, ElfSectionHeaderSize, "the section header table");
    TElfSection first = ReadElfSection(TLeReader(firstBytes, "ELF file"), 0);
    if (count == 0) count = first.Size;
    if (namesIndex == ShnXindex) namesIndex = first.Link;
  }
  // count may be any 64-bit value here. This test has to come before the multiplications by 64
  // below, which could otherwise wrap.
  if (count > fileSize / ElfSectionHeaderSize)
    Fail(Format("ELF file: %s section headers cannot fit in the file", {Num(count)}));
  // Linkers put the section name table right before the section header
  // table: one read takes both.
  NeedInFile(fileSize, tableAt, count * ElfSectionHeaderSize, "the section header table");
  // Up to 4096 bytes ahead of the table are read along with it, or fewer if the table starts
  // sooner in the file.
  const std::uint64_t before = std::min<std::uint64_t>(tableAt, 4096);
  const TBytes tail =
      ReadChecked(read, fileSize, tableAt - before, before + count * ElfSectionHeaderSize, "the section header table");
  // Skips the bytes read ahead, so that section i lies at i * 64. It views tail, which must stay
  // alive through the search.
  TLeReader table(TByteSpan(tail).subspan(before), "ELF file");
  // Also catches a count that is still 0 after looking at the first header.
  if (namesIndex >= count)
    Fail(Format("ELF file: the section name table's index %s is not a section", {Num(namesIndex)}));
  TElfSection names = ReadElfSection(table, namesIndex * ElfSectionHeaderSize);
  if (names.Type == ShtNobits) Fail("ELF file: the section name table has no bytes");
  // Owns the name bytes when they need a read of their own. It is declared out here so that
  // nameTable, which may view it, stays valid in the loop.
  TBytes namesRead;
  TByteSpan nameTable;
  // True when the whole name table lies in the bytes read ahead. With the section table at 10000,
  // the tail starts at 5904; names at 9000 with 1000 bytes qualify and are found at 3096 in the
  // tail.
  if (names.Offset >= tableAt - before && names.Offset <= tableAt && names.Size <= tableAt - names.Offset) {
    nameTable = TByteSpan(tail).subspan(names.Offset - (tableAt - before), names.Size);
  } else {
    namesRead = ReadChecked(read, fileSize, names.Offset, names.Size, "the section name table");
    nameTable = namesRead;
  }

  std::size_t wanted = std::strlen(name);
  for (std::uint64_t i = 0; i < count; ++i) {
    TElfSection s = ReadElfSection(table, i * ElfSectionHeaderSize);
    if (s.Name >= nameTable.size())
      Fail(Format("ELF file: section %s's name lies outside the name table", {Num(i)}));
    const std::uint8_t* start = nameTable.data() + s.Name;
    std::size_t left = nameTable.size() - s.Name;
    const void* zero = std::memchr(start, 0, left);
    if (!zero) Fail(Format("ELF file: section %s's name is not terminated", {Num(i)}));
    std::size_t length = static_cast<const std::uint8_t*>(zero) - start;
    // Lengths are compared first, so a section whose name merely begins with the wanted one does
    // not match. The first match wins, and the sections after it are not checked.
    if (length != wanted || std::memcmp(start, name, length) != 0) continue;
    // Given as size 0, because its stated size describes no bytes of the file. Its offset is not
    // checked, so callers must not follow it.
    if (s.Type == ShtNobits) return TElfSectionPlace{s.Offset, 0};
    NeedInFile(fileSize, s.Offset, s.Size, "a section");
    return TElfSectionPlace{s.Offset, s.Size};
  }
  return std::nullopt;
}

std::optional<TByteSpan> FindElfSection(TByteSpan file, const char* name) {
  auto place = LocateElfSection(
      file.size(),
      [&file](std::uint64_t offset, std::uint64_t count) {
        // Needs no check of its own: LocateElfSection compares each range with the file size
        // before it calls read.
        TByteSpan part = file.subspan(offset, count);
        return TBytes(part.begin(), part.end());
      },
      name);
  if (!place) return std::nullopt;
  // Returns before subspan, because the offset of a section without bytes may lie outside the
  // file. The empty span still tells the caller that the section exists.
  if (place->Size == 0) return TByteSpan();
  return file.subspan(place->Offset, place->Size);
}

}  // namespace System
