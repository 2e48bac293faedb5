#include "VelPDMDHDatum.h"

#include <cstring>
#include <vector>

namespace {

// Callers may apply FindChild and FindElement to no datum at all. The
// compiler may assume that "this" is never null and drop a plain test for it,
// so "this" passes through an empty asm statement that it cannot see into.
// This file is also compiled with -fno-delete-null-pointer-checks.
const VelPDMDHDatum* Opaque(const VelPDMDHDatum* datum) {
  asm("" : "+r"(datum));
  return datum;
}

}  // namespace

VelPDMDHDatum::VelPDMDHDatum(const VelPDMDHString& key, const VelPDMDHString& value)
    : key_(key), value_(value) {}

VelPDMDHDatum::VelPDMDHDatum(const char* key, unsigned int keyLength, const char* value, unsigned int valueLength)
    : key_(key, keyLength), value_(value, valueLength) {}

VelPDMDHDatum::~VelPDMDHDatum() {
  if (children_.Count() == 0) return;
  // Tear the subtree down from a work list: each datum deleted here has been
  // emptied first, so no destructor recurses and a tree of any depth is safe.
  std::vector<VelPDMDHDatum*> pending;
  auto collect = [&pending](VelPDMDHDatum* child) { pending.push_back(child); };
  children_.ReleaseAll(collect);
  while (!pending.empty()) {
    VelPDMDHDatum* datum = pending.back();
    pending.pop_back();
    datum->children_.ReleaseAll(collect);
    delete datum;
  }
}

void VelPDMDHDatum::AddChild(const char* key, const char* value) {
  children_.Append(new VelPDMDHDatum(VelPDMDHString(key), VelPDMDHString(value)));
}

void VelPDMDHDatum::AddChild(const char* key, const VelPDMDHString& value) {
  children_.Append(new VelPDMDHDatum(VelPDMDHString(key), value));
}

void VelPDMDHDatum::AddChild(VelPDMDHDatum* child) { children_.Append(child); }

namespace {

bool SameBytes(const VelPDMDHString& text, const char* bytes, unsigned int length) {
  return text.Size() == length && std::memcmp(text.ToCharString(), bytes, length) == 0;
}

}  // namespace

VelPDMDHDatum* VelPDMDHDatum::FindChildBytes(const VelPDMDHDatum* datum, const char* key,
                                             unsigned int keyLength) {
  if (!datum) return nullptr;
  const unsigned int count = datum->children_.Count();
  for (unsigned int i = 0; i < count; ++i) {
    VelPDMDHDatum* child = datum->children_.GetAt(i);
    if (SameBytes(child->key_, key, keyLength)) return child;
  }
  return nullptr;
}

VelPDMDHDatum* VelPDMDHDatum::FindElementBytes(const VelPDMDHDatum* datum, const char* key,
                                               unsigned int keyLength, const VelPDMDHString& value) {
  if (!datum) return nullptr;
  const unsigned int count = datum->children_.Count();
  for (unsigned int i = 0; i < count; ++i) {
    VelPDMDHDatum* element = datum->children_.GetAt(i);
    const unsigned int members = element->children_.Count();
    for (unsigned int j = 0; j < members; ++j) {
      const VelPDMDHDatum* member = element->children_.GetAt(j);
      if (SameBytes(member->key_, key, keyLength) && member->value_ == value) return element;
    }
  }
  return nullptr;
}

VelPDMDHDatum* VelPDMDHDatum::FindChildOf(const VelPDMDHDatum* datum, const char* key) {
  return key ? FindChildBytes(datum, key, static_cast<unsigned int>(std::strlen(key))) : nullptr;
}

VelPDMDHDatum* VelPDMDHDatum::FindChildOf(const VelPDMDHDatum* datum, const VelPDMDHString& key) {
  return FindChildBytes(datum, key.ToCharString(), key.Size());
}

VelPDMDHDatum* VelPDMDHDatum::FindElementOf(const VelPDMDHDatum* datum, const char* key,
                                            const VelPDMDHString& value) {
  return key ? FindElementBytes(datum, key, static_cast<unsigned int>(std::strlen(key)), value)
             : nullptr;
}

VelPDMDHDatum* VelPDMDHDatum::FindElementOf(const VelPDMDHDatum* datum, const VelPDMDHString& key,
                                            const VelPDMDHString& value) {
  return FindElementBytes(datum, key.ToCharString(), key.Size(), value);
}

VelPDMDHDatum* VelPDMDHDatum::FindChild(const char* key) { return FindChildOf(Opaque(this), key); }

VelPDMDHDatum* VelPDMDHDatum::FindElement(const VelPDMDHString& key, const VelPDMDHString& value) {
  return FindElementOf(Opaque(this), key, value);
}

VelPDMDHDatum* VelPDMDHDatum::FindElement(const char* key, const VelPDMDHString& value) {
  return FindElementOf(Opaque(this), key, value);
}

VelPDMDHString VelPDMDHDatum::GetMemberValue(const VelPDMDHString& key) const {
  const VelPDMDHDatum* member = FindChildOf(this, key);
  return member ? member->value_ : VelPDMDHString();
}

void VelPDMDHDatum::SetMemberValue(const VelPDMDHString& key, const VelPDMDHString& value) {
  VelPDMDHDatum* member = FindChildOf(this, key);
  if (member) member->value_ = value;
  else children_.Append(new VelPDMDHDatum(key, value));
}
