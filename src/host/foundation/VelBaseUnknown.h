// VelBaseUnknown: the base of every counted host object.
//
// An object carries its own reference count. It is created with one
// reference, owned by its creator; AddRef adds one, Release drops one and
// deletes the object when none is left. Handles (VelVar, "_var" types) do
// this counting for their holders; a raw pointer that an operation hands out
// carries one reference for the receiver, who releases it.
//
// Interfaces are classes derived from VelBaseUnknown. An object that offers
// several interfaces derives from each of them, and each interface derives
// virtually from VelBaseUnknown, so that the object has one count.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <vector>

class DESIGNMAP_HOST_API VelBaseUnknown {
 public:
  VelBaseUnknown() noexcept;
  VelBaseUnknown(const VelBaseUnknown&) = delete;
  VelBaseUnknown& operator=(const VelBaseUnknown&) = delete;

  // Adds one reference. Returns the new count.
  unsigned long AddRef() noexcept;
  // Drops one reference and deletes the object when it was the last. Returns
  // the new count (0 when the object is gone).
  unsigned long Release() noexcept;

  // Asks the object for interface I. On success *object receives the
  // interface with one added reference, for the caller, and the result is
  // S_OK; when the object lacks I, *object becomes null and the result is
  // E_NOINTERFACE; a null object pointer gives E_POINTER.
  template <class I>
  HRESULT QueryInterface(I** object);

 protected:
  // Only Release deletes a counted object.
  virtual ~VelBaseUnknown();

  // An object that offers an interface through another object (an adaptor
  // it keeps) returns that object here, with one reference for the caller,
  // when asked for an interface it does not derive from; it returns null when
  // it has none. The default has none.
  virtual VelBaseUnknown* QueryExtension(const std::type_info& interfaceType);

 private:
  std::atomic<unsigned long> count_;
};

namespace vel_detail {

// dynamic_cast<I*>(object), remembered per object layout. The virtual table
// pointer that starts the object's base part tells its layout (the class of
// the whole object, or the part of it under construction), and within one
// layout an interface sits at one fixed distance from the base part. So the
// walk over the class hierarchy that a cast across virtual bases makes is
// made once per layout, interface and thread; objects are asked for their
// interfaces many times each.
template <class I>
I* InterfaceOf(VelBaseUnknown* object) {
  const void* layout = nullptr;
  std::memcpy(&layout, static_cast<const void*>(object), sizeof layout);
  struct Known {
    const void* layout;
    std::ptrdiff_t offset;
    bool found;
  };
  thread_local std::vector<Known> known;  // a few layouts offer each interface
  char* const base = reinterpret_cast<char*>(object);
  for (const Known& entry : known) {
    if (entry.layout == layout) return entry.found ? reinterpret_cast<I*>(base + entry.offset) : nullptr;
  }
  I* const found = dynamic_cast<I*>(object);
  known.push_back({layout, found ? reinterpret_cast<char*>(found) - base : 0, found != nullptr});
  return found;
}

}  // namespace vel_detail

template <class I>
HRESULT VelBaseUnknown::QueryInterface(I** object) {
  if (object == nullptr) return E_POINTER;
  if (I* direct = vel_detail::InterfaceOf<I>(this)) {
    AddRef();
    *object = direct;
    return S_OK;
  }
  *object = nullptr;
  VelBaseUnknown* extension = QueryExtension(typeid(I));
  if (extension == nullptr) return E_NOINTERFACE;
  if (I* adapted = dynamic_cast<I*>(extension)) {
    *object = adapted;  // carries the reference QueryExtension added
    return S_OK;
  }
  extension->Release();
  return E_NOINTERFACE;
}

// The handles of counted objects come with their base.
#include "VelVar.h"
