// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The plan of one frame of the sprite drawing: which part of which sprite each star stamps where,
// sorted into bands of 16 rows, then stamped. Private to the engine; its scratch is kept from
// frame to frame, so that a frame allocates nothing once the picture and the cluster have their size.
#pragma once

#include "engine/SpriteKernels.h"
#include "engine/globularCluster3D.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sprites {

//! Where a frame puts the stars: a canvas of width x height pixels, the pixel the model origin maps
//! to, the zoom, and the offset taken off both coordinates of every star before rounding.
struct FramePlacement
{
    std::int64_t width;
    std::int64_t height;
    std::int64_t originX;
    std::int64_t originY;
    double zoom;
    double offset;
};

class SpriteFrame
{
public:
    //! Plans the stamps of the first n stars: sprite from generated[i].star, position from
    //! rotated[i]. clusterSprites is the list the cluster was generated with and
    //! clusterSpriteIndex each star's index in it, used when it still names the star's sprite.
    //! Stars without a sprite, outside the canvas or whose sprite would cross an edge get no stamp.
    //! The stars are planned in up to `ranges` ranges at once on threads of their own (one range
    //! when a star's sprite is not the one clusterSpriteIndex names); the stamps and the pictures
    //! they make are the same whatever the number.
    void plan(const TCartesien* generated, const TCartesien* rotated, std::size_t n, const TSpriteList& clusterSprites,
              std::span<const std::uint32_t> clusterSpriteIndex, const FramePlacement& at, unsigned ranges = 1);

    //! Stamps what the last plan() planned onto canvas, rows of the planned width, with the
    //! program's version of the max rule.
    void stamp(TColor32* canvas) const noexcept;

    //! Stamps the rows rowBegin to rowEnd - 1 of what the last plan() planned, and no other row: a
    //! stamp that crosses an edge of those rows is cut there. Calls on rows that do not overlap may
    //! run at once on threads of their own; together they stamp what stamp() does.
    void stampRows(TColor32* canvas, std::int64_t rowBegin, std::int64_t rowEnd) const noexcept;

private:
    //! What the drawing knows of one sprite during a frame.
    struct SpriteSlot
    {
        const TBitmap32* sprite; //!< the bitmap
        std::int32_t width;      //!< its full size, which decides whether it fits in the picture
        std::int32_t height;
        std::int32_t left; //!< top-left corner of the part that can change the picture
        std::int32_t top;
        bool stamped; //!< false when no pixel can change the picture
    };

    //! The stars [begin, end) and where their stamps lie in m_sorted: from begin, sorted by band.
    struct StarRange
    {
        std::size_t begin;
        std::size_t end;
        //! A star met whose sprite needs a slot of its own: the range is planned again on one thread.
        bool needsSlots;
    };

    void addSlot(const TBitmap32* sprite);
    //! Plans the stars of range r. addSlots: a sprite without a slot gets one (one range only);
    //! otherwise meeting one marks the range and stops.
    void planRange(std::size_t r, const TCartesien* generated, const TCartesien* rotated,
                   std::span<const std::uint32_t> clusterSpriteIndex, const FramePlacement& at, bool addSlots);
    //! Where range r's stamps of band b start and end in m_sorted.
    [[nodiscard]] std::size_t bandBegin(std::size_t r, std::int64_t b) const noexcept
    {
        return b == 0 ? m_ranges[r].begin : bandEnd(r, b - 1);
    }
    [[nodiscard]] std::size_t bandEnd(std::size_t r, std::int64_t b) const noexcept
    {
        return m_bandStart[r * (m_bandCount + 1) + static_cast<std::size_t>(b)];
    }

    // One slot and one view per sprite (the cluster's sprites first, in list order); per range of
    // stars, its stamps in star order with the band of 16 rows each falls in, the same stamps
    // sorted by band, and the bands' ends in that order (bandCount + 1 entries per range).
    std::vector<SpriteSlot> m_slots;
    std::size_t m_clusterSlots = 0;
    std::vector<SpriteView> m_views;
    std::vector<StarRange> m_ranges;
    std::size_t m_bandCount = 0;
    std::vector<StampRef> m_queue;
    struct BandPlace
    {
        std::uint32_t band; //!< the band of 16 rows a stamp falls in
        std::uint32_t rank; //!< how many of its range's stamps fell in that band before it
    };
    std::vector<BandPlace> m_band;
    std::vector<StampRef> m_sorted;
    std::vector<std::size_t> m_bandStart;
    std::size_t m_stamps = 0;    //!< planned stamps in all
    std::ptrdiff_t m_stride = 0; //!< the planned canvas width
    //! How far below a star's planned row its stamp can reach: the largest top + height of a
    //! stamped view, in rows.
    std::int64_t m_reach = 0;
};

} // namespace sprites
