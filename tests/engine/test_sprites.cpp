// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Sprite sets: loading from folders, brightness and saturation.
#include "EngineTestSupport.h"

#include <filesystem>
#include <stdexcept>

using enginetest::EngineTest;
using enginetest::pixelsOf;
using enginetest::solidSprite;
using enginetest::TempDir;
using enginetest::writeBmp24;
using enginetest::writeSolidBmp24;
using enginetest::writeText;
using Access = TGlobularCluster3DTestAccess;

namespace {

//! Expects the load to throw std::runtime_error with exactly this message.
template <typename F>
void expectRuntimeError(F&& f, const std::string& message)
{
    // Only std::runtime_error is caught here; an exception of another type leaves the helper and
    // fails the test as uncaught. ADD_FAILURE does not stop the test, so a caller looping over
    // cases still runs the remaining ones.
    try {
        f();
        ADD_FAILURE() << "no error; expected \"" << message << "\"";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Reduces a list to its sprite widths, in list order, so that one comparison checks the number of
// sprites, their identity and their order. This works only while a test gives each file its own
// width.
std::vector<int> widthsOf(const TSpriteList& list)
{
    std::vector<int> w;
    for (const auto& s : list)
        w.push_back(s->Width());
    return w;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

TEST_F(EngineTest, SetLoadsEveryFileInNameOrder)
{
    TempDir set;
    // Widths tell the sprites apart. Any name counts, with or without an extension; "B" sorts
    // before "a" in byte order.
    writeSolidBmp24(set.file("b.bmp"), 5, 1, Color32(1, 1, 1));
    writeSolidBmp24(set.file("a.bmp"), 4, 1, Color32(1, 1, 1));
    writeSolidBmp24(set.file("c"), 6, 2, Color32(1, 1, 1));
    writeSolidBmp24(set.file("B.bmp"), 3, 1, Color32(1, 1, 1));
    // Sub-folders are neither listed nor entered.
    std::filesystem::create_directory(set.path() / "sub");
    writeSolidBmp24((set.path() / "sub" / "inner.bmp").string(), 9, 9, Color32(1, 1, 1));
    // A link to a file counts as a file.
    TempDir elsewhere;
    writeSolidBmp24(elsewhere.file("target.bmp"), 7, 1, Color32(1, 1, 1));
    std::filesystem::create_symlink(elsewhere.file("target.bmp"), set.path() / "d-link.bmp");

    engine->loadStarsOvix(set.str());
    // In order: B.bmp 3, a.bmp 4, b.bmp 5, c 6, d-link.bmp 7. The files are written in another
    // order, so creation order would not pass, and a 9 would mean that the sub-folder was entered.
    EXPECT_EQ(widthsOf(engine->bmpstarsOvix), (std::vector<int>{3, 4, 5, 6, 7}));
    // Index 3 is the file without an extension, the only one here that is two pixels high.
    EXPECT_EQ(engine->bmpstarsOvix[3]->Height(), 2);
    EXPECT_EQ(engine->CurrentBmpOvixPath, emptyFolder.str()) << "loading alone does not change the current set";

    engine->loadStarsAvantPlanType1(set.str());
    EXPECT_EQ(widthsOf(engine->bmpstarsAvantPlanType1), (std::vector<int>{3, 4, 5, 6, 7}));

    // An empty folder gives an empty set.
    engine->loadStarsOvix(emptyFolder.str());
    // The list held five sprites from the load above, so this also shows that a load replaces the
    // list and does not append to it.
    EXPECT_TRUE(engine->bmpstarsOvix.empty());
}

TEST_F(EngineTest, FailedLoadLeavesTheListAsItWas)
{
    engine->bmpstarsOvix = {solidSprite(3, 3, 1), solidSprite(5, 5, 2)};
    engine->bmpstarsAvantPlanType1 = {solidSprite(7, 7, 3)};
    // Both snapshots are taken once, before the first failing load, and serve every case below; a
    // change made by an early case would still show in the later ones.
    const TSpriteList before = engine->bmpstarsOvix;
    const TSpriteList beforeFront = engine->bmpstarsAvantPlanType1;

    TempDir withText; // a good sprite first, then a text file
    // The name sorts before b.txt, so one sprite has been read by the time the load fails. A
    // loader that filled the engine's list as it went would leave this sprite behind and be
    // caught.
    writeSolidBmp24(withText.file("a.bmp"), 3, 3, Color32(1, 1, 1));
    writeText(withText.file("b.txt"), "not an image\n");
    TempDir regular;
    writeText(regular.file("file"), "x");

    struct Case
    {
        std::string path;
        // The whole text expected from both loaders, compared exactly.
        std::string message;
    };
    const Case cases[] = {
        {withText.str(), withText.file("b.txt") + ": Unknown image format"}, // the failing file named
        {(emptyFolder.path() / "missing").string(), "The specified path was not found"},
        {"", "The specified path was not found"},
        {regular.file("file"), "The specified path was not found"}, // a file, not a folder
    };
    for (const Case& c : cases) {
        expectRuntimeError([&] { engine->loadStarsOvix(c.path); }, c.message);
        EXPECT_EQ(engine->bmpstarsOvix, before) << c.path;
        expectRuntimeError([&] { engine->loadStarsAvantPlanType1(c.path); }, c.message);
        EXPECT_EQ(engine->bmpstarsAvantPlanType1, beforeFront) << c.path;
    }
}

TEST(EngineCreation, StartsWithTheSetAndEmptyStars)
{
    TempDir set;
    writeSolidBmp24(set.file("s.bmp"), 3, 3, Color32(100, 100, 100));
    // The constructor loads the set itself: no load call follows, yet the checks below find one
    // sprite and the path recorded as the current set.
    TGlobularCluster3D engine(30, 20, set.str());
    EXPECT_EQ(engine.bmpWorking.Width(), 30);
    EXPECT_EQ(engine.bmpWorking.Height(), 20);
    EXPECT_EQ(engine.CurrentBmpOvixPath, set.str());
    ASSERT_EQ(engine.bmpstarsOvix.size(), 1u);
    EXPECT_EQ(engine.bmpstarsOvix[0]->Pixel(1, 1), Color32(100, 100, 100)); // 24-bit loads opaque
    // The constructor's folder fills only the other list; foreground sprites need their own load.
    EXPECT_TRUE(engine.bmpstarsAvantPlanType1.empty());
    EXPECT_TRUE(engine.TreeDimensionForm.empty());
    EXPECT_TRUE(engine.TreeDimensionFormRotated.empty());
    EXPECT_TRUE(engine.cc.empty());
    EXPECT_EQ(engine.starsColorR, 0);
    EXPECT_EQ(engine.bmpWorking.CanvasBrushColor, clBlack32);
    EXPECT_EQ(engine.bmpWorking.PenColor, 0u);

    // A failed load inside the constructor reaches the caller with the same message as a plain
    // load.
    expectRuntimeError([&] { TGlobularCluster3D missing(30, 20, set.file("nowhere")); },
                       "The specified path was not found");
}

TEST_F(EngineTest, ReloadThenDrawUsesTheSpritesOfTheEarlierLoad)
{
    TempDir set;
    writeSolidBmp24(set.file("s.bmp"), 3, 3, Color32(0, 200, 0));
    engine->loadStarsOvix(set.str());
    engine->create3DGlobularClusterWithPlummerModel(0, 30, 1, 1.0, maGenerique);
    engine->Rotate(0, 0, 0);

    // Same file name and size, only the colour differs, so colour alone tells the two loads apart
    // in the drawing.
    writeSolidBmp24(set.file("s.bmp"), 3, 3, Color32(200, 0, 0));
    engine->loadStarsOvix(set.str());
    // Confirms that the list now holds the red sprite; without this, a reload that did nothing
    // would also give a green drawing.
    ASSERT_EQ(engine->bmpstarsOvix[0]->Pixel(0, 0), Color32(200, 0, 0));

    engine->setCanvasDimension(300, 300);
    TBitmap32 dest(300, 300);
    engine->DrawRotatedGlobularClusterWithStars(dest, 150, 150, 1.0f);
    int green = 0;
    for (TColor32 c : pixelsOf(dest)) {
        ASSERT_NE(c, Color32(200, 0, 0));
        green += c == Color32(0, 200, 0) ? 1 : 0;
    }
    // Guards the loop above, which an entirely black picture would pass as well.
    EXPECT_GT(green, 0);
}

// ---------------------------------------------------------------------------------------------
// Brightness
// ---------------------------------------------------------------------------------------------

TEST_F(EngineTest, BrightnessPassesPerChannel)
{
    struct Case
    {
        bool increase;
        // Signed, so that negative amounts can be tried: increasing by -50 darkens and decreasing
        // by -50 brightens.
        std::int32_t amount;
        TColor32 in;
        TColor32 out;
    };
    // Increasing tests the stored channel against the threshold before adding: 15 + 10 would be
    // 25, yet 15 is cleared to 0, while 100 gives 110 and 250 gives 260, limited to 255. With the
    // largest amount, 100 plus it no longer fits in 32 bits, so the sum must not wrap; 0 still
    // stays 0 because it is under the threshold. Decreasing only subtracts and limits: 15 - 120
    // gives 0, 250 - 120 gives 130.
    const Case cases[] = {
        {true, 10, Color32(15, 100, 250), Color32(0, 110, 255)},
        {true, 0, Color32(15, 100, 250), Color32(0, 100, 250)},
        {true, 0, Color32(20, 20, 20), Color32(0, 0, 0)}, // 20 or less is cleared
        {true, 0, Color32(21, 21, 21), Color32(21, 21, 21)},
        {true, 80, Color32(200, 21, 255), Color32(255, 101, 255)},
        {true, 10, Color32(50, 60, 70, 7), Color32(60, 70, 80, 7)}, // alpha kept as stored
        {false, 10, Color32(15, 100, 250), Color32(5, 90, 240)},
        {false, 120, Color32(15, 100, 250), Color32(0, 0, 130)},
        {false, 10, Color32(20, 20, 20), Color32(10, 10, 10)}, // no threshold when darkening
        {false, 10, Color32(50, 60, 70, 0), Color32(40, 50, 60, 0)},
        // Amounts no control passes still stay inside 0..255.
        {true, std::numeric_limits<std::int32_t>::max(), Color32(21, 100, 0), Color32(255, 255, 0)},
        {true, -50, Color32(30, 100, 250), Color32(0, 50, 200)},
        {false, -50, Color32(30, 100, 250), Color32(80, 150, 255)},
        {false, std::numeric_limits<std::int32_t>::min(), Color32(0, 1, 2), Color32(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // More than one column and row, with every pixel compared, so a pass that misses the end
        // of a row or the last row fails.
        TBitmap32 b(3, 2);
        b.Clear(c.in);
        if (c.increase)
            Access::increase(*engine, b, c.amount);
        else
            Access::decrease(*engine, b, c.amount);
        for (TColor32 p : pixelsOf(b))
            ASSERT_EQ(p, c.out) << (c.increase ? "+" : "-") << c.amount << " on " << std::hex << c.in;
    }
}

TEST_F(EngineTest, BrightnessChangesStartFromTheFilesEveryTime)
{
    TempDir set;
    writeSolidBmp24(set.file("s.bmp"), 2, 2, Color32(100, 150, 10));
    engine->setBmpOvixFullPath(set.str());
    engine->loadStarsOvix(emptyFolder.str()); // the reload follows the path set above, not the last load

    engine->ChangeOvixStarsIncreaseBrightness(10);
    engine->ChangeOvixStarsIncreaseBrightness(10);
    ASSERT_EQ(engine->bmpstarsOvix.size(), 1u);
    // Two steps of 10 give 110, not 120, as each starts again from the file's 100. The blue 10 is
    // under the threshold and becomes 0.
    EXPECT_EQ(engine->bmpstarsOvix[0]->Pixel(1, 1), Color32(110, 160, 0));

    engine->ChangeOvixStarsDecreaseBrightness(10);
    // Again from the file: 100 - 10 = 90 and 150 - 10 = 140. Working on the brightened sprite
    // would give 100 and 150.
    EXPECT_EQ(engine->bmpstarsOvix[0]->Pixel(1, 1), Color32(90, 140, 0));

    // The reworked sprites are new: a cluster generated before keeps its own.
    engine->create3DGlobularClusterWithPlummerModel(0, 5, 1, 1.0, maGenerique);
    // A plain pointer into the cluster's data, read again after the engine's list has been
    // replaced; the sprite must outlive its place in that list.
    TBitmap32* used = engine->TreeDimensionForm[0].star;
    engine->ChangeOvixStarsIncreaseBrightness(50);
    EXPECT_EQ(used->Pixel(0, 0), Color32(90, 140, 0));
    EXPECT_EQ(engine->bmpstarsOvix[0]->Pixel(0, 0), Color32(150, 200, 0));

    // A failed reload leaves the sprites as they were, with no pass applied.
    engine->setBmpOvixFullPath(set.file("missing"));
    // Setting a missing folder raises no error by itself; it appears only when the brightness
    // change reloads.
    EXPECT_THROW(engine->ChangeOvixStarsIncreaseBrightness(10), std::runtime_error);
    EXPECT_EQ(engine->bmpstarsOvix[0]->Pixel(0, 0), Color32(150, 200, 0));
}

// ---------------------------------------------------------------------------------------------
// Saturation
// ---------------------------------------------------------------------------------------------

TEST_F(EngineTest, SaturationOnlyForTheExactSetName)
{
    TempDir set;
    writeSolidBmp24(set.file("s.bmp"), 2, 1, Color32(200, 100, 100));
    engine->setBmpOvixFullPath(set.str());
    // A colour and an alpha found nowhere in the file, so either a reload or a pass over this
    // sprite would show.
    engine->bmpstarsOvix = {solidSprite(2, 2, Color32(1, 2, 3, 4))};
    const TSpriteList before = engine->bmpstarsOvix;

    // Near misses: one letter short, other capitals, empty, and a space after or before. The
    // comparison must neither trim nor ignore case.
    for (const std::string atype : {"stars-ovi", "Stars-Ovix", "STARS-OVIX", "", "stars-ovix ", " stars-ovix"}) {
        engine->ChangeStarsSaturation(atype, 2.0f);
        EXPECT_EQ(engine->bmpstarsOvix, before) << '"' << atype << '"';
        EXPECT_EQ(engine->bmpstarsOvix[0]->Pixel(0, 0), Color32(1, 2, 3, 4));
    }
    // No file is read either: a missing current folder goes unnoticed.
    engine->setBmpOvixFullPath(set.file("missing"));
    EXPECT_NO_THROW(engine->ChangeStarsSaturation("stars-ovi", 2.0f));

    // The valid folder has to be back before the next call, because the exact name does reload
    // from it.
    engine->setBmpOvixFullPath(set.str());
    engine->ChangeStarsSaturation("stars-ovix", 0.0f);
    ASSERT_EQ(engine->bmpstarsOvix.size(), 1u);
    EXPECT_EQ(engine->bmpstarsOvix[0]->Width(), 2);
    // Grey takes the largest channel, 200, not an average of the three. The file's colour also
    // replaces the 1, 2, 3 sprite set by hand.
    EXPECT_EQ(engine->bmpstarsOvix[0]->Pixel(0, 0), Color32(200, 200, 200)); // saturation 0: grey of the same value
}

TEST_F(EngineTest, SaturationScalesAndMakesOpaque)
{
    struct Case
    {
        TColor32 in;
        float factor;
        TColor32 out;
    };
    // For 200, 100, 100 the saturation is (200 - 100) / 200 = 0.5 and the largest channel stays
    // 200. Factor 0.5 makes it 0.25, so the lower channels become 200 x 0.75 = 150; factor 10
    // makes it 5, limited to 1, so they become 0.
    const Case cases[] = {
        {Color32(200, 100, 100, 0), 1.0f, Color32(200, 100, 100)}, // unchanged colour, alpha 255
        {Color32(200, 100, 100, 17), 2.0f, Color32(200, 0, 0)},    // S = 0.5 x 2 reaches 1
        {Color32(200, 100, 100), 0.5f, Color32(200, 150, 150)},    // S = 0.25
        {Color32(200, 100, 100), 10.0f, Color32(200, 0, 0)},       // limited to 1
        {Color32(80, 80, 80, 3), 5.0f, Color32(80, 80, 80)},       // grey stays grey
        {Color32(0, 0, 0, 0), 3.0f, Color32(0, 0, 0)},
        {Color32(200, 100, 100), -1.0f, Color32(200, 200, 200)}, // no lower limit; the conversion takes it as 0
    };
    for (const Case& c : cases) {
        TBitmap32 b(2, 2);
        b.Clear(c.in);
        int changes = 0;
        // Attached after Clear, so that only notifications from the saturation pass are counted.
        b.OnChange = [&changes] { ++changes; };
        Access::saturate(*engine, b, c.factor);
        for (TColor32 p : pixelsOf(b))
            ASSERT_EQ(p, c.out) << std::hex << c.in << " x " << c.factor;
        // One notification for the whole bitmap, not one for each of its four pixels.
        EXPECT_EQ(changes, 1);
    }
}

} // namespace
