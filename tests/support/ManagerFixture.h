// A map manager loaded with the initial map of MapTexts.h, and builders of
// compact record texts, for tests that compare whole map texts.
//
// Header-only: it needs the map model's headers, which only the model's test
// targets see.
#pragma once

#include "MapTexts.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHString.h"

#include <gtest/gtest.h>

#include <string>

inline std::string Text(const VelPDMDHString& s) { return std::string(s.ToCharString(), s.Size()); }

inline VelPDMDHString Bytes(const std::string& bytes) {
  return VelPDMDHString(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// The compact map text, or "<no map>" when none is loaded.
inline std::string MapText(VelPDMDHJsonManager& map) {
  const char* text = map.ToCharacterString();
  return text ? std::string(text) : std::string("<no map>");
}

// A node record with "on" "y", empty modification fields and "status" "none".
inline std::string NodeRecord(const std::string& id, const std::string& name, const std::string& imageUrl,
                              const std::string& rmbMenu, const std::string& type, const std::string& desc,
                              const std::string& createdBy, const std::string& createdDate) {
  return "{\"id\":\"" + id + "\",\"on\":\"y\",\"name\":\"" + name + "\",\"imageurl\":\"" + imageUrl +
         "\",\"rmbmenu\":\"" + rmbMenu + "\",\"type\":\"" + type + "\",\"desc\":\"" + desc +
         "\",\"createdby\":\"" + createdBy + "\",\"createddate\":\"" + createdDate +
         "\",\"modifiedby\":\"\",\"modifieddate\":\"\",\"status\":\"none\"}";
}

inline std::string ConnectionRecord(const std::string& id, const std::string& src, const std::string& trg,
                                    const std::string& type) {
  return "{\"id\":\"" + id + "\",\"on\":\"y\",\"src\":\"" + src + "\",\"trg\":\"" + trg + "\",\"type\":\"" +
         type + "\"}";
}

inline std::string PropertiesRecord(const std::string& id, const std::string& productId,
                                    const std::string& repId, const std::string& repTime,
                                    const std::string& vault, const std::string& saveTimeStamp) {
  return "{\"id\":\"" + id + "\",\"productid\":\"" + productId + "\",\"repid\":\"" + repId +
         "\",\"reptime\":\"" + repTime + "\",\"vault\":\"" + vault +
         "\",\"savetimestampafterpreviousconceptpoint\":\"" + saveTimeStamp + "\"}";
}

// The text with the content of the array after "<section>":[ replaced.
inline std::string WithSection(std::string text, const std::string& section, const std::string& content) {
  const std::string opening = "\"" + section + "\":[";
  const std::string::size_type start = text.find(opening);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no section " << section;
    return text;
  }
  const std::string::size_type first = start + opening.size();
  // Sections hold records only, whose values are quoted texts: the first "]"
  // that follows "}" or "[" closes the array.
  std::string::size_type last = first;
  while ((last = text.find(']', last)) != std::string::npos && text[last - 1] != '}' && text[last - 1] != '[')
    ++last;
  return text.replace(first, last - first, content);
}

// The text without the section "<section>":[...] and the comma after it.
// The text with the settings member "error" (empty in the text) given the value.
inline std::string WithError(std::string text, const std::string& error) {
  const std::string empty = "\"error\":\"\"";
  const std::string::size_type at = text.find(empty);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no empty error setting";
    return text;
  }
  return text.replace(at, empty.size(), "\"error\":\"" + error + "\"");
}

inline std::string WithoutSection(std::string text, const std::string& section) {
  text = WithSection(text, section, "");
  const std::string piece = "\"" + section + "\":[],";
  const std::string::size_type start = text.find(piece);
  if (start != std::string::npos) text.erase(start, piece.size());
  return text;
}

// The initial map (as the default InitialMapArgs give it) loaded with
// SetToString, as the branch workflow loads a stored map.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Load(CompactInitialMapText(args)); }

  void Load(const std::string& text) { map.SetToString(Bytes(text), VelPDMDHString(), VelPDMDHString()); }

  // The initial map text with the three growing sections replaced.
  std::string Expected(const std::string& nodes, const std::string& connections,
                       const std::string& properties) const {
    std::string text = CompactInitialMapText(args);
    text = WithSection(text, "nodes", nodes);
    text = WithSection(text, "connections", connections);
    return WithSection(text, "nodeproperties", properties);
  }

  InitialMapArgs args;
  VelPDMDHJsonManager map;
};
