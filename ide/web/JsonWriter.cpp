/*
 * Appends JSON text straight to one string. Each value method first calls BeforeValue, which
 * settles the comma from two flags, while FClosers remembers which bracket End must write. Nesting
 * is the caller's care: a Key before each value in an object, and an End for each Object or Array.
 */
#include "ide/web/JsonWriter.h"

#include <charconv>
#include <cstring>

#include "ide/Script.h"

namespace Ide::Web {

// Opening a bracket sets FFirst, so [1,2] gets one comma; Key sets FAfterKey, which keeps one out
// between a name and its value.
void TJsonWriter::BeforeValue() {
  if (!FAfterKey && !FFirst) FOut += ',';
  FAfterKey = false;
  FFirst = false;
}

TJsonWriter& TJsonWriter::Object() {
  BeforeValue();
  FOut += '{';
  FClosers.push_back('}');
  FFirst = true;
  return *this;
}

TJsonWriter& TJsonWriter::Array() {
  BeforeValue();
  FOut += '[';
  FClosers.push_back(']');
  FFirst = true;
  return *this;
}

TJsonWriter& TJsonWriter::End() {
  FOut += FClosers.back();
  FClosers.pop_back();
  FFirst = false;
  return *this;
}

// The pointer holds only until FOut next changes size.
char* TJsonWriter::Grow(std::size_t n) {
  const std::size_t at = FOut.size();
  FOut.resize(at + n);
  return FOut.data() + at;
}

TJsonWriter& TJsonWriter::Key(std::string_view name) {
  BeforeValue();
  char* p = Grow(name.size() + 3);
  *p++ = '"';
  std::memcpy(p, name.data(), name.size());
  p[name.size()] = '"';
  p[name.size() + 1] = ':';
  FAfterKey = true;
  return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view text) {
  BeforeValue();
  // Most texts are plain printable ASCII and go out as they are.
  const std::size_t at = FOut.size();
  char* p = Grow(text.size() + 2);
  *p++ = '"';
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and meet the first test; elsewhere
    // they meet the second.
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      FOut.resize(at);
      FOut += JsonString(text);
      return *this;
    }
    *p++ = c;
  }
  *p = '"';
  return *this;
}

TJsonWriter& TJsonWriter::Int(std::int64_t value) {
  BeforeValue();
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  FOut.append(digits, end.ptr);
  return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
  BeforeValue();
  FOut += value ? "true" : "false";
  return *this;
}

TJsonWriter& TJsonWriter::Null() {
  BeforeValue();
  FOut += "null";
  return *this;
}

TJsonWriter& TJsonWriter::Raw(std::string_view json) {
  BeforeValue();
  FOut += json;
  return *this;
}

TJsonWriter& TJsonWriter::TextOrNull(std::string_view name, std::string_view text) {
  Key(name);
  return text.empty() ? Null() : String(text);
}

}  // namespace Ide::Web
