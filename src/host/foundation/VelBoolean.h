// VelBoolean: the host's yes/no value, as held in host lists.
//
// It converts to and from bool. It is a type of its own so that a list of
// yes/no values hands out real references to its entries (a standard vector
// of bool cannot).
#pragma once

class VelBoolean {
 public:
  constexpr VelBoolean() noexcept = default;
  constexpr VelBoolean(bool value) noexcept : value_(value) {}  // NOLINT: implicit by design
  constexpr operator bool() const noexcept { return value_; }   // NOLINT: implicit by design

 private:
  bool value_ = false;
};
