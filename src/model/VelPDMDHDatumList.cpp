#include "VelPDMDHDatumList.h"

#include "VelPDMDHDatum.h"

#include <cstring>

VelPDMDHDatumList::VelPDMDHDatumList() : items_(nullptr), count_(0), capacity_(10), borrowed_(0) {}

VelPDMDHDatumList::~VelPDMDHDatumList() {
  for (unsigned int i = 0; i < count_; ++i) delete items_[i];
  if (!borrowed_) delete[] items_;
}

void VelPDMDHDatumList::Append(VelPDMDHDatum* datum) {
  // Most datums of a map are scalars without children, so the slot array is
  // made on the first append rather than with the list.
  if (!items_) {
    items_ = new VelPDMDHDatum*[capacity_];
    borrowed_ = 0;
  } else if (count_ == capacity_ || borrowed_) {
    const unsigned int capacity = count_ == capacity_ ? 2 * capacity_ : capacity_;
    VelPDMDHDatum** grown = new VelPDMDHDatum*[capacity];
    std::memcpy(grown, items_, count_ * sizeof(VelPDMDHDatum*));
    if (!borrowed_) delete[] items_;
    items_ = grown;
    capacity_ = capacity;
    borrowed_ = 0;
  }
  items_[count_++] = datum;
}

void VelPDMDHDatumList::Borrow(VelPDMDHDatum** items, unsigned int count) {
  unsigned int capacity = capacity_;
  while (capacity < count) capacity *= 2;
  if (!borrowed_) delete[] items_;
  items_ = items;
  count_ = count;
  capacity_ = capacity;
  borrowed_ = 1;
}
