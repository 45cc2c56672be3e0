/*
 * Compresses an RGBA bitmap into JPEG bytes held in memory. encodeJpeg keeps the libjpeg state in
 * a Session, compress takes libjpeg through its required order of calls, and a fatal libjpeg error
 * jumps back into compress, whose false result becomes an exception.
 */
#include "platform/imaging/JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "platform/imaging/JpegErrorManager.h"

namespace platform::imaging {
namespace {

// Everything libjpeg touches lives here, outside the frame that calls setjmp.
struct Session {
  jpeg_compress_struct cinfo{};
  JpegErrorManager errors{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  // Set before jpeg_create_compress, which can itself fail and report through err.
  Session() { cinfo.err = errors.install(); }
  ~Session() {
    jpeg_destroy_compress(&cinfo);
    // The output that jpeg_mem_dest allocates belongs to the caller; jpeg_destroy_compress does
    // not release it.
    std::free(buffer);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

bool compress(Session& session, const UIImage& image, int quality) {
  if (setjmp(session.errors.jump) != 0) return false;
  jpeg_compress_struct& cinfo = session.cinfo;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &session.buffer, &session.size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBA;
  // Picks settings from in_color_space, so it follows the input fields; it also resets the
  // quantization tables, so the quality comes after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.width()) * 4;
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg's row type is non-const, but compressing only reads it.
    JSAMPROW row = const_cast<JSAMPROW>(image.rgba().data() + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Flushes the last bytes and stores the final pointer and length in buffer and size.
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

Data encodeJpeg(const UIImage& image, int quality) {
  Session session;
  if (!compress(session, image, quality))
    throw std::runtime_error("libjpeg could not encode the image");
  return Data(std::vector<std::uint8_t>(session.buffer, session.buffer + session.size));
}

}  // namespace platform::imaging
