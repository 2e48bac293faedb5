// Helpers shared by the map operations (internal to the model).
//
// RecordIndex finds, for every value of one member key, the first record of a
// section that carries it: the record that VelPDMDHDatum::FindElementOf
// finds, built in one pass, so that an operation looking up many records
// stays linear in the size of the map.
#pragma once

#include "VelPDMDHDatum.h"
#include "VelPDMDHString.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace vel_pdmdh {

inline std::string Key(const VelPDMDHString& text) { return std::string(text.ToCharString(), text.Size()); }

inline unsigned int CountOf(const VelPDMDHDatum* section) { return section ? section->GetNumChildren() : 0; }

// The first record of a section that has a member with the given key and
// value, for every value: the record that FindElementOf(section, key, value)
// finds, built in one pass. A record that carries the key twice is found by
// either value, as by the scan.
class RecordIndex {
 public:
  RecordIndex(const VelPDMDHDatum* section, const char* key) {
    const VelPDMDHString memberKey(key);
    for (unsigned int i = 0; i < CountOf(section); ++i) {
      VelPDMDHDatum* record = section->GetChild(i);
      for (unsigned int j = 0; j < record->GetNumChildren(); ++j) {
        const VelPDMDHDatum* member = record->GetChild(j);
        if (member->GetKey() == memberKey) records_.emplace(Key(member->GetValue()), record);
      }
    }
  }
  VelPDMDHDatum* Find(const VelPDMDHString& value) const {
    const auto found = records_.find(Key(value));
    return found == records_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::string, VelPDMDHDatum*> records_;
};

// Hands a new record to its section, or discards it when the map lacks the
// section.
inline void Append(VelPDMDHDatum* section, VelPDMDHDatum* record) {
  std::unique_ptr<VelPDMDHDatum> owned(record);
  if (section) section->AddChild(owned.release());
}

}  // namespace vel_pdmdh
