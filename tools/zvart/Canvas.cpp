/*
 * Draws shapes, text and character-coded sprites into an array of RGB pixels and turns the result
 * into the bytes of a bitmap file. Callers give coordinates in final pixels; the primitives
 * multiply them by the canvas scale, decide coverage on that finer grid and end in PlotFine, which
 * drops what falls outside. Later drawing overwrites earlier drawing, so the order of calls is the
 * stacking order. BmpFile averages a scaled canvas down through Reduced before it writes. Broken
 * input, such as an unknown character or an uneven sprite row, throws EArt.
 */
#include "Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace Zvart {

namespace {

// Most glyphs are three pixels wide; I needs only one, which keeps the
// labels short, and M, N, Q and W need more to stay legible.
struct TGlyphRows {
  char Ch;
  std::array<const char*, 5> Rows;
};

// The five rows of a glyph must be equally long, because GlyphWidth measures the first row and
// Text reads every row up to that width. A '#' is ink, anything else a gap. There are no
// lower-case letters, so a label containing one makes Glyph throw.
constexpr TGlyphRows Font[] = {
    {'A', {"###", "#.#", "###", "#.#", "#.#"}},
    {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {"###", "#..", "#..", "#..", "###"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {"###", "#..", "#.#", "#.#", "###"}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"#", "#", "#", "#", "#"}},
    {'J', {"..#", "..#", "..#", "#.#", "###"}},
    {'K', {"#.#", "##.", "#..", "##.", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {"###", "#.#", "#.#", "#.#", "###"}},
    {'P', {"###", "#.#", "###", "#..", "#.."}},
    {'Q', {"###.", "#.#.", "#.#.", "###.", "..##"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}},
    {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}},
    {'9', {"###", "#.#", "###", "..#", "##."}},
    {'-', {"...", "...", "###", "...", "..."}},
    {'.', {".", ".", ".", ".", "#"}},
    {'/', {"..#", "..#", ".#.", "#..", "#.."}},
    {'!', {"#", "#", "#", ".", "#"}},
    {' ', {"..", "..", "..", "..", ".."}},
};

const TGlyphRows& Glyph(char ch) {
  for (const TGlyphRows& g : Font)
    if (g.Ch == ch) return g;
  throw EArt(std::string("the pixel font has no '") + ch + "'");
}

int GlyphWidth(const TGlyphRows& g) { return static_cast<int>(std::string_view(g.Rows[0]).size()); }

// The sprite key: the colours every piece of pixel art shares, so that the
// palette pages look like one family.
std::optional<TRgb> SpriteColour(char key, TRgb accent) {
  switch (key) {
    // An empty result tells Sprite to leave the pixel as it was, so a sprite can be laid over
    // earlier drawing.
    case '.': return std::nullopt;
    case 'x': return accent;
    case 'k': return Rgb(32, 32, 32);
    case 'w': return Rgb(255, 255, 255);
    case 'g': return Rgb(226, 226, 226);
    case 'h': return Rgb(150, 150, 150);
    case 'd': return Rgb(96, 96, 96);
    case 'y': return Rgb(255, 214, 0);
    case 'o': return Rgb(238, 134, 0);
    case 'r': return Rgb(214, 32, 32);
    case 'b': return Rgb(32, 88, 210);
    case 'l': return Rgb(140, 200, 255);
    case 'c': return Rgb(0, 176, 196);
    case 'n': return Rgb(40, 156, 60);
    case 'v': return Rgb(70, 235, 70);
    case 'e': return Rgb(20, 96, 40);
    case 'p': return Rgb(140, 60, 170);
    case 'm': return Rgb(140, 84, 40);
    case 't': return Rgb(242, 196, 140);
    case 'z': return Rgb(246, 160, 182);
  }
  throw EArt(std::string("the sprite key has no '") + key + "'");
}

// Squared distance from (px, py) to the segment, found by projecting the point onto the line and
// clamping the position t to the two ends. For a = (0, 0), b = (4, 0) and the point (5, 1), t is
// 1.25, clamped to 1, and the result is 1 + 1 = 2. A segment of no length gets t = 0, the distance
// to a.
double SegmentDistance2(double px, double py, TPoint a, TPoint b) {
  double dx = b.X - a.X, dy = b.Y - a.Y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.X) * dx + (py - a.Y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double ex = a.X + t * dx - px, ey = a.Y + t * dy - py;
  return ex * ex + ey * ey;
}

}  // namespace

TRgb Mix(TRgb a, TRgb b, int num, int den) {
  // Adding den / 2 before dividing rounds to nearest: halfway from 0 to 255 gives (255 + 1) / 2 =
  // 128. With num between 0 and den the result stays between the two inputs and so fits a byte.
  auto mix = [num, den](int x, int y) { return (x * (den - num) + y * num + den / 2) / den; };
  return Rgb(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B));
}

// The stored sizes are in fine pixels: 10 by 5 at scale 4 holds 40 by 20. FPixels must stay
// declared after FWidth and FHeight, since its size is computed from them.
TCanvas::TCanvas(int width, int height, TRgb fill, int scale)
    : FWidth(width * scale), FHeight(height * scale), FScale(scale),
      FPixels(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), fill) {
  if (width <= 0 || height <= 0 || scale <= 0) throw EArt("a canvas needs a positive size and scale");
}

TRgb TCanvas::At(int x, int y) const {
  if (FScale != 1 || x < 0 || y < 0 || x >= FWidth || y >= FHeight) throw EArt("a pixel outside the canvas was read");
  return FPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) + static_cast<std::size_t>(x)];
}

void TCanvas::PlotFine(int x, int y, TRgb c) {
  // Writing outside the canvas is silently dropped, while reading outside it through At throws;
  // shapes may therefore hang over an edge.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  FPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) + static_cast<std::size_t>(x)] = c;
}

void TCanvas::FillFine(int x, int y, int w, int h, TRgb c) {
  // Clamping both ends first keeps the loops on the canvas: x = -2 with w = 5 fills columns 0 to
  // 2. A zero or negative width or height fills nothing.
  for (int j = std::max(y, 0); j < std::min(y + h, FHeight); ++j)
    for (int i = std::max(x, 0); i < std::min(x + w, FWidth); ++i) PlotFine(i, j, c);
}

void TCanvas::Plot(int x, int y, TRgb c) { FillFine(x * FScale, y * FScale, FScale, FScale, c); }

void TCanvas::FillRect(int x, int y, int w, int h, TRgb c) {
  FillFine(x * FScale, y * FScale, w * FScale, h * FScale, c);
}

void TCanvas::FrameRect(int x, int y, int w, int h, TRgb c) {
  FillRect(x, y, w, 1, c);
  FillRect(x, y + h - 1, w, 1, c);
  FillRect(x, y, 1, h, c);
  FillRect(x + w - 1, y, 1, h, c);
}

// Bresenham's algorithm, stepping in final pixels. From (0, 0) to (2, 1) err starts at 2 - 1 = 1
// and the pixels are (0, 0), (1, 1) and (2, 1). The pattern advances with each step, drawn or not,
// and period must be above zero because it is a divisor.
void TCanvas::Line(int x0, int y0, int x1, int y1, TRgb c, std::uint32_t pattern, int period) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (int step = 0;; ++step) {
    if (pattern >> (step % period) & 1) Plot(x0, y0, c);
    // The test comes after the plot, so the end point is drawn and a line of one point still gives
    // one pixel.
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void TCanvas::FillEllipse(double cx, double cy, double rx, double ry, TRgb c) {
  double s = FScale;
  int x0 = static_cast<int>(std::floor((cx - rx) * s)), x1 = static_cast<int>(std::ceil((cx + rx) * s));
  int y0 = static_cast<int>(std::floor((cy - ry) * s)), y1 = static_cast<int>(std::ceil((cy + ry) * s));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // A fine pixel counts when its centre lies in the ellipse, hence the 0.5; u and v are
      // offsets measured in radii.
      double u = ((x + 0.5) / s - cx) / rx, v = ((y + 0.5) / s - cy) / ry;
      if (u * u + v * v <= 1) PlotFine(x, y, c);
    }
}

void TCanvas::Ring(double cx, double cy, double outer, double inner, TRgb c) {
  double s = FScale;
  int x0 = static_cast<int>(std::floor((cx - outer) * s)), x1 = static_cast<int>(std::ceil((cx + outer) * s));
  int y0 = static_cast<int>(std::floor((cy - outer) * s)), y1 = static_cast<int>(std::ceil((cy + outer) * s));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double u = (x + 0.5) / s - cx, v = (y + 0.5) / s - cy;
      double d2 = u * u + v * v;
      // The outer radius belongs to the ring and the inner one does not, so rings that share a
      // radius do not overlap.
      if (d2 <= outer * outer && d2 > inner * inner) PlotFine(x, y, c);
    }
}

void TCanvas::FillRoundRect(double x, double y, double w, double h, double r, TRgb top, TRgb bottom) {
  double s = FScale;
  int y0 = static_cast<int>(std::floor(y * s)), y1 = static_cast<int>(std::ceil((y + h) * s));
  int x0 = static_cast<int>(std::floor(x * s)), x1 = static_cast<int>(std::ceil((x + w) * s));
  for (int j = y0; j < y1; ++j) {
    double py = (j + 0.5) / s;
    if (py < y || py > y + h) continue;
    // The first row gets `top` and the last gets `bottom`; the lower bound of 1 avoids dividing by
    // zero when the shape is a single row high.
    TRgb c = Mix(top, bottom, j - y0, std::max(y1 - y0 - 1, 1));
    for (int i = x0; i < x1; ++i) {
      double px = (i + 0.5) / s;
      if (px < x || px > x + w) continue;
      // How far the centre reaches into a corner zone, zero between the zones. For x = 0, w = 10,
      // r = 3, a centre at 8.5 gives 8.5 - 7 = 1.5. Only where dx and dy are both positive does
      // the circle test cut anything off.
      double dx = std::max({x + r - px, px - (x + w - r), 0.0});
      double dy = std::max({y + r - py, py - (y + h - r), 0.0});
      if (dx * dx + dy * dy <= r * r) PlotFine(i, j, c);
    }
  }
}

void TCanvas::FillPolygon(std::initializer_list<TPoint> points, TRgb c) {
  FillPolygon(std::span<const TPoint>(points.begin(), points.size()), c);
}

// Even-odd scan conversion at pixel centres.
void TCanvas::FillPolygon(std::span<const TPoint> points, TRgb c) {
  if (points.size() < 3) throw EArt("a polygon needs three corners");
  double s = FScale;
  double top = points[0].Y, bottom = points[0].Y;
  for (TPoint p : points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  std::vector<double> crossings;
  for (int y = static_cast<int>(std::floor(top * s)); y <= static_cast<int>(std::ceil(bottom * s)); ++y) {
    double py = (y + 0.5) / s;
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      TPoint a = points[i], b = points[(i + 1) % points.size()];
      // The half-open comparison counts a corner lying exactly on the scan line once for edges
      // that pass through it, which keeps the crossings paired, and it skips horizontal edges, so
      // b.Y - a.Y is not zero here.
      if ((a.Y <= py) != (b.Y <= py)) crossings.push_back(a.X + (py - a.Y) * (b.X - a.X) / (b.Y - a.Y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Fills centres from the left crossing up to, but not including, the right one. At scale 1,
      // crossings 1.2 and 4.5 give from = 1 and to = 4, so pixels 1 to 3. Polygons sharing an edge
      // neither overlap nor leave a gap.
      int from = static_cast<int>(std::ceil(crossings[i] * s - 0.5));
      int to = static_cast<int>(std::ceil(crossings[i + 1] * s - 0.5));
      FillFine(from, y, to - from, 1, c);
    }
  }
}

void TCanvas::Stroke(std::initializer_list<TPoint> points, double width, TRgb c) {
  Stroke(std::span<const TPoint>(points.begin(), points.size()), width, c);
}

void TCanvas::Stroke(std::span<const TPoint> points, double width, TRgb c) {
  if (points.empty()) throw EArt("a stroke needs a point");
  double s = FScale, r = width / 2;
  // A single point still makes one segment, from the point to itself, which draws a disc. The
  // empty case has to be refused first, as size() - 1 would wrap round.
  std::size_t segments = std::max<std::size_t>(points.size() - 1, 1);
  for (std::size_t i = 0; i < segments; ++i) {
    TPoint a = points[i], b = points[std::min(i + 1, points.size() - 1)];
    int x0 = static_cast<int>(std::floor((std::min(a.X, b.X) - r) * s));
    int x1 = static_cast<int>(std::ceil((std::max(a.X, b.X) + r) * s));
    int y0 = static_cast<int>(std::floor((std::min(a.Y, b.Y) - r) * s));
    int y1 = static_cast<int>(std::ceil((std::max(a.Y, b.Y) + r) * s));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (SegmentDistance2((x + 0.5) / s, (y + 0.5) / s, a, b) <= r * r) PlotFine(x, y, c);
  }
}

void TCanvas::Sprite(int x, int y, std::initializer_list<std::string_view> rows, TRgb accent) {
  std::size_t width = rows.size() ? rows.begin()->size() : 0;
  int j = 0;
  for (std::string_view row : rows) {
    // The first row sets the width, so a dropped or extra character stops the run instead of
    // shifting part of the picture.
    if (row.size() != width) throw EArt("sprite row \"" + std::string(row) + "\" is not as wide as the first row");
    for (std::size_t i = 0; i < row.size(); ++i)
      if (std::optional<TRgb> c = SpriteColour(row[i], accent)) Plot(x + static_cast<int>(i), y + j, *c);
    ++j;
  }
}

void TCanvas::Text(int x, int y, std::string_view text, TRgb c, int scale) {
  for (char ch : text) {
    const TGlyphRows& g = Glyph(ch);
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < GlyphWidth(g); ++i)
        if (g.Rows[static_cast<std::size_t>(j)][i] == '#') FillRect(x + i * scale, y + j * scale, scale, scale, c);
    x += (GlyphWidth(g) + 1) * scale;
  }
}

int TextWidth(std::string_view text, int scale) {
  int width = 0;
  // Mirrors the advance in Text, one blank column after each glyph; the last blank is then taken
  // off. "TCP" is 3 * 4 - 1 = 11.
  for (char ch : text) width += GlyphWidth(Glyph(ch)) + 1;
  return text.empty() ? 0 : (width - 1) * scale;
}

TCanvas TCanvas::Reduced() const {
  TCanvas out(Width(), Height(), {});
  int n = FScale * FScale;
  for (int y = 0; y < out.FHeight; ++y)
    for (int x = 0; x < out.FWidth; ++x) {
      int r = 0, g = 0, b = 0;
      for (int j = 0; j < FScale; ++j)
        for (int i = 0; i < FScale; ++i) {
          TRgb p = FPixels[static_cast<std::size_t>(y * FScale + j) * static_cast<std::size_t>(FWidth) +
                           static_cast<std::size_t>(x * FScale + i)];
          r += p.R;
          g += p.G;
          b += p.B;
        }
      // Half of n is added to round to nearest. At scale 4, n is 16, and a pixel half white and
      // half black gives (2040 + 8) / 16 = 128.
      out.PlotFine(x, y, Rgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
    }
  return out;
}

TBytes TCanvas::BmpFile() const {
  // The recursion ends after one step because Reduced returns a canvas of scale 1, which At below
  // also requires.
  if (FScale != 1) return Reduced().BmpFile();
  constexpr std::uint32_t HeadersSize = 14 + 40;
  constexpr std::int32_t PixelsPerMetre = 3780;
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, while
  // 24 needs exactly 72.
  std::uint32_t rowSize = (static_cast<std::uint32_t>(FWidth) * 3 + 3) / 4 * 4;
  std::uint32_t imageSize = rowSize * static_cast<std::uint32_t>(FHeight);
  TByteWriter w;
  w.Text("BM");
  w.U32(HeadersSize + imageSize);
  w.U16(0);
  w.U16(0);
  w.U32(HeadersSize);
  w.U32(40);
  w.I32(FWidth);
  w.I32(FHeight);
  w.U16(1);
  w.U16(24);
  w.U32(0);
  w.U32(imageSize);
  w.I32(PixelsPerMetre);
  w.I32(PixelsPerMetre);
  w.U32(0);
  w.U32(0);
  // A positive height in the header means that the bottom row comes first, and each pixel is
  // stored blue, green, red.
  for (int y = FHeight - 1; y >= 0; --y) {
    for (int x = 0; x < FWidth; ++x) {
      TRgb p = At(x, y);
      w.U8(p.B);
      w.U8(p.G);
      w.U8(p.R);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(FWidth) * 3; pad < rowSize; ++pad) w.U8(0);
  }
  // Bytes() returns a reference, so without the move the whole file would be copied; w is not used
  // afterwards.
  return std::move(w.Bytes());
}

}  // namespace Zvart
