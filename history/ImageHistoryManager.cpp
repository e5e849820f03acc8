// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "history/ImageHistoryManager.h"

#include <algorithm>
#include <limits>

std::size_t TImageHistoryManager::BytesOf(const TBitmap32& b) noexcept
{
    return static_cast<std::size_t>(b.Width()) * static_cast<std::size_t>(b.Height()) * sizeof(TColor32);
}

void TImageHistoryManager::Save(const TBitmap32& Image)
{
    // The copy is made before anything is dropped: Image may itself be a version lent out by
    // GetAt from the redo part, which DiscardRedoHistory destroys, and a failed copy must not
    // cost the user the versions already stored.
    Version v;
    v.pixels = std::make_unique<TBitmap32>();
    v.pixels->Assign(Image);
    Append(std::move(v));
}

void TImageHistoryManager::Save(const TBitmap32& Image, const recipes::PictureRecipe& Recipe)
{
    Version v;
    v.pixels = std::make_unique<TBitmap32>();
    v.pixels->Assign(Image);
    v.recipe = Recipe;
    Append(std::move(v));
}

void TImageHistoryManager::Append(Version version)
{
    // After the discard the list holds FCurrentIndex + 1 entries; room for one more is made
    // now so that the append below cannot throw once versions are gone.
    FHistory.reserve(static_cast<std::size_t>(FCurrentIndex + 2));
    DiscardRedoHistory();
    FBytes += BytesOf(*version.pixels);
    FHistory.push_back(std::move(version));
    FCurrentIndex = GetCount() - 1;
    Trim();
}

void TImageHistoryManager::Undo() noexcept
{
    if (CanUndo())
        --FCurrentIndex;
}

void TImageHistoryManager::Redo() noexcept
{
    if (CanRedo())
        ++FCurrentIndex;
}

TBitmap32* TImageHistoryManager::GetAt(int Index) const noexcept
{
    if (Index < 0 || Index >= GetCount())
        return nullptr;
    return FHistory[static_cast<std::size_t>(Index)].pixels.get();
}

const recipes::PictureRecipe* TImageHistoryManager::RecipeAt(int Index) const noexcept
{
    if (Index < 0 || Index >= GetCount())
        return nullptr;
    const auto& recipe = FHistory[static_cast<std::size_t>(Index)].recipe;
    return recipe ? &*recipe : nullptr;
}

void TImageHistoryManager::Clear() noexcept
{
    FHistory.clear();
    FCurrentIndex = -1;
    FShown = -1;
    FBytes = 0;
}

void TImageHistoryManager::SetShown(int Index)
{
    FShown = Index >= 0 && Index < GetCount() ? Index : -1;
    Trim();
}

void TImageHistoryManager::Restore(int Index, const TBitmap32& Pixels)
{
    if (Index < 0 || Index >= GetCount())
        return;
    auto copy = std::make_unique<TBitmap32>();
    copy->Assign(Pixels);
    Restore(Index, std::move(copy));
}

void TImageHistoryManager::Restore(int Index, std::unique_ptr<TBitmap32> copy)
{
    if (Index < 0 || Index >= GetCount() || !copy)
        return;
    Version& v = FHistory[static_cast<std::size_t>(Index)];
    if (v.pixels)
        FBytes -= BytesOf(*v.pixels);
    FBytes += BytesOf(*copy);
    v.pixels = std::move(copy);
    Trim();
}

int TImageHistoryManager::NearestKeptAncestor(int Index) const noexcept
{
    const recipes::PictureRecipe* target = RecipeAt(Index);
    if (target == nullptr)
        return -1;
    for (int j = Index - 1; j >= 0; --j) {
        const Version& v = FHistory[static_cast<std::size_t>(j)];
        if (!v.pixels || !v.recipe)
            continue;
        const recipes::PictureRecipe& r = *v.recipe;
        if (r.steps.size() > target->steps.size() || !std::equal(r.steps.begin(), r.steps.end(), target->steps.begin()))
            continue;
        // Everything but the steps must be the same: compared on a copy with the target's steps.
        recipes::PictureRecipe sameSteps = r;
        sameSteps.steps = target->steps;
        if (sameSteps == *target)
            return j;
    }
    return -1;
}

void TImageHistoryManager::DiscardRedoHistory() noexcept
{
    // Newest first, down to the entry after the current one; with FCurrentIndex -1 all go.
    while (GetCount() - 1 > FCurrentIndex) {
        if (FHistory.back().pixels)
            FBytes -= BytesOf(*FHistory.back().pixels);
        FHistory.pop_back();
    }
    if (FShown >= GetCount())
        FShown = -1;
}

void TImageHistoryManager::Trim() noexcept
{
    const int count = GetCount();
    while (FBytes > FBudget) {
        // The version whose loss leaves the smallest run of versions without pixels (between the
        // kept ones on either side); the oldest among equals.
        int victim = -1;
        int victimGap = std::numeric_limits<int>::max();
        int previousKept = -1;
        for (int i = 0; i < count; ++i) {
            const Version& v = FHistory[static_cast<std::size_t>(i)];
            if (!v.pixels)
                continue;
            const bool mayGo = v.recipe && i != FShown && i < count - kNewestKept;
            if (mayGo) {
                int nextKept = count;
                for (int k = i + 1; k < count; ++k)
                    if (FHistory[static_cast<std::size_t>(k)].pixels) {
                        nextKept = k;
                        break;
                    }
                const int gap = nextKept - previousKept;
                if (gap < victimGap) {
                    victimGap = gap;
                    victim = i;
                }
            }
            previousKept = i;
        }
        if (victim < 0)
            return;
        Version& v = FHistory[static_cast<std::size_t>(victim)];
        FBytes -= BytesOf(*v.pixels);
        v.pixels.reset();
    }
}
