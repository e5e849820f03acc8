// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Benchmarks of the cluster engine: generation, rotation and drawing.
//
// The scene: 100000 stars, diameter 13, spread 0.66, Plummer law, drawn at zoom 10 into a 1920 x 1080
// canvas, which the cluster then fills (about 98 % of the stars land inside it), with 13 x 13 sprites:
// four round stars of different widths on a black ground, as star images are.
// "Floor" is what every drawing pays whatever the stars: one fill of the canvas and one copy to the
// destination. The frames are what the animation runs: a turn followed by a drawing, on 1 and on 2
// threads (the window's picture document turns and draws in bands on the machine's cores), each
// also reported as its median against the floor's median measured just before it (x_floor):
//   ./build/release/bench/ovix_bench --benchmark_filter='Floor|Frame' --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include "base/Random.h"
#include "engine/PixelKernels.h"
#include "engine/RotationKernels.h"
#include "engine/SpriteKernels.h"
#include "engine/globularCluster3D.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchsupport::kernelOfArgument;
using benchsupport::kHeight;
using benchsupport::kWidth;
using benchsupport::makeStarImage;
constexpr std::int32_t kStars = 100000;
constexpr std::int32_t kDiametre = 13;
constexpr double kEtalement = 0.66;
constexpr float kZoom = 10.0f;
constexpr int kSprite = 13;

//! An engine holding the benchmark's scene, built once and shared by every benchmark.
struct Scene
{
    std::unique_ptr<TGlobularCluster3D> engine = benchsupport::makeEngine("engine");
    TBitmap32 picture{kWidth, kHeight};

    Scene()
    {
        engine->bmpstarsOvix = {makeStarImage(kSprite, 1.5, 0), makeStarImage(kSprite, 2.0, 20),
                                makeStarImage(kSprite, 2.5, 40), makeStarImage(kSprite, 1.0, 10)};
        generate();
        engine->Rotate(0, 0, 0);
    }
    void generate() { engine->create3DGlobularClusterWithPlummerModel(0, kStars, kDiametre, kEtalement, maPlummer); }
};

Scene& scene()
{
    static Scene s;
    return s;
}

using benchsupport::Angles;

void BM_Generate(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.generate();
        benchmark::DoNotOptimize(s.engine->TreeDimensionForm.data());
    }
    state.SetItemsProcessed(state.iterations() * kStars);
    s.engine->Rotate(0, 0, 0);
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

void BM_Rotate(benchmark::State& state)
{
    Scene& s = scene();
    Angles a;
    for (auto _ : state) {
        a.step();
        s.engine->Rotate(a.x, a.y, a.z);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStars);
}
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond);

void BM_Floor(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.engine->bmpWorking.Clear(clBlack32);
        s.engine->bmpWorking.DrawTo(s.picture, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

void BM_DrawPixels(benchmark::State& state)
{
    Scene& s = scene();
    s.engine->Rotate(100, 200, 300);
    for (auto _ : state) {
        s.engine->DrawRotatedGlobularClusterWithPixels(s.picture, kWidth / 2, kHeight / 2, kZoom);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPixels)->Unit(benchmark::kMillisecond);

void BM_DrawSprites(benchmark::State& state)
{
    Scene& s = scene();
    s.engine->Rotate(100, 200, 300);
    for (auto _ : state) {
        s.engine->DrawRotatedGlobularClusterWithStars(s.picture, kWidth / 2, kHeight / 2, kZoom);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawSprites)->Unit(benchmark::kMillisecond);

//! The median of some durations, in milliseconds.
double medianMs(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0.0;
    std::nth_element(seconds.begin(), seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2), seconds.end());
    return seconds[seconds.size() / 2] * 1e3;
}

//! The floor's median over 31 fills and copies, in milliseconds.
double floorMs(Scene& s)
{
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const auto start = std::chrono::steady_clock::now();
        s.engine->bmpWorking.Clear(clBlack32);
        s.engine->bmpWorking.DrawTo(s.picture, 0, 0);
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return medianMs(times);
}

//! A turn and a drawing per iteration, on state.range(0) threads: the frame the window's animation
//! draws. Reports the frame's median, the floor's and their ratio.
void frame(benchmark::State& state, bool sprites)
{
    Scene& s = scene();
    const auto threads = static_cast<unsigned>(state.range(0));
    const double floor = floorMs(s);
    std::vector<double> times;
    Angles a;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        a.step();
        s.engine->RotateInThreads(a.x, a.y, a.z, threads);
        if (sprites)
            s.engine->DrawRotatedGlobularClusterWithStarsInBands(s.picture, kWidth / 2, kHeight / 2, kZoom, threads);
        else
            s.engine->DrawRotatedGlobularClusterWithPixelsInBands(s.picture, kWidth / 2, kHeight / 2, kZoom, threads);
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double median = medianMs(times);
    state.counters["median_ms"] = median;
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = floor > 0.0 ? median / floor : 0.0;
    state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
}

void BM_PixelFrame(benchmark::State& state)
{
    frame(state, false);
}
BENCHMARK(BM_PixelFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpriteFrame(benchmark::State& state)
{
    frame(state, true);
}
BENCHMARK(BM_SpriteFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

//! The sprite rule alone: the scene's 13 x 13 stamps, in star order (second argument 0) or sorted
//! by bands of 16 rows as the drawing does (1), per implementation (first argument).
void BM_StampKernel(benchmark::State& state)
{
    const sprites::MaxStampKernel* k = kernelOfArgument(state, sprites::maxStampKernels().all());
    if (k == nullptr)
        return;
    Scene& s = scene();
    s.engine->Rotate(100, 200, 300);
    const TBitmap32& sprite = *s.engine->bmpstarsOvix[0];
    const sprites::SpriteView view{sprite.Bits(), kSprite, kSprite, kSprite};
    std::vector<sprites::StampRef> stamps;
    for (const TCartesien& star : s.engine->TreeDimensionFormRotated) {
        const double x = std::nearbyint(star.x * static_cast<double>(kZoom) - 6) + kWidth / 2;
        const double y = std::nearbyint(star.y * static_cast<double>(kZoom) - 6) + kHeight / 2;
        if (x >= 0 && y >= 0 && x + kSprite <= kWidth && y + kSprite <= kHeight)
            stamps.push_back({static_cast<std::uint32_t>(y * kWidth + x), 0});
    }
    if (state.range(1) != 0)
        std::stable_sort(stamps.begin(), stamps.end(), [](const sprites::StampRef& a, const sprites::StampRef& b) {
            return a.offset / kWidth / 16 < b.offset / kWidth / 16;
        });
    TBitmap32& canvas = s.engine->bmpWorking;
    for (auto _ : state) {
        k->fn(canvas.Bits(), kWidth, &view, stamps.data(), stamps.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stamps.size()));
}
BENCHMARK(BM_StampKernel)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

//! The turn alone, per implementation (the argument).
void BM_RotateKernel(benchmark::State& state)
{
    const rotation::RotateKernel* k = kernelOfArgument(state, rotation::rotateKernels().all());
    if (k == nullptr)
        return;
    Scene& s = scene();
    const rotation::Turn turn{std::cos(0.3), std::sin(0.3), std::cos(1.1), std::sin(1.1), std::cos(2.0), std::sin(2.0)};
    for (auto _ : state) {
        k->fn(s.engine->TreeDimensionForm.data(), s.engine->TreeDimensionFormRotated.data(), kStars, turn);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStars);
}
BENCHMARK(BM_RotateKernel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

//! Painting the stars as pixels alone (no fill, no copy), per implementation (the argument).
void BM_PlotKernel(benchmark::State& state)
{
    const pixels::PlotKernel* k = kernelOfArgument(state, pixels::plotKernels().all());
    if (k == nullptr)
        return;
    Scene& s = scene();
    s.engine->Rotate(100, 200, 300);
    TBitmap32& canvas = s.engine->bmpWorking;
    const pixels::Target target{canvas.Bits(), kWidth, kHeight, kWidth / 2, kHeight / 2 - 1, kZoom};
    for (auto _ : state) {
        k->fn(s.engine->TreeDimensionFormRotated.data(), kStars, target);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStars);
}
BENCHMARK(BM_PlotKernel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
