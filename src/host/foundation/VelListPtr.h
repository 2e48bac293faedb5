// VelListPtr<T>: the host's list of object pointers, indexed from 1.
//
// The list does not own its objects and takes no reference on them: whoever
// puts a pointer in keeps it alive (and releases it) as long as the list is
// used. Positions run from 1 to Size(); a position outside that range raises
// VelError with code E_BOUNDS.
#pragma once

#include "VelListVal.h"

template <class T>
class VelListPtr {
 public:
  VelListPtr() = default;

  int Size() const { return items_.Size(); }

  // The pointer at position 1..Size(); raises VelError (E_BOUNDS) otherwise.
  T*& operator[](int position) { return items_[position]; }
  T* operator[](int position) const { return items_[position]; }

  void Append(T* object) { items_.Append(object); }

  // Position (1-based) of the first entry equal to object, or 0.
  int Locate(const T* object, int from = 1) const {
    return items_.Locate(const_cast<T*>(object), from);
  }

  void RemovePosition(int position) { items_.RemovePosition(position); }

  // Empties the list; the objects are not touched.
  void RemoveAll() { items_.RemoveAll(); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  VelListVal<T*> items_;
};
