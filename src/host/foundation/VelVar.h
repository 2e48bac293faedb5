// VelVar<I>: a counted handle ("_var") to an object seen as interface I.
//
// A handle holds one reference to its object, or is empty. Copying a handle
// adds a reference; destroying or reassigning it releases the one it held.
// Making a handle of I from a pointer or handle of another interface asks
// the object for I (VelBaseUnknown::QueryInterface): the handle is empty
// when the object lacks I. Using an empty handle through -> or * raises the
// null-handle error, a VelError with code E_POINTER.
//
// Declare the handle type of an interface X with VEL_DECLARE_VAR(X), which
// names it X_var.
#pragma once

#include "VelBaseUnknown.h"
#include "VelError.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <class I>
class VelVar {
 public:
  typedef I Interface;

  VelVar() noexcept = default;

  // A handle to object (adds a reference); null (nullptr, NULL) gives the
  // empty handle.
  VelVar(I* object) noexcept : object_(object) {  // NOLINT: implicit like the host's
    if (object_ != nullptr) object_->AddRef();
  }

  // A handle to object seen as I: empty when object is null or lacks I.
  template <class J, std::enable_if_t<!std::is_convertible<J*, I*>::value, int> = 0>
  VelVar(J* object) : object_(Query(object)) {}  // NOLINT: implicit like the host's

  VelVar(const VelVar& other) noexcept : VelVar(other.object_) {}
  VelVar(VelVar&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }

  // From a handle of another interface: as from its pointer above.
  template <class J>
  VelVar(const VelVar<J>& other) : VelVar(other.Get()) {}  // NOLINT: implicit like the host's

  ~VelVar() {
    if (object_ != nullptr) object_->Release();
  }

  // Takes any of the forms above; the reference held before is released.
  VelVar& operator=(VelVar other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // The object; raises the null-handle error when the handle is empty.
  I* operator->() const {
    if (object_ == nullptr) ThrowErrorNullVar();
    return object_;
  }
  I& operator*() const { return *operator->(); }

  // The object, or null; no reference is added.
  I* Get() const noexcept { return object_; }
  operator I*() const noexcept { return object_; }  // NOLINT: implicit like the host's

  // A handle that takes over the caller's reference to object (none added).
  static VelVar Adopt(I* object) noexcept {
    VelVar handle;
    handle.object_ = object;
    return handle;
  }

  // Empties the handle and hands its reference to the caller, who releases
  // it. Returns null for an empty handle.
  I* Detach() noexcept {
    I* object = object_;
    object_ = nullptr;
    return object;
  }

  // Raises the null-handle error (VelError, E_POINTER).
  [[noreturn]] static void ThrowErrorNullVar() { VelThrowErrorNullVar(); }

 private:
  template <class J>
  static I* Query(J* object) {
    if (object == nullptr) return nullptr;
    I* found = nullptr;
    static_cast<VelBaseUnknown*>(object)->QueryInterface(&found);
    return found;
  }

  I* object_ = nullptr;
};

#define VEL_DECLARE_VAR(Interface) typedef VelVar<Interface> Interface##_var

VEL_DECLARE_VAR(VelBaseUnknown);

// A new object of type T made with args, in a handle that holds its only
// reference.
template <class T, class... Args>
VelVar<T> VelNewCounted(Args&&... args) {
  return VelVar<T>::Adopt(new T(std::forward<Args>(args)...));
}
