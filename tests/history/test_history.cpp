// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The picture history: the state after sequences of Save, Undo, Redo and Clear, private copies,
// and lent versions.
#include "history/ImageHistoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

//! A picture that tells which Save made it: k x 2 pixels, all of value k with alpha 0, so that a
//! copy that lost its size, a pixel or the alpha byte shows.
void fillTagged(TBitmap32& bmp, int k)
{
    bmp.SetSize(k, 2);
    bmp.Clear(static_cast<TColor32>(k));
}

//! The tag of a stored version, or -1 when the version is not what fillTagged made.
int tagOf(const TBitmap32* bmp)
{
    if (bmp == nullptr || bmp->Height() != 2 || bmp->Width() < 1)
        return -1;
    const int k = bmp->Width();
    for (int i = 0; i < k * 2; ++i)
        if (bmp->Bits()[i] != static_cast<TColor32>(k))
            return -1;
    return k;
}

//! The current index as the public operations show it.
int currentIndexOf(const TImageHistoryManager& h)
{
    for (int i = 0; i < h.GetCount(); ++i)
        if (h.GetAt(i) == h.GetCurrent())
            return i;
    return -1;
}

void expectInvariants(const TImageHistoryManager& h, const std::string& where)
{
    SCOPED_TRACE(where);
    const int count = h.GetCount();
    const int index = currentIndexOf(h);
    ASSERT_GE(count, 0);
    EXPECT_EQ(h.GetCurrent() == nullptr, count == 0);
    EXPECT_LE(index, count - 1);
    EXPECT_EQ(index == -1, count == 0);
    EXPECT_EQ(h.CanUndo(), index > 0);
    EXPECT_EQ(h.CanRedo(), index < count - 1);
}

struct SequenceCase
{
    const char* ops;       //!< S = Save (the n-th Save stores tag n), U = Undo, R = Redo, C = Clear
    int index;             //!< current index afterwards
    std::vector<int> tags; //!< the stored versions afterwards, oldest first
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << '"' << c.ops << '"';
}

class HistorySequence : public testing::TestWithParam<SequenceCase>
{ };

TEST_P(HistorySequence, EndsInTheExpectedState)
{
    const SequenceCase& c = GetParam();
    TImageHistoryManager h;
    TBitmap32 picture;
    int saves = 0;
    expectInvariants(h, "new");
    for (const char* p = c.ops; *p != '\0'; ++p) {
        switch (*p) {
        case 'S':
            fillTagged(picture, ++saves);
            h.Save(picture);
            break;
        case 'U': h.Undo(); break;
        case 'R': h.Redo(); break;
        case 'C': h.Clear(); break;
        default: FAIL() << "bad op " << *p;
        }
        expectInvariants(h, std::string("after op ") + std::to_string(p - c.ops) + " '" + *p + "'");
    }
    EXPECT_EQ(currentIndexOf(h), c.index);
    ASSERT_EQ(h.GetCount(), static_cast<int>(c.tags.size()));
    for (int i = 0; i < h.GetCount(); ++i)
        EXPECT_EQ(tagOf(h.GetAt(i)), c.tags[static_cast<std::size_t>(i)]) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(StateTable, HistorySequence,
                         testing::Values(SequenceCase{"", -1, {}}, SequenceCase{"URUR", -1, {}},
                                         SequenceCase{"C", -1, {}}, SequenceCase{"S", 0, {1}},
                                         SequenceCase{"SUUR", 0, {1}}, SequenceCase{"SSS", 2, {1, 2, 3}},
                                         SequenceCase{"SSSR", 2, {1, 2, 3}}, SequenceCase{"SSSUU", 0, {1, 2, 3}},
                                         SequenceCase{"SSSUUU", 0, {1, 2, 3}}, SequenceCase{"SSSUUR", 1, {1, 2, 3}},
                                         SequenceCase{"SSSUURRR", 2, {1, 2, 3}},
                                         // Saving inside the history drops what followed the current version.
                                         SequenceCase{"SSSUUS", 1, {1, 4}}, SequenceCase{"SSSUS", 2, {1, 2, 4}},
                                         SequenceCase{"SSSURS", 3, {1, 2, 3, 4}}, SequenceCase{"SSSUUSUS", 1, {1, 5}},
                                         SequenceCase{"SSC", -1, {}}, SequenceCase{"SSSUUC", -1, {}},
                                         SequenceCase{"SSCS", 0, {3}}, SequenceCase{"SSCUR", -1, {}}));

TEST(HistoryCopies, StoredVersionIsAPrivateFullCopy)
{
    TImageHistoryManager h;
    TBitmap32 picture(3, 2);
    picture.Clear(0x00123456u); // alpha 0 must survive the copy
    picture.SetPixel(2, 1, 0xFFABCDEFu);
    h.Save(picture);

    picture.SetPixel(0, 0, 0xFFFFFFFFu);
    picture.SetSize(7, 7);
    picture.Clear(0);

    const TBitmap32* stored = h.GetAt(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &picture);
    ASSERT_EQ(stored->Width(), 3);
    ASSERT_EQ(stored->Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(stored->Pixel(x, y), (x == 2 && y == 1) ? 0xFFABCDEFu : 0x00123456u) << x << "," << y;
}

TEST(HistoryCopies, EmptyPictureIsStoredAsAnEmptyVersion)
{
    TImageHistoryManager h;
    TBitmap32 empty;
    h.Save(empty);
    ASSERT_EQ(h.GetCount(), 1);
    ASSERT_NE(h.GetCurrent(), nullptr);
    EXPECT_TRUE(h.GetCurrent()->Empty());
}

// Handing back a version that the history itself lent out, from the part after the current
// index, must copy it before that part is dropped.
TEST(HistoryCopies, SavingALentVersionFromTheRedoPartKeepsItsPixels)
{
    TImageHistoryManager h;
    TBitmap32 picture;
    for (int k = 1; k <= 3; ++k) {
        fillTagged(picture, k);
        h.Save(picture);
    }
    h.Undo();
    h.Undo();
    h.Save(*h.GetAt(2));
    ASSERT_EQ(h.GetCount(), 2);
    EXPECT_EQ(tagOf(h.GetAt(0)), 1);
    EXPECT_EQ(tagOf(h.GetAt(1)), 3);
    EXPECT_EQ(currentIndexOf(h), 1);

    // The current version handed back to Save is appended as a copy of itself.
    h.Save(*h.GetCurrent());
    ASSERT_EQ(h.GetCount(), 3);
    EXPECT_EQ(tagOf(h.GetAt(2)), 3);
    EXPECT_NE(h.GetAt(2), h.GetAt(1));
}

TEST(HistoryLending, GetAtOutOfRangeGivesNull)
{
    TImageHistoryManager h;
    for (int index : {-1, 0, 1, INT_MIN, INT_MAX})
        EXPECT_EQ(h.GetAt(index), nullptr) << "empty, index " << index;

    TBitmap32 picture(1, 1);
    h.Save(picture);
    h.Save(picture);
    for (int index : {-1, 2, 3, INT_MIN, INT_MAX})
        EXPECT_EQ(h.GetAt(index), nullptr) << "two entries, index " << index;
    EXPECT_NE(h.GetAt(0), nullptr);
    EXPECT_NE(h.GetAt(1), nullptr);
    EXPECT_NE(h.GetAt(0), h.GetAt(1));
}

TEST(HistoryLending, UndoAndRedoMoveTheIndexOnly)
{
    TImageHistoryManager h;
    TBitmap32 picture;
    for (int k = 1; k <= 2; ++k) {
        fillTagged(picture, k);
        h.Save(picture);
    }
    const TBitmap32* first = h.GetAt(0);
    const TBitmap32* second = h.GetAt(1);
    h.Undo();
    EXPECT_EQ(h.GetCurrent(), first);
    h.Redo();
    EXPECT_EQ(h.GetCurrent(), second);
    // The same bitmaps, untouched: nothing was copied or rewritten.
    EXPECT_EQ(h.GetAt(0), first);
    EXPECT_EQ(tagOf(first), 1);
    EXPECT_EQ(tagOf(second), 2);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The bound on the kept pixels
// ---------------------------------------------------------------------------------------------

namespace {

//! A recipe of n steps, each a tint of a different radius, so that recipe n continues recipe m < n.
recipes::PictureRecipe recipeOfSteps(int n)
{
    recipes::PictureRecipe r;
    r.stars = 100;
    r.size = {4, 2};
    for (int k = 0; k < n; ++k)
        r.steps.emplace_back(recipes::Tint{0x102030, k, k + 1, k + 2, 0.5});
    return r;
}

constexpr std::size_t kVersionBytes = 4 * 2 * 4; //!< a 4 x 2 picture

} // namespace

// Versions saved with recipes lose their pixels beyond the bound, never the newest ones nor the one
// shown; those that stay are spread over the history, not bunched at one end.
TEST(HistoryBound, KeptPixelsStayWithinTheBound)
{
    TImageHistoryManager h(5 * kVersionBytes);
    TBitmap32 picture;
    picture.SetSize(4, 2);
    h.Save(picture, recipeOfSteps(1));
    h.SetShown(0);
    for (int n = 2; n <= 40; ++n) {
        picture.Clear(static_cast<TColor32>(n));
        h.Save(picture, recipeOfSteps(n));
        EXPECT_LE(h.PixelBytes(), 5 * kVersionBytes);
    }
    EXPECT_EQ(h.GetCount(), 40);
    EXPECT_NE(h.GetAt(0), nullptr) << "the shown version";
    EXPECT_NE(h.GetAt(39), nullptr);
    EXPECT_NE(h.GetAt(38), nullptr);
    EXPECT_EQ(h.GetAt(39)->Pixel(0, 0), static_cast<TColor32>(40));
    int longestRun = 0;
    int run = 0;
    for (int i = 0; i < h.GetCount(); ++i) {
        run = h.GetAt(i) ? 0 : run + 1;
        longestRun = std::max(longestRun, run);
        ASSERT_NE(h.RecipeAt(i), nullptr);
        EXPECT_EQ(h.RecipeAt(i)->steps.size(), static_cast<std::size_t>(i + 1)) << "every recipe stays";
    }
    EXPECT_LE(longestRun, 20) << "the kept versions are spread out";

    // A version given its pixels back is kept while shown.
    int dropped = 1;
    while (h.GetAt(dropped) != nullptr)
        ++dropped;
    h.SetShown(dropped);
    h.Restore(dropped, picture);
    EXPECT_NE(h.GetAt(dropped), nullptr);
    EXPECT_LE(h.PixelBytes(), 5 * kVersionBytes);
}

// A version saved without a recipe cannot be made again: it keeps its pixels beyond the bound.
TEST(HistoryBound, VersionsWithoutRecipeKeepTheirPixels)
{
    TImageHistoryManager h(0);
    TBitmap32 picture;
    fillTagged(picture, 3);
    h.Save(picture);
    for (int n = 1; n <= 4; ++n)
        h.Save(picture, recipeOfSteps(n));
    EXPECT_EQ(tagOf(h.GetAt(0)), 3);
    EXPECT_EQ(h.RecipeAt(0), nullptr);
    EXPECT_EQ(h.GetAt(1), nullptr);
    EXPECT_EQ(h.GetAt(2), nullptr);
    h.Clear();
    EXPECT_EQ(h.PixelBytes(), 0u);
}

// The version a dropped one is finished again from: the latest kept one whose recipe it continues.
TEST(HistoryBound, NearestKeptAncestorIsTheLatestKeptVersionItContinues)
{
    TImageHistoryManager h;
    TBitmap32 picture;
    picture.SetSize(4, 2);
    h.Save(picture, recipeOfSteps(1)); // 0
    h.Save(picture, recipeOfSteps(2)); // 1
    recipes::PictureRecipe other = recipeOfSteps(2);
    other.seed = 9;
    h.Save(picture, other); // 2: another cluster
    recipes::PictureRecipe branch = recipeOfSteps(1);
    branch.steps.emplace_back(recipes::ForegroundPixels{5});
    h.Save(picture, branch);           // 3: version 0 and another step
    h.Save(picture, recipeOfSteps(3)); // 4
    EXPECT_EQ(h.NearestKeptAncestor(4), 1);
    EXPECT_EQ(h.NearestKeptAncestor(3), 0);
    EXPECT_EQ(h.NearestKeptAncestor(2), -1);
    EXPECT_EQ(h.NearestKeptAncestor(0), -1);
    EXPECT_EQ(h.NearestKeptAncestor(7), -1);
}
