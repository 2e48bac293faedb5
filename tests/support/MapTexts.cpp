/*
 * Assembles the JSON text of a one-node map by plain concatenation, in the order in which the
 * members stand in the map. Both public functions run the same builder and differ only in a flag
 * for the spaces outside quotes, so the two texts cannot drift apart in content. The arguments go
 * in unescaped: a value holding a quote or backslash must arrive already escaped.
 */
#include "MapTexts.h"

namespace {

std::string MenuEntry(const std::string& id, const std::string& text, const std::string& icon,
                      bool compact) {
  // Entry "0" is the separator and ends after its icon; the others also carry a command flag and a
  // node limit, with one space before them when not compact.
  std::string entry = "{\"id\":\"" + id + "\",\"text\":\"" + text + "\",\"icon\":\"" + icon + "\"";
  if (id != "0") entry += std::string(",") + (compact ? "" : " ") + "\"externalcommand\":\"no\",\"maxnodes\":\"1\"";
  return entry + "}";
}

std::string Build(const InitialMapArgs& a, bool compact) {
  const std::string gap = compact ? "" : " ";
  std::string t;
  t += "{\"settings\":{\"format\":\"2\",\"refresh\":\"full\",\"direction\":\"south\",\"treetype\":\"balanced\",\"path\":\"";
  t += a.path;
  t += "\",\"error\":\"\",\"readonly\":\"\"},\"nodes\":[{\"id\":\"1\",\"on\":\"y\",\"name\":\"";
  t += a.name;
  t += "\",\"imageurl\":\"";
  t += a.imageUrl;
  t += "\",\"rmbmenu\":\"1\",\"type\":\"leaf\",\"desc\":\"";
  t += a.description;
  t += "\",\"createdby\":\"\",\"createddate\":\"\",\"modifiedby\":\"\",\"modifieddate\":\"\",\"status\":\"none\"}],\"connections\":[],\"rmbmenuitems\":[";
  const char* icons[8] = {"DovUiPDMViewReadOnly.png",     "DovUiPDMViewReadOnly.png",
                          "DovUiPDMCreateBranch.png",     "DovUiPDMAddViewComment.png",
                          "DovUiPDMAddViewComment.png",   "DovUiPDMCreateDesignPoint.png",
                          "DovUiPDMOpenModel.png",        "UmoLifecycleNexavoNodeProperties.png"};
  // menuText has no text for the separator, hence the shift by one: entry 1 takes menuText[0] and
  // entry 7 takes menuText[6].
  for (int i = 0; i < 8; ++i) {
    if (i) t += ",";
    t += MenuEntry(std::to_string(i), i == 0 ? "Separator" : a.menuText[i - 1], icons[i], compact);
  }
  t += "],\"rmbmenu\":[";
  t += "{\"id\":\"1\",\"rmbitems\":[{\"item\":\"6\"},{\"item\":\"2\"},{\"item\":\"5\"},{\"item\":\"0\"},{\"item\":\"3\"}]},";
  t += "{\"id\":\"2\",\"rmbitems\":[{\"item\":\"1\"},{\"item\":\"2\"},{\"item\":\"0\"},{\"item\":\"7\"},{\"item\":\"3\"}]}";
  t += "],\"people\":[],\"comments\":[],\"nodeproperties\":[{\"id\":\"1\",\"productid\":\"";
  t += a.productId;
  t += "\",\"repid\":\"";
  t += a.repId;
  t += "\",\"reptime\":\"";
  t += a.repTime;
  t += "\",\"vault\":\"normal\"" + gap + ",\"savetimestampafterpreviousconceptpoint\":\"\"}]}";
  return t;
}

}  // namespace

std::string InitialMapText(const InitialMapArgs& args) { return Build(args, false); }
std::string CompactInitialMapText(const InitialMapArgs& args) { return Build(args, true); }
