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
// Storage: Parse keeps the text it reads whole, in one block owned by the
// datum it was called on, and makes every datum of the tree in that block
// with its key and value as byte ranges of the text. A key or value becomes
// a VelPDMDHString of its own only when GetKey or GetValue asks for it (the
// views KeyView and ValueView never make one). So loading a map costs no
// allocation per member, and the tree takes a few times its text. A datum is
// not for use from two threads at once, not even for reading.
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

#include <cstddef>
#include <string_view>

class VelPDMDHDatumArena;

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

  // The value field itself: changes through it change the datum (and count
  // as a change, see ChangeCount).
  VelPDMDHString& GetValue();
  const VelPDMDHString& GetValue() const { return Materialize().value; }
  const VelPDMDHString& GetKey() const { return Materialize().key; }
  // The bytes of the key and of the value, valid until the datum changes or
  // goes.
  std::string_view KeyView() const {
    return texts_ ? std::string_view(texts_->key.ToCharString(), texts_->key.Size())
                  : std::string_view(keyBytes_, keyLength_);
  }
  std::string_view ValueView() const {
    return texts_ ? std::string_view(texts_->value.ToCharString(), texts_->value.Size())
                  : std::string_view(valueBytes_, valueLength_);
  }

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

  // A count that rises with every change of any datum of the process: each
  // AddChild, SetMemberValue, Parse, non-const GetValue and destruction.
  // While it stands still, no tree has changed, so what was worked out from a
  // tree still holds.
  static unsigned long long ChangeCount();

  // Builds the children from the value text (see VelPDMDHDatumParse.cpp for
  // the grammar and for what text that breaks it builds), as from the text
  // compacted by RemoveJsonWhitespace. Meant for a datum whose value holds
  // unparsed text and that has no children yet.
  void Parse();

  // Replaces out by the multi-line map text of the tree rooted at this datum,
  // the root of a design map: only the eight map sections are written, each
  // in its fixed layout (VelPDMDHDatumSerialize.cpp).
  void Serialize(VelPDMDHString& out) const;
  // Replaces out by the text that Serialize writes with RemoveJsonWhitespace
  // applied to it, made in one pass.
  void SerializeCompact(VelPDMDHString& out) const;
  // Appends the compact member list: "key":"value" for each child, separated
  // by commas. A child that is a container is written with its empty value.
  void SerializeMembers(VelPDMDHString& out) const;
  // Appends this datum as a compact named array:
  // "key":[{members},{members},...].
  void SerializeCompactArray(VelPDMDHString& out) const;

 private:
  // The key and value as strings of their own, and the blocks of the texts
  // this datum parsed.
  struct Texts {
    VelPDMDHString key;
    VelPDMDHString value;
    VelPDMDHDatumArena* arenas = nullptr;  // owned
  };
  // Writes the map layout through a sink (VelPDMDHDatumSerialize.cpp).
  struct Layout;
  // The size of the texts this datum parsed.
  std::size_t ParsedTextSize() const;

  // A datum made by Parse in the block of its text: key and value are byte
  // ranges of that text.
  VelPDMDHDatum(const char* key, unsigned int keyLength, const char* value, unsigned int valueLength);
  // Raises ChangeCount.
  static void CountChange();
  // The texts as strings, made from the byte ranges on first use.
  Texts& Materialize() const;
  // Destroys the subtree, then (after it) the blocks that datums of the
  // subtree parsed into.
  void DestroyChildren();

  static VelPDMDHDatum* FindChildBytes(const VelPDMDHDatum* datum, const char* key,
                                       unsigned int keyLength);
  static VelPDMDHDatum* FindElementBytes(const VelPDMDHDatum* datum, const char* key,
                                         unsigned int keyLength, const VelPDMDHString& value);

  const char* keyBytes_;
  const char* valueBytes_;
  mutable Texts* texts_;  // owned; none while key and value are byte ranges
  VelPDMDHDatumList children_;
  unsigned int valueLength_;
  unsigned int keyLength_ : 31;
  unsigned int inArena_ : 1;  // made in a text block, which frees its memory
};
