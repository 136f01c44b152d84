// Little-endian byte assembly for the file formats zvart writes, and the
// error that stops a run.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Zvart {

using TBytes = std::vector<std::uint8_t>;

// A drawing or format rule that the generator itself broke: the run stops
// rather than write a picture that is not what the code says.
struct EArt : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TByteWriter {
 public:
  void U8(unsigned v) { FBytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8(v >> 8 & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Text(std::string_view s) {
    for (char c : s) U8(static_cast<unsigned char>(c));
  }
  TBytes& Bytes() { return FBytes; }

 private:
  TBytes FBytes;
};

}  // namespace Zvart
