// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The plan of one frame of the sprite drawing: slots, bands of 16 rows, a counting sort, the stamps.
#include "engine/SpriteFrame.h"

#include "engine/Bands.h"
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

//! No slot: the sprite needs one of its own.
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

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
                       const FramePlacement& at, unsigned ranges)
{
    m_stride = static_cast<std::ptrdiff_t>(at.width);

    // What each sprite will stamp, worked out once per frame rather than once per star. The
    // cluster's sprites take the first slots, in the order of clusterSpriteIndex.
    m_slots.clear();
    m_views.clear();
    for (const auto& sprite : clusterSprites)
        addSlot(sprite.get());
    m_clusterSlots = m_slots.size();

    // Stamping the sprites band by band keeps the rows being written in the cache; the result is
    // the same in any order, since each pixel keeps the largest value written to it. So the stars
    // can be planned in ranges at once, each range sorted by band on its own.
    m_bandCount = static_cast<std::size_t>((at.height >> kBandShift) + 1);
    // Sized for every star, so that the number of stamps can change from frame to frame.
    m_queue.resize(n);
    m_band.resize(n);
    m_sorted.resize(n);
    const auto cut = [&](unsigned count) {
        m_ranges.resize(count);
        for (unsigned r = 0; r < count; ++r) {
            const bands::Part stars = bands::part(static_cast<std::int64_t>(n), count, r);
            m_ranges[r] = {static_cast<std::size_t>(stars.begin), static_cast<std::size_t>(stars.end), false};
        }
        m_bandStart.assign(count * (m_bandCount + 1), 0);
    };
    // A range too short to be worth a thread is not made.
    constexpr std::size_t kStarsPerRange = 4096;
    const auto count = static_cast<unsigned>(std::clamp<std::size_t>(n / kStarsPerRange, 1, std::max(1u, ranges)));
    cut(count);
    bool planned = false;
    if (count > 1) {
        bands::runParts(count, [&](unsigned r) { planRange(r, generated, rotated, clusterSpriteIndex, at, false); });
        planned = std::none_of(m_ranges.begin(), m_ranges.end(), [](const StarRange& r) { return r.needsSlots; });
    }
    if (!planned) {
        // Stars whose sprite has no slot yet (stars written by hand) get one, on this thread.
        cut(1);
        planRange(0, generated, rotated, clusterSpriteIndex, at, true);
    }

    m_stamps = 0;
    for (std::size_t r = 0; r < m_ranges.size(); ++r)
        m_stamps += bandEnd(r, static_cast<std::int64_t>(m_bandCount) - 1) - m_ranges[r].begin;

    m_reach = 0;
    for (std::size_t k = 0; k < m_slots.size(); ++k)
        if (m_slots[k].stamped)
            m_reach = std::max<std::int64_t>(m_reach, m_slots[k].top + m_views[k].h);
}

void SpriteFrame::planRange(std::size_t r, const TCartesien* generated, const TCartesien* rotated,
                            std::span<const std::uint32_t> clusterSpriteIndex, const FramePlacement& at, bool addSlots)
{
    const std::int64_t W = at.width;
    const std::int64_t H = at.height;
    StarRange& range = m_ranges[r];
    std::size_t* ends = m_bandStart.data() + r * (m_bandCount + 1);
    const bool indexed = clusterSpriteIndex.size() >= range.end;
    // A star whose sprite is not the one generation gave it (stars written by hand) is looked
    // up among the extra slots, or gets one.
    const auto slotOf = [&](std::size_t i, const TBitmap32* sprite) -> std::uint32_t {
        if (indexed) {
            const std::uint32_t k = clusterSpriteIndex[i];
            if (k < m_clusterSlots && m_slots[k].sprite == sprite)
                return k;
        }
        for (std::size_t k = m_clusterSlots; k < m_slots.size(); ++k)
            if (m_slots[k].sprite == sprite)
                return static_cast<std::uint32_t>(k);
        if (!addSlots)
            return kNoSlot;
        addSlot(sprite);
        return static_cast<std::uint32_t>(m_slots.size() - 1);
    };

    std::size_t queued = range.begin;
    for (std::size_t i = range.begin; i < range.end; ++i) {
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
        if (k == kNoSlot) {
            range.needsSlots = true;
            return;
        }
        const SpriteSlot& slot = m_slots[k];
        // Sprites that would cross an edge are left out entirely.
        if (destX + slot.width > W || destY + slot.height > H || !slot.stamped)
            continue;
        // A raster holds at most 2^30 pixels, so the offset fits in 32 bits.
        m_queue[queued] = {static_cast<std::uint32_t>((destY + slot.top) * W + destX + slot.left), k};
        // The stamp's band, and its place among the band's stamps so far: the sort below then
        // writes each stamp without waiting on the one before.
        const auto band = static_cast<std::size_t>(destY >> kBandShift);
        m_band[queued++] = {static_cast<std::uint32_t>(band), static_cast<std::uint32_t>(ends[band + 1]++)};
    }

    // Counting sort by band: ends[b] becomes where band b starts, then (once its stamps are in)
    // where it ends and band b + 1 starts.
    ends[0] = range.begin;
    for (std::size_t b = 1; b <= m_bandCount; ++b)
        ends[b] += ends[b - 1];
    for (std::size_t i = range.begin; i < queued; ++i)
        m_sorted[ends[m_band[i].band] + m_band[i].rank] = m_queue[i];
    for (std::size_t b = 0; b < m_bandCount; ++b)
        ends[b] = ends[b + 1];
}

void SpriteFrame::stampRows(TColor32* canvas, std::int64_t rowBegin, std::int64_t rowEnd) const noexcept
{
    if (rowBegin >= rowEnd || m_stamps == 0)
        return;
    const MaxStampFn stampFn = maxStampKernels().best();
    constexpr std::int64_t kBandRows = std::int64_t(1) << kBandShift;
    // The stamps of bands b to e, band after band, each band's from every range, so that the
    // rows being written stay in the cache.
    const auto stampBands = [&](std::int64_t b, std::int64_t e) {
        if (m_ranges.size() == 1) {
            const std::size_t from = bandBegin(0, b);
            stampFn(canvas, m_stride, m_views.data(), m_sorted.data() + from, bandEnd(0, e) - from);
            return;
        }
        for (std::int64_t band = b; band <= e; ++band)
            for (std::size_t r = 0; r < m_ranges.size(); ++r) {
                const std::size_t from = bandBegin(r, band);
                stampFn(canvas, m_stride, m_views.data(), m_sorted.data() + from, bandEnd(r, band) - from);
            }
    };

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
            stampBands(b, e);
            b = e + 1;
            continue;
        }
        // Bands at the edges: each stamp cut to the rows, one at a time.
        for (std::size_t r = 0; r < m_ranges.size(); ++r)
            for (std::size_t i = bandBegin(r, b); i < bandEnd(r, b); ++i) {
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
    if (m_stamps == 0)
        return;
    const MaxStampFn stampFn = maxStampKernels().best();
    if (m_ranges.size() == 1) {
        stampFn(canvas, m_stride, m_views.data(), m_sorted.data(), m_stamps);
        return;
    }
    for (std::size_t band = 0; band < m_bandCount; ++band)
        for (std::size_t r = 0; r < m_ranges.size(); ++r) {
            const std::size_t from = bandBegin(r, static_cast<std::int64_t>(band));
            stampFn(canvas, m_stride, m_views.data(), m_sorted.data() + from,
                    bandEnd(r, static_cast<std::int64_t>(band)) - from);
        }
}

} // namespace sprites
