// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Sensor noise: which pixels take noise, the order of the draws, the accuracy of the normal
// samples against the textbook formula, and the rounding and clamping of the levels.
#include "EffectsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace effectstest;

namespace {

// ---------------------------------------------------------------------------------------------
// The textbook formula, in long double with the library's log, square root and cosine
// ---------------------------------------------------------------------------------------------

long double referenceSample(double u1, double u2, double mean, double stddev)
{
    const long double twoPi = 6.283185307179586;
    return static_cast<long double>(mean) +
        static_cast<long double>(stddev) * std::sqrt(-2.0L * std::log(static_cast<long double>(u1))) *
        std::cos(twoPi * static_cast<long double>(u2));
}

int referenceLevel(long double v)
{
    if (!(v > 0.0L))
        return 0;
    if (v >= 255.0L)
        return 255;
    return static_cast<int>(std::nearbyint(v));
}

//! The canvas after the noise, drawn from the generator as it stands, one pair per sample:
//! u1 (again while it is 0), then u2; red, green, blue in colour mode. nearTies counts samples
//! that lie so close to a half that two correct computations may round them apart.
//! Under the brighter rule every pixel draws its grain and takes it where the grain's highest
//! channel is above the pixel's.
std::vector<TColor32> referenceNoise(std::vector<TColor32> pixels, double mean, double stddev, bool colour,
                                     int& nearTies, bool brighter = false)
{
    const auto highest = [](TColor32 c) { return std::max({(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu}); };
    nearTies = 0;
    for (TColor32& p : pixels) {
        if (!brighter && p != clBlack32)
            continue;
        int level[3];
        for (int c = 0; c < (colour ? 3 : 1); ++c) {
            double u1 = testRandom().random();
            while (u1 <= 0.0)
                u1 = testRandom().random();
            const double u2 = testRandom().random();
            const long double v = referenceSample(u1, u2, mean, stddev);
            if (std::fabs(v - std::floor(v) - 0.5L) < 1e-7L)
                ++nearTies;
            level[c] = referenceLevel(v);
        }
        const TColor32 grain =
            colour ? Color32(level[0], level[1], level[2], 255) : Color32(level[0], level[0], level[0], 255);
        if (!brighter || highest(grain) > highest(p))
            p = grain;
    }
    return pixels;
}

struct FormulaCase
{
    double mean;
    double stddev;
    bool colour;
    bool brighter = false; //!< the rule of new noise steps instead of the black sky's
};

void PrintTo(const FormulaCase& c, std::ostream* os)
{
    *os << "mean " << c.mean << " stddev " << c.stddev << (c.colour ? " colour" : " grey")
        << (c.brighter ? " brighter" : " black sky");
}

class GaussianNoiseFormula : public testing::TestWithParam<FormulaCase>
{ };

// Same seed, same canvas: every pixel as the textbook formula gives it, and the generator left
// in the same state (the same number of draws, in the same order). Under the black-sky rule the
// content is never noised; under the brighter rule a dim pixel takes the grain, a bright one stays.
TEST_P(GaussianNoiseFormula, EveryPixelMatchesTheTextbookFormula)
{
    const FormulaCase& c = GetParam();
    auto engine = makeEngine(96, 64);
    TColor32* bits = engine->bmpWorking.Bits();
    for (int i = 0; i < 96 * 64; i += 7)
        bits[i] = (i % 2 == 0) ? 0xFF000001u : 0x00000000u;
    for (int i = 3; i < 96 * 64; i += 11)
        bits[i] = (i % 3 == 0) ? 0xFFC8D0FFu : 0x00141E28u; // a bright star pixel, a dim halo pixel
    const auto before = pixelsOf(engine->bmpWorking);

    testRandom().seed(21);
    Destination dest(*engine);
    engine->addGaussianNoise(dest, c.mean, c.stddev, c.colour,
                             c.brighter ? TGlobularCluster3D::NoiseFill::Brighter
                                        : TGlobularCluster3D::NoiseFill::BlackSky);
    const rng::State after = testRandom().state();

    testRandom().seed(21);
    int nearTies = 0;
    const auto expected = referenceNoise(before, c.mean, c.stddev, c.colour, nearTies, c.brighter);
    EXPECT_TRUE(sameState(testRandom().state(), after));
    ASSERT_EQ(nearTies, 0) << "pick another seed: a sample sits on a half";
    const auto actual = pixelsOf(engine->bmpWorking);
    ASSERT_EQ(actual.size(), expected.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && ++mismatches <= 5)
            ADD_FAILURE() << "pixel " << i << std::hex << ": got " << actual[i] << ", expected " << expected[i];
    EXPECT_EQ(mismatches, 0);
    expectDestinationIsCopy(*engine, dest);
}

INSTANTIATE_TEST_SUITE_P(Cases, GaussianNoiseFormula,
                         testing::Values(FormulaCase{16, 10, false}, FormulaCase{16, 10, true},
                                         FormulaCase{128, 60, true}, FormulaCase{20, 1000, false},
                                         FormulaCase{-40, 30, true}, FormulaCase{250, 3, false},
                                         FormulaCase{16, 10, false, true}, FormulaCase{30, 8, true, true},
                                         FormulaCase{128, 60, false, true}, FormulaCase{250, 3, true, true}));

TEST(GaussianNoise, SamplesHaveTheRequestedMeanAndDeviation)
{
    testRandom().seed(22);
    auto engine = makeEngine(256, 256);
    Destination dest(*engine);
    engine->addGaussianNoise(dest, 100.0, 20.0, true);
    double sum = 0, sum2 = 0;
    int n = 0;
    for (TColor32 p : pixelsOf(engine->bmpWorking))
        for (int v : {RedComponent(p), GreenComponent(p), BlueComponent(p)}) {
            sum += v;
            sum2 += double(v) * v;
            ++n;
        }
    const double mean = sum / n;
    const double sd = std::sqrt(sum2 / n - mean * mean);
    // Standard errors: 20 / sqrt(196608) = 0.045 for the mean, about 0.032 for the deviation
    // (rounding to whole levels adds 1/12 to the variance).
    EXPECT_NEAR(mean, 100.0, 0.25);
    EXPECT_NEAR(sd, std::sqrt(400.0 + 1.0 / 12.0), 0.2);
}

// ---------------------------------------------------------------------------------------------
// Single samples from chosen uniforms
// ---------------------------------------------------------------------------------------------

TEST(GaussianNoise, PinnedGeneratorGivesTheChosenOutputs)
{
    pinNextTwo(0x0123456789ABCDEFull, 42);
    EXPECT_EQ(testRandom().next(), 0x0123456789ABCDEFull);
    EXPECT_EQ(testRandom().next(), 42u);
    pinNextTwo(outputForUniform(1), outputForUniform((1ull << 53) - 1));
    EXPECT_EQ(testRandom().random(), 0x1.0p-53);
    EXPECT_EQ(testRandom().random(), 1.0 - 0x1.0p-53);
}

// ---------------------------------------------------------------------------------------------
// Every version of the transform against the textbook formula
// ---------------------------------------------------------------------------------------------

std::vector<int> runKernel(const noise::GaussianLevelsKernel& kernel, const std::vector<double>& u1,
                           const std::vector<double>& u2, double mean, double stddev)
{
    std::vector<std::int32_t> out(u1.size());
    kernel.fn(u1.data(), u2.data(), u1.size(), mean, stddev, out.data());
    return {out.begin(), out.end()};
}

TEST(GaussianKernels, ThePlainVersionAndASimdOneAreAvailable)
{
    const auto kernels = noise::gaussianLevelsKernels().all();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels.front().name, "plain");
#if defined(__x86_64__)
    EXPECT_GE(kernels.size(), 2u); // SSE2 is part of every x86-64
#endif
}

// A quarter of a million uniforms as the generator gives them, through every version: the same
// levels as the formula in long double, except where the exact sample sits within 1e-7 of a half.
TEST(GaussianKernels, EveryVersionMatchesTheFormulaOnRandomUniforms)
{
    testRandom().seed(31);
    constexpr std::size_t n = 1 << 18;
    std::vector<double> u1(n), u2(n);
    for (std::size_t k = 0; k < n; ++k) {
        do
            u1[k] = testRandom().random();
        while (u1[k] <= 0.0);
        u2[k] = testRandom().random();
    }
    for (const auto& [mean, stddev] : {std::pair{128.0, 60.0}, std::pair{16.0, 8.0}, std::pair{20.0, 1000.0}}) {
        std::vector<int> expected(n);
        std::vector<bool> nearTie(n);
        for (std::size_t k = 0; k < n; ++k) {
            const long double v = referenceSample(u1[k], u2[k], mean, stddev);
            expected[k] = referenceLevel(v);
            nearTie[k] = std::fabs(v - std::floor(v) - 0.5L) < 1e-7L;
        }
        for (const auto& kernel : noise::gaussianLevelsKernels().all()) {
            SCOPED_TRACE(testing::Message() << kernel.name << ", mean " << mean << ", stddev " << stddev);
            const auto got = runKernel(kernel, u1, u2, mean, stddev);
            int mismatches = 0;
            for (std::size_t k = 0; k < n; ++k)
                if (got[k] != expected[k] && !nearTie[k] && ++mismatches <= 5)
                    ADD_FAILURE() << "u1 " << u1[k] << " u2 " << u2[k] << ": " << got[k] << " instead of "
                                  << expected[k];
            EXPECT_EQ(mismatches, 0);
        }
    }
}

// Samples set right on a half (the mean chosen so that mean + sample is n + 1/2 to a unit in the last
// place), where a few units in the last place decide the rounding: every version gives exactly the
// plain version's level, so a recorded noise step remakes the same picture whichever version runs.
TEST(GaussianKernels, EveryVersionGivesThePlainLevelsOnHalves)
{
    testRandom().seed(77);
    constexpr int cases = 4000;
    const auto& plain = noise::gaussianLevelsKernels().all().front();
    int differed = 0;
    for (int c = 0; c < cases; ++c) {
        double u1 = 0.0;
        do
            u1 = testRandom().random();
        while (u1 <= 0.0);
        const double u2 = testRandom().random();
        // Four lanes of the same uniforms, so that each version's vector path sees the case.
        const std::vector<double> ones(4, u1), twos(4, u2);
        constexpr double stddev = 1.0;
        const double sample = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
        const double mean = (10.5 + c % 200) - sample;
        const auto expected = runKernel(plain, ones, twos, mean, stddev);
        for (const auto& kernel : noise::gaussianLevelsKernels().all()) {
            const auto got = runKernel(kernel, ones, twos, mean, stddev);
            if (got != expected && ++differed <= 5)
                ADD_FAILURE() << kernel.name << ": u1 " << u1 << " u2 " << u2 << " mean " << mean << ": " << got[0]
                              << " instead of " << expected[0];
        }
    }
    EXPECT_EQ(differed, 0);
}

// With a deviation of 1e9 and the mean set to cancel the exact sample, the level shows 128 only
// when the sample is within 5e-10 deviations of the exact one: the ends of both uniforms' ranges
// and the folds of the log (at sqrt(1/2)) and of the cosine (at each quarter turn) are checked
// that finely, in every version.
TEST(GaussianKernels, SamplesAreAccurateAtTheEdgesOfTheUniforms)
{
    constexpr std::uint64_t full = 1ull << 53;
    const std::uint64_t u1s[] = {1,
                                 3,
                                 full / 2,
                                 full - 1,
                                 full / 10,
                                 6369051672525773ull /* 1/sqrt(2) */,
                                 6369051672525773ull + 1,
                                 full / 2 - 1,
                                 12345};
    const std::uint64_t u2s[] = {
        0, 1, full / 8, full / 4 - 1, full / 4, full / 4 + 1, full / 2, 3 * full / 4, full - 1, full * 3 / 10};
    constexpr double stddev = 1e9;
    for (const auto& kernel : noise::gaussianLevelsKernels().all())
        for (std::uint64_t k1 : u1s)
            for (std::uint64_t k2 : u2s) {
                const double u1 = static_cast<double>(k1) * 0x1.0p-53;
                const double u2 = static_cast<double>(k2) * 0x1.0p-53;
                SCOPED_TRACE(testing::Message() << kernel.name << ", u1 " << u1 << ", u2 " << u2);
                const double mean = static_cast<double>(128.0L - stddev * referenceSample(u1, u2, 0.0, 1.0));
                const auto got =
                    runKernel(kernel, std::vector<double>(4, u1), std::vector<double>(4, u2), mean, stddev);
                EXPECT_EQ(got, std::vector<int>(4, 128));
            }
}

TEST(GaussianKernels, EveryVersionRoundsHalvesToEvenAndClamps)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double mean, stddev;
        int level;
    } cases[] = {
        {0.5, 0, 0},     {1.5, 0, 2},   {2.5, 0, 2},  {254.5, 0, 254}, {255.5, 0, 255}, {-0.5, 0, 0},
        {1e300, 0, 255}, {inf, 0, 255}, {-inf, 0, 0}, {nan, 0, 0},     {128, nan, 0},   {128, inf, 0},
    };
    // u2 = 1/2: cos = -1, so an infinite deviation gives -infinity.
    const std::vector<double> u1(4, 0.25), u2(4, 0.5);
    for (const auto& kernel : noise::gaussianLevelsKernels().all())
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << kernel.name << ", mean " << c.mean << ", stddev " << c.stddev);
            EXPECT_EQ(runKernel(kernel, u1, u2, c.mean, c.stddev), std::vector<int>(4, c.level));
        }
}

TEST(GaussianNoise, AZeroFirstUniformIsDrawnAgain)
{
    auto engine = makeEngine(1, 1);
    Destination dest(*engine);
    // First output 5 gives u1 = 0; the second is the u1 used, the third the u2.
    pinNextTwo(5, outputForUniform(1ull << 51));
    const rng::State pinned = testRandom().state();
    (void)testRandom().next();
    const double u1 = testRandom().random();
    const double u2 = testRandom().random();
    const rng::State afterThree = testRandom().state();
    testRandom().state() = pinned;

    engine->addGaussianNoise(dest, 128.0, 40.0, false);
    const int level = referenceLevel(referenceSample(u1, u2, 128.0, 40.0));
    EXPECT_EQ(u1, 0.25);
    EXPECT_EQ(engine->bmpWorking.Pixel(0, 0), Color32(level, level, level, 255));
    EXPECT_TRUE(sameState(testRandom().state(), afterThree));
}

// Two draws per sample, one sample per background pixel in grey and three in colour, none for
// any other pixel.
TEST(GaussianNoise, DrawsOnlyForBackgroundPixels)
{
    struct Case
    {
        std::vector<TColor32> canvas;
        bool colour;
        int draws;
    };
    const Case cases[] = {
        {{clBlack32, 0xFF000001u, clBlack32}, false, 4},
        {{clBlack32, 0xFF000001u, clBlack32}, true, 12},
        {{0xFF000001u, 0x00000000u, 0x01000000u}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << ", draws " << c.draws);
        auto engine = makeEngine(3, 1);
        std::copy(c.canvas.begin(), c.canvas.end(), engine->bmpWorking.Bits());
        testRandom().seed(23);
        const rng::State expected = stateAfter(c.draws);
        Destination dest(*engine);
        engine->addGaussianNoise(dest, 16.0, 10.0, c.colour);
        EXPECT_TRUE(sameState(testRandom().state(), expected));
        EXPECT_EQ(engine->bmpWorking.Pixel(1, 0), c.canvas[1]);
        expectDestinationIsCopy(*engine, dest);
    }
}

// ---------------------------------------------------------------------------------------------
// Rounding, clamping, and the pixels that count as background
// ---------------------------------------------------------------------------------------------

TEST(GaussianNoise, ZeroDeviationGivesTheRoundedClampedMean)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double mean;
        int level;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {254.5, 254},
        {255.5, 255},
        {1000, 255},
        {16, 16},
        {-0.5, 0},
        {-7, 0},
        {0.49999999999999994, 0},
        {0.5000000000000001, 1},
        {inf, 255},
        {-inf, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, // not a number: the darkest level
    };
    // Content pixels of every kind around the background ones.
    const std::vector<TColor32> canvas = {clBlack32, 0xFF000001u, clBlack32, 0x00000000u, clBlack32, 0xFFFFFFFFu};
    for (bool colour : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "mean " << c.mean << (colour ? " colour" : " grey"));
            auto engine = makeEngine(3, 2);
            std::copy(canvas.begin(), canvas.end(), engine->bmpWorking.Bits());
            Destination dest(*engine);
            engine->addGaussianNoise(dest, c.mean, 0.0, colour);
            const auto pixels = pixelsOf(engine->bmpWorking);
            for (std::size_t i = 0; i < canvas.size(); ++i)
                EXPECT_EQ(pixels[i], canvas[i] == clBlack32 ? Color32(c.level, c.level, c.level, 255) : canvas[i])
                    << "pixel " << i;
            expectDestinationIsCopy(*engine, dest);
        }
}

// A sample that clamps to 0 leaves the pixel exactly the background again (in colour only when
// all three do), so a second pass noises those pixels and no other.
TEST(GaussianNoise, ASecondPassRenoisesOnlyPixelsThatClampedToBlack)
{
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        testRandom().seed(colour ? 24 : 25);
        auto engine = makeEngine(64, 64);
        Destination dest(*engine);
        engine->addGaussianNoise(dest, 0.0, 10.0, colour);
        const auto first = pixelsOf(engine->bmpWorking);
        int black = 0, partlyBlack = 0;
        for (TColor32 p : first) {
            if (p == clBlack32)
                ++black;
            else if (RedComponent(p) == 0 || GreenComponent(p) == 0 || BlueComponent(p) == 0)
                ++partlyBlack;
        }
        // P(sample < 0.5) = 0.52 for N(0, 10): about half the pixels in grey, an eighth in colour.
        const double expectedBlack = colour ? 0.52 * 0.52 * 0.52 : 0.52;
        EXPECT_NEAR(black / 4096.0, expectedBlack, 0.04);
        if (colour) {
            EXPECT_GT(partlyBlack, 1000);
        }

        engine->addGaussianNoise(dest, 0.0, 10.0, colour);
        const auto second = pixelsOf(engine->bmpWorking);
        int renoised = 0;
        for (std::size_t i = 0; i < first.size(); ++i) {
            if (first[i] != clBlack32)
                ASSERT_EQ(second[i], first[i]) << "pixel " << i;
            else if (second[i] != clBlack32)
                ++renoised;
        }
        EXPECT_NEAR(renoised, black * (1.0 - expectedBlack), 0.15 * black);
    }
}

TEST(UniformNoise, BackgroundTakesEveryGreyFrom0To24AndContentStays)
{
    testRandom().seed(26);
    auto engine = makeEngine(60, 60);
    TColor32* bits = engine->bmpWorking.Bits();
    bits[0] = 0xFF000001u;
    bits[1] = 0x00000000u;
    bits[60 * 60 - 1] = 0x80FFFFFFu;
    const auto before = pixelsOf(engine->bmpWorking);
    Destination dest(*engine);
    engine->addNoise(dest);
    int counts[25] = {};
    const auto after = pixelsOf(engine->bmpWorking);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (before[i] != clBlack32) {
            EXPECT_EQ(after[i], before[i]) << "pixel " << i;
            continue;
        }
        const int g = BlueComponent(after[i]);
        ASSERT_EQ(after[i], Color32(g, g, g, 255)) << "pixel " << i;
        ASSERT_LE(g, 24);
        ++counts[g];
    }
    // 3597 pixels over 25 levels: about 144 each, sd 12.
    for (int g = 0; g < 25; ++g)
        EXPECT_GT(counts[g], 90) << "level " << g;
    expectDestinationIsCopy(*engine, dest);
}

} // namespace
