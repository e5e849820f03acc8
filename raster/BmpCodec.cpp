// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// BMP by hand rather than through Qt's reader: the alpha rules below (an all-zero alpha byte in a
// plain 32-bit file means "opaque", a version-4 or version-5 alpha mask is kept even when every
// alpha is 0) are not what general image libraries do, and sprites depend on them.
#include "raster/BmpCodec.h"

#include "raster/ImageFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace imagefile::bmp {
namespace {

// Compression codes of the information header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;

constexpr std::size_t kFileHeaderSize = 14;
// Offsets inside the file of the fields shared by every information header but the core one.
constexpr std::size_t kMasksOffset = kFileHeaderSize + 40; // red, green, blue masks, then alpha
constexpr std::size_t kAlphaMaskOffset = kMasksOffset + 12;

constexpr TColor32 kOpaqueBlack = 0xFF000000u;

[[noreturn]] void fail(const std::string& why)
{
    throw std::runtime_error("Invalid BMP file: " + why);
}

[[nodiscard]] std::uint16_t readU16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

[[nodiscard]] std::uint32_t readU32(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void writeU16(std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void writeU32(std::uint8_t* p, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

//! One channel given by a bit mask: (pixel & mask) >> shift, scaled from 0..max to 0..255.
//! A mask with holes still works: the extracted value never exceeds max.
class Channel
{
public:
    explicit Channel(std::uint32_t mask) noexcept : m_mask(mask)
    {
        if (mask != 0) {
            m_shift = std::countr_zero(mask);
            m_max = mask >> m_shift;
        }
    }
    [[nodiscard]] bool present() const noexcept { return m_max != 0; }
    [[nodiscard]] std::uint32_t value(std::uint32_t pixel) const noexcept
    {
        if (m_max == 0)
            return 0;
        const std::uint32_t v = (pixel & m_mask) >> m_shift;
        if (m_max == 255)
            return v;
        return static_cast<std::uint32_t>((std::uint64_t(v) * 255u + m_max / 2) / m_max);
    }

private:
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    std::uint32_t m_max = 0;
};

// ---------------------------------------------------------------------------------------------
// Headers: what the file says, checked before anything is allocated
// ---------------------------------------------------------------------------------------------

//! Everything the headers say, checked against the size of the data.
struct Layout
{
    std::uint32_t headerSize = 0;
    std::uint32_t compression = kBiRgb;
    int bitCount = 0;
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = false;
    std::size_t pixelOffset = 0;
    std::size_t stride = 0; // bytes from one stored row to the next, padded to 4
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    std::size_t paletteCount = 0;
    std::uint32_t masks[3] = {0, 0, 0}; // red, green, blue
    bool hasAlphaField = false;         // the header carries an alpha mask, even a zero one
    std::uint32_t alphaMask = 0;
};

[[nodiscard]] bool isKnownHeaderSize(std::uint32_t size) noexcept
{
    switch (size) {
    case 12:  // core header (16-bit sizes)
    case 40:  // basic header
    case 52:  // version 2: colour masks
    case 56:  // version 3: colour and alpha masks
    case 64:  // OS/2 version 2
    case 108: // version 4
    case 124: // version 5
        return true;
    default: return false;
    }
}

[[nodiscard]] bool depthFitsCompression(int bitCount, std::uint32_t compression, std::uint32_t headerSize) noexcept
{
    switch (compression) {
    case kBiRgb:
        if (headerSize == 12)
            return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
        return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    case kBiRle8: return bitCount == 8;
    case kBiRle4: return bitCount == 4;
    default: // bit fields
        return bitCount == 16 || bitCount == 32;
    }
}

[[nodiscard]] Layout readLayout(std::span<const std::uint8_t> data)
{
    const std::uint8_t* const d = data.data();
    if (data.size() < kFileHeaderSize + 4)
        fail("the file is too short for its headers");

    Layout l;
    const std::uint32_t pixelOffset = readU32(d + 10);
    l.headerSize = readU32(d + 14);
    if (!isKnownHeaderSize(l.headerSize))
        fail("unsupported information header size " + std::to_string(l.headerSize));
    if (data.size() < kFileHeaderSize + l.headerSize)
        fail("the file is too short for its headers");

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int16_t planes = 0;
    std::uint32_t coloursUsed = 0;
    if (l.headerSize == 12) {
        width = readU16(d + 18);
        height = readU16(d + 20);
        planes = static_cast<std::int16_t>(readU16(d + 22));
        l.bitCount = readU16(d + 24);
    } else {
        width = static_cast<std::int32_t>(readU32(d + 18));
        height = static_cast<std::int32_t>(readU32(d + 22));
        planes = static_cast<std::int16_t>(readU16(d + 26));
        l.bitCount = readU16(d + 28);
        l.compression = readU32(d + 30);
        coloursUsed = readU32(d + 46);
    }

    if (planes <= 0)
        fail("the number of planes is " + std::to_string(planes));
    if (width < 0)
        fail("the width is negative (" + std::to_string(width) + ")");
    // A negative height marks rows stored from the top; 64 bits keep -2^31 from overflowing.
    l.topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width > kMaxImageDimension || height > kMaxImageDimension || width * height > kMaxImagePixels)
        fail("the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);

    // Code 3 means Huffman coding in OS/2 headers, not bit fields.
    const bool os2 = l.headerSize == 12 || l.headerSize == 64;
    const bool bitFields = !os2 && (l.compression == kBiBitFields || l.compression == kBiAlphaBitFields);
    if (!bitFields && l.compression != kBiRgb && l.compression != kBiRle8 && l.compression != kBiRle4)
        fail("unsupported compression " + std::to_string(l.compression));
    if (!depthFitsCompression(l.bitCount, l.compression, l.headerSize))
        fail(std::to_string(l.bitCount) + " bits per pixel do not go with compression " +
             std::to_string(l.compression));

    // The colour masks follow the 40 bytes of the basic header: inside the longer headers, or
    // stored right behind a basic one. The alpha mask comes after them.
    std::size_t headersEnd = kFileHeaderSize + l.headerSize;
    l.hasAlphaField = l.headerSize == 56 || l.headerSize == 108 || l.headerSize == 124 ||
        (bitFields && l.compression == kBiAlphaBitFields);
    if (bitFields) {
        const std::size_t masksEnd = kMasksOffset + (l.hasAlphaField ? 16 : 12);
        if (data.size() < masksEnd)
            fail("the file is too short for its colour masks");
        headersEnd = std::max(headersEnd, masksEnd);
        for (std::size_t i = 0; i < 3; ++i)
            l.masks[i] = readU32(d + kMasksOffset + 4 * i);
    }
    if (l.hasAlphaField)
        l.alphaMask = readU32(d + kAlphaMaskOffset); // inside the checked headers in every case

    if (pixelOffset < headersEnd)
        fail("the pixel data offset " + std::to_string(pixelOffset) + " lies inside the headers");
    if (pixelOffset > data.size())
        fail("the pixel data offset " + std::to_string(pixelOffset) + " lies past the end of the file (" +
             std::to_string(data.size()) + " bytes)");
    l.pixelOffset = pixelOffset;

    if (l.bitCount <= 8) {
        // The palette lies between the headers and the pixels. A count of colours that is 0 or
        // larger than the depth allows means "all of them"; entries the file lacks read as black.
        l.paletteOffset = headersEnd;
        l.paletteEntrySize = l.headerSize == 12 ? 3 : 4;
        const std::size_t maxColours = std::size_t(1) << l.bitCount;
        const std::size_t declared = (coloursUsed == 0 || coloursUsed > maxColours) ? maxColours : coloursUsed;
        l.paletteCount = std::min(declared, (l.pixelOffset - l.paletteOffset) / l.paletteEntrySize);
    }

    const std::uint64_t bitsPerRow = std::uint64_t(l.width) * std::uint64_t(l.bitCount);
    l.stride = static_cast<std::size_t>((bitsPerRow + 31) / 32 * 4);
    return l;
}

//! Checks that every stored row lies inside the data. The last row may lack its padding.
void checkPixelData(const Layout& l, std::size_t dataSize)
{
    if (l.width == 0 || l.height == 0)
        return;
    const std::uint64_t lastRowBytes = (std::uint64_t(l.width) * std::uint64_t(l.bitCount) + 7) / 8;
    const std::uint64_t needed = std::uint64_t(l.height - 1) * l.stride + lastRowBytes;
    const std::uint64_t present = dataSize - l.pixelOffset;
    if (needed > present)
        fail("the pixel data is truncated (" + std::to_string(needed) + " bytes needed, " + std::to_string(present) +
             " present)");
}

// ---------------------------------------------------------------------------------------------
// Rows by depth: palette, run-length, 24-bit and masked pixels
// ---------------------------------------------------------------------------------------------

//! The file's colours; entries the file lacks are opaque black.
void readPalette(const Layout& l, std::span<const std::uint8_t> data, TColor32 (&palette)[256])
{
    std::fill(std::begin(palette), std::end(palette), kOpaqueBlack);
    for (std::size_t i = 0; i < l.paletteCount; ++i) {
        const std::uint8_t* p = data.data() + l.paletteOffset + i * l.paletteEntrySize;
        palette[i] = Color32(p[2], p[1], p[0], 255); // the fourth byte is reserved
    }
}

void decodePaletteRows(const Layout& l, std::span<const std::uint8_t> data, TBitmap32& dst)
{
    TColor32 palette[256];
    readPalette(l, data, palette);
    const int depth = l.bitCount;
    const unsigned indexMask = (1u << depth) - 1;
    for (int r = 0; r < l.height; ++r) {
        const std::uint8_t* src = data.data() + l.pixelOffset + std::size_t(r) * l.stride;
        TColor32* out = dst.ScanLine(l.topDown ? r : l.height - 1 - r);
        for (int x = 0; x < l.width; ++x) {
            // Pixels are packed from the most significant bits of each byte.
            const std::size_t bit = std::size_t(x) * std::size_t(depth);
            const unsigned shift = 8u - unsigned(depth) - unsigned(bit % 8);
            out[x] = palette[(src[bit / 8] >> shift) & indexMask];
        }
    }
}

//! Run-length encoded 8 and 4-bit pictures, read by hand too: Qt's reader leaves the pixels the
//! codes skip as whatever its fresh memory held. Here every pixel the codes do not reach (skipped
//! by a move, left at the end of a row or of the picture, or after the data ends early) is opaque
//! black, like a palette entry the file lacks. Runs that would cross the end of a row are cut
//! there, and rows past the last one are ignored. A file whose data stops without its end code
//! keeps what it holds.
void decodeRunLengthRows(const Layout& l, std::span<const std::uint8_t> data, TBitmap32& dst)
{
    TColor32 palette[256];
    readPalette(l, data, palette);
    dst.SetSize(l.width, l.height);
    dst.Clear(kOpaqueBlack);

    const bool fourBits = l.bitCount == 4;
    // Indices of 4 bits go two to a byte, the high half first.
    auto indexIn = [fourBits](unsigned byte, unsigned i) -> unsigned {
        return fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0x0Fu) : byte;
    };
    const std::uint8_t* p = data.data() + l.pixelOffset;
    const std::uint8_t* const end = data.data() + data.size();
    int x = 0;   // never past l.width
    int row = 0; // stored rows from the first; the loop stops past the last
    while (row < l.height && end - p >= 2) {
        const unsigned count = p[0];
        const unsigned code = p[1];
        p += 2;
        TColor32* const out = dst.ScanLine(l.topDown ? row : l.height - 1 - row);
        if (count > 0) { // a run of count pixels; the second byte holds the index (or two, taken in turn)
            for (unsigned i = 0; i < count && x < l.width; ++i, ++x)
                out[x] = palette[indexIn(code, i)];
            continue;
        }
        if (code == 0) { // end of the row
            x = 0;
            ++row;
        } else if (code == 1) { // end of the picture
            return;
        } else if (code == 2) { // move right and on by whole rows
            if (end - p < 2)
                return;
            x = std::min(x + p[0], l.width);
            row += p[1];
            p += 2;
        } else { // an absolute stretch of `code` indices, padded to a whole number of 16-bit words
            const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
            const bool complete = std::size_t(end - p) >= bytes;
            const unsigned available = complete ? code : unsigned(std::size_t(end - p) * (fourBits ? 2 : 1));
            for (unsigned i = 0; i < available && x < l.width; ++i, ++x)
                out[x] = palette[indexIn(fourBits ? p[i / 2] : p[i], i)];
            if (!complete)
                return;
            p += std::min(bytes + bytes % 2, std::size_t(end - p));
        }
    }
}

void decodeRgb24Rows(const Layout& l, std::span<const std::uint8_t> data, TBitmap32& dst)
{
    for (int r = 0; r < l.height; ++r) {
        const std::uint8_t* src = data.data() + l.pixelOffset + std::size_t(r) * l.stride;
        TColor32* out = dst.ScanLine(l.topDown ? r : l.height - 1 - r);
        for (int x = 0; x < l.width; ++x, src += 3)
            out[x] = Color32(src[2], src[1], src[0], 255);
    }
}

//! 16 and 32-bit pixels through masks. Returns the OR of every alpha value written.
std::uint32_t decodeMaskedRows(const Layout& l, std::span<const std::uint8_t> data, TBitmap32& dst,
                               std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                               std::uint32_t alphaMask)
{
    const Channel red(redMask);
    const Channel green(greenMask);
    const Channel blue(blueMask);
    const Channel alpha(alphaMask);
    const bool standard32 = l.bitCount == 32 && redMask == 0x00FF0000u && greenMask == 0x0000FF00u &&
        blueMask == 0x000000FFu && alphaMask == 0xFF000000u;
    const std::size_t bytesPerPixel = std::size_t(l.bitCount) / 8;
    std::uint32_t alphaSeen = 0;
    for (int r = 0; r < l.height; ++r) {
        const std::uint8_t* src = data.data() + l.pixelOffset + std::size_t(r) * l.stride;
        TColor32* out = dst.ScanLine(l.topDown ? r : l.height - 1 - r);
        if (standard32) {
            // Stored bytes B, G, R, A are exactly a little-endian TColor32.
            for (int x = 0; x < l.width; ++x, src += 4) {
                const TColor32 c = readU32(src);
                alphaSeen |= c;
                out[x] = c;
            }
            continue;
        }
        for (int x = 0; x < l.width; ++x, src += bytesPerPixel) {
            const std::uint32_t pixel = bytesPerPixel == 4 ? readU32(src) : readU16(src);
            const std::uint32_t a = alpha.present() ? alpha.value(pixel) : 255u;
            alphaSeen |= a;
            out[x] = Color32(int(red.value(pixel)), int(green.value(pixel)), int(blue.value(pixel)), int(a));
        }
    }
    return standard32 ? alphaSeen >> 24 : alphaSeen;
}

void decodeMasked(const Layout& l, std::span<const std::uint8_t> data, TBitmap32& dst)
{
    const std::uint32_t pixelBits = l.bitCount == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    std::uint32_t red = 0x00FF0000u;
    std::uint32_t green = 0x0000FF00u;
    std::uint32_t blue = 0x000000FFu;
    if (l.compression == kBiRgb && l.bitCount == 16) {
        red = 0x7C00u; // 5-5-5, the top bit unused
        green = 0x03E0u;
        blue = 0x001Fu;
    } else if (l.compression != kBiRgb) {
        red = l.masks[0] & pixelBits;
        green = l.masks[1] & pixelBits;
        blue = l.masks[2] & pixelBits;
    }
    const std::uint32_t colourBits = red | green | blue;

    std::uint32_t alpha = l.alphaMask & pixelBits;
    // A plain (uncompressed) picture's alpha can only use the bits its fixed colours leave free.
    if (l.compression == kBiRgb && (alpha & colourBits) != 0)
        alpha = 0;
    // A 32-bit picture whose top byte is free of colour keeps that byte as its alpha. Without an
    // alpha mask (the basic headers), a picture whose alpha bytes are all 0 loads opaque instead:
    // older writers leave them so in pictures meant to be opaque. A header with an alpha mask is
    // taken at its word when the mask names bits; a mask of 0 leaves the top byte as stored, with
    // no opaque fallback.
    const bool topByteFree = l.bitCount == 32 && (colourBits & 0xFF000000u) == 0;
    const bool implicitAlpha = !l.hasAlphaField && topByteFree;
    if (implicitAlpha || (l.hasAlphaField && topByteFree && alpha == 0))
        alpha = 0xFF000000u;

    dst.SetSize(l.width, l.height);
    const std::uint32_t alphaSeen = decodeMaskedRows(l, data, dst, red, green, blue, alpha);
    if (implicitAlpha && alphaSeen == 0) {
        TColor32* p = dst.Bits();
        const std::size_t n = std::size_t(l.width) * std::size_t(l.height);
        for (std::size_t i = 0; i < n; ++i)
            p[i] |= 0xFF000000u;
    }
}

} // namespace

bool hasSignature(std::span<const std::uint8_t> data) noexcept
{
    return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

void decode(std::span<const std::uint8_t> data, TBitmap32& dst)
{
    if (!hasSignature(data))
        fail("the \"BM\" signature is missing");
    const Layout l = readLayout(data);
    if (l.compression == kBiRle8 || l.compression == kBiRle4) {
        // Any length of data makes a picture: there is nothing left to check.
        decodeRunLengthRows(l, data, dst);
        return;
    }
    checkPixelData(l, data.size());

    // Every check is behind us: from here on nothing fails but the allocation in SetSize, which
    // leaves dst as it was.
    switch (l.bitCount) {
    case 1:
    case 4:
    case 8:
        dst.SetSize(l.width, l.height);
        decodePaletteRows(l, data, dst);
        break;
    case 24:
        dst.SetSize(l.width, l.height);
        decodeRgb24Rows(l, data, dst);
        break;
    default: decodeMasked(l, data, dst); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing: 32-bit pixels under a version-4 header
// ---------------------------------------------------------------------------------------------

std::array<std::uint8_t, kWrittenHeaderSize> writtenHeader(int width, int height)
{
    const std::uint64_t pixelBytes = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) * 4u;
    if (kWrittenHeaderSize + pixelBytes > 0xFFFFFFFFu)
        throw std::runtime_error("The picture is too large for a BMP file (" + std::to_string(width) + " x " +
                                 std::to_string(height) + ")");

    std::array<std::uint8_t, kWrittenHeaderSize> h{};
    std::uint8_t* const p = h.data();
    // File header.
    p[0] = 'B';
    p[1] = 'M';
    writeU32(p + 2, static_cast<std::uint32_t>(kWrittenHeaderSize + pixelBytes));
    writeU32(p + 10, static_cast<std::uint32_t>(kWrittenHeaderSize));
    // Version-4 information header: 32-bit bit fields with alpha, sRGB, no resolution.
    writeU32(p + 14, 108);
    writeU32(p + 18, static_cast<std::uint32_t>(width));
    writeU32(p + 22, static_cast<std::uint32_t>(height)); // positive: rows stored bottom-up
    writeU16(p + 26, 1);
    writeU16(p + 28, 32);
    writeU32(p + 30, kBiBitFields);
    writeU32(p + 34, static_cast<std::uint32_t>(pixelBytes));
    writeU32(p + 54, 0x00FF0000u);
    writeU32(p + 58, 0x0000FF00u);
    writeU32(p + 62, 0x000000FFu);
    writeU32(p + 66, 0xFF000000u);
    writeU32(p + 70, 0x73524742u); // LCS_sRGB, "sRGB" read backwards
    // End points and the three gammas stay 0.
    return h;
}

void storeRow(const TColor32* row, int width, std::uint8_t* out, bool opaque) noexcept
{
    if (width <= 0)
        return;
    if (std::endian::native == std::endian::little && !opaque) {
        std::memcpy(out, row, std::size_t(width) * 4u);
        return;
    }
    const TColor32 alpha = opaque ? 0xFF000000u : 0u; // [AAAAAAAA][RRRRRRRR][GGGGGGGG][BBBBBBBB]
    for (int x = 0; x < width; ++x, out += 4)
        writeU32(out, row[x] | alpha);
}

} // namespace imagefile::bmp
