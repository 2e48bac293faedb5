#include "VelPDMDHDatum.h"

#include "VelPDMDHDatumArena.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

std::atomic<unsigned long long> changes{0};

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
    : keyBytes_(nullptr),
      valueBytes_(nullptr),
      texts_(new Texts{key, value}),
      valueLength_(0),
      keyLength_(0),
      inArena_(0) {}

VelPDMDHDatum::VelPDMDHDatum(const char* key, unsigned int keyLength, const char* value, unsigned int valueLength)
    : keyBytes_(key),
      valueBytes_(value),
      texts_(nullptr),
      valueLength_(valueLength),
      keyLength_(keyLength & 0x7FFFFFFFu),
      inArena_(1) {
  // A key too long for its field (only in a text of gigabytes) gets a string
  // of its own at once.
  if (keyLength_ != keyLength) texts_ = new Texts{VelPDMDHString(key, keyLength), VelPDMDHString(value, valueLength)};
}

VelPDMDHDatum::Texts& VelPDMDHDatum::Materialize() const {
  if (!texts_) texts_ = new Texts{VelPDMDHString(keyBytes_, keyLength_), VelPDMDHString(valueBytes_, valueLength_)};
  return *texts_;
}

namespace {

void FreeArenas(VelPDMDHDatumArena* arena) {
  while (arena) {
    VelPDMDHDatumArena* next = arena->next;
    delete arena;
    arena = next;
  }
}

}  // namespace

unsigned long long VelPDMDHDatum::ChangeCount() { return changes.load(std::memory_order_relaxed); }

void VelPDMDHDatum::CountChange() { changes.fetch_add(1, std::memory_order_relaxed); }

VelPDMDHString& VelPDMDHDatum::GetValue() {
  CountChange();
  return Materialize().value;
}

VelPDMDHDatum::~VelPDMDHDatum() {
  CountChange();
  DestroyChildren();
  if (texts_) {
    FreeArenas(texts_->arenas);
    delete texts_;
  }
}

void VelPDMDHDatum::DestroyChildren() {
  if (children_.Count() == 0) return;
  // Tear the subtree down from a work list: each datum destroyed here has
  // been emptied first, so no destructor recurses and a tree of any depth is
  // safe. The text blocks of datums in the subtree hold other datums of it,
  // so they go after the whole subtree. A member that Parse made and that
  // nothing changed owns nothing: its memory goes with its block.
  std::vector<VelPDMDHDatum*> pending;
  VelPDMDHDatumArena* arenas = nullptr;
  auto collect = [&pending](VelPDMDHDatum* child) {
    if (!child->inArena_ || child->texts_ || child->children_.Count()) pending.push_back(child);
  };
  children_.ReleaseAll(collect);
  while (!pending.empty()) {
    VelPDMDHDatum* datum = pending.back();
    pending.pop_back();
    datum->children_.ReleaseAll(collect);
    if (datum->texts_ && datum->texts_->arenas) {
      VelPDMDHDatumArena* last = datum->texts_->arenas;
      while (last->next) last = last->next;
      last->next = arenas;
      arenas = datum->texts_->arenas;
      datum->texts_->arenas = nullptr;
    }
    if (datum->inArena_) datum->~VelPDMDHDatum();
    else delete datum;
  }
  FreeArenas(arenas);
}

void VelPDMDHDatum::AddChild(const char* key, const char* value) {
  CountChange();
  children_.Append(new VelPDMDHDatum(VelPDMDHString(key), VelPDMDHString(value)));
}

void VelPDMDHDatum::AddChild(const char* key, const VelPDMDHString& value) {
  CountChange();
  children_.Append(new VelPDMDHDatum(VelPDMDHString(key), value));
}

void VelPDMDHDatum::AddChild(VelPDMDHDatum* child) {
  CountChange();
  children_.Append(child);
}

namespace {

// Keys of a map are short and mostly differ in their first byte, so that
// byte is compared before memcmp is called.
inline bool SameBytes(std::string_view text, const char* bytes, unsigned int length) {
  return text.size() == length &&
         (length == 0 || (text[0] == bytes[0] && std::memcmp(text.data() + 1, bytes + 1, length - 1) == 0));
}

}  // namespace

VelPDMDHDatum* VelPDMDHDatum::FindChildBytes(const VelPDMDHDatum* datum, const char* key,
                                             unsigned int keyLength) {
  if (!datum) return nullptr;
  const unsigned int count = datum->children_.Count();
  for (unsigned int i = 0; i < count; ++i) {
    VelPDMDHDatum* child = datum->children_.GetAt(i);
    if (SameBytes(child->KeyView(), key, keyLength)) return child;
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
      if (SameBytes(member->KeyView(), key, keyLength) &&
          SameBytes(member->ValueView(), value.ToCharString(), value.Size()))
        return element;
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
  if (!member) return VelPDMDHString();
  const std::string_view value = member->ValueView();
  return VelPDMDHString(value.data(), static_cast<unsigned int>(value.size()));
}

void VelPDMDHDatum::SetMemberValue(const VelPDMDHString& key, const VelPDMDHString& value) {
  CountChange();
  VelPDMDHDatum* member = FindChildOf(this, key);
  if (member) member->Materialize().value = value;
  else children_.Append(new VelPDMDHDatum(key, value));
}
