// VelListVal<T>: the host's list of values, indexed from 1.
//
// The list owns copies of its values (a list of handles holds one reference
// per entry). Positions run from 1 to Size(); a position outside that range
// raises VelError with code E_BOUNDS.
#pragma once

#include "VelError.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Raises the VelError (E_BOUNDS) of a list position outside 1..size.
[[noreturn]] DESIGNMAP_HOST_API void VelThrowBadListPosition(int position, int size);

template <class T>
class VelListVal {
 public:
  VelListVal() = default;
  VelListVal(std::initializer_list<T> values) : items_(values) {}

  // Number of entries.
  int Size() const { return static_cast<int>(items_.size()); }

  // The entry at position 1..Size(); raises VelError (E_BOUNDS) otherwise.
  T& operator[](int position) { return items_[Index(position)]; }
  const T& operator[](int position) const { return items_[Index(position)]; }

  // Adds value after the last entry.
  void Append(const T& value) { items_.push_back(value); }
  void Append(T&& value) { items_.push_back(std::move(value)); }

  // Position (1-based) of the first entry equal to value at or after from,
  // or 0 when there is none.
  int Locate(const T& value, int from = 1) const {
    for (int position = from < 1 ? 1 : from; position <= Size(); ++position) {
      if (items_[static_cast<std::size_t>(position - 1)] == value) return position;
    }
    return 0;
  }

  // Removes the entry at position 1..Size(), moving the later ones up;
  // raises VelError (E_BOUNDS) otherwise.
  void RemovePosition(int position) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Index(position)));
  }

  // Removes every entry.
  void RemoveAll() { items_.clear(); }

  // Iteration in position order.
  typename std::vector<T>::iterator begin() { return items_.begin(); }
  typename std::vector<T>::iterator end() { return items_.end(); }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }

 private:
  std::size_t Index(int position) const {
    if (position < 1 || position > Size()) VelThrowBadListPosition(position, Size());
    return static_cast<std::size_t>(position - 1);
  }

  std::vector<T> items_;
};
