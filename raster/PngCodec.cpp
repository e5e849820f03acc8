// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "raster/PngCodec.h"

#include <QString>

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace imagefile {

namespace {

//! What libpng's callbacks need, and what went wrong.
struct Writing
{
    const std::function<void(const std::uint8_t*, std::size_t)>* write;
    std::exception_ptr failure; //!< what write threw
    char message[256];          //!< libpng's own reason
};

void onWrite(png_structp png, png_bytep data, std::size_t size)
{
    auto* writing = static_cast<Writing*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        (*writing->write)(data, size);
    } catch (...) {
        writing->failure = std::current_exception();
        failed = true;
    }
    // Outside the catch: libpng leaves through longjmp, which must not skip a handler's frame.
    if (failed)
        png_error(png, "the write failed");
}

void onFlush(png_structp)
{ }

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto* writing = static_cast<Writing*>(png_get_error_ptr(png));
    std::snprintf(writing->message, sizeof writing->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{ }

//! libpng's work, from the header to the end. No object with a destructor lives in this frame, so
//! that libpng's longjmp back here skips nothing. False when libpng failed.
bool encode(png_structp png, png_infop info, const TBitmap32& src, int level, png_textp texts, int textCount)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(src.Width()), static_cast<png_uint_32>(src.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 100 pixels to the inch, as the pictures written before this writer said.
    png_set_pHYs(png, info, 3937, 3937, PNG_RESOLUTION_METER);
    if (textCount > 0)
        png_set_text(png, info, texts, textCount);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // A pixel is the 32-bit 0xAARRGGBB: B, G, R, A in memory on a little-endian machine (the order
    // swapped and the fourth byte left out), A, R, G, B on a big-endian one (the first left out).
    if constexpr (std::endian::native == std::endian::big) {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    } else {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < src.Height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(src.ScanLine(y)));
    png_write_end(png, info);
    return true;
}

} // namespace

void streamPng(const TBitmap32& src, int level, std::span<const PngText> texts,
               const std::function<void(const std::uint8_t*, std::size_t)>& write)
{
    if (src.Width() <= 0 || src.Height() <= 0)
        throw std::runtime_error("A PNG file cannot hold an empty picture");
    // The texts as libpng takes them: Latin-1 bytes for zTXt, UTF-8 for iTXt.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<png_text> entries(texts.size());
    keys.reserve(texts.size());
    values.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString text = QString::fromUtf8(texts[i].utf8.data(), static_cast<qsizetype>(texts[i].utf8.size()));
        keys.push_back(texts[i].key);
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; })) {
            values.push_back(text.toLatin1().toStdString());
            entries[i].compression = PNG_TEXT_COMPRESSION_zTXt;
        } else {
            values.push_back(text.toUtf8().toStdString()); // valid UTF-8, as iTXt requires
            entries[i].compression = PNG_ITXT_COMPRESSION_zTXt;
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        entries[i].key = keys[i].data();
        entries[i].text = values[i].data();
        entries[i].text_length = values[i].size();
        entries[i].itxt_length = entries[i].compression == PNG_ITXT_COMPRESSION_zTXt ? values[i].size() : 0;
    }

    Writing writing{&write, nullptr, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    png_set_write_fn(png, &writing, onWrite, onFlush);
    const bool written =
        encode(png, info, src, std::clamp(level, 0, 9), entries.data(), static_cast<int>(entries.size()));
    png_destroy_write_struct(&png, &info);
    if (writing.failure)
        std::rethrow_exception(writing.failure);
    if (!written)
        throw std::runtime_error(std::string("Cannot encode PNG: ") + writing.message);
}

} // namespace imagefile
