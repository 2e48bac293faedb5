// VelPDMDHDatum: a node of the design map's JSON tree.
//
// A datum is a key, a value and an ordered list of owned child datums:
//   - an object text becomes a datum with an empty value whose children carry
//     the member names as keys;
//   - an array text becomes a datum with an empty value whose children have
//     empty keys, one per element;
//   - a quoted text becomes a datum without children whose value is the text
//     between the quotes, escape sequences left exactly as they stand.
// A record of the map (a node, a connection, a comment, ...) is a datum with
// empty key and value whose children are key/value texts; a section is a
// datum whose children are such records.
//
// Ownership: a datum owns its children, and destroying it destroys the whole
// subtree. A child belongs to exactly one parent; AddChild(datum) hands it
// over. Datums are not copyable.
//
// Lookups compare keys and values byte for byte and take the first match in
// document order. FindChild and FindElement may be called on no datum at all
// (a null pointer, for an absent section) and then answer none, so lookups
// chain: root->FindChild("nodes")->FindElement("id", id). Code inside this
// library chains through the static forms FindChildOf and FindElementOf,
// which take the datum as an argument.
#pragma once

#include "VelPDMDesignMapExport.h"
#include "VelPDMDHDatumList.h"
#include "VelPDMDHString.h"

class DESIGNMAP_API VelPDMDHDatum {
 public:
  // A datum without children.
  VelPDMDHDatum(const VelPDMDHString& key, const VelPDMDHString& value);
  // Destroys the subtree (without recursion, so any depth is safe).
  ~VelPDMDHDatum();
  VelPDMDHDatum(const VelPDMDHDatum&) = delete;
  VelPDMDHDatum& operator=(const VelPDMDHDatum&) = delete;

  // Create a datum with key and value and append it as the last child.
  void AddChild(const char* key, const char* value);
  void AddChild(const char* key, const VelPDMDHString& value);
  // Append an existing datum as the last child and take ownership of it.
  void AddChild(VelPDMDHDatum* child);

  unsigned int GetNumChildren() const { return children_.Count(); }
  // The child at a zero-based index, unchecked: the caller keeps
  // index < GetNumChildren().
  VelPDMDHDatum* GetChild(unsigned int index) const { return children_.GetAt(index); }

  // The value field itself: changes through it change the datum.
  VelPDMDHString& GetValue() { return value_; }
  const VelPDMDHString& GetValue() const { return value_; }
  const VelPDMDHString& GetKey() const { return key_; }

  // The first child whose key is key, or none (also when called on none).
  VelPDMDHDatum* FindChild(const char* key);
  // The first child (an array element) that has a child with this key and
  // value, or none (also when called on none).
  VelPDMDHDatum* FindElement(const VelPDMDHString& key, const VelPDMDHString& value);
  VelPDMDHDatum* FindElement(const char* key, const VelPDMDHString& value);

  // The same lookups with the datum as an argument; datum may be null.
  static VelPDMDHDatum* FindChildOf(const VelPDMDHDatum* datum, const char* key);
  static VelPDMDHDatum* FindChildOf(const VelPDMDHDatum* datum, const VelPDMDHString& key);
  static VelPDMDHDatum* FindElementOf(const VelPDMDHDatum* datum, const char* key,
                                      const VelPDMDHString& value);
  static VelPDMDHDatum* FindElementOf(const VelPDMDHDatum* datum, const VelPDMDHString& key,
                                      const VelPDMDHString& value);

  // A copy of the value of the first child with this key, or the empty text.
  VelPDMDHString GetMemberValue(const VelPDMDHString& key) const;
  // Gives the first child with this key the value; when there is none,
  // appends a new child (key, value). Later children with the key are left.
  void SetMemberValue(const VelPDMDHString& key, const VelPDMDHString& value);

  // Builds the children from the value text (see VelPDMDHDatumParse.cpp for
  // the grammar and for what text that breaks it builds). Meant for a datum
  // whose value holds unparsed, compacted text and that has no children yet.
  void Parse();

  // Replaces out by the multi-line map text of the tree rooted at this datum,
  // the root of a design map: only the eight map sections are written, each
  // in its fixed layout (VelPDMDHDatumSerialize.cpp).
  void Serialize(VelPDMDHString& out) const;
  // Appends the compact member list: "key":"value" for each child, separated
  // by commas. A child that is a container is written with its empty value.
  void SerializeMembers(VelPDMDHString& out) const;
  // Appends this datum as a compact named array:
  // "key":[{members},{members},...].
  void SerializeCompactArray(VelPDMDHString& out) const;

 private:
  // A datum whose key and value are copied from byte ranges of a text, each
  // in one allocation (parsing makes every datum this way).
  VelPDMDHDatum(const char* key, unsigned int keyLength, const char* value, unsigned int valueLength);

  static VelPDMDHDatum* FindChildBytes(const VelPDMDHDatum* datum, const char* key,
                                       unsigned int keyLength);
  static VelPDMDHDatum* FindElementBytes(const VelPDMDHDatum* datum, const char* key,
                                         unsigned int keyLength, const VelPDMDHString& value);

  VelPDMDHString key_;
  VelPDMDHString value_;
  VelPDMDHDatumList children_;
};
