// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The plan of one frame of the sprite drawing: slots, bands of 16 rows, a counting sort, the stamps.
#include "engine/SpriteFrame.h"

#include "raster/Rounding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Sprite stamps keep a side in 16 bits and a pixel offset in 32.
static_assert(TBitmap32::kMaxDimension <= 0xFFFF);
static_assert(static_cast<std::uint64_t>(TBitmap32::kMaxDimension) * TBitmap32::kMaxDimension <= 0xFFFFFFFFu);

namespace sprites {

namespace {

//! The smallest rectangle [left, right) x [top, bottom) of a sprite outside which every pixel is
//! at most opaque black ($FF000000 read as unsigned). The sprite drawing starts from an opaque
//! black picture and only ever raises pixels, so such pixels can never change it and are not
//! stamped. False when the whole sprite is like that.
bool stampedPart(const TBitmap32& sprite, int& left, int& top, int& right, int& bottom) noexcept
{
    const int w = sprite.Width();
    const int h = sprite.Height();
    const TColor32* p = sprite.Bits();
    const auto lit = [&](int x, int y) {
        return p[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] > clBlack32;
    };
    const auto rowLit = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (lit(x, y))
                return true;
        return false;
    };
    top = 0;
    while (top < h && !rowLit(top))
        ++top;
    if (top == h)
        return false;
    bottom = h;
    while (!rowLit(bottom - 1))
        --bottom;
    const auto columnLit = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (lit(x, y))
                return true;
        return false;
    };
    left = 0;
    while (!columnLit(left))
        ++left;
    right = w;
    while (!columnLit(right - 1))
        --right;
    return true;
}

//! The picture is cut into bands of 1 << kBandShift rows.
constexpr int kBandShift = 4;

} // namespace

void SpriteFrame::addSlot(const TBitmap32* sprite)
{
    SpriteSlot slot{sprite, sprite->Width(), sprite->Height(), 0, 0, false};
    SpriteView view{sprite->Bits(), 0, 0, static_cast<std::uint16_t>(slot.width)};
    int right = 0;
    int bottom = 0;
    slot.stamped = stampedPart(*sprite, slot.left, slot.top, right, bottom);
    if (slot.stamped) {
        view.src += static_cast<std::ptrdiff_t>(slot.top) * slot.width + slot.left;
        view.w = static_cast<std::uint16_t>(right - slot.left);
        view.h = static_cast<std::uint16_t>(bottom - slot.top);
    }
    m_slots.push_back(slot);
    m_views.push_back(view);
}

void SpriteFrame::plan(const TCartesien* generated, const TCartesien* rotated, std::size_t n,
                       const TSpriteList& clusterSprites, std::span<const std::uint32_t> clusterSpriteIndex,
                       const FramePlacement& at)
{
    const std::int64_t W = at.width;
    const std::int64_t H = at.height;
    m_stride = static_cast<std::ptrdiff_t>(W);

    // What each sprite will stamp, worked out once per frame rather than once per star. The
    // cluster's sprites take the first slots, in the order of clusterSpriteIndex.
    m_slots.clear();
    m_views.clear();
    const std::size_t clusterSlots = clusterSprites.size();
    for (const auto& sprite : clusterSprites)
        addSlot(sprite.get());
    const bool indexed = clusterSpriteIndex.size() >= n;
    // A star whose sprite is not the one generation gave it (stars written by hand) is looked
    // up among the extra slots, or gets one.
    const auto slotOf = [&](std::size_t i, const TBitmap32* sprite) -> std::uint32_t {
        if (indexed) {
            const std::uint32_t k = clusterSpriteIndex[i];
            if (k < clusterSlots && m_slots[k].sprite == sprite)
                return k;
        }
        for (std::size_t k = clusterSlots; k < m_slots.size(); ++k)
            if (m_slots[k].sprite == sprite)
                return static_cast<std::uint32_t>(k);
        addSlot(sprite);
        return static_cast<std::uint32_t>(m_slots.size() - 1);
    };

    // Stamping the sprites band by band keeps the rows being written in the cache; the result is
    // the same in any order, since each pixel keeps the largest value written to it.
    const auto bandCount = static_cast<std::size_t>((H >> kBandShift) + 1);
    m_bandStart.assign(bandCount + 1, 0);
    // Sized for every star, so that the number of stamps can change from frame to frame.
    m_queue.resize(n);
    m_band.resize(n);
    m_sorted.resize(n);
    std::size_t queued = 0;

    for (std::size_t i = 0; i < n; ++i) {
        const TBitmap32* sprite = generated[i].star;
        if (sprite == nullptr)
            continue;
        std::int32_t rx;
        std::int32_t ry;
        // The offset is taken off before rounding. Stars at infinity, not a number or beyond
        // 32 bits lie outside the picture.
        if (!tryRoundToInt32(static_cast<double>(rotated[i].x) * at.zoom - at.offset, rx) ||
            !tryRoundToInt32(static_cast<double>(rotated[i].y) * at.zoom - at.offset, ry))
            continue;
        const std::int64_t destX = static_cast<std::int64_t>(rx) + at.originX;
        const std::int64_t destY = static_cast<std::int64_t>(ry) + at.originY;
        if (destX < 0 || destY < 0 || destX >= W || destY >= H)
            continue;
        const std::uint32_t k = slotOf(i, sprite);
        const SpriteSlot& slot = m_slots[k];
        // Sprites that would cross an edge are left out entirely.
        if (destX + slot.width > W || destY + slot.height > H || !slot.stamped)
            continue;
        // A raster holds at most 2^30 pixels, so the offset fits in 32 bits.
        m_queue[queued] = {static_cast<std::uint32_t>((destY + slot.top) * W + destX + slot.left), k};
        const auto band = static_cast<std::uint32_t>(destY >> kBandShift);
        m_band[queued++] = band;
        ++m_bandStart[band + 1];
    }

    // Counting sort by band. Afterwards m_bandStart[b] is where band b ends (and band b + 1 starts).
    for (std::size_t b = 1; b <= bandCount; ++b)
        m_bandStart[b] += m_bandStart[b - 1];
    for (std::size_t i = 0; i < queued; ++i)
        m_sorted[m_bandStart[m_band[i]]++] = m_queue[i];
    m_stamps = queued;

    m_reach = 0;
    for (std::size_t k = 0; k < m_slots.size(); ++k)
        if (m_slots[k].stamped)
            m_reach = std::max<std::int64_t>(m_reach, m_slots[k].top + m_views[k].h);
}

void SpriteFrame::stampRows(TColor32* canvas, std::int64_t rowBegin, std::int64_t rowEnd) const noexcept
{
    if (rowBegin >= rowEnd || m_stamps == 0)
        return;
    const MaxStampFn stampFn = maxStampKernels().best();
    const auto bandBegin = [this](std::int64_t b) -> std::size_t {
        return b == 0 ? 0 : m_bandStart[static_cast<std::size_t>(b - 1)];
    };
    const auto bandEnd = [this](std::int64_t b) -> std::size_t { return m_bandStart[static_cast<std::size_t>(b)]; };
    constexpr std::int64_t kBandRows = std::int64_t(1) << kBandShift;

    // A stamp planned in band b starts at row 16 b or below and ends before row 16 b + 15 + m_reach:
    // the bands from first to last hold every stamp that reaches these rows.
    const std::int64_t first = std::max<std::int64_t>(0, rowBegin - m_reach + 1) >> kBandShift;
    const std::int64_t last = (rowEnd - 1) >> kBandShift;
    std::int64_t b = first;
    while (b <= last) {
        // Bands whose every stamp lies wholly inside the rows: stamped as they are, in one run.
        const auto whollyInside = [&](std::int64_t band) {
            return band * kBandRows >= rowBegin && band * kBandRows + kBandRows - 1 + m_reach <= rowEnd;
        };
        if (whollyInside(b)) {
            std::int64_t e = b;
            while (e + 1 <= last && whollyInside(e + 1))
                ++e;
            const std::size_t from = bandBegin(b);
            stampFn(canvas, m_stride, m_views.data(), m_sorted.data() + from, bandEnd(e) - from);
            b = e + 1;
            continue;
        }
        // Bands at the edges: each stamp cut to the rows, one at a time.
        for (std::size_t i = bandBegin(b); i < bandEnd(b); ++i) {
            const StampRef& ref = m_sorted[i];
            const SpriteView& view = m_views[ref.view];
            const std::int64_t top = ref.offset / m_stride;
            const std::int64_t from = std::max(top, rowBegin);
            const std::int64_t to = std::min<std::int64_t>(top + view.h, rowEnd);
            if (from >= to)
                continue;
            const std::int64_t skipped = from - top;
            SpriteView cut = view;
            cut.src += skipped * view.srcStride;
            cut.h = static_cast<std::uint16_t>(to - from);
            const StampRef part{static_cast<std::uint32_t>(ref.offset + skipped * m_stride), 0};
            stampFn(canvas, m_stride, &cut, &part, 1);
        }
        ++b;
    }
}

void SpriteFrame::stamp(TColor32* canvas) const noexcept
{
    maxStampKernels().best()(canvas, m_stride, m_views.data(), m_sorted.data(), m_stamps);
}

} // namespace sprites
