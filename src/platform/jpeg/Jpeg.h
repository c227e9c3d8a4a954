// JPEG pictures: decoding with libjpeg into a plain RGB image, and an encoder
// for the tools and tests that make pictures. Windows wrap RGB_IMAGE in a
// QImage (Format_RGB888, bytes per line = 3 * width).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// 3 bytes (R, G, B) per pixel, rows top-down, no padding between rows.
struct RGB_IMAGE {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Decodes a JPEG file or buffer. Grayscale and CMYK/YCCK pictures come out as
// RGB. A damaged or truncated picture gives false with the reason in *error
// (when error is not null) and leaves `out` empty; it never aborts the program.
bool DecodeJpegFile(const std::string& path, RGB_IMAGE& out, std::string* error);
bool DecodeJpegMemory(const uint8_t* data, size_t size, RGB_IMAGE& out, std::string* error);

// Encodes `image` (quality 1..100, clamped) as a baseline JPEG. The file is
// written through a temporary file and a rename.
bool EncodeJpegMemory(const RGB_IMAGE& image, int quality, std::vector<uint8_t>& out, std::string* error);
bool EncodeJpegFile(const std::string& path, const RGB_IMAGE& image, int quality, std::string* error);

}  // namespace kivo
