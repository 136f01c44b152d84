// A 24-bit drawing surface with the few primitives the pictures need.
//
// A canvas can be drawn at a finer resolution than it is written: with a
// scale of 4 every coordinate is in final pixels but lands on a grid four
// times as fine, and Reduced() averages it down, which smooths the edges of
// the large pictures. The palette bitmaps use scale 1, where every pixel is
// placed exactly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "Bytes.h"

namespace Zvart {

struct TRgb {
  std::uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(TRgb, TRgb) = default;
};

constexpr TRgb Rgb(int r, int g, int b) {
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// num/den of the way from a to b, rounded.
TRgb Mix(TRgb a, TRgb b, int num, int den);

struct TPoint {
  double X = 0, Y = 0;
};

class TCanvas {
 public:
  TCanvas(int width, int height, TRgb fill, int scale = 1);

  int Width() const { return FWidth / FScale; }
  int Height() const { return FHeight / FScale; }
  // Only meaningful at scale 1.
  TRgb At(int x, int y) const;

  void Plot(int x, int y, TRgb c);
  void FillRect(int x, int y, int w, int h, TRgb c);
  void FrameRect(int x, int y, int w, int h, TRgb c);
  // One pixel wide, both ends included. `pattern` is read bit by bit from the
  // lowest, one bit per pixel and repeating every `period` pixels; a pixel is
  // drawn where its bit is set.
  void Line(int x0, int y0, int x1, int y1, TRgb c, std::uint32_t pattern = 1, int period = 1);
  void FillEllipse(double cx, double cy, double rx, double ry, TRgb c);
  // The pixels whose centres lie between the two radii.
  void Ring(double cx, double cy, double outer, double inner, TRgb c);
  // A rectangle with corners of radius r, shaded from `top` to `bottom`.
  void FillRoundRect(double x, double y, double w, double h, double r, TRgb top, TRgb bottom);
  void FillPolygon(std::initializer_list<TPoint> points, TRgb c);
  void FillPolygon(std::span<const TPoint> points, TRgb c);
  // A polyline of the given width with round ends and joins.
  void Stroke(std::initializer_list<TPoint> points, double width, TRgb c);
  void Stroke(std::span<const TPoint> points, double width, TRgb c);
  // Pixel art: one string per row, one character per pixel (see the key in
  // Canvas.cpp); '.' leaves a pixel alone and 'x' takes `accent`.
  void Sprite(int x, int y, std::initializer_list<std::string_view> rows, TRgb accent = {});
  // Upper-case letters, digits and a little punctuation in the built-in
  // 5-pixel-high font, `scale` pixels per font pixel.
  void Text(int x, int y, std::string_view text, TRgb c, int scale = 1);

  // The canvas at scale 1, each pixel the average of its fine pixels.
  TCanvas Reduced() const;
  // A .bmp file: 24 bits per pixel, bottom-up, 96 dots per inch.
  TBytes BmpFile() const;

 private:
  void FillFine(int x, int y, int w, int h, TRgb c);
  void PlotFine(int x, int y, TRgb c);

  int FWidth, FHeight, FScale;
  std::vector<TRgb> FPixels;
};

// The width in pixels of `text` in the built-in font.
int TextWidth(std::string_view text, int scale = 1);

}  // namespace Zvart
