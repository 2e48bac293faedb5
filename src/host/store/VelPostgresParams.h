// VelPostgresParams: the values bound to $1, $2, ... of one statement sent
// to a PostgreSQL server, in the order they are added.
//
// Texts and bytes travel in binary format, as the bytes they are, never
// spliced into SQL and never escaped; they are not copied, so they must stay
// alive and unchanged until the statement has run (a map document of tens
// of MB goes from the caller's buffer to the connection once). Integers are
// copied, as decimal text. Used only inside host/store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class VelPostgresParams {
 public:
  VelPostgresParams() = default;
  // Moved, never copied: the values point into the texts it keeps.
  VelPostgresParams(VelPostgresParams&&) = default;
  VelPostgresParams& operator=(VelPostgresParams&&) = default;
  VelPostgresParams(const VelPostgresParams&) = delete;
  VelPostgresParams& operator=(const VelPostgresParams&) = delete;

  VelPostgresParams& Text(const std::string& text) { return Bytes(text.data(), text.size()); }
  VelPostgresParams& Bytes(const void* data, std::size_t size);
  VelPostgresParams& Int(std::int64_t value);
  // SQL NULL.
  VelPostgresParams& Null();

  int Count() const { return static_cast<int>(values_.size()); }
  const char* const* Values() const { return values_.data(); }
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }

 private:
  std::vector<const char*> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
  std::deque<std::string> numbers_;  // a deque: its texts never move
};
