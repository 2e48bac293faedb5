#include "VelPixelImage.h"

#include "VelFile.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {

// Where the encoder's bytes go. libpng is C: nothing may throw through it,
// so a failed append is recorded and turned into a libpng error.
struct PngSink {
  std::vector<std::uint8_t>* bytes;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    sink->bytes->insert(sink->bytes->end(), data, data + length);
  } catch (...) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

void FlushSink(png_structp) {}

// Errors end the encoding through longjmp; nothing is printed.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Whether every one of count pixels is opaque. The pixels are ANDed four
// bytes at a time (a loop the compiler makes wide): the alpha byte of the
// result is 255 only when every alpha byte is.
bool AllOpaque(const std::uint8_t* pixels, std::size_t count) {
  std::uint32_t all = ~std::uint32_t{0};
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word;
    std::memcpy(&word, pixels + 4 * i, sizeof word);
    all &= word;
  }
  std::uint8_t bytes[4];
  std::memcpy(bytes, &all, sizeof bytes);
  return bytes[3] == 255;
}

// Encodes in memory. This function holds no object with a destructor, since
// a libpng error leaves it through longjmp.
bool EncodePng(const std::uint8_t* pixels, int width, int height, PngSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, WriteToSink, FlushSink);
  // Previews and node pictures are opaque: they are written without their
  // alpha bytes (RGB), which deflate then need not read, and decode to the
  // same pixels with alpha 255. A picture with any transparency keeps RGBA.
  // Found after setjmp, so that no local set before it is used after a
  // libpng error returns there.
  const bool opaque = AllOpaque(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Pictures here are previews and thumbnails, mostly flat background and
  // flat-shaded faces. The fastest deflate level with rows left unfiltered
  // writes them several times faster than the default (level 6, every
  // filter tried on each row), and faster than the "sub" filter too: deflate
  // finds the repeated pixels of the background and of a face as matches
  // just as well, and the files come out about as large (opaque ones
  // smaller). The run-length strategy gained little and made files larger.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows stay RGBA in memory: libpng drops the fourth byte of each pixel.
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    png_write_row(png, const_cast<png_bytep>(pixels + stride * static_cast<std::size_t>(row)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The pixels of the last large picture to go, kept for the next picture of
// about their size: a preview of 1200 by 960 pixels is 4.6 MB, which fresh
// from the system costs a page fault per 4 KB, about as much as drawing it.
// One block at most is kept, and none past kKeptUpTo.
constexpr std::size_t kKeptFrom = std::size_t{1} << 20;
constexpr std::size_t kKeptUpTo = std::size_t{64} << 20;

// Never destroyed, so that a picture that goes during the program's exit
// still finds them.
std::mutex& SpareLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

std::vector<std::uint8_t>& Spare() {
  static std::vector<std::uint8_t>* const spare = new std::vector<std::uint8_t>;
  return *spare;
}

// A block of bytes bytes, the spare one when it is of about that size.
std::vector<std::uint8_t> TakePixels(std::size_t bytes) {
  std::vector<std::uint8_t> pixels;
  if (bytes >= kKeptFrom) {
    const std::lock_guard<std::mutex> hold(SpareLock());
    std::vector<std::uint8_t>& spare = Spare();
    if (spare.capacity() >= bytes && spare.capacity() / 2 <= bytes) pixels.swap(spare);
  }
  pixels.resize(bytes);
  return pixels;
}

void KeepPixels(std::vector<std::uint8_t>& pixels) {
  if (pixels.capacity() < kKeptFrom || pixels.capacity() > kKeptUpTo) return;
  const std::lock_guard<std::mutex> hold(SpareLock());
  Spare().swap(pixels);
}

bool IsPngFormatName(const std::string& name) {
  if (name.size() != 3) return false;
  const char expected[] = "PNG";
  for (std::size_t i = 0; i < 3; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != expected[i]) return false;
  }
  return true;
}

}  // namespace

HRESULT VelPixelImage::Create(int width, int height, const VelPixel& fill, VelPixelImage*& image) {
  image = nullptr;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return E_INVALIDARG;
  try {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> pixels = TakePixels(count * 4);
    // Whole pixels at a time: the loop the compiler turns into wide stores.
    const std::uint8_t bytes[4] = {fill.r, fill.g, fill.b, fill.a};
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    std::uint8_t* out = pixels.data();
    for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &word, sizeof word);
    image = new VelPixelImage(width, height, std::move(pixels));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

VelPixelImage::VelPixelImage(int width, int height, std::vector<std::uint8_t>&& pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

VelPixelImage::~VelPixelImage() { KeepPixels(pixels_); }

VelPixel VelPixelImage::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return VelPixel{0, 0, 0, 0};
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return VelPixel{p[0], p[1], p[2], p[3]};
}

void VelPixelImage::SetPixel(int x, int y, const VelPixel& pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  p[0] = pixel.r;
  p[1] = pixel.g;
  p[2] = pixel.b;
  p[3] = pixel.a;
}

HRESULT VelPixelImage::WriteToPNG(const VelUnicodeString& path) const {
  std::vector<std::uint8_t> bytes;
  PngSink sink{&bytes};
  // Room for a well-compressed picture up front, so that most encodings
  // never move the bytes; only a hint, the sink grows as needed.
  try {
    bytes.reserve(pixels_.size() / 4 + 1024);
  } catch (const std::bad_alloc&) {
  }
  if (!EncodePng(pixels_.data(), width_, height_, &sink)) return E_FAIL;

  // "wb" writes beside path and puts the file in place at close, or discards
  // it when a write failed.
  VelFile file = nullptr;
  if (FAILED(VelFOpen(path, "wb", &file))) return E_FAIL;
  std::size_t written = 0;
  const HRESULT wrote = VelFWrite(file, bytes.data(), bytes.size(), &written);
  const HRESULT closed = VelFClose(file);
  return (SUCCEEDED(wrote) && SUCCEEDED(closed)) ? S_OK : E_FAIL;
}

HRESULT VelPixelImage::WriteToFile(const VelString& format, const VelString& path) const {
  if (!IsPngFormatName(format.Bytes())) return E_INVALIDARG;
  return WriteToPNG(path.ToUnicode());
}
