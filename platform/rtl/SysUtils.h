// Exceptions and string routines of the run-time library.
//
// Every error that the platform raises is an Exception subclass; ClassName()
// gives the class's name as a designer shows it ("EConvertError: ...").
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <initializer_list>
#include <string>
#include <string_view>

#include "rtl/System.h"

namespace SysUtils {

using System::String;

class ZV_EXPORT Exception : public std::exception {
 public:
  explicit Exception(String message);
  ~Exception() override;
  const String& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }
  virtual const char* ClassName() const;

 private:
  String FMessage;
};

// Declares an exception class Name derived from Base. Each is defined once in
// SysUtils.cpp (ZV_DEFINE_EXCEPTION) so its type information has one home.
#define ZV_DECLARE_EXCEPTION(Name, Base)           \
  class ZV_EXPORT Name : public Base {             \
   public:                                         \
    using Base::Base;                              \
    ~Name() override;                              \
    const char* ClassName() const override;        \
  };

ZV_DECLARE_EXCEPTION(EAbort, Exception)
ZV_DECLARE_EXCEPTION(EConvertError, Exception)
ZV_DECLARE_EXCEPTION(EListError, Exception)
ZV_DECLARE_EXCEPTION(EStringListError, EListError)
ZV_DECLARE_EXCEPTION(EComponentError, Exception)
ZV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
ZV_DECLARE_EXCEPTION(EResNotFound, Exception)
// A resource, string table, bitmap or version block that is malformed.
ZV_DECLARE_EXCEPTION(EInvalidResource, Exception)
ZV_DECLARE_EXCEPTION(EPackageError, Exception)
// A PACKAGEINFO manifest that is malformed.
ZV_DECLARE_EXCEPTION(EInvalidManifest, EPackageError)
ZV_DECLARE_EXCEPTION(EOSError, Exception)
ZV_DECLARE_EXCEPTION(EOutOfMemory, Exception)

// In a catch block: hands the exception being handled, whatever its kind, to
// `show` as the Exception that stands for it (itself, EOutOfMemory for
// std::bad_alloc, an Exception with the what() of another std::exception).
template <class F>
void ShowCurrentException(F&& show) {
  try {
    throw;
  } catch (const Exception& e) {
    show(e);
  } catch (const std::bad_alloc&) {
    show(EOutOfMemory("Out of memory"));
  } catch (const std::exception& e) {
    show(Exception(e.what()));
  } catch (...) {
    show(Exception("Unknown exception"));
  }
}

// One argument of Format: an integer, a string or a pointer.
struct ZV_EXPORT TVarRec {
  enum class TKind { vtInteger, vtString, vtPointer };
  TVarRec(int v) : Kind(TKind::vtInteger), Int(v) {}
  TVarRec(long v) : Kind(TKind::vtInteger), Int(v) {}
  TVarRec(long long v) : Kind(TKind::vtInteger), Int(v) {}
  TVarRec(unsigned v) : Kind(TKind::vtInteger), Int(v) {}
  TVarRec(const char* v) : Kind(TKind::vtString), Str(v ? v : "") {}
  TVarRec(const String& v) : Kind(TKind::vtString), Str(v) {}
  TVarRec(std::string_view v) : Kind(TKind::vtString), Str(v) {}
  TVarRec(const void* v) : Kind(TKind::vtPointer), Ptr(v) {}
  TKind Kind;
  std::int64_t Int = 0;
  String Str;
  const void* Ptr = nullptr;
};

// The platform's Format: %[index:][-][width][.precision]type with the types
// d (integer), u (unsigned), x (hex), s (string), p (pointer), and %% for a
// percent sign. A missing argument or one of the wrong kind raises
// EConvertError.
ZV_EXPORT String Format(const String& format, std::initializer_list<TVarRec> args);

ZV_EXPORT String IntToStr(std::int64_t value);
// Decimal text with an optional sign, fitting in 32 bits; no blanks.
ZV_EXPORT bool TryStrToInt(std::string_view text, std::int32_t& value);
// TryStrToInt, else EConvertError "'TEXT' is not a valid integer value".
ZV_EXPORT std::int32_t StrToInt(std::string_view text);
ZV_EXPORT std::int32_t StrToIntDef(std::string_view text, std::int32_t def);

// ASCII letter case.
ZV_EXPORT String UpperCase(std::string_view s);
ZV_EXPORT String LowerCase(std::string_view s);
ZV_EXPORT bool SameText(std::string_view a, std::string_view b);
ZV_EXPORT int CompareText(std::string_view a, std::string_view b);
// Removes leading and trailing characters with codes 0 to 32.
ZV_EXPORT String Trim(std::string_view s);
// A text as a Pascal-style quoted string: enclosed in `quote`, each inner
// `quote` doubled.
ZV_EXPORT String QuotedStr(std::string_view s, char quote = '\'');
// A Pascal identifier: a letter or underscore, then letters, digits, underscores.
ZV_EXPORT bool IsValidIdent(std::string_view s);
// What an error message quotes of a text that came from outside: the text
// itself when it has at most `limit` bytes, else its first bytes (cut at a
// UTF-8 character boundary) followed by "...", so that a message never
// carries megabytes of input.
ZV_EXPORT String Excerpt(std::string_view s, std::size_t limit = 40);

// UTF-16 (little-endian code units) to UTF-8 and back. Unpaired surrogates
// become U+FFFD; invalid UTF-8 bytes too.
ZV_EXPORT String Utf16ToUtf8(std::u16string_view s);
ZV_EXPORT std::u16string Utf8ToUtf16(std::string_view s);

}  // namespace SysUtils
