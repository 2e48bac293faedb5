// VelPDMDHDatumList: the ordered, owning child array of a VelPDMDHDatum.
//
// A new list has capacity 10 and no items; when an append finds the list
// full, the capacity doubles (10, 20, 40, ...). Every item is owned: the
// destructor destroys the items still present, then the array.
//
// A list that Parse fills holds its items in the text block of the tree
// (exactly as many slots as items; Capacity still reads what appending them
// one by one would give). The first append to such a list moves the items
// to an array of the list's own.
#pragma once

#include "VelPDMDesignMapExport.h"

class VelPDMDHDatum;

class DESIGNMAP_API VelPDMDHDatumList {
 public:
  VelPDMDHDatumList();
  virtual ~VelPDMDHDatumList();
  VelPDMDHDatumList(const VelPDMDHDatumList&) = delete;
  VelPDMDHDatumList& operator=(const VelPDMDHDatumList&) = delete;

  // Appends datum as the last item and takes ownership of it.
  void Append(VelPDMDHDatum* datum);
  // The item at a zero-based index, unchecked: the caller keeps index < Count().
  VelPDMDHDatum* GetAt(unsigned int index) const { return items_[index]; }
  unsigned int Count() const { return count_; }
  unsigned int Capacity() const { return capacity_; }

  // Hands every item to the caller (who then owns them) and empties the list.
  // Used to tear deep trees down without recursion.
  template <typename Sink>
  void ReleaseAll(Sink&& sink) {
    for (unsigned int i = 0; i < count_; ++i) sink(items_[i]);
    count_ = 0;
  }

 private:
  friend class VelPDMDHDatum;
  // Takes count items in an array that the text block owns.
  void Borrow(VelPDMDHDatum** items, unsigned int count);

  VelPDMDHDatum** items_;  // allocated on the first append
  unsigned int count_;
  unsigned int capacity_ : 31;
  unsigned int borrowed_ : 1;  // items_ belongs to a text block
};
