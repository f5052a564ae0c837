#pragma once
#include <cstdint>

// Pixel sizes read from the headers of picture formats that the image library decodes, before it
// decodes them: a few hundred bytes may claim gigabytes of pixels, and the library allocates them
// before it finds that the data is missing. Each reader checks every read against the bytes and
// answers false when the header is cut, is not one the library would read the same way, or names
// parts (sections, tiles, an embedded thumbnail) whose size cannot be trusted.
namespace image_header
{
// Truevision TGA: the width and height in the 18-byte header's image fields.
bool ReadTgaSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// TIFF: the first directory (the one decoded); tiles count as large as the image.
bool ReadTiffSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// Windows icon: the first image's own header (a BMP info header or an embedded PNG).
bool ReadIcoSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// ZSoft PCX: the 128-byte header's window.
bool ReadPcxSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// PBM, PGM and PPM, plain and raw: the width and height after the magic, as the library parses them.
bool ReadPnmSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// WebP: the first chunk's frame header (lossy, lossless) or the extended canvas.
bool ReadWebpSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);

// GIF: the logical screen and the first image, whichever is larger in each direction.
bool ReadGifSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// PNG: the IHDR chunk, once every chunk is found to lie within the bytes.
bool ReadPngSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// BMP: the whole info header.
bool ReadBmpSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
// JPEG: the frame header, found by walking the markers as the decoder does.
bool ReadJpegSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height);
} // namespace image_header
