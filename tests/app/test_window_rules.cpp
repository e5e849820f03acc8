// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The window's rules without a window: the animation's drift, pace and drag step, the numbers read
// from the texts of lists, the free name of a saved picture and its recipe, the zoom bar's steps, and
// where the window opens.
#include "TempDir.h"
#include "app/AnimationDrift.h"
#include "app/FramePacing.h"
#include "app/PictureFolder.h"
#include "app/RatioSteps.h"
#include "app/WindowPlacement.h"
#include "base/Random.h"
#include "presets/TextNumbers.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// ---------------------------------------------------------------------------------------------
// Animation
// ---------------------------------------------------------------------------------------------

bool sameState(const rng::State& a, const rng::State& b)
{
    return std::equal(std::begin(a.s), std::end(a.s), std::begin(b.s));
}

bool isRate(double r)
{
    const double twelfths = r * 12.0;
    return twelfths == std::round(twelfths) && std::abs(twelfths) <= 5.0;
}

struct DriftCase
{
    const char* name;
    double angle;
    double step;
    double expected;
};

void PrintTo(const DriftCase& c, std::ostream* os)
{
    *os << c.name;
}

class Drift : public testing::TestWithParam<DriftCase>
{ };

// Each angle moves by its own rate, and each wraps on its own: the case is run on x, y and z in turn
// while the other two stay still.
TEST_P(Drift, EachAngleMovesByItsRateAndWraps)
{
    const DriftCase& c = GetParam();
    struct Axis
    {
        double Tanimation::*angle;
        double Tanimation::*step;
    };
    for (const Axis axis : {Axis{&Tanimation::x, &Tanimation::stepx}, Axis{&Tanimation::y, &Tanimation::stepy},
                            Axis{&Tanimation::z, &Tanimation::stepz}}) {
        Tanimation anim;
        anim.x = anim.y = anim.z = 1000.0;
        anim.timecount = 1000;
        anim.*axis.angle = c.angle;
        anim.*axis.step = c.step;
        rng::Generator random(1);
        animation::nextFrame(anim, random);
        EXPECT_EQ(anim.*axis.angle, c.expected);
        for (double Tanimation::*other : {&Tanimation::x, &Tanimation::y, &Tanimation::z}) {
            if (other != axis.angle) {
                EXPECT_EQ(anim.*other, 1000.0) << "another angle moved";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Animation, Drift,
    testing::Values(DriftCase{"forwards", 100.0, 5.0 / 12.0, 100.0 + 5.0 / 12.0},
                    DriftCase{"backwards", 100.0, -5.0 / 12.0, 100.0 - 5.0 / 12.0},
                    DriftCase{"still", 100.0, 0.0, 100.0}, DriftCase{"past 2880 is exactly 0", 2879.9, 5.0 / 12.0, 0.0},
                    DriftCase{"onto 2880 stays", 2879.75, 0.25, 2880.0}, DriftCase{"2880 stays", 2880.0, 0.0, 2880.0},
                    DriftCase{"below 0 is exactly 2880", 0.1, -5.0 / 12.0, 2880.0},
                    DriftCase{"onto 0 stays", 0.25, -0.25, 0.0}, DriftCase{"0 stays", 0.0, 0.0, 0.0}),
    [](const testing::TestParamInfo<DriftCase>& p) {
        std::string name = p.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return name;
    });

TEST(Animation, RatesChangeOnlyWhenTheCountIsReached)
{
    rng::Generator random(7);
    Tanimation anim;
    anim.timecount = 3;
    anim.stepx = 1.0 / 12.0;
    anim.stepy = -2.0 / 12.0;
    anim.stepz = 3.0 / 12.0;
    anim.x = anim.y = anim.z = 100.0;

    // Frames before the count draw no random number at all.
    const rng::State before = random.state();
    animation::nextFrame(anim, random);
    animation::nextFrame(anim, random);
    EXPECT_TRUE(sameState(before, random.state()));
    EXPECT_EQ(anim.boucleX, 2);
    EXPECT_EQ(anim.timecount, 3);
    EXPECT_EQ(anim.stepx, 1.0 / 12.0);

    // At the count: new rates, the count starts again, and the frame already moves by the new rates.
    const Tanimation last = anim;
    animation::nextFrame(anim, random);
    EXPECT_FALSE(sameState(before, random.state()));
    EXPECT_EQ(anim.boucleX, 0);
    EXPECT_GE(anim.timecount, 750);
    EXPECT_LE(anim.timecount, 1499);
    for (double r : {anim.stepx, anim.stepy, anim.stepz})
        EXPECT_TRUE(isRate(r)) << r;
    EXPECT_EQ(anim.x, last.x + anim.stepx);
    EXPECT_EQ(anim.y, last.y + anim.stepy);
    EXPECT_EQ(anim.z, last.z + anim.stepz);
}

// The first period lasts 750 to 999 frames, every later one 750 to 1499; the rates are the eleven
// twelfths from -5/12 to +5/12. Seeded, so the same draws every run.
TEST(Animation, PeriodsAndRatesCoverTheirRanges)
{
    rng::Generator random(2024);
    std::set<int> firstPeriods;
    std::set<int> laterPeriods;
    std::set<double> rates;
    for (int i = 0; i < 3000; ++i) {
        Tanimation anim;
        anim.x = 5.0;
        animation::restart(anim, random);
        EXPECT_EQ(anim.boucleX, 0);
        EXPECT_EQ(anim.x, 5.0) << "a restart keeps the angles";
        firstPeriods.insert(anim.timecount);
        anim.boucleX = anim.timecount - 1;
        animation::nextFrame(anim, random);
        laterPeriods.insert(anim.timecount);
        rates.insert({anim.stepx, anim.stepy, anim.stepz});
    }
    EXPECT_EQ(*firstPeriods.begin(), 750);
    EXPECT_EQ(*firstPeriods.rbegin(), 999);
    EXPECT_EQ(*laterPeriods.begin(), 750);
    EXPECT_EQ(*laterPeriods.rbegin(), 1499);
    std::set<double> expectedRates;
    for (int k = -5; k <= 5; ++k)
        expectedRates.insert(k / 12.0);
    EXPECT_EQ(rates, expectedRates);
}

TEST(Animation, AnglesRoundHalfToEvenWithinATurn)
{
    struct Case
    {
        double angle;
        std::int32_t rounded;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.0, 0},       {0.49, 0},      {2.5, 2},       {3.5, 4},
        {1439.5, 1440}, {2879.5, 2880}, {2880.0, 2880}, // the drift's own range
        {3000.0, 2880}, {-1.0, 0},      {nan, 0},       // never made by the drift: held to the turn
    };
    for (const Case& c : cases) {
        Tanimation anim;
        anim.x = c.angle;
        anim.y = 2.5;
        anim.z = 7.5;
        const animation::Angles a = animation::roundedAngles(anim);
        EXPECT_EQ(a.x, c.rounded) << c.angle;
        EXPECT_EQ(a.y, 2);
        EXPECT_EQ(a.z, 8);
    }
}

TEST(Animation, DragTurnsFiveStepsAndWraps)
{
    struct Case
    {
        std::int32_t angle;
        int position;
        int previous;
        std::int32_t expected;
    };
    const Case cases[] = {
        {100, 11, 10, 105},   {100, 9, 10, 95},
        {100, 10, 10, 95}, // an unchanged coordinate counts as a move to smaller values
        {2875, 11, 10, 2880}, {2876, 11, 10, 0},
        {2880, 11, 10, 0}, // past 2880 is 0, 2880 itself stays
        {5, 9, 10, 0},        {4, 9, 10, 2880},
        {0, 9, 10, 2880}, // below 0 is 2880, 0 itself stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(animation::dragStep(c.angle, c.position, c.previous), c.expected)
            << c.angle << " moved from " << c.previous << " to " << c.position;
}

TEST(FramePacing, OneFramePerRefreshOfTheScreen)
{
    struct Case
    {
        const char* name;
        double rate;
        std::int64_t interval;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"60 Hz", 60.0, 16'666'667},     {"59.94 Hz", 59.94, 16'683'350},        {"144 Hz", 144.0, 6'944'444},
        {"unknown: 0", 0.0, 16'666'667}, {"negative", -75.0, 16'666'667},        {"not a number", nan, 16'666'667},
        {"infinite", inf, 16'666'667},   {"beyond 1000 Hz", 5000.0, 16'666'667}, {"below 1 Hz", 0.5, 16'666'667},
        {"1 Hz", 1.0, 1'000'000'000},    {"1000 Hz", 1000.0, 1'000'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framepacing::frameInterval(c.rate), c.interval) << c.name;
}

// Frames keep their rhythm from one to the next; a frame that ran past its successor's time is
// followed at once, and the rhythm starts again from there instead of catching up in a burst.
TEST(FramePacing, FramesKeepTheirRhythmAndLateOnesDoNotBurst)
{
    constexpr std::int64_t interval = 16'666'667;
    struct Case
    {
        const char* name;
        std::int64_t lastDue;
        std::int64_t now;
        std::int64_t due;
    };
    const Case cases[] = {
        {"the first frame, drawn in 3 ms", 0, 3'000'000, interval},
        {"in rhythm: one interval after the last", 10 * interval, 10 * interval + 5'000'000, 11 * interval},
        {"a timer that woke a little late keeps the rhythm", interval, interval + 900'000, 2 * interval},
        {"due exactly now", interval, 2 * interval, 2 * interval},
        {"a frame that took three intervals: now", interval, 4 * interval + 7, 4 * interval + 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framepacing::nextFrameDue(c.lastDue, interval, c.now), c.due) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Numbers read from texts
// ---------------------------------------------------------------------------------------------

TEST(TextNumbers, WholeNumbers)
{
    struct Case
    {
        const char* text;
        int value;
    };
    for (const Case& c : {Case{"+10", 10}, Case{" 7 ", 7}, Case{"-120", -120}, Case{"0", 0}, Case{"2024", 2024}})
        EXPECT_EQ(numbers::strToInt(QString::fromLatin1(c.text)), c.value) << c.text;

    for (const char* text : {"1,5", "1.5", "", " ", "abc", "12abc", "0x10", "99999999999"}) {
        try {
            (void)numbers::strToInt(QString::fromLatin1(text));
            ADD_FAILURE() << "'" << text << "' was read as a number";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// The tint's intensities are written with "." and read so whatever the regional settings.
TEST(TextNumbers, FloatsUseThePointInEveryLocale)
{
    const QLocale saved;
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(numbers::strToFloat(QStringLiteral("0.05")), 0.05);
        EXPECT_EQ(numbers::strToFloat(QStringLiteral("0.9")), 0.9);
        EXPECT_EQ(numbers::strToFloat(QStringLiteral(" 0.1 ")), 0.1);
        EXPECT_EQ(numbers::strToFloat(QStringLiteral("1")), 1.0);
        for (const char* text : {"0,5", "", "x"}) {
            try {
                (void)numbers::strToFloat(QString::fromLatin1(text));
                ADD_FAILURE() << "'" << text << "' was read as a number";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
            }
        }
    }
    QLocale::setDefault(saved);
}

// ---------------------------------------------------------------------------------------------
// Saved pictures' names
// ---------------------------------------------------------------------------------------------

const QDateTime kWhen(QDate(2024, 3, 7), QTime(9, 5, 3));

TEST(PictureFolder, StampIsDateAndTimeWithLeadingZeros)
{
    EXPECT_EQ(pictures::stampOf(kWhen), QStringLiteral("2024-03-07-090503"));
    EXPECT_EQ(pictures::stampOf(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("1999-12-31-235958"));
}

TEST(PictureFolder, FirstFreeNameNeverReplacesAPicture)
{
    struct Case
    {
        const char* name;
        QStringList taken; // files (or, ending in "/", folders) already in the folder
        const char* expected;
    };
    const Case cases[] = {
        {"empty folder", {}, "2024-03-07-090503.bmp"},
        {"stamp taken", {"2024-03-07-090503.bmp"}, "2024-03-07-090503-2.bmp"},
        {"stamp to -3 taken",
         {"2024-03-07-090503.bmp", "2024-03-07-090503-2.bmp", "2024-03-07-090503-3.bmp"},
         "2024-03-07-090503-4.bmp"},
        {"only -2 taken", {"2024-03-07-090503-2.bmp"}, "2024-03-07-090503.bmp"},
        {"a gap is filled", {"2024-03-07-090503.bmp", "2024-03-07-090503-3.bmp"}, "2024-03-07-090503-2.bmp"},
        {"a folder of that name", {"2024-03-07-090503.bmp/"}, "2024-03-07-090503-2.bmp"},
        {"other seconds", {"2024-03-07-090502.bmp", "2024-03-07-090504.bmp"}, "2024-03-07-090503.bmp"},
        // A picture's recipe goes beside it: a name is free only when neither file is there.
        {"only the recipe taken", {"2024-03-07-090503.json"}, "2024-03-07-090503-2.bmp"},
        {"picture and recipe of -2 taken apart",
         {"2024-03-07-090503.bmp", "2024-03-07-090503-2.json", "2024-03-07-090503-3.bmp"},
         "2024-03-07-090503-4.bmp"},
        {"a recipe folder of that name", {"2024-03-07-090503.json/"}, "2024-03-07-090503-2.bmp"},
    };
    for (const Case& c : cases) {
        const testsupport::TempDir dir("pictures");
        const QString folder = QString::fromStdString(dir.str());
        for (const QString& name : c.taken) {
            if (name.endsWith(QLatin1Char('/'))) {
                ASSERT_TRUE(QDir(folder).mkdir(name.chopped(1)));
            } else {
                QFile f(folder + QLatin1Char('/') + name);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        const QString expected = folder + QLatin1Char('/') + QString::fromLatin1(c.expected);
        EXPECT_EQ(pictures::freePicturePath(folder, kWhen), expected) << c.name;
        EXPECT_EQ(pictures::freePicturePath(folder + QLatin1Char('/'), kWhen), expected) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The zoom bar's steps
// ---------------------------------------------------------------------------------------------

using ratiosteps::Size;

// The zoom bar runs from 1 to 100000 (a scale of 0.001 to 100).
TEST(RatioSteps, StepByAShareOfThePosition)
{
    struct Case
    {
        const char* name;
        int from;
        Size size;
        bool up;
        int to;
    };
    const Case cases[] = {
        {"small up: 5 %", 4000, Size::Small, true, 4200},
        {"small down: divided by 1.05", 4000, Size::Small, false, 3810},
        {"page up: 25 %", 4000, Size::Page, true, 5000},
        {"page down: divided by 1.25", 4000, Size::Page, false, 3200},
        {"halves round to even: 10 x 1.05 = 10.5 is 10, then one more", 10, Size::Small, true, 11},
        {"less than one position: one at least", 1, Size::Small, true, 2},
        {"one at least, down", 2, Size::Small, false, 1},
        {"at the bottom nothing moves", 1, Size::Page, false, 1},
        {"at the top nothing moves", 100000, Size::Small, true, 100000},
        {"a step past the top stops there", 90000, Size::Page, true, 100000},
        {"a step past the bottom stops there", 3, Size::Page, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ratiosteps::step(c.from, c.size, c.up, 1, 100000), c.to) << c.name;
}

// Over the whole bar, every step moves, by one position at least and by its share at most, and a
// step down comes back to where the step up started, give or take a position.
TEST(RatioSteps, EveryStepMovesByItsShareAndTheWayBack)
{
    for (const Size size : {Size::Small, Size::Page}) {
        const double ratio = size == Size::Small ? ratiosteps::kSmallRatio : ratiosteps::kPageRatio;
        int steps = 0;
        for (int p = 1; p < 100000; ++steps) {
            const int next = ratiosteps::step(p, size, true, 1, 100000);
            ASSERT_GT(next, p);
            ASSERT_LE(next, std::max(p + 1, static_cast<int>(std::lround(p * ratio))));
            // A step cut short by the top does not come back the whole way.
            if (next < 100000) {
                EXPECT_LE(std::abs(ratiosteps::step(next, size, false, 1, 100000) - p), 1) << p;
            }
            p = next;
        }
        // The whole bar in a couple of hundred arrow clicks, or some fifty track clicks.
        EXPECT_LT(steps, size == Size::Small ? 260 : 60);
    }
}

TEST(PictureFolder, RecipeLiesBesideItsPicture)
{
    EXPECT_EQ(pictures::recipePathOf(QStringLiteral("/a/b/2024-03-07-090503-2.bmp")),
              QStringLiteral("/a/b/2024-03-07-090503-2.json"));
    EXPECT_EQ(pictures::recipePathOf(QStringLiteral("/a/b.bmp/x.BMP")), QStringLiteral("/a/b.bmp/x.json"));
}

// ---------------------------------------------------------------------------------------------
// Where the window opens
// ---------------------------------------------------------------------------------------------

struct PlaceCase
{
    const char* name;
    QRect available;
    QMargins frame;
    QRect inside;  // expected
    QSize minimum; // expected
};

TEST(WindowPlacement, InsideTheAvailableAreaAtTheDesignedSizeWhereItFits)
{
    const QSize design(924, 725);
    const QSize minimum(924, 611);
    const QSize floor(900, 454);
    const QMargins frame(4, 36, 4, 4);
    const PlaceCase cases[] = {
        // Room enough: centred as before, the frame's corner at the centre less half the inside.
        {"full HD", QRect(0, 0, 1920, 1080), frame, QRect(QPoint(497 + 4, 177 + 36), design), minimum},
        {"full HD, a panel on top", QRect(0, 32, 1920, 1048), frame, QRect(QPoint(497 + 4, 193 + 36), design), minimum},
        // 1024 x 640: as tall as the room, the minimum lowered to it, inside the area.
        {"1024 x 640", QRect(0, 0, 1024, 640), frame, QRect(46 + 4, 36, 924, 600), QSize(924, 600)},
        {"1024 x 640 with a panel", QRect(0, 27, 1024, 613), frame, QRect(46 + 4, 27 + 36, 924, 573), QSize(924, 573)},
        // No frame: the whole height.
        {"1024 x 640 bare", QRect(0, 0, 1024, 640), QMargins(), QRect(50, 0, 924, 640), QSize(924, 611)},
        // Narrower than the bottom bar: the floor's width, at the area's left; never above the area.
        {"800 x 600", QRect(0, 0, 800, 600), frame, QRect(4, 36, 900, 560), QSize(900, 560)},
        {"tiny", QRect(10, 20, 320, 240), frame, QRect(14, 56, 900, 454), QSize(900, 454)},
    };
    for (const PlaceCase& c : cases) {
        const placement::Placement p = placement::placeWindow(design, minimum, floor, c.available, c.frame);
        EXPECT_EQ(p.inside, c.inside) << c.name;
        EXPECT_EQ(p.minimum, c.minimum) << c.name;
        const QRect framed = p.inside.marginsAdded(c.frame);
        if (c.available.width() >= floor.width() + 8 && c.available.height() >= floor.height() + 40) {
            EXPECT_TRUE(c.available.contains(framed)) << c.name;
        }
        EXPECT_GE(framed.top(), c.available.top()) << c.name;
        EXPECT_GE(framed.left(), c.available.left()) << c.name;
        EXPECT_GE(p.inside.width(), p.minimum.width()) << c.name;
        EXPECT_GE(p.inside.height(), p.minimum.height()) << c.name;
    }
}

} // namespace
