// The history of finished stills: every finishing step stores a full private copy of the picture.
#pragma once

#include "Bitmap32.h"

#include <memory>
#include <vector>

//! Successive versions of the still, oldest first. Owns full copies of the pictures handed to Save;
//! GetCurrent and GetAt lend them out, valid until their entry is removed, cleared or destroyed.
//! After every operation -1 <= FCurrentIndex <= GetCount() - 1, and FCurrentIndex is -1 exactly
//! when the history is empty.
class TImageHistoryManager
{
public:
    //! Create: an empty history.
    TImageHistoryManager() = default;
    //! Destroy: releases every stored version.
    ~TImageHistoryManager() = default;

    TImageHistoryManager(const TImageHistoryManager&) = delete;
    TImageHistoryManager& operator=(const TImageHistoryManager&) = delete;

    //! Drops the versions after the current one, then appends a copy of Image (size and every
    //! pixel, alpha included) and makes it current. Image is not referred to afterwards. When the
    //! copy cannot be made (out of memory) the history is left exactly as it was.
    void Save(const TBitmap32& Image);

    //! True when a version precedes the current one.
    [[nodiscard]] bool CanUndo() const noexcept { return FCurrentIndex > 0; }
    //! True when a version follows the current one.
    [[nodiscard]] bool CanRedo() const noexcept { return FCurrentIndex < GetCount() - 1; }
    //! Moves the current index one version back, when there is one; copies nothing.
    void Undo() noexcept;
    //! Moves the current index one version forward, when there is one; copies nothing.
    void Redo() noexcept;

    //! The current version, or null when the history is empty.
    [[nodiscard]] TBitmap32* GetCurrent() const noexcept { return GetAt(FCurrentIndex); }
    //! The number of stored versions.
    [[nodiscard]] int GetCount() const noexcept { return static_cast<int>(FHistory.size()); }
    //! The version at Index, or null when Index is out of range (never an error).
    [[nodiscard]] TBitmap32* GetAt(int Index) const noexcept;

    //! Releases every stored version; the history is empty afterwards.
    void Clear() noexcept;

private:
    //! Releases every version after the current one, from the last down.
    void DiscardRedoHistory() noexcept;

    std::vector<std::unique_ptr<TBitmap32>> FHistory; //!< the versions, oldest first
    int FCurrentIndex = -1;                           //!< the current version; -1 when empty
};
