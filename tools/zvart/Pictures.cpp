// The 16-colour glyphs and icon, and the two pictures of the About box.
#include <array>
#include <string>
#include <vector>

#include "Art.h"
#include "Canvas.h"
#include "Numeric.h"

namespace Zvart {

namespace {

// The standard Windows 16-colour palette, in the order the glyphs index it.
constexpr std::array<TRgb, 16> StandardColours = {
    Rgb(0x00, 0x00, 0x00), Rgb(0x80, 0x00, 0x00), Rgb(0x00, 0x80, 0x00), Rgb(0x80, 0x80, 0x00),
    Rgb(0x00, 0x00, 0x80), Rgb(0x80, 0x00, 0x80), Rgb(0x00, 0x80, 0x80), Rgb(0x7F, 0x7F, 0x7F),
    Rgb(0xBF, 0xBF, 0xBF), Rgb(0xFF, 0x00, 0x00), Rgb(0x00, 0xFF, 0x00), Rgb(0xFF, 0xFF, 0x00),
    Rgb(0x00, 0x00, 0xFF), Rgb(0xFF, 0x00, 0xFF), Rgb(0x00, 0xFF, 0xFF), Rgb(0xFF, 0xFF, 0xFF),
};

// Each value is a position in StandardColours, so moving a palette entry without changing these
// would recolour the arrows and the icon.
enum TStandard : std::uint8_t {
  Black = 0, Olive = 3, Navy = 4, Grey = 7, Silver = 8, Red = 9, Yellow = 11, Blue = 12, White = 15,
};

// A DIB colour table stores each entry as blue, green, red and a zero byte. The 16 entries make
// the 64 bytes that the headers below count as 16 * 4.
void WriteStandardColours(TByteWriter& w) {
  for (TRgb c : StandardColours) {
    w.U8(c.B);
    w.U8(c.G);
    w.U8(c.R);
    w.U8(0);
  }
}

// Pixels as indices into StandardColours, row 0 at the top.
class TIndexed {
 public:
  TIndexed(int width, int height, std::uint8_t fill)
      : FWidth(width), FHeight(height), FPixels(static_cast<std::size_t>(width * height), fill) {}
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Neither At nor Set checks its arguments. An x past the right edge lands on the next row, so
  // callers must keep both coordinates in range.
  std::uint8_t At(int x, int y) const { return FPixels[static_cast<std::size_t>(y * FWidth + x)]; }
  void Set(int x, int y, std::uint8_t index) { FPixels[static_cast<std::size_t>(y * FWidth + x)] = index; }
  // Bottom-up rows of 4 bits per pixel, the left pixel in the high half.
  void WritePixels(TByteWriter& w) const {
    for (int y = FHeight - 1; y >= 0; --y) {
      // Counts the bytes of this row, not its pixels, because DIB rows are padded to a multiple of
      // four bytes. A row of 5 pixels gives 3 bytes, the last with a zero low half, and then 1
      // byte of padding.
      int written = 0;
      for (int x = 0; x < FWidth; x += 2, ++written) w.U8(At(x, y) << 4 | (x + 1 < FWidth ? At(x + 1, y) : 0));
      for (; written % 4; ++written) w.U8(0);
    }
  }
  // Must agree with what WritePixels emits, since the headers are written first and rely on it. A
  // width of 32 gives (128 + 31) / 32 * 4 = 16 bytes a row, so the 16 rows of an arrow bitmap take
  // 256.
  std::uint32_t PixelBytes() const { return static_cast<std::uint32_t>((FWidth * 4 + 31) / 32 * 4 * FHeight); }

 private:
  int FWidth, FHeight;
  std::vector<std::uint8_t> FPixels;
};

// ---------------------------------------------------------------------------
// The arrows: a normal and a disabled cell of 16x16 side by side.

constexpr int Cell = 16;

// The right-pointing arrow: a shaft and a head whose tip is two pixels high.
bool RightArrowCovers(int x, int y) {
  // The shaft is six pixels high, rows 5 to 10, centred on the line between rows 7 and 8 just as
  // the head is.
  if (x >= 2 && x <= 7) return y >= 5 && y <= 10;
  // The head narrows by one pixel above and below with each column: x = 8 covers rows 1 to 14, and
  // x = 14 covers only rows 7 and 8.
  if (x >= 8 && x <= 14) return y >= 7 - (14 - x) && y <= 8 + (14 - x);
  return false;
}

enum class TDirection { Right, Left, Up, Down };

// Maps a pixel of the wanted arrow back to the right-pointing one, so a single shape serves four
// directions. Coordinates outside the cell count as uncovered, which lets ArrowEdge ask about
// neighbours without checks of its own.
bool ArrowCovers(TDirection d, int x, int y) {
  if (x < 0 || y < 0 || x >= Cell || y >= Cell) return false;
  switch (d) {
    case TDirection::Right: return RightArrowCovers(x, y);
    case TDirection::Left: return RightArrowCovers(Cell - 1 - x, y);
    // Swaps the axes and flips one: the tip column x = 14 of the right arrow becomes row 15 - 14 =
    // 1, near the top.
    case TDirection::Up: return RightArrowCovers(Cell - 1 - y, x);
    case TDirection::Down: return RightArrowCovers(y, x);
  }
  return false;
}

// An edge pixel is a covered one with at least one of its four direct neighbours uncovered;
// diagonal neighbours do not count.
bool ArrowEdge(TDirection d, int x, int y) {
  return ArrowCovers(d, x, y) && !(ArrowCovers(d, x - 1, y) && ArrowCovers(d, x + 1, y) &&
                                   ArrowCovers(d, x, y - 1) && ArrowCovers(d, x, y + 1));
}

// Draws both cells into one 32x16 image, then writes it as a complete BMP file: file header, info
// header, colour table and pixels.
TBytes ArrowBitmap(TDirection d) {
  // Olive is the background of both cells and stands for transparency, so no part of an arrow may
  // be drawn in it.
  TIndexed image(2 * Cell, Cell, Olive);
  for (int y = 0; y < Cell; ++y)
    for (int x = 0; x < Cell; ++x)
      if (ArrowCovers(d, x, y)) image.Set(x, y, ArrowEdge(d, x, y) ? Black : Red);
  // The disabled cell: the outline lit from the top left, as if pressed into
  // the button face.
  for (int y = 0; y < Cell; ++y)
    for (int x = 0; x < Cell; ++x)
      if (ArrowEdge(d, x, y) && x + 1 < Cell && y + 1 < Cell) image.Set(Cell + x + 1, y + 1, White);
  // Grey goes on after the white copy, which is shifted one pixel right and down. Where the two
  // overlap grey wins, and white stays visible only along the lower right of each line. In the
  // other order the highlight would eat into the outline.
  for (int y = 0; y < Cell; ++y)
    for (int x = 0; x < Cell; ++x)
      if (ArrowEdge(d, x, y)) image.Set(Cell + x, y, Grey);
  // The bottom left pixel has to stay background, because it is the one that tells which colour is
  // transparent.
  if (image.At(0, Cell - 1) != Olive) throw EArt("an arrow covers the transparent corner");

  TByteWriter w;
  // The pixels begin after the 14-byte file header, the 40-byte info header and the 64-byte colour
  // table, at byte 118. With 256 bytes of pixels the file is 374 bytes long.
  std::uint32_t offset = 14 + 40 + 16 * 4;
  w.Text("BM");
  w.U32(offset + image.PixelBytes());
  w.U16(0);
  w.U16(0);
  w.U32(offset);
  w.U32(40);
  w.I32(image.Width());
  // A positive height tells readers that the rows run bottom-up, which is the order WritePixels
  // uses.
  w.I32(image.Height());
  w.U16(1);
  w.U16(4);
  w.U32(0);
  w.U32(image.PixelBytes());
  // Horizontal and then vertical resolution in pixels per metre; 3780 * 0.0254 is about 96 pixels
  // per inch.
  w.I32(3780);
  w.I32(3780);
  w.U32(16);
  w.U32(0);
  WriteStandardColours(w);
  image.WritePixels(w);
  return std::move(w.Bytes());
}

// ---------------------------------------------------------------------------
// The application icon: a yellow Z on a navy plug.

std::uint8_t StandardIndex(TRgb c) {
  for (std::size_t i = 0; i < StandardColours.size(); ++i)
    if (StandardColours[i] == c) return static_cast<std::uint8_t>(i);
  throw EArt("the icon uses a colour outside the standard palette");
}

// ---------------------------------------------------------------------------
// The big letters of the logo: round-ended strokes in a box of w x h.

std::vector<TPoint> Arc(double cx, double cy, double rx, double ry, double from, double to, int steps) {
  // Both ends are included, so steps segments give steps + 1 points. With y growing downwards,
  // angles run clockwise on the picture: 0 is right, Pi / 2 is the bottom and Pi is the left.
  std::vector<TPoint> points;
  for (int i = 0; i <= steps; ++i) {
    double a = from + (to - from) * i / steps;
    points.push_back({cx + rx * Cos(a), cy + ry * Sin(a)});
  }
  return points;
}

// Strokes follow the edges of the box, so half the pen's thickness falls outside w x h and callers
// must leave room for it. Only the letters of the switch can be drawn; any other throws.
void Letter(TCanvas& c, char letter, double x, double y, double w, double h, double pen, TRgb colour) {
  // Turns fractions of the box into canvas points: (0, 0) is its top left corner and (1, 1) its
  // bottom right.
  auto at = [x, y, w, h](double u, double v) { return TPoint{x + u * w, y + v * h}; };
  switch (letter) {
    case 'Z': c.Stroke({at(0, 0), at(1, 0), at(0, 1), at(1, 1)}, pen, colour); return;
    case 'A':
      c.Stroke({at(0, 1), at(0.5, 0), at(1, 1)}, pen, colour);
      // At height 0.64 the legs run through 0.18 and 0.82 of the width. The bar stops short of
      // them, at 0.26 and 0.74, and relies on the thickness of the pen to close the gap.
      c.Stroke({at(0.26, 0.64), at(0.74, 0.64)}, pen, colour);
      return;
    case 'R': {
      // One path goes up the stem, along the top, round the right half of an ellipse and back to
      // the stem at half height. The ellipse is centred at (0.5, 0.25), so it starts at (0.5, 0)
      // and ends at (0.5, 0.5), where the straight parts join it.
      std::vector<TPoint> bowl = {at(0, 1), at(0, 0), at(0.5, 0)};
      for (TPoint p : Arc(x + 0.5 * w, y + 0.25 * h, 0.5 * w, 0.25 * h, -Pi / 2, Pi / 2, 16)) bowl.push_back(p);
      bowl.push_back(at(0, 0.5));
      c.Stroke(bowl, pen, colour);
      c.Stroke({at(0.45, 0.5), at(1, 1)}, pen, colour);
      return;
    }
    case 'V': c.Stroke({at(0, 0), at(0.5, 1), at(1, 0)}, pen, colour); return;
    case 'O': c.Stroke(Arc(x + w / 2, y + h / 2, w / 2, h / 2, 0, 2 * Pi, 48), pen, colour); return;
  }
  throw EArt(std::string("the logo has no letter ") + letter);
}

void Word(TCanvas& c, std::string_view word, double x, double y, double w, double h, double gap, double pen,
          TRgb colour) {
  for (char letter : word) {
    Letter(c, letter, x, y, w, h, pen, colour);
    // x is a copy, so moving it along does not affect the caller, which can draw the same word
    // again from the same place.
    x += w + gap;
  }
}

// A teardrop whose round part has radius r and centre (x, y).
void Drop(TCanvas& c, double x, double y, double r, TRgb colour, TRgb shine) {
  // The base corners of the triangle lie on the circle, since 0.92 squared plus 0.4 squared is
  // about 1, so the point runs into the round part without a step. The shine comes last or the
  // body would hide it.
  c.FillPolygon({{x - r * 0.92, y - r * 0.4}, {x, y - r * 2.6}, {x + r * 0.92, y - r * 0.4}}, colour);
  c.FillEllipse(x, y, r, r, colour);
  c.FillEllipse(x - r * 0.35, y - r * 0.2, r * 0.28, r * 0.4, shine);
}

}  // namespace

// The paths are relative to the output folder, and their .bmp ending is what makes the program
// check them as bitmaps before writing.
std::vector<TArtFile> ArrowBitmaps() {
  return {
      {"protocols/res/ARROWRIGHT.bmp", ArrowBitmap(TDirection::Right)},
      {"protocols/res/ARROWLEFT.bmp", ArrowBitmap(TDirection::Left)},
      {"protocols/res/ARROWUP.bmp", ArrowBitmap(TDirection::Up)},
      {"protocols/res/ARROWDOWN.bmp", ArrowBitmap(TDirection::Down)},
  };
}

// Draws on a canvas first, then splits the result into the two layers of an icon image: palette
// indices and a one-bit transparency mask.
TBytes MainIcon() {
  constexpr int Size = 32;
  // Outside the palette, so that it can only mean "transparent".
  constexpr TRgb Clear = Rgb(1, 2, 3);
  auto colour = [](TStandard i) { return StandardColours[i]; };
  TCanvas c(Size, Size, Clear);
  // The prongs are drawn before the body, which covers their lower ends. They take columns 9 to 12
  // and 19 to 22, mirror images about the middle of the 32 columns.
  for (int prong : {9, 19}) {
    c.FillRect(prong, 1, 4, 9, colour(Black));
    c.FillRect(prong + 1, 2, 2, 8, colour(Silver));
    c.FillRect(prong + 2, 2, 1, 8, colour(Grey));
  }
  c.FillRect(14, 26, 4, 6, colour(Black));
  c.FillRect(15, 26, 2, 6, colour(Grey));
  // Three nested shapes give the body its rim. The navy one starts one pixel right of and below
  // the blue one but ends at the same right and bottom edges, so blue remains as a light line on
  // the left and top.
  c.FillRoundRect(4, 9, 24, 19, 4, colour(Black), colour(Black));
  c.FillRoundRect(5, 10, 22, 17, 3, colour(Blue), colour(Blue));
  c.FillRoundRect(6, 11, 21, 16, 3, colour(Navy), colour(Navy));
  c.FillRect(9, 13, 14, 3, colour(Yellow));
  c.FillRect(9, 22, 14, 3, colour(Yellow));
  // The slanted bar meets the upper bar at x = 19 to 23 and the lower one at x = 9 to 13, so the
  // three pieces form a Z.
  c.FillPolygon({{19, 16}, {23, 16}, {13, 22}, {9, 22}}, colour(Yellow));

  TByteWriter w;
  // Transparent pixels keep this black. Index 0 matters there: where the mask is set, the colour
  // is combined with the background by XOR, and only black leaves the background unchanged.
  TIndexed image(Size, Size, Black);
  std::vector<bool> clear(Size * Size);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      TRgb p = c.At(x, y);
      clear[static_cast<std::size_t>(y * Size + x)] = p == Clear;
      if (p != Clear) image.Set(x, y, StandardIndex(p));
    }
  // Mask rows also need a multiple of four bytes. 32 / 8 = 4 meets that without padding, which
  // another Size might not.
  constexpr std::uint32_t MaskBytes = Size / 8 * Size;
  // 40 + 64 + 512 + 128 = 744 bytes: the info header, colour table, colour pixels and mask of the
  // one image.
  std::uint32_t imageBytes = 40 + 16 * 4 + image.PixelBytes() + MaskBytes;
  w.U16(0);
  w.U16(1);
  w.U16(1);
  w.U8(Size);
  w.U8(Size);
  w.U8(16);
  w.U8(0);
  w.U16(1);
  w.U16(4);
  w.U32(imageBytes);
  // The image follows the 6-byte icon header and its single 16-byte directory entry, at byte 22.
  w.U32(6 + 16);
  w.U32(40);
  w.I32(Size);
  // An icon's info header gives twice the height, because it counts the colour rows and the mask
  // rows together.
  w.I32(2 * Size);
  w.U16(1);
  w.U16(4);
  w.U32(0);
  w.U32(image.PixelBytes() + MaskBytes);
  w.I32(0);
  w.I32(0);
  w.U32(0);
  w.U32(0);
  WriteStandardColours(w);
  image.WritePixels(w);
  // The mask is bottom-up like the colours, with the leftmost pixel in the highest bit and 1
  // meaning transparent.
  for (int y = Size - 1; y >= 0; --y)
    for (int x = 0; x < Size; x += 8) {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 1 | (clear[static_cast<std::size_t>(y * Size + x + i)] ? 1 : 0);
      w.U8(bits);
    }
  return std::move(w.Bytes());
}

TBytes AboutPicture() {
  constexpr int W = 215, H = 133;
  const TRgb dialog = Rgb(128, 128, 128);
  TCanvas c(W, H, dialog, 4);
  // The second shape is inset by 1.5 pixels on each side and its radius is smaller by the same
  // 1.5, so the light frame keeps an even width round the corners.
  c.FillRoundRect(1, 1, W - 2, H - 2, 10, Rgb(196, 210, 232), Rgb(120, 140, 176));
  c.FillRoundRect(2.5, 2.5, W - 5, H - 5, 8.5, Rgb(16, 34, 78), Rgb(34, 84, 150));

  // A network behind the name: nodes joined by wires.
  const TPoint nodes[] = {{18, 18},  {52, 11},  {88, 19},  {126, 9},   {162, 18},  {196, 12}, {30, 112},
                          {66, 121}, {104, 110}, {140, 122}, {178, 112}, {202, 98}, {12, 62},  {204, 56}};
  // Each pair holds two indices into nodes, so removing or reordering a node means renumbering the
  // wires.
  const int wires[][2] = {{0, 1}, {1, 2}, {2, 3},  {3, 4},  {4, 5},  {6, 7},  {7, 8},   {8, 9},
                          {9, 10}, {10, 11}, {0, 12}, {12, 6}, {5, 13}, {13, 11}, {2, 8}, {3, 9}};
  const TRgb wire = Rgb(64, 112, 178);
  // Wires come before the nodes, whose discs then cover the wire ends.
  for (const auto& pair : wires) c.Stroke({nodes[pair[0]], nodes[pair[1]]}, 1.2, wire);
  for (TPoint n : nodes) {
    c.FillEllipse(n.X, n.Y, 3.6, 3.6, Rgb(40, 80, 140));
    c.Ring(n.X, n.Y, 3.6, 2.4, Rgb(120, 196, 255));
    c.FillEllipse(n.X, n.Y, 1.2, 1.2, Rgb(220, 240, 255));
  }

  constexpr double LetterW = 27, LetterH = 46, Gap = 10, Pen = 9;
  // The word is 5 * 27 + 4 * 10 = 175 wide, which leaves (215 - 175) / 2 = 20 on either side. The
  // 5 is the length of the word drawn below.
  const double left = (W - (5 * LetterW + 4 * Gap)) / 2, top = 30;
  // Shadow, rim and face are three passes over the whole word. Done letter by letter, the wide rim
  // of one letter could cover the face of the one before it.
  Word(c, "ZARVO", left + 2, top + 2.5, LetterW, LetterH, Gap, Pen + 1, Rgb(8, 16, 40));
  Word(c, "ZARVO", left, top, LetterW, LetterH, Gap, Pen + 3, Rgb(70, 140, 220));
  Word(c, "ZARVO", left, top, LetterW, LetterH, Gap, Pen, Rgb(255, 255, 255));

  const std::string tagline = "INTERNET COMPONENTS";
  // TextWidth must get the same size argument as Text, or the line would not be centred.
  c.Text((W - TextWidth(tagline, 2)) / 2, 88, tagline, Rgb(176, 214, 255), 2);
  return c.BmpFile();
}

// Paints from back to front, each shape covering what lies under it, so the order of the blocks is
// part of the picture.
TBytes KitchenSinkPicture() {
  constexpr int W = 419, H = 221;
  TCanvas c(W, H, Rgb(255, 255, 255), 4);

  // Tiles behind the sink.
  const TRgb tileLine = Rgb(214, 228, 240);
  c.FillRect(50, 38, 320, 76, Rgb(242, 248, 252));
  // Ten tiles of 32 need eleven lines, the last at x = 370, just past the 320-wide wall. That is
  // why the horizontal lines are 321 long.
  for (int x = 50; x <= 370; x += 32) c.FillRect(x, 38, 1, 76, tileLine);
  for (int y = 38; y <= 114; y += 19) c.FillRect(50, y, 321, 1, tileLine);

  // The cabinet and its doors.
  c.FillRect(48, 146, 324, 68, Rgb(150, 104, 62));
  c.FillRect(50, 146, 320, 66, Rgb(222, 182, 132));
  for (int door : {58, 214}) {
    c.FillRoundRect(door, 152, 148, 54, 3, Rgb(232, 196, 150), Rgb(206, 164, 114));
    // The knobs sit 12 pixels from the edges where the doors face each other, at x = 194 and x =
    // 226.
    c.FillEllipse(door == 58 ? door + 136 : door + 12, 179, 3, 3, Rgb(120, 84, 50));
  }

  // The worktop, seen a little from above, and the basin let into it.
  c.FillPolygon({{58, 112}, {362, 112}, {386, 136}, {34, 136}}, Rgb(208, 214, 222));
  // The front edge reaches down to y = 147 and so hides the top line of the cabinet, which starts
  // at 146.
  c.FillRect(32, 136, 356, 11, Rgb(146, 156, 170));
  c.FillRect(32, 136, 356, 2, Rgb(236, 240, 246));
  c.FillEllipse(210, 124, 110, 11, Rgb(168, 178, 190));
  c.FillEllipse(210, 125, 104, 8.6, Rgb(96, 106, 120));
  c.FillEllipse(210, 126.4, 98, 6.6, Rgb(150, 200, 238));
  c.FillEllipse(210, 125.4, 80, 3.4, Rgb(190, 226, 250));

  // A rubber duck, which every sink deserves.
  c.FillEllipse(152, 122, 15, 7, Rgb(250, 204, 20));
  c.FillEllipse(145, 112, 7, 7, Rgb(250, 204, 20));
  c.FillPolygon({{137, 112}, {130, 114.5}, {137, 116}}, Rgb(240, 120, 20));
  c.FillEllipse(143, 110, 1.4, 1.4, Rgb(30, 30, 30));
  c.FillEllipse(156, 119, 7, 3, Rgb(255, 226, 90));

  // The tap: a pillar, a swan neck and two handles.
  const TRgb chromeDark = Rgb(112, 122, 134), chrome = Rgb(196, 204, 214), shine = Rgb(250, 252, 255);
  c.FillRoundRect(198, 94, 24, 22, 3, chrome, chromeDark);
  c.FillRect(202, 96, 3, 18, shine);
  // The pipe rises at x = 210, the left end of a half circle of radius 26 about (236, 52), and
  // comes down at x = 262, where the spout and the drops are.
  std::vector<TPoint> neck = {{210, 98}, {210, 52}};
  for (TPoint p : Arc(236, 52, 26, 26, Pi, 2 * Pi, 24)) neck.push_back(p);
  neck.push_back({262, 64});
  // The same path is stroked twice; the narrower, lighter pass leaves the darker one showing as an
  // outline.
  c.Stroke(neck, 12, chromeDark);
  c.Stroke(neck, 8, chrome);
  std::vector<TPoint> gleam = {{207.5, 96}, {207.5, 54}};
  for (TPoint p : Arc(236, 52, 28.5, 28.5, Pi, 1.35 * Pi, 8)) gleam.push_back(p);
  c.Stroke(gleam, 1.6, shine);
  c.FillRoundRect(255, 62, 14, 6, 2, chromeDark, chromeDark);
  for (auto [x, cap] : {std::pair{178.0, Rgb(220, 40, 40)}, std::pair{242.0, Rgb(40, 110, 220)}}) {
    c.FillRoundRect(x - 6, 100, 12, 12, 2, chrome, chromeDark);
    c.FillRoundRect(x - 10, 94, 20, 6, 3, chrome, chromeDark);
    c.FillEllipse(x, 97, 3, 2, cap);
  }

  // Drops on their way down, and the ripple where the last one landed.
  const TRgb water = Rgb(60, 140, 226), waterShine = Rgb(200, 232, 255);
  Drop(c, 262, 80, 3.2, water, waterShine);
  Drop(c, 262, 96, 3.6, water, waterShine);
  Drop(c, 262, 111, 4, water, waterShine);
  const TRgb ripple = Rgb(84, 150, 220), surface = Rgb(150, 200, 238);
  // Rings are made by filling smaller ellipses over larger ones in alternating colours, so these
  // four calls must run from large to small. The surface colour repeats the one used for the water
  // in the basin.
  c.FillEllipse(262, 127, 15, 3.4, ripple);
  c.FillEllipse(262, 127, 13, 2.4, surface);
  c.FillEllipse(262, 127, 7, 1.7, ripple);
  c.FillEllipse(262, 127, 5, 0.9, surface);

  const std::string caption = "...AND THE KITCHEN SINK!";
  c.Text((W - TextWidth(caption, 2)) / 2, 12, caption, Rgb(36, 84, 160), 2);
  return c.BmpFile();
}

}  // namespace Zvart
