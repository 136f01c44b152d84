/*
 * Resolves colours to RGB values and names, and gives the font, bitmap and picture classes their
 * behaviour. Setters and assignments store their new state first and then call Changed, which runs
 * OnChange if one is set, so a listener reads the finished state. A picture owns one bitmap for
 * its whole life and passes that bitmap's notifications on as its own. A bitmap keeps width,
 * height and pixel vector in step, because pixels are found by row times width plus column.
 */
#include "vcl/Graphics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "rtl/Resources.h"

namespace Graphics {

namespace {

// The system colours of the classic desktop scheme, by colour index.
constexpr std::array<std::uint32_t, 25> kClassicScheme = {
    0xC0C0C0,  //  0 scroll bar
    0x008080,  //  1 desktop
    0x000080,  //  2 active caption
    0x808080,  //  3 inactive caption
    0xC0C0C0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0xFFFFFF,  //  9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x000080,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3D dark shadow
    0xDFDFDF,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xFFFFE1,  // 24 tooltip background
};

struct TColorName {
  TColor Color;
  const char* Name;
};

// ColorToString compares the unresolved value, so clSilver and clBtnFace keep separate names
// although both resolve to 0xC0C0C0.
constexpr TColorName kColorNames[] = {
    {clBlack, "clBlack"},     {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},     {clOlive, "clOlive"},
    {clNavy, "clNavy"},       {clPurple, "clPurple"},
    {clTeal, "clTeal"},       {clGray, "clGray"},
    {clSilver, "clSilver"},   {clRed, "clRed"},
    {clLime, "clLime"},       {clYellow, "clYellow"},
    {clBlue, "clBlue"},       {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},       {clWhite, "clWhite"},
    {clWindow, "clWindow"},   {clWindowText, "clWindowText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clNone, "clNone"},       {clDefault, "clDefault"},
};

// a * b / c rounded half away from zero, as the platform's MulDiv (which
// gives -1 for a zero divisor).
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // Widened before multiplying, since the product of two ints can overflow an int.
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  // Works on magnitudes and restores the sign afterwards, so halves round away from zero on both
  // sides. For -11 * 72 / 96: (792 + 48) / 96 gives 8, then -8.
  const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace

std::uint32_t ColorToRGB(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  // A top byte of 0xFF marks a system colour, whose low byte is the index into the scheme:
  // clBtnFace is index 15 and gives 0xC0C0C0. An index past the table gives black.
  if ((bits & 0xFF000000u) == static_cast<std::uint32_t>(clSystemColor)) {
    const std::uint32_t index = bits & 0xFFu;
    return index < kClassicScheme.size() ? kClassicScheme[index] : 0;
  }
  // Swaps the red and blue bytes and drops the top byte: clNavy, 0x800000, becomes 0x000080.
  return ((bits & 0xFF) << 16) | (bits & 0xFF00) | ((bits >> 16) & 0xFF);
}

String ColorToString(TColor color) {
  for (const TColorName& n : kColorNames)
    if (n.Color == color) return n.Name;
  // Exactly room for the hash sign, six digits and the terminator; ColorToRGB never returns more
  // than 24 bits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(ColorToRGB(color)));
  return text;
}

System::TClass TFont::StaticClass() {
  static const System::TClassInfo info("TFont", Classes::TPersistent::StaticClass(), nullptr, {});
  return &info;
}

TFont::TFont() = default;

TFont::~TFont() = default;

void TFont::Assign(Classes::TPersistent* source) {
  const TFont* other = System::As<TFont>(source);
  if (!other) {
    Classes::TPersistent::Assign(source);
    return;
  }
  // Copies the fields directly rather than through the setters, so OnChange runs once, when all of
  // them are in place. The listener itself is not copied.
  FName = other->FName;
  FHeight = other->FHeight;
  FColor = other->FColor;
  FStyle = other->FStyle;
  FCharset = other->FCharset;
  FPitch = other->FPitch;
  FPixelsPerInch = other->FPixelsPerInch;
  Changed();
}

bool TFont::operator==(const TFont& other) const {
  return FName == other.FName && FHeight == other.FHeight && FColor == other.FColor && FStyle == other.FStyle &&
         FCharset == other.FCharset && FPitch == other.FPitch && FPixelsPerInch == other.FPixelsPerInch;
}

void TFont::SetName(const String& name) {
  FName = name;
  Changed();
}

void TFont::SetHeight(int height) {
  FHeight = height;
  Changed();
}

// The sign flips because a character height is stored as a negative number: -11 at 96 pixels per
// inch gives 8 points, and SetSize(8) gives -11 again.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, FPixelsPerInch, 72)); }

void TFont::SetColor(TColor color) {
  FColor = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  FStyle = style;
  Changed();
}

void TFont::SetCharset(std::uint8_t charset) {
  FCharset = charset;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  FPitch = pitch;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

System::TClass TBitmap::StaticClass() {
  static const System::TClassInfo info("TBitmap", Classes::TPersistent::StaticClass(), nullptr, {});
  return &info;
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

void TBitmap::Assign(Classes::TPersistent* source) {
  // A null source empties the bitmap; TPicture::Assign relies on this to clear a picture.
  if (!source) {
    FWidth = FHeight = 0;
    FPixels.clear();
    FResourceName.clear();
    Changed();
    return;
  }
  const TBitmap* other = System::As<TBitmap>(source);
  if (!other) {
    Classes::TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  FWidth = other->FWidth;
  FHeight = other->FHeight;
  FPixels = other->FPixels;
  FResourceName = other->FResourceName;
  Changed();
}

void TBitmap::LoadFromResourceName(System::HINSTANCE instance, const String& name) {
  const std::optional<System::TByteSpan> dib = System::FindModuleResource(instance, System::RT_BITMAP, name);
  if (!dib) throw SysUtils::EResNotFound(SysUtils::Format("Resource %s not found", {name}));
  // Decoded aside, so a malformed bitmap leaves this one as it was.
  const System::TDibInfo info = System::ParseDib(*dib);
  // The new vector is filled completely before any field changes, and the name is set before
  // Changed so that a listener sees it with its pixels.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(info.Width) * static_cast<size_t>(info.Height));
  for (int y = 0; y < info.Height; ++y)
    for (int x = 0; x < info.Width; ++x)
      pixels[static_cast<size_t>(y) * info.Width + x] = System::DibPixel(*dib, info, x, y);
  FWidth = info.Width;
  FHeight = info.Height;
  FPixels = std::move(pixels);
  FResourceName = name;
  Changed();
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FWidth && height == FHeight) return;
  // Keeps what the old and new sizes share; new pixels are black.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Old and new rows have different strides, so each pixel is moved by its coordinates: going from
  // 2 x 2 to 3 x 2, pixel (1, 1) moves from index 3 to 4. FWidth and FHeight must keep their old
  // values until this is done.
  for (int y = 0; y < std::min(height, FHeight); ++y)
    for (int x = 0; x < std::min(width, FWidth); ++x)
      pixels[static_cast<size_t>(y) * width + x] = FPixels[static_cast<size_t>(y) * FWidth + x];
  FWidth = width;
  FHeight = height;
  FPixels = std::move(pixels);
  // The contents no longer match the resource, so its name goes.
  FResourceName.clear();
  Changed();
}

void TBitmap::SetPixel(int x, int y, std::uint32_t rgb) {
  // Off the bitmap draws nothing, as on a device context.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  std::uint32_t& pixel = FPixels[static_cast<size_t>(y) * FWidth + x];
  // Compared after masking, so stray top bits don't count as a change. An unchanged pixel keeps
  // the resource name and notifies nobody.
  if (pixel == (rgb & 0xFFFFFF)) return;
  pixel = rgb & 0xFFFFFF;
  FResourceName.clear();
  Changed();
}

// Pixel has no bounds check, so the empty case must be answered first.
std::uint32_t TBitmap::TransparentColor() const { return Empty() ? 0 : Pixel(0, FHeight - 1); }

void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}

System::TClass TPicture::StaticClass() {
  static const System::TClassInfo info("TPicture", Classes::TPersistent::StaticClass(), nullptr, {});
  return &info;
}

TPicture::TPicture() : FBitmap(std::make_unique<TBitmap>()) {
  // Looks up the picture's OnChange at each call, so a handler set later still takes effect, and
  // it receives the picture as sender. Replacing the bitmap's own OnChange would cut this link.
  FBitmap->OnChange = [this](System::TObject*) {
    if (OnChange) OnChange(this);
  };
}

TPicture::~TPicture() = default;

void TPicture::Assign(Classes::TPersistent* source) {
  if (const TPicture* other = System::As<TPicture>(source)) {
    // Copies into the existing bitmap, so pointers from Bitmap() stay valid. Changed isn't needed
    // here, as the bitmap's notification already reaches OnChange.
    FBitmap->Assign(other->Bitmap());
    return;
  }
  if (!source || source->Is<TBitmap>()) {
    FBitmap->Assign(source);
    return;
  }
  Classes::TPersistent::Assign(source);
}

}  // namespace Graphics
