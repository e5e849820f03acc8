// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The history of finished stills: every version is its recipe, and the pixels of a few versions are
// kept beside it within a bound in bytes; the picture document makes the others again from their
// recipes when they are picked.
#pragma once

#include "raster/Bitmap32.h"
#include "recipes/PictureRecipe.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

//! Successive versions of the still, oldest first. A version saved with its recipe may have its
//! pixels let go when the kept pixels pass the bound (PixelBudget); the newest versions and the one
//! marked shown (SetShown) always keep theirs, and of the others those whose loss leaves the
//! smallest gap between kept versions go first, so that a dropped version is never far from a kept
//! one it can be finished again from. A version saved without a recipe (Save(Image)) cannot be made
//! again: it keeps its pixels whatever the bound.
//! GetCurrent and GetAt lend the kept pixels out, valid until their entry is removed, let go,
//! cleared or destroyed. After every operation -1 <= current <= GetCount() - 1, and current is -1
//! exactly when the history is empty.
class TImageHistoryManager
{
public:
    //! The default bound of the kept pixels: 256 MiB, about 32 versions of a 1920 x 1080 picture
    //! or 8 of a 3840 x 2160 one. The newest versions and the shown one are kept beyond it.
    static constexpr std::size_t kDefaultPixelBudget = std::size_t(256) << 20;
    //! How many of the newest versions always keep their pixels.
    static constexpr int kNewestKept = 2;

    //! Create: an empty history keeping at most pixelBudget bytes of pixels (beyond the versions
    //! always kept).
    explicit TImageHistoryManager(std::size_t pixelBudget = kDefaultPixelBudget) : FBudget(pixelBudget) { }
    //! Destroy: releases every stored version.
    ~TImageHistoryManager() = default;

    TImageHistoryManager(const TImageHistoryManager&) = delete;
    TImageHistoryManager& operator=(const TImageHistoryManager&) = delete;

    //! Drops the versions after the current one, then appends a copy of Image (size and every
    //! pixel, alpha included) and makes it current. Image is not referred to afterwards. When the
    //! copy cannot be made (out of memory) the history is left exactly as it was. A version saved
    //! this way has no recipe and keeps its pixels.
    void Save(const TBitmap32& Image);
    //! Save, with the recipe that makes Image again: the version's pixels may be let go later.
    void Save(const TBitmap32& Image, const recipes::PictureRecipe& Recipe);

    //! True when a version precedes the current one.
    [[nodiscard]] bool CanUndo() const noexcept { return FCurrentIndex > 0; }
    //! True when a version follows the current one.
    [[nodiscard]] bool CanRedo() const noexcept { return FCurrentIndex < GetCount() - 1; }
    //! Moves the current index one version back, when there is one; copies nothing.
    void Undo() noexcept;
    //! Moves the current index one version forward, when there is one; copies nothing.
    void Redo() noexcept;

    //! The current version's pixels, or null when the history is empty or they were let go.
    [[nodiscard]] TBitmap32* GetCurrent() const noexcept { return GetAt(FCurrentIndex); }
    //! The number of stored versions.
    [[nodiscard]] int GetCount() const noexcept { return static_cast<int>(FHistory.size()); }
    //! The pixels of the version at Index, or null when Index is out of range (never an error) or
    //! the pixels were let go (RecipeAt then makes them again).
    [[nodiscard]] TBitmap32* GetAt(int Index) const noexcept;
    //! The recipe of the version at Index, or null when Index is out of range or it has none.
    [[nodiscard]] const recipes::PictureRecipe* RecipeAt(int Index) const noexcept;

    //! Releases every stored version; the history is empty afterwards.
    void Clear() noexcept;

    //! Marks the version the view shows (-1: none): its pixels are kept whatever the bound.
    void SetShown(int Index);
    //! Gives a version whose pixels were let go its pixels again (made from its recipe), then lets
    //! others go as the bound asks. Nothing happens for an index out of range.
    void Restore(int Index, const TBitmap32& Pixels);
    void Restore(int Index, std::unique_ptr<TBitmap32> Pixels);
    //! The latest version before Index that still has its pixels and that Index's recipe continues:
    //! the same cluster, drawing and size, and its steps the first steps of Index's. -1 when none.
    [[nodiscard]] int NearestKeptAncestor(int Index) const noexcept;

    //! The bytes of pixels kept now.
    [[nodiscard]] std::size_t PixelBytes() const noexcept { return FBytes; }
    [[nodiscard]] std::size_t PixelBudget() const noexcept { return FBudget; }
    //! A new bound; pixels beyond it go at once.
    void SetPixelBudget(std::size_t Bytes) noexcept
    {
        FBudget = Bytes;
        Trim();
    }

private:
    struct Version
    {
        std::unique_ptr<TBitmap32> pixels; //!< null once let go
        std::optional<recipes::PictureRecipe> recipe;
    };

    //! Save's work: Version holds the copy already made.
    void Append(Version version);
    //! Releases every version after the current one, from the last down.
    void DiscardRedoHistory() noexcept;
    //! Lets pixels go, by the rule above, until the bound holds or nothing more may go.
    void Trim() noexcept;
    [[nodiscard]] static std::size_t BytesOf(const TBitmap32& b) noexcept;

    std::vector<Version> FHistory; //!< the versions, oldest first
    int FCurrentIndex = -1;        //!< the current version; -1 when empty
    int FShown = -1;               //!< the version the view shows; -1 when none
    std::size_t FBytes = 0;        //!< bytes of the pixels kept
    std::size_t FBudget;
};
