// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// A frame of the animation (a turn and a drawing) allocates nothing once the picture and the
// cluster have their size. Every allocation of this test program goes through the counter below.
#include "EngineTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t align)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

// These deletes free what the news above took from malloc; GCC, seeing operator new and free meet
// after inlining, takes them for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

#pragma GCC diagnostic pop

namespace {

using enginetest::EngineTest;
using enginetest::solidSprite;

TEST_F(EngineTest, FramesAllocateNothing)
{
    engine->bmpstarsOvix = {solidSprite(13, 13, Color32(90, 90, 90)), solidSprite(7, 7, Color32(200, 200, 200))};
    engine->setCanvasDimension(320, 200);
    TBitmap32 picture(320, 200);
    engine->create3DGlobularClusterWithPlummerModel(4, 5000, 13, 0.66, maPlummer);
    // The first frame of each kind sizes the scratch lists.
    engine->Rotate(1, 2, 3);
    engine->DrawRotatedGlobularClusterWithPixels(picture, 160, 100, 2.0f);
    engine->DrawRotatedGlobularClusterWithStars(picture, 160, 100, 2.0f);

    const long before = g_allocations.load();
    for (std::int32_t a = 0; a < 2880; a += 97) {
        engine->Rotate(a, 2 * a % 2881, 3 * a % 2881);
        engine->DrawRotatedGlobularClusterWithPixels(picture, 160, 100, 2.0f);
        engine->DrawRotatedGlobularClusterWithStars(picture, 160, 100, 2.0f);
        engine->DrawRotatedGlobularClusterWithStars(picture, 100, 70, 0.5f);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);

    // Regenerating with the same number of stars reuses the lists too.
    const long beforeGeneration = g_allocations.load();
    engine->create3DGlobularClusterWithPlummerModel(1, 5000, 20, 1.5, maGenerique);
    EXPECT_EQ(g_allocations.load() - beforeGeneration, 0);
}

} // namespace
