#include "ImageHistoryManager.h"

void TImageHistoryManager::Save(const TBitmap32& Image)
{
    // The copy is made before anything is dropped: Image may itself be a version lent out by
    // GetAt from the redo part, which DiscardRedoHistory destroys, and a failed copy must not
    // cost the user the versions already stored.
    auto copy = std::make_unique<TBitmap32>();
    copy->Assign(Image);
    // After the discard the list holds FCurrentIndex + 1 entries; room for one more is made
    // now so that the append below cannot throw once versions are gone.
    FHistory.reserve(static_cast<std::size_t>(FCurrentIndex + 2));
    DiscardRedoHistory();
    FHistory.push_back(std::move(copy));
    FCurrentIndex = GetCount() - 1;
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
    return FHistory[static_cast<std::size_t>(Index)].get();
}

void TImageHistoryManager::Clear() noexcept
{
    FHistory.clear();
    FCurrentIndex = -1;
}

void TImageHistoryManager::DiscardRedoHistory() noexcept
{
    // Newest first, down to the entry after the current one; with FCurrentIndex -1 all go.
    while (GetCount() - 1 > FCurrentIndex)
        FHistory.pop_back();
}
