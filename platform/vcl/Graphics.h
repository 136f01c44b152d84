// Colours, fonts, bitmaps and pictures.
//
// TColor is the platform's: 0x00BBGGRR for a plain colour, or a system
// colour (clBtnFace, clWindow, ...) that the widgetset resolves. Fonts and
// pictures report changes through OnChange, which controls use to follow
// them; an assignment that changes nothing reports nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Modules.h"

namespace Graphics {

using System::String;
using TColor = std::int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);

enum : TColor {
  clBlack = 0x000000,
  clMaroon = 0x000080,
  clGreen = 0x008000,
  clOlive = 0x008080,
  clNavy = 0x800000,
  clPurple = 0x800080,
  clTeal = 0x808000,
  clGray = 0x808080,
  clSilver = 0xC0C0C0,
  clRed = 0x0000FF,
  clLime = 0x00FF00,
  clYellow = 0x00FFFF,
  clBlue = 0xFF0000,
  clFuchsia = 0xFF00FF,
  clAqua = 0xFFFF00,
  clWhite = 0xFFFFFF,
  clWindow = clSystemColor | 5,
  clWindowText = clSystemColor | 8,
  clBtnFace = clSystemColor | 15,
  clBtnShadow = clSystemColor | 16,
  clGrayText = clSystemColor | 17,
  clBtnText = clSystemColor | 18,
  clHighlight = clSystemColor | 13,
  clHighlightText = clSystemColor | 14,
  clNone = 0x1FFFFFFF,
  clDefault = 0x20000000,
};

// The colour as 0xRRGGBB, system colours by the classic desktop scheme.
ZV_EXPORT std::uint32_t ColorToRGB(TColor color);
// "clBtnFace" for a colour with a name, "#RRGGBB" otherwise.
ZV_EXPORT String ColorToString(TColor color);
// A plain colour from 0xRRGGBB.
ZV_EXPORT constexpr TColor RGBToColor(std::uint32_t rgb) {
  return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

inline constexpr std::uint8_t DEFAULT_CHARSET = 1;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// A font: a name, a height in pixels (negative: the character height, as
// the platform stores it) or a size in points, a colour, a style set, a
// character set and a pitch. Size and Height convert at the font's pixels per
// inch.
//
// Every setter, and Assign, raises OnChange, also when the value is the one
// the font already has: as on the platform, setting a font property is what
// makes a control's font its own (Controls.h), whatever the value.
class ZV_EXPORT TFont : public Classes::TPersistent {
  ZV_CLASS(TFont)
  TFont();
  ~TFont() override;

  void Assign(Classes::TPersistent* source) override;
  bool operator==(const TFont& other) const;

  const String& Name() const { return FName; }
  void SetName(const String& name);
  int Height() const { return FHeight; }
  void SetHeight(int height);
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles style);
  std::uint8_t Charset() const { return FCharset; }
  void SetCharset(std::uint8_t charset);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch pitch);
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int ppi) { FPixelsPerInch = ppi; }

  Classes::TNotifyEvent OnChange;

 private:
  void Changed();
  String FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
  std::uint8_t FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = TFontPitch::fpDefault;
  int FPixelsPerInch = 96;
};

// A device-independent bitmap held as 0xRRGGBB pixels, top row first.
// LoadFromResourceName reads a BITMAP resource; a missing one raises
// EResNotFound and leaves the bitmap as it was.
class ZV_EXPORT TBitmap : public Classes::TPersistent {
  ZV_CLASS(TBitmap)
  TBitmap();
  ~TBitmap() override;

  void Assign(Classes::TPersistent* source) override;
  void LoadFromResourceName(System::HINSTANCE instance, const String& name);
  void SetSize(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  std::uint32_t Pixel(int x, int y) const { return FPixels[static_cast<size_t>(y) * FWidth + x]; }
  void SetPixel(int x, int y, std::uint32_t rgb);
  // The colour of the bottom-left pixel, which glyphs treat as transparent.
  std::uint32_t TransparentColor() const;
  const std::vector<std::uint32_t>& Pixels() const { return FPixels; }
  // The resource it was loaded from ("" when drawn in code).
  const String& ResourceName() const { return FResourceName; }

  Classes::TNotifyEvent OnChange;

 private:
  void Changed();
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
  String FResourceName;
};

// A picture: here always a bitmap.
class ZV_EXPORT TPicture : public Classes::TPersistent {
  ZV_CLASS(TPicture)
  TPicture();
  ~TPicture() override;

  void Assign(Classes::TPersistent* source) override;
  TBitmap* Bitmap() const { return FBitmap.get(); }
  int Width() const { return FBitmap->Width(); }
  int Height() const { return FBitmap->Height(); }

  Classes::TNotifyEvent OnChange;

 private:
  std::unique_ptr<TBitmap> FBitmap;
};

}  // namespace Graphics
