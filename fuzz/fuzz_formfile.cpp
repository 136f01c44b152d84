// The form file reader on arbitrary bytes: whatever it reads must write,
// read back and write again to the very same text. Its errors are fine; a
// crash, a leak or a text that changes on the way round is not.
#include <cstddef>
#include <cstdint>

#include "ide/FormFile.h"
#include "tests/ide/FormFileFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Classes::TComponent first(nullptr);
  try {
    Ide::ReadFormFile(System::String(reinterpret_cast<const char*>(data), size), first, FormFileFixture::Resolve);
  } catch (const Ide::EFormFileError&) {
    return 0;
  }
  System::String text = Ide::WriteFormFile(first);
  Classes::TComponent second(nullptr);
  try {
    Ide::ReadFormFile(text, second, FormFileFixture::Resolve);
  } catch (const Ide::EFormFileError&) {
    __builtin_trap();
  }
  if (Ide::WriteFormFile(second) != text) __builtin_trap();
  return 0;
}
