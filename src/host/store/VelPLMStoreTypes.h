// The records that the PLM database hands in and out (VelPLMStore).
// Every text is UTF-8; every byte field may hold any bytes.
#pragma once

#include "VelHRESULT.h"

#include <string>
#include <utility>
#include <vector>

// Text attributes of a PLM object as name/value pairs. Read back in name
// order (byte order of the UTF-8 names).
using VelPLMAttributes = std::vector<std::pair<std::string, std::string>>;

// The fixed part of a PLM object.
struct VelPLMObjectInfo {
  std::string id;        // physical id: 32 lower-case hexadecimal characters
  std::string type;      // PLM type name
  std::string created;   // UTC, "YYYY-MM-DDTHH:MM:SS.uuuuuuZ"
  std::string modified;  // UTC, same form, of the last save
  std::string stamp;     // modification stamp of the last save
};

// One representation instance aggregated by a product reference.
struct VelPLMRepInstance {
  std::string id;                 // the instance's own physical id
  std::string representationId;   // the representation reference it names
};

// A kept past state of a representation.
struct VelPLMIteration {
  std::string representationId;
  std::string stamp;     // the modification stamp the state had when it was current
  std::string modified;  // UTC date of the save that made the state
  std::string saved;     // UTC date at which it was replaced
  bool manual = false;
};

// The process that holds a document's reservation (VelPLMStore::Reserve).
struct VelPLMHolder {
  std::string login;    // the reserving user; empty when the document is free
  std::string machine;  // the holder process's machine; empty when not known
  int pid = 0;          // the holder process's id on that machine; 0 when not known
  std::string since;    // UTC date at which the login last took the reservation
};

// Why a reservation was taken over from its holder.
enum class VelPLMTakeoverReason {
  HolderGone,  // the holder process no longer ran on its machine
  TimedOut,    // the reservation was older than the reservation timeout
};

// One reservation taken over from another user (VelPLMStore::ListTakeovers).
struct VelPLMTakeover {
  std::string documentId;
  std::string date;  // UTC date of the takeover
  VelPLMHolder by;   // who took it (their since is date)
  VelPLMHolder from; // the holder it was taken from, as recorded then
  VelPLMTakeoverReason reason = VelPLMTakeoverReason::TimedOut;
};

struct VelPLMPerson {
  std::string login;
  std::string name;
  std::string picture;  // image bytes, possibly empty
};

// A search for objects of one type by one attribute, with the wildcards of
// SQL LIKE: "%" any run of characters, "_" one character (a code point, also
// when its UTF-8 form takes several bytes). Every other character matches
// only itself: object names are exact, so letter case counts (in every
// script) and nothing is folded or normalised. With escape set (not '\0', an
// ASCII character), the escape character makes the next character literal;
// an escape character that ends the pattern matches nothing.
struct VelPLMSearch {
  std::string type;
  std::string attribute;
  std::string pattern;
  char escape = '\0';
  int limit = 100;  // at most this many results, 1 or more
};

// A search for objects of one type whose attribute is exactly one of several
// values: every byte compared, so letter case counts and "%", "_", "*" and
// the like are plain characters. The search by many names of a look-up of
// components, made in one database call instead of one per name.
struct VelPLMValuesSearch {
  std::string type;
  std::string attribute;
  std::vector<std::string> values;  // a value given twice counts once
  int limit = 100;                  // at most this many results, 1 or more
};

// text with every "%", "_" and escape character preceded by escape, so that
// a search pattern built from it matches it literally.
std::string VelPLMLikeEscape(const std::string& text, char escape);

// What makes attributes unfit to be written, as a backend's message says it
// ("an attribute name is empty", "the attribute "x" is given twice"); the
// empty text when every name is usable and given once.
std::string VelPLMAttributesProblem(const VelPLMAttributes& attributes);

// The failure codes of the PLM database beyond the common ones
// (VEL_E_PLM_RESERVED_BY_OTHER, VEL_E_PLM_NOT_HOLDER) are host results, in
// VelHRESULT.h, since the session's callers tell them apart too.
