// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The turn and the drawings of the cluster engine shared between threads: the stars cut into ranges
// for the turn, the picture into bands of rows for the drawings, for the window's frames and far
// larger pictures alike; every result is the one the single-threaded operation gives, byte for byte.
#include "engine/globularCluster3D.h"

#include "engine/Bands.h"
#include "engine/PixelKernels.h"
#include "engine/RotationKernels.h"
#include "engine/SpriteFrame.h"

#include <algorithm>
#include <cstring>

namespace {

//! No more parts than rows (or stars): a part of nothing would only start a thread.
unsigned partsFor(unsigned threads, std::int64_t count) noexcept
{
    return static_cast<unsigned>(std::clamp<std::int64_t>(count, 1, std::max(1u, threads)));
}

//! Fills rows [rows.begin, rows.end) of canvas with opaque black.
void clearRows(TBitmap32& canvas, const bands::Part& rows) noexcept
{
    const auto w = static_cast<std::size_t>(canvas.Width());
    std::fill(canvas.Bits() + static_cast<std::size_t>(rows.begin) * w,
              canvas.Bits() + static_cast<std::size_t>(rows.end) * w, clBlack32);
}

//! The rows of working in rows copied onto dst at (0, 0) as DrawTo copies them: only where the two
//! overlap, and nothing when they are one raster. dst reports its change once, after every band.
void copyRows(const TBitmap32& working, TBitmap32& dst, const bands::Part& rows) noexcept
{
    if (&dst == &working)
        return;
    const std::int64_t end = std::min<std::int64_t>(rows.end, dst.Height());
    const auto columns = static_cast<std::size_t>(std::min(working.Width(), dst.Width()));
    for (std::int64_t y = rows.begin; y < end && columns > 0; ++y)
        std::memcpy(dst.ScanLine(static_cast<int>(y)), working.ScanLine(static_cast<int>(y)),
                    columns * sizeof(TColor32));
}

} // namespace

void TGlobularCluster3D::RotateInThreads(std::int32_t angleX, std::int32_t angleY, std::int32_t angleZ,
                                         unsigned threads)
{
    const std::size_t n = std::min(TreeDimensionForm.size(), TreeDimensionFormRotated.size());
    const unsigned parts = partsFor(threads, static_cast<std::int64_t>(n));
    if (parts <= 1) {
        Rotate(angleX, angleY, angleZ);
        return;
    }
    const rotation::Turn turn = checkedTurn(angleX, angleY, angleZ);
    const rotation::RotateFn rotate = rotation::rotateKernels().best();
    // Each star is turned on its own, so any cut of the list gives the same floats.
    bands::runParts(parts, [&](unsigned k) {
        const bands::Part stars = bands::part(static_cast<std::int64_t>(n), parts, k);
        rotate(TreeDimensionForm.data() + stars.begin, TreeDimensionFormRotated.data() + stars.begin,
               static_cast<std::size_t>(stars.end - stars.begin), turn);
    });
}

void TGlobularCluster3D::DrawRotatedGlobularClusterWithPixelsInBands(TBitmap32& bitmapDestination, std::int32_t ctX,
                                                                     std::int32_t ctY, float zoom, unsigned threads)
{
    const std::int64_t W = bmpWorking.Width();
    const std::int64_t H = bmpWorking.Height();
    const unsigned parts = partsFor(threads, H);
    if (parts <= 1 || bmpWorking.Bits() == nullptr) {
        DrawRotatedGlobularClusterWithPixels(bitmapDestination, ctX, ctY, zoom);
        return;
    }
    TColor32* bits = bmpWorking.Bits();
    const double z = zoom;
    const std::int64_t originY = static_cast<std::int64_t>(ctY) - 1; // one row above ctY, as drawn on one thread
    const pixels::PlotFn plot = pixels::plotKernels().best();
    bands::runParts(parts, [&](unsigned k) {
        const bands::Part rows = bands::part(H, parts, k);
        clearRows(bmpWorking, rows);
        // The kernel never paints its canvas's first row. A band's canvas therefore starts one row
        // above the band, a row it leaves to the band above; the first band's is the picture's own
        // row 0, which is never painted.
        const std::int64_t top = rows.begin > 0 ? rows.begin - 1 : 0;
        plot(TreeDimensionFormRotated.data(), TreeDimensionFormRotated.size(),
             pixels::Target{bits + top * W, W, rows.end - top, ctX, originY - top, z});
        copyRows(bmpWorking, bitmapDestination, rows);
    });
    bitmapDestination.Changed();
}

void TGlobularCluster3D::DrawRotatedGlobularClusterWithStarsInBands(TBitmap32& bitmapDestination, std::int32_t ctX,
                                                                    std::int32_t ctY, float zoom, unsigned threads)
{
    const std::size_t n = std::min(TreeDimensionForm.size(), TreeDimensionFormRotated.size());
    const std::int64_t H = bmpWorking.Height();
    const unsigned parts = partsFor(threads, H);
    if (parts <= 1 || n == 0 || bmpWorking.Bits() == nullptr) {
        DrawRotatedGlobularClusterWithStars(bitmapDestination, ctX, ctY, zoom);
        return;
    }
    planSprites(n, ctX, ctY, zoom, parts);
    bands::runParts(parts, [&](unsigned k) {
        const bands::Part rows = bands::part(H, parts, k);
        clearRows(bmpWorking, rows);
        spriteFrame->stampRows(bmpWorking.Bits(), rows.begin, rows.end);
        copyRows(bmpWorking, bitmapDestination, rows);
    });
    bitmapDestination.Changed();
}
