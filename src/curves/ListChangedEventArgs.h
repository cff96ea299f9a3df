#pragma once

#include <memory>
#include <vector>

/// What happened to a list of shared items.
enum class ListChangeType {
    Add = 0,
    Insert = 1,
    Remove = 2,
    clear = 3,
};

/// Payload of a list-changed notification; the items are the list's shared objects.
template <typename T>
struct ListChangedEventArgs {
    ListChangeType type = ListChangeType::Add;      ///< Kind of change.
    std::vector<std::shared_ptr<T>> newItems;      ///< Items added or inserted.
    std::vector<std::shared_ptr<T>> removedItems;  ///< Items removed.
    int insertIndex = 0;                           ///< Index of an insertion.
    int removeIndex = 0;                           ///< Index a removed item had.
};
