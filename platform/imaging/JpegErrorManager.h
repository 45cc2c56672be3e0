#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace platform::imaging {

// libjpeg's default error handler prints and calls exit(); this one prints
// nothing and jumps back to the setjmp on `jump`, in the frame that owns it.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;

  // The manager to give libjpeg as `cinfo.err`.
  jpeg_error_mgr* install() {
    jpeg_std_error(&base);
    base.error_exit = jumpBack;
    base.output_message = [](j_common_ptr) {};
    return &base;
  }

  // Ends libjpeg's work on `cinfo` at once, as an error does.
  static void jumpBack(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
  }
};

}  // namespace platform::imaging
