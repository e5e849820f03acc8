// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Benchmarks of the finishing effects on a full-size still.
//
// The still: 100000 stars (Plummer law, diameter 13, spread 0.66) drawn as 13 x 13 sprites at zoom
// 10 into a 1920 x 1080 canvas, so that most of the sky stays opaque black as in a real picture.
// Every iteration starts again from that still (the copy back is not timed), since the effects
// change the canvas for good. The noise runs with the dialog's defaults (mean 16, deviation 8),
// the tint with its defaults (radii 4, 32, 300, intensity 0.1).
#include "base/Random.h"
#include "engine/globularCluster3D.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using benchsupport::kHeight;
using benchsupport::kWidth;
using benchsupport::makeStarImage;

//! The engine with its still, built once and shared by every benchmark.
struct Still
{
    std::unique_ptr<TGlobularCluster3D> engine = benchsupport::makeEngine("effects");
    TBitmap32 still;
    TBitmap32 picture{kWidth, kHeight};

    Still()
    {
        engine->bmpstarsOvix = {makeStarImage(13, 1.5, 0), makeStarImage(13, 2.0, 20), makeStarImage(13, 2.5, 40)};
        engine->create3DGlobularClusterWithPlummerModel(0, 100000, 13, 0.66, maPlummer);
        engine->Rotate(0, 0, 0);
        engine->DrawRotatedGlobularClusterWithStars(picture, kWidth / 2, kHeight / 2, 10.0f);
        still.Assign(engine->bmpWorking);
        // A foreground set of five sizes, as the shipped sets have.
        engine->bmpstarsAvantPlanType1 = {makeStarImage(15, 2.0, 0), makeStarImage(21, 3.0, 10),
                                          makeStarImage(31, 4.0, 0), makeStarImage(41, 5.0, 30),
                                          makeStarImage(11, 1.5, 0)};
    }

    //! Puts the still back into the working canvas, outside the timed region.
    void restore(benchmark::State& state)
    {
        state.PauseTiming();
        engine->setImageToBmpWorking(still);
        state.ResumeTiming();
    }
};

Still& theStill()
{
    static Still s;
    return s;
}

void BM_DrawAvantPlanStars(benchmark::State& state)
{
    Still& s = theStill();
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        s.restore(state);
        s.engine->DrawAvantPlanStars(s.picture, count);
        benchmark::DoNotOptimize(s.picture.Bits());
    }
}
BENCHMARK(BM_DrawAvantPlanStars)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawAvantPlanPixel(benchmark::State& state)
{
    Still& s = theStill();
    for (auto _ : state) {
        s.restore(state);
        s.engine->DrawAvantPlanPixel(s.picture, 1);
        benchmark::DoNotOptimize(s.picture.Bits());
    }
}
BENCHMARK(BM_DrawAvantPlanPixel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_addGaussianNoise(benchmark::State& state)
{
    Still& s = theStill();
    const bool colour = state.range(0) != 0;
    for (auto _ : state) {
        s.restore(state);
        s.engine->addGaussianNoise(s.picture, 16.0, 8.0, colour);
        benchmark::DoNotOptimize(s.picture.Bits());
    }
    state.SetLabel(colour ? "colour" : "grey");
}
BENCHMARK(BM_addGaussianNoise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

//! The same number of samples as the colour noise on the still, through the library's log, sqrt
//! and cos one at a time: the cost the batched transform avoids. Not an effect; for comparison.
void BM_GaussianSamplesLibmReference(benchmark::State& state)
{
    Still& s = theStill();
    std::int64_t background = 0;
    const TColor32* p = s.still.Bits();
    for (std::int64_t i = 0; i < std::int64_t(kWidth) * kHeight; ++i)
        background += p[i] == clBlack32 ? 1 : 0;
    const std::int64_t samples = 3 * background;
    rng::Generator& random = s.engine->generator();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int64_t k = 0; k < samples; ++k) {
            double u1 = random.random();
            while (u1 <= 0.0)
                u1 = random.random();
            const double u2 = random.random();
            const double v = 16.0 + 8.0 * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
            sum += static_cast<std::int64_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GaussianSamplesLibmReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_addNoise(benchmark::State& state)
{
    Still& s = theStill();
    for (auto _ : state) {
        s.restore(state);
        s.engine->addNoise(s.picture);
        benchmark::DoNotOptimize(s.picture.Bits());
    }
}
BENCHMARK(BM_addNoise)->Unit(benchmark::kMillisecond)->UseRealTime();

//! Arg 0: the still with the dialog's radii. Arg 1: the worst case, every pixel bluer than 30 and
//! inside the ring (a grey 200 canvas, outer radius 2000), so every pixel is blended.
void BM_tintOvixFast(benchmark::State& state)
{
    Still& s = theStill();
    const bool worst = state.range(0) != 0;
    TBitmap32 grey(kWidth, kHeight);
    grey.Clear(Color32(200, 200, 200));
    const TBitmap32& start = worst ? grey : s.still;
    for (auto _ : state) {
        state.PauseTiming();
        s.engine->setImageToBmpWorking(start);
        state.ResumeTiming();
        s.engine->tintOvixFast(s.picture, 0xFFFA8072u, 4, 32, worst ? 2000 : 300, 0.1);
        benchmark::DoNotOptimize(s.picture.Bits());
    }
    state.SetLabel(worst ? "every pixel blended" : "still, dialog radii");
}
BENCHMARK(BM_tintOvixFast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
