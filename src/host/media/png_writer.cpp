/*
 * Writes pictures as PNG through libpng. The two screen functions render the machine's card into
 * an RGB image and pass it to WritePng, which checks it, repacks the pixels and opens the file.
 * EncodeRows holds all the libpng calls, because errors leave them by longjmp. A file that could
 * not be written completely is removed.
 */
#include "host/media/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace host {

namespace {

constexpr int kVirtualScreenRows = 810;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error != nullptr) *error = message;
  // libpng does not allow an error handler to return, so control jumps back to the setjmp in
  // EncodeRows.
  std::longjmp(png_jmpbuf(png), 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// An errno of 0 means no system call gave a cause, and nothing is appended.
std::string Reason(int error) {
  return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}

// The libpng part alone, so that nothing with a destructor lives across its longjmp.
bool EncodeRows(std::FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows,
                std::string* message) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 when first called and 1 after OnPngError jumps, so every later libpng error
  // lands in this cleanup.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const pc::RgbImage& image, std::string* error) {
  std::string ignored;
  std::string& message = error != nullptr ? *error : ignored;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    message = "the picture is empty or malformed";
    return false;
  }
  std::vector<png_byte> rgb(image.pixels.size() * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x102030 becomes the
    // bytes 10, 20, 30 in hex. Higher bits are dropped by the casts.
    rgb[3 * i] = static_cast<png_byte>(image.pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<png_byte>(image.pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<png_byte>(image.pixels[i]);
  }
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) {
    // The rows point into rgb, which therefore must not be resized or destroyed until encoding is
    // done.
    rows[y] = rgb.data() + static_cast<std::size_t>(y) * image.width * 3;
  }
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    message = "cannot write " + path.string() + Reason(errno);
    return false;
  }
  message.clear();
  // Cleared again so that a later failure does not report an errno left over from opening.
  errno = 0;
  bool written = EncodeRows(file.get(), static_cast<png_uint_32>(image.width),
                            static_cast<png_uint_32>(image.height), rows.data(), &message);
  // The flush stands before "&& written" so that it runs even after a failed encoding; buffered
  // data may meet a full disk only here.
  written = std::fflush(file.get()) == 0 && written;
  // release() gives up ownership first, since the deleter would otherwise close the file a second
  // time.
  written = std::fclose(file.release()) == 0 && written;
  if (!written) {
    // A picture cut off by a full disk would still open in a viewer, and lie.
    message = "writing " + path.string() + " failed" + Reason(errno) + "; the file was removed";
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
  }
  return true;
}

bool SaveScreenPng(pc::Machine& machine, const std::filesystem::path& path, std::string* error) {
  pc::VgaRenderer renderer;
  return WritePng(path, renderer.Render(machine.vga()), error);
}

bool SaveVirtualScreenPng(pc::Machine& machine, const std::filesystem::path& path,
                          std::string* error) {
  pc::RgbImage image;
  // Reads the planes directly instead of going through Render, so the displayed window plays no
  // part.
  pc::VgaRenderer::RenderPlanes(machine.vga(), kVirtualScreenRows, image);
  return WritePng(path, image, error);
}

}  // namespace host
