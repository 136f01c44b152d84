// JSON text written in one pass, for the state that the host publishes after
// every input: no tree is built. Strings come out as JsonString (Script.h)
// writes them: valid UTF-8, each ill-formed sequence as U+FFFD, quotes,
// backslashes and control characters escaped. Keys are the writer's own
// plain ASCII names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ide::Web {

class TJsonWriter {
 public:
  // Room for that many bytes before the text grows.
  explicit TJsonWriter(std::size_t capacity = 0) { FOut.reserve(capacity); }

  TJsonWriter& Object();
  TJsonWriter& Array();
  // Closes the innermost object or array.
  TJsonWriter& End();
  TJsonWriter& Key(std::string_view name);

  TJsonWriter& String(std::string_view text);
  TJsonWriter& Int(std::int64_t value);
  TJsonWriter& Bool(bool value);
  TJsonWriter& Null();
  // A value already written as JSON text.
  TJsonWriter& Raw(std::string_view json);

  TJsonWriter& Field(std::string_view name, std::string_view text) { return Key(name).String(text); }
  TJsonWriter& Field(std::string_view name, const char* text) { return Key(name).String(text); }
  TJsonWriter& Field(std::string_view name, const std::string& text) { return Key(name).String(text); }
  TJsonWriter& Field(std::string_view name, bool value) { return Key(name).Bool(value); }
  TJsonWriter& Field(std::string_view name, int value) { return Key(name).Int(value); }
  TJsonWriter& Field(std::string_view name, std::int64_t value) { return Key(name).Int(value); }
  TJsonWriter& Field(std::string_view name, std::uint64_t value) {
    return Key(name).Int(static_cast<std::int64_t>(value));
  }
  // The text, or null when it is empty.
  TJsonWriter& TextOrNull(std::string_view name, std::string_view text);

  const std::string& Text() const { return FOut; }
  std::string Take() { return std::move(FOut); }

 private:
  void BeforeValue();
  // n more bytes at the end of the text, to be written.
  char* Grow(std::size_t n);
  std::string FOut;
  std::vector<char> FClosers;
  bool FFirst = true;
  bool FAfterKey = false;
};

}  // namespace Ide::Web
