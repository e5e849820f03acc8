// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "raster/Bitmap32.h"

#include "raster/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

TBitmap32::TBitmap32(int width, int height)
{
    SetSize(width, height);
}

void TBitmap32::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width > kMaxDimension || height > kMaxDimension)
        throw std::length_error("Bitmap size too large: " + std::to_string(width) + " x " + std::to_string(height));
    if (width == m_width && height == m_height)
        return;
    m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    m_width = width;
    m_height = height;
}

void TBitmap32::Clear(TColor32 color) noexcept
{
    std::fill(m_pixels.begin(), m_pixels.end(), color);
}

void TBitmap32::Assign(const TBitmap32& src)
{
    if (&src != this) {
        SetSize(src.m_width, src.m_height);
        if (!m_pixels.empty())
            std::memcpy(m_pixels.data(), src.m_pixels.data(), m_pixels.size() * sizeof(TColor32));
        PenColor = src.PenColor;
        CanvasPenColor = src.CanvasPenColor;
        CanvasBrushColor = src.CanvasBrushColor;
    }
    Changed();
}

void TBitmap32::DrawTo(TBitmap32& dst, int dstX, int dstY) const
{
    // The overlap, computed in 64 bits so that no offset can overflow.
    const std::int64_t x0 = std::max<std::int64_t>(dstX, 0);
    const std::int64_t y0 = std::max<std::int64_t>(dstY, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(dstX) + m_width, dst.m_width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(dstY) + m_height, dst.m_height);
    if (x1 > x0 && y1 > y0 && &dst != this) {
        const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * sizeof(TColor32);
        if (x0 == 0 && dstX == 0 && x1 == m_width && x1 == dst.m_width) {
            // Same row length on both sides: one block copy.
            std::memcpy(dst.ScanLine(static_cast<int>(y0)), ScanLine(static_cast<int>(y0 - dstY)),
                        rowBytes * static_cast<std::size_t>(y1 - y0));
        } else {
            for (std::int64_t y = y0; y < y1; ++y)
                std::memcpy(dst.ScanLine(static_cast<int>(y)) + x0, ScanLine(static_cast<int>(y - dstY)) + (x0 - dstX),
                            rowBytes);
        }
    }
    dst.Changed();
}

void TBitmap32::LoadFromFile(const std::string& fileName)
{
    imagefile::loadImageFile(fileName, *this);
    Changed();
}

void TBitmap32::SaveToFile(const std::string& fileName) const
{
    imagefile::saveBmpFile(fileName, *this);
}
