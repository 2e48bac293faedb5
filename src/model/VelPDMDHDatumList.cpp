#include "VelPDMDHDatumList.h"

#include "VelPDMDHDatum.h"

#include <cstring>

VelPDMDHDatumList::VelPDMDHDatumList() : items_(nullptr), count_(0), capacity_(10) {}

VelPDMDHDatumList::~VelPDMDHDatumList() {
  for (unsigned int i = 0; i < count_; ++i) delete items_[i];
  delete[] items_;
}

void VelPDMDHDatumList::Append(VelPDMDHDatum* datum) {
  // Most datums of a map are scalars without children, so the slot array is
  // made on the first append rather than with the list.
  if (!items_) {
    items_ = new VelPDMDHDatum*[capacity_];
  } else if (count_ == capacity_) {
    VelPDMDHDatum** grown = new VelPDMDHDatum*[2 * capacity_];
    std::memcpy(grown, items_, count_ * sizeof(VelPDMDHDatum*));
    delete[] items_;
    items_ = grown;
    capacity_ *= 2;
  }
  items_[count_++] = datum;
}
