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
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel_pdmdh {

inline std::string_view View(const VelPDMDHString& text) { return std::string_view(text.ToCharString(), text.Size()); }

inline unsigned int CountOf(const VelPDMDHDatum* section) { return section ? section->GetNumChildren() : 0; }

// The value of the record's first member with the key, or the empty text
// (also for no record): what GetMemberValue gives, without a copy.
inline std::string_view MemberView(const VelPDMDHDatum* record, const char* key) {
  const VelPDMDHDatum* member = VelPDMDHDatum::FindChildOf(record, key);
  return member ? member->ValueView() : std::string_view();
}

// The first record of a section that has a member with the given key and
// value, for every value: the record that FindElementOf(section, key, value)
// finds, built in one pass. A record that carries the key twice is found by
// either value, as by the scan. Ids are decimal numbers, so those up to a
// little over the section's size are found in a table by number and only
// other values go through a hash.
class RecordIndex {
 public:
  RecordIndex(const VelPDMDHDatum* section, const char* key) : key_(key), byNumber_(CountOf(section) + 2, nullptr) {
    for (unsigned int i = 0; i < CountOf(section); ++i) Append(section->GetChild(i));
  }

  // Takes in a record that comes after every record taken in so far (one
  // appended to the end of the section): it is found by the values that no
  // earlier record carries, as the scan would find it.
  void Append(VelPDMDHDatum* record) {
    bool seen = false;
    for (unsigned int j = 0; j < record->GetNumChildren(); ++j) {
      const VelPDMDHDatum* member = record->GetChild(j);
      // Keys mostly differ in their length or first byte: those are looked
      // at before the bytes are compared.
      const std::string_view key = member->KeyView();
      if (key.size() != key_.size() || (!key.empty() && key[0] != key_[0]) || key != key_) continue;
      if (seen) keyTwice_ = true;
      seen = true;
      const std::string_view value = member->ValueView();
      const unsigned int number = Number(value);
      if (number < byNumber_.size()) {
        if (!byNumber_[number]) byNumber_[number] = record;
      } else {
        others_.emplace(std::string(value), record);
      }
    }
  }

  VelPDMDHDatum* Find(const VelPDMDHString& value) const {
    const std::string_view text = View(value);
    const unsigned int number = Number(text);
    if (number < byNumber_.size()) return byNumber_[number];
    return FindOther(text);
  }
  // True when some record carries the key more than once (and so may be
  // found by more than one value).
  bool SomeRecordHasTheKeyTwice() const { return keyTwice_; }
  // The record of the decimal text of number.
  VelPDMDHDatum* Find(unsigned int number) const {
    if (number < byNumber_.size()) return byNumber_[number];
    return others_.empty() ? nullptr : FindOther(std::to_string(number));
  }

  // The number a decimal text without sign or leading zeros stands for, or
  // kNotANumber for any other text (and for numbers of more than nine digits).
  static unsigned int Number(std::string_view text) {
    if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return kNotANumber;
    unsigned int number = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return kNotANumber;
      number = number * 10 + static_cast<unsigned int>(c - '0');
    }
    return number;
  }
  static constexpr unsigned int kNotANumber = 0xFFFFFFFFu;

 private:
  VelPDMDHDatum* FindOther(std::string_view text) const {
    if (others_.empty()) return nullptr;
    const auto found = others_.find(std::string(text));
    return found == others_.end() ? nullptr : found->second;
  }

  std::string_view key_;  // the member key: a text that lives as long as the program
  std::vector<VelPDMDHDatum*> byNumber_;
  std::unordered_map<std::string, VelPDMDHDatum*> others_;
  bool keyTwice_ = false;
};

// Identifiers and representation times travel raw between the map and its
// callers, as the PLM database gives them, while the map stores them as it
// stores every text, escaped with MakeSafe.
//
// StoredForm is the stored form of a given text, for comparing with what the
// map holds: MakeSafe of it, made only when escaping changes the text (an
// identifier rarely holds one of the escaped bytes), else the given bytes.
class StoredForm {
 public:
  explicit StoredForm(const VelPDMDHString& given) : view_(View(given)) {
    if (!VelPDMDHString::IsSafe(view_.data(), view_.size())) {
      escaped_.emplace(VelPDMDHString::MakeSafe(given));
      view_ = View(*escaped_);
    }
  }
  StoredForm(const StoredForm&) = delete;
  StoredForm& operator=(const StoredForm&) = delete;

  std::string_view Text() const { return view_; }

 private:
  std::optional<VelPDMDHString> escaped_;  // a string of its own allocates even when empty
  std::string_view view_;
};

// A stored identifier or time stamp turned back into its raw form in place.
// Only a backslash starts an escape, so a text without one is left as it is.
inline void ToRawForm(VelPDMDHString& stored) {
  const std::string_view text = View(stored);
  if (text.find('\\') != std::string_view::npos) stored.RestoreControlCharacters();
}

// Hands a new record to its section, or discards it when the map lacks the
// section.
inline void Append(VelPDMDHDatum* section, VelPDMDHDatum* record) {
  std::unique_ptr<VelPDMDHDatum> owned(record);
  if (section) section->AddChild(owned.release());
}

}  // namespace vel_pdmdh
