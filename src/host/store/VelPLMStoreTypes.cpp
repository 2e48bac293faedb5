// The helpers of the store's types that every backend shares.
#include "VelPLMStoreTypes.h"

#include <unordered_set>

// The escape character is itself escaped, so it too matches literally: with '!' as escape, "5%!"
// becomes "5!%!!".
std::string VelPLMLikeEscape(const std::string& text, char escape) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == escape) out.push_back(escape);
    out.push_back(c);
  }
  return out;
}

// Stops at the first problem; an empty result means none. Names compare byte for byte, so "Name"
// and "name" are distinct.
std::string VelPLMAttributesProblem(const VelPLMAttributes& attributes) {
  std::unordered_set<std::string> names;
  for (const auto& attribute : attributes) {
    if (attribute.first.empty()) return "an attribute name is empty";
    if (!names.insert(attribute.first).second) return "the attribute \"" + attribute.first + "\" is given twice";
  }
  return std::string();
}
