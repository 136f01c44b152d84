/*
 * Checks that pictures reach a browser whole and under stable addresses. Painted bitmaps are
 * written as BMP files and read back through the DIB functions, pixel by pixel. Then a collector
 * turns bitmaps into URLs, its taken blobs go into the store, and the end of a URL finds the file
 * there again.
 */
#include "ide/web/WebImages.h"

#include <gtest/gtest.h>

namespace {

using Ide::Web::TBlobStore;
using Ide::Web::TImageCollector;

System::TByteSpan Bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Every pixel different, so that a row or channel out of place shows.
void Paint(Graphics::TBitmap& bitmap, int width, int height) {
  bitmap.SetSize(width, height);
  // Column, row and product each get a byte of their own: the pixel at (1, 2) is 0x020302.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, static_cast<std::uint32_t>(0x10000 * (x + 1) + 0x100 * (y + 1) + x * y));
}

TEST(WebImagesTest, BitmapFileReadsBackAsTheSamePixels) {
  // Widths whose rows need 0, 1, 2 and 3 bytes of padding.
  for (int width : {4, 5, 6, 7}) {
    SCOPED_TRACE(width);
    Graphics::TBitmap bitmap;
    Paint(bitmap, width, 3);
    const std::string file = Ide::Web::BmpFileOfBitmap(bitmap);
    const System::TBytes dib = System::DibFromBmpFile(Bytes(file));
    const System::TDibInfo info = System::ParseDib(dib);
    ASSERT_EQ(info.Width, width);
    ASSERT_EQ(info.Height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) EXPECT_EQ(System::DibPixel(dib, info, x, y), bitmap.Pixel(x, y)) << x << "," << y;
  }
}

TEST(WebImagesTest, PictureUrlChangesExactlyWithThePicture) {
  TBlobStore known;
  Graphics::TBitmap bitmap, same, changed;
  Paint(bitmap, 5, 4);
  Paint(same, 5, 4);
  Paint(changed, 5, 4);
  // The last pixel was 0x05040C, so clearing it makes the smallest difference in place, at the
  // very end of the data.
  changed.SetPixel(4, 3, 0);
  TImageCollector images(known);
  const std::string url = images.Url(bitmap);
  EXPECT_EQ(images.Url(same), url);
  EXPECT_NE(images.Url(changed), url);
  auto taken = images.Take();
  // Three bitmaps were given but two blobs come out, since equal pictures share one.
  ASSERT_EQ(taken.size(), 2u);
  known.Replace(std::move(taken));
  ASSERT_EQ(url.rfind("/api/image/", 0), 0u);
  // The prefix "/api/image/" is 11 characters long; what follows is the store's key.
  const Ide::Web::TBlob blob = known.Find(url.substr(11));
  ASSERT_TRUE(blob);
  EXPECT_EQ(*blob, Ide::Web::BmpFileOfBitmap(bitmap));
  // One set back is still found; two are not.
  known.Replace({});
  EXPECT_TRUE(known.Find(url.substr(11)));
  known.Replace({});
  EXPECT_FALSE(known.Find(url.substr(11)));
}

}  // namespace
