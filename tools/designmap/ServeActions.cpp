/*
 * Answers the requests of a page that shows one product's design map. Map hands out the text, or a
 * short "unchanged" when the page's stamp still matches, and Act picks the method for an action
 * and adds the resulting map to its answer. The actions bring the map held by Manager() up to date
 * and check the node or comment number against a fresh reading before they go on. Failures travel
 * as exceptions to Act, which turns them into a message and a status. product_ is the state kept
 * between requests; Open replaces it.
 */
#include "ServeActions.h"

#include "MapView.h"
#include "ShapeFiles.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include "VelError.h"
#include "VelFilePath.h"
#include "VelIPLMComponent.h"
#include "VelPDMDHUtils.h"
#include "VelPLMSession.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// A field of the request as text: a string as it is, a number in decimal;
// empty when it is missing or of another type.
std::string Field(const nlohmann::json& request, const char* name) {
  const auto found = request.find(name);
  if (found == request.end()) return std::string();
  if (found->is_string()) return found->get<std::string>();
  // The JSON parser stores whole numbers without a sign as unsigned: 7 gives "7", while -7 and 7.5
  // fall through to the empty string.
  if (found->is_number_unsigned()) return std::to_string(found->get<unsigned long long>());
  return std::string();
}

// Only a JSON true counts; the string "true" or the number 1 is taken as false.
bool Flag(const nlohmann::json& request, const char* name) {
  const auto found = request.find(name);
  return found != request.end() && found->is_boolean() && found->get<bool>();
}

// The stamp is computed from the same bytes that are returned, so a stamp and a text from one call
// belong together.
std::string MapText(std::string* stamp = nullptr) {
  VelUnicodeString text, documentStamp;
  if (FAILED(Manager().GetCurrentMap(text, documentStamp))) Fail("NoMapLoaded");
  const std::string bytes = text.ToUTF8();
  if (stamp) *stamp = PageStamp(documentStamp.ToUTF8(), bytes);
  return bytes;
}

MapView ReadMap(const std::string& text) {
  MapView map;
  if (!map.Read(text)) Fail("NoMapLoaded");
  return map;
}

// Brings the map held up to date with the stored document, as each run of
// the tool starts from the stored map: the page's node numbers are those
// of the map it was last shown.
void UpdateMap() {
  // What the call reports is not used, since callers read the map text afresh afterwards.
  bool changed = false, second = false;
  Manager().UpdateCurrentMap(changed, second);
}

VelIPLMComponent_var Component(const std::string& id) {
  VelIPLMComponent_var component;
  if (FAILED(VelPLMSession::Get().Bind(id, component)) || component.Get() == nullptr) {
    Fail("DatabaseUnusable", {VelPLMSession::Get().LastError()}, "CheckDatabase");
  }
  return component;
}

// The product a node belongs to (this one, or the product of a design
// branch), with its identity as the manager takes it.
CurrentProduct ProductOfNode(const MapNode& node) {
  // An empty physical id means the product named by the node's history id can no longer be found.
  const std::string physical = PhysicalIdOfProduct(node.productId);
  if (physical.empty()) Fail("NodeProductGone", {node.id, ProductOfHistoryId(node.productId)});
  // "DmProduct@@name@@revision": the revisions of the name, of which the
  // one with this physical id.
  const std::size_t first = node.productId.find("@@");
  // For "DmProduct@@pump@@B" first is 9 and second is 15, so the name is the 15 - 9 - 2 = 4
  // characters from position 11, "pump". Without a second "@@" the count is huge and substr stops
  // at the end of the text; without a first one the whole id is taken as the name.
  const std::size_t second = first == std::string::npos ? first : node.productId.find("@@", first + 2);
  const std::string name = first == std::string::npos ? node.productId
                                                       : node.productId.substr(first + 2, second - first - 2);
  std::vector<VelPLMProductInfo> found;
  if (FAILED(Authoring().FindProducts(name, found))) {
    Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  }
  CurrentProduct product;
  for (VelPLMProductInfo& candidate : found) {
    // The revisions share the name, so the physical id decides. If none matches, info.id stays
    // empty, which is tested after the loop.
    if (candidate.id == physical) product.info = std::move(candidate);
  }
  if (product.info.id.empty()) Fail("NodeProductGone", {node.id, ProductOfHistoryId(node.productId)});
  const std::string label = ProductLabel(product.info);
  const VelIPLMComponent_var component = Component(product.info.id);
  VelUnicodeString stamp, shapeTitle;
  // The manager's calls need the history id, representation id and time, which the product record
  // found above does not supply. stamp and shapeTitle are there only because the calls return
  // them.
  if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(component, product.id, stamp, product.title)) ||
      FAILED(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(component, product.repId, product.repTime,
                                                               shapeTitle))) {
    Fail("ProductUnreadable", {label}, "CheckDatabase");
  }
  return product;
}

// The title of the next design point when the page gives none: the one the
// library gives a design point it makes by itself.
std::string NextPointTitle() {
  // The number is the nodes beyond one for each product, plus one: 5 nodes of 2 products give 5 -
  // 2 + 1 = 4. The counts are those of the map held, so the callers run UpdateMap first.
  int nodes = 0, products = 0;
  Manager().GetTotalNumNodes(nodes);
  Manager().GetNumProducts(products);
  return ToolText("ConceptPoint.TitleTextPrefix") + " " + std::to_string(nodes - products + 1);
}

// The library's own message goes first when it gave one. Otherwise the caller's error code is used
// with the HRESULT, which may be a success code when the call succeeded but reported that nothing
// was made.
[[noreturn]] void FailChange(const VelUnicodeString& message, const char* own, const std::string& label,
                             HRESULT hr) {
  if (!message.IsEmpty()) FailWithText("CannotSaveProductMap", message.ToUTF8());
  Fail(own, {label, HexResult(hr)});
}

void CheckCommentText(const std::string& text) {
  // Starting from true makes an empty text count as blank too. Any byte other than these four
  // whitespace characters makes the text acceptable.
  bool blank = true;
  for (unsigned char c : text) blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  if (blank) FailUsage("EmptyComment");
}

std::string PersonName(const VelPLMPersonInfo& person) { return person.name.empty() ? person.login : person.name; }

}  // namespace

std::string PageStamp(const std::string& documentStamp, const std::string& text) {
  // FNV-1a: a change of the text is all it must tell.
  unsigned long long hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // 64 bits make 16 hex digits, and the 17th place is for the terminating zero. The stamp joins
  // both parts, so it changes with the document stamp as well as with the text.
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", hash);
  return documentStamp + "~" + digest;
}

nlohmann::json ServedMap::Map(const std::string& since) {
  UpdateMap();
  std::string stamp;
  const std::string text = MapText(&stamp);
  // An empty since, as from a page that has no map yet, always gets the full text.
  if (!since.empty() && since == stamp) return {{"unchanged", true}, {"stamp", stamp}};
  const MapView map = ReadMap(text);
  const auto readonly = map.Settings().find("readonly");
  // With exceptions turned off, text that is no JSON comes back as discarded, and the page then
  // gets null as the user.
  nlohmann::json user = nlohmann::json::parse(Manager().LoginDataOfCurrentUser().ToUTF8(), nullptr, false);
  if (user.is_discarded()) user = nullptr;
  return {{"map", text},
          {"stamp", stamp},
          {"user", user},
          {"readonly", readonly != map.Settings().end() && readonly->second == "true"}};
}

// Returns quietly unless the map's "readonly" setting is "true". Otherwise it throws with the most
// telling reason: held by another user, then a space without write access, then a general message.
void ServedMap::RequireWritable() const {
  const MapView map = ReadMap(MapText());
  const auto readonly = map.Settings().find("readonly");
  if (readonly == map.Settings().end() || readonly->second != "true") return;
  const std::string label = ProductLabel(product_.info);
  // These starting values mean "no reason found", so a query that fails leads on to the next
  // reason and does not invent one.
  bool locked = false, writeable = true;
  const VelIPLMComponent_var component = Component(product_.info.id);
  if (SUCCEEDED(VelPDMDHUtils::IsDesignedMapLockedByOther(component, locked)) && locked) {
    throw ToolFailure("ReadOnly", ToolText("Tool.Serve.ReadOnlyHeld", {label}), std::string());
  }
  if (SUCCEEDED(VelPDMDHUtils::IsCurrentCollabSpaceWriteable(writeable)) && !writeable) {
    throw ToolFailure("ReadOnly", ToolText("Tool.Serve.ReadOnlySpace", {label}), std::string());
  }
  throw ToolFailure("ReadOnly", ToolText("Tool.Serve.ReadOnly", {label}), std::string());
}

// status tells how the request was handled, "ok" whether the action succeeded. A refusal, such as
// a node that is not live, keeps 200 with ok false; an unknown action gives 400 and an unexpected
// error 500.
nlohmann::json ServedMap::Act(const nlohmann::json& request, int& status) {
  status = 200;
  nlohmann::json answer;
  // A request that is no JSON object gets an empty action and so ends in the unknown-action
  // branch.
  const std::string action = request.is_object() ? Field(request, "action") : std::string();
  try {
    if (action == "point") {
      answer = Point(request);
    } else if (action == "branch") {
      answer = Branch(request);
    } else if (action == "comment") {
      answer = Comment(request);
    } else if (action == "editcomment") {
      answer = EditComment(request);
    } else if (action == "open") {
      answer = Open(request);
    } else if (action == "past") {
      answer = Past(request);
    } else if (action == "properties") {
      answer = Properties(request);
    } else {
      status = 400;
      answer = {{"ok", false}, {"message", ToolText("Tool.Serve.UnknownAction", {Printable(action)})}};
    }
    if (status == 200) {
      answer["ok"] = true;
      Out().Line(Printable(answer.value("message", std::string())));
    }
  } catch (const ToolFailure& failure) {
    answer = {{"ok", false}, {"message", failure.Message()}};
  } catch (const VelError& error) {
    status = 500;
    answer = {{"ok", false}, {"message", ToolText("Tool.Error.Unexpected", {error.what()})}};
  } catch (const std::exception& error) {
    status = 500;
    answer = {{"ok", false}, {"message", ToolText("Tool.Error.Unexpected", {error.what()})}};
  }
  // The map is added after failures as well, because an action may have brought it up to date
  // before it was refused. The page can then redraw from the answer without asking again.
  try {
    std::string stamp;
    answer["map"] = MapText(&stamp);
    answer["stamp"] = stamp;
  } catch (const ToolFailure&) {
    // No map held: the answer says what failed without one.
  }
  return answer;
}

// Freezes the live node n as a design point. The product is the one the node belongs to, which on
// a design branch differs from product_, so the lock and the live node are looked up for that
// owner.
nlohmann::json ServedMap::Point(const nlohmann::json& request) {
  const unsigned n = ParseNumber(Field(request, "node"), "Node");
  RequireWritable();
  const VelPLMPersonInfo person = CurrentPerson();
  UpdateMap();
  const MapView map = ReadMap(MapText());
  const MapNode& node = RequireNode(map, n, product_);
  CurrentProduct owner = ProductOfNode(node);
  const std::string label = ProductLabel(owner.info);
  RequireMapNotHeldByOther(owner);
  const int live = Manager().GetProductNodeNumber(owner.id, owner.repId);
  // Zero means no live node. It is ruled out before the cast to unsigned in the comparison below.
  if (live == 0) Fail("NoLiveNode", {label});
  // A design point freezes the live state; a node already frozen has none
  // to give.
  if (static_cast<unsigned>(live) != n) {
    throw ToolFailure("NotLive", ToolText("Tool.Serve.NotLive", {"#" + node.id, label, "#" + std::to_string(live)}),
                      std::string());
  }

  const std::string title = Field(request, "title");
  VelUnicodeString pointTitle((title.empty() ? NextPointTitle() : title).c_str());
  VelUnicodeString pointDescription(Field(request, "description").c_str());
  bool created = false, mapChanged = false, second = false, unchanged = false, isLeaf = false;
  VelUnicodeString message;
  const HRESULT hr = Manager().CreateDesignPoint(owner.id, pointTitle, true, owner.repId, owner.repTime,
                                                 pointDescription, created, mapChanged, second, unchanged, isLeaf,
                                                 message);
  // "Nothing changed" is tested before the result code, so that it gets its own message and not
  // the general failure.
  if (unchanged) Fail("NothingChanged", {label});
  if (FAILED(hr) || !created || !message.IsEmpty()) FailChange(message, "PointFailed", label, hr);

  const MapView after = ReadMap(MapText());
  // The node that was live is now the design point, so its old number is returned as "point". The
  // node count after the change serves as the number of the newest node.
  return {{"message", ToolText("Tool.Point.Made", {"#" + std::to_string(live), pointTitle.ToUTF8(),
                                                   PersonName(person), "#" + std::to_string(after.Nodes().size())})},
          {"point", live}};
}

// Starts a new product from node n, either from the state the node recorded or, with "current" or
// on a live node, from the owner's live state.
nlohmann::json ServedMap::Branch(const nlohmann::json& request) {
  const unsigned n = ParseNumber(Field(request, "node"), "Node");
  const std::string name = Field(request, "name");
  for (unsigned char c : name) {
    // The name goes into a history id whose parts are split at "@@", so '@' is refused. An empty
    // name passes here and gets a default below.
    if (c == '@' || c < 0x20 || c == 0x7F) FailUsage("BadBranchName", {Printable(name)});
  }
  RequireWritable();
  const VelPLMPersonInfo person = CurrentPerson();
  UpdateMap();
  const MapView before = ReadMap(MapText());
  const MapNode& node = RequireNode(before, n, product_);
  CurrentProduct owner = ProductOfNode(node);
  const std::string label = ProductLabel(owner.info);
  const int live = Manager().GetProductNodeNumber(owner.id, owner.repId);
  // Branching from a live node is branching from its current state.
  const bool currentState = Flag(request, "current") || node.leaf;
  // A live node is needed only when branching from the current state; a frozen node carries its
  // own state.
  if (currentState && live == 0) Fail("NoLiveNode", {label});
  RequireMapNotHeldByOther(owner);

  VelUnicodeString fallback(NextPointTitle().c_str());
  VelUnicodeString description(Field(request, "description").c_str());
  // Without a name, a branch of "pump" is called "pump-branch".
  const VelUnicodeString branchName((name.empty() ? owner.info.name + "-branch" : name).c_str());
  // With "current" set, the live node replaces the one asked for: a request for node 2 while node
  // 5 is live branches from 5.
  VelUnicodeString from((currentState ? std::to_string(live) : node.id).c_str());
  bool branched = false, mapChanged = false, second = false, previousPoint = false;
  VelUnicodeString message;
  const HRESULT hr = Manager().CreateDesignBranch(from, true, currentState, fallback, description, branchName,
                                                  branched, mapChanged, second, previousPoint, message);
  if (FAILED(hr) || !branched || !message.IsEmpty()) FailChange(message, "BranchFailed", label, hr);

  const MapView map = ReadMap(MapText());
  // The newest node stands last in document order, so back() is the branch just made.
  const MapNode& made = map.Nodes().back();
  const MapNode* parent = map.FindNode(made.parent);
  std::string text = ToolText("Tool.Branch.Made", {ProductOfHistoryId(made.productId), "#" + made.id,
                                                   parent ? "#" + parent->id + " " + parent->name : "-"});
  if (previousPoint) text += " " + ToolText("Tool.Branch.Unchanged", {label});
  // The branch itself adds one node. Going from 4 nodes to 6 means that the live state was first
  // frozen as a design point, and the old live number is now that point's.
  if (currentState && map.Nodes().size() > before.Nodes().size() + 1) {
    text += " " + ToolText("Tool.Branch.PointFirst", {"#" + std::to_string(live)});
  }
  return {{"message", text}, {"branch", ProductOfHistoryId(made.productId)}, {"made", std::atoi(made.id.c_str())}};
}

nlohmann::json ServedMap::Comment(const nlohmann::json& request) {
  const unsigned n = ParseNumber(Field(request, "node"), "Node");
  const std::string text = Field(request, "text");
  CheckCommentText(text);
  RequireWritable();
  CurrentPerson();
  UpdateMap();
  // The map takes a comment for any node number; one for a node that is not
  // there would hang on nothing.
  RequireNode(ReadMap(MapText()), n, product_);
  // Comments belong to the map being served, so the lock is checked for product_ and not for the
  // node's own product.
  RequireMapNotHeldByOther(product_);

  VelUnicodeString message;
  const HRESULT hr = Manager().AddComment(static_cast<int>(n), VelUnicodeString(text.c_str()), message);
  if (FAILED(hr)) FailChange(message, "CommentFailed", ProductLabel(product_.info), hr);
  const MapView map = ReadMap(MapText());
  // The new comment is read back from the map, which supplies its number and its author's name for
  // the message.
  const MapComment& made = map.Comments().back();
  return {{"message", ToolText("Tool.Comment.Added", {"#" + made.id, "#" + std::to_string(n), map.AuthorOf(made)})},
          {"comment", std::atoi(made.id.c_str())}};
}

// Changes the text of a comment if the current person wrote it. Logins are compared, not display
// names, since two persons may share a name and a person without one is shown by login.
nlohmann::json ServedMap::EditComment(const nlohmann::json& request) {
  const unsigned n = ParseNumber(Field(request, "comment"), "Comment");
  const std::string text = Field(request, "text");
  CheckCommentText(text);
  RequireWritable();
  const VelPLMPersonInfo person = CurrentPerson();
  const std::string label = ProductLabel(product_.info);
  UpdateMap();
  const MapView before = ReadMap(MapText());
  // comment points into before, so before must stay in scope until the message is built; the node
  // number in the message comes from there.
  const MapComment* comment = before.FindComment(std::to_string(n));
  if (!comment) Fail("UnknownComment", {std::to_string(n), label, std::to_string(before.Comments().size())});
  // A comment stays in its author's name.
  if (before.AuthorLoginOf(*comment) != person.login) {
    Fail("NotYourComment", {std::to_string(n), Printable(before.AuthorOf(*comment))});
  }
  RequireMapNotHeldByOther(product_);

  bool changed = false, second = false;
  VelUnicodeString message;
  const HRESULT hr = Manager().EditComment(VelUnicodeString(std::to_string(n).c_str()),
                                           VelUnicodeString(text.c_str()), changed, second, message);
  if (FAILED(hr)) FailChange(message, "CommentFailed", label, hr);
  return {{"message", ToolText("Tool.Comment.Edited", {"#" + std::to_string(n), "#" + comment->node})},
          {"comment", n}};
}

// Makes the product of the chosen node the one being served. Afterwards the write and lock checks
// and the labels of later actions refer to the new product_.
nlohmann::json ServedMap::Open(const nlohmann::json& request) {
  const unsigned n = ParseNumber(Field(request, "node"), "Node");
  UpdateMap();
  const MapNode& node = RequireNode(ReadMap(MapText()), n, product_);
  const CurrentProduct owner = ProductOfNode(node);
  // The revision always, so that a name with several revisions is no
  // question.
  product_ = SelectProduct(owner.info.name + "@" + owner.info.revision);
  return {{"message", ToolText("Tool.Serve.Opened", {ProductLabel(product_.info)})},
          {"product", ProductLabel(product_.info)}};
}

// Writes the shape that node n stands for to a file and returns its path. A live node gives the
// product's current shape, a frozen one the iteration recorded in its repTime.
nlohmann::json ServedMap::Past(const nlohmann::json& request) {
  const unsigned n = ParseNumber(Field(request, "node"), "Node");
  const std::string format = Field(request, "format").empty() ? std::string("stl") : Field(request, "format");
  // Only these two words pass, so the format can be used below as the file extension as it is.
  if (format != "stl" && format != "obj") FailUsage("BadShapeOutput", {Printable(format)});
  UpdateMap();
  const MapView map = ReadMap(MapText());
  const MapNode& node = RequireNode(map, n, product_);
  const std::string productId = PhysicalIdOfProduct(node.productId);
  if (productId.empty()) Fail("NodeProductGone", {node.id, ProductOfHistoryId(node.productId)});
  std::string state;
  if (!node.leaf) {
    // A frozen node: the host opens the iteration it records.
    VelUnicodeString id(node.id.c_str());
    const HRESULT hr = Manager().OpenNonLeafNode(id);
    if (FAILED(hr)) Fail("CannotOpenState", {node.id, HexResult(hr)});
    // The recorded time picks the stored iteration. For a live node state stays empty.
    state = node.repTime;
  }
  VelTriangleMesh shape;
  if (FAILED(Authoring().GetProductShape(productId, state, shape))) {
    Fail("CannotOpenState", {node.id, Authoring().LastError()});
  }
  // A name of our own in the scratch folder, whatever the map's texts hold.
  const std::string file = VelFilePath::NativeForm(VelPDMDHUtils::GetDesignMapFilePath()) + "/node-" +
                           std::to_string(n) + "-state." + format;
  WriteShapeFile(shape, file, format == "obj" ? ShapeFormat::Obj : ShapeFormat::Stl, true);
  return {{"message", ToolText(node.leaf ? "Tool.Open.Current" : "Tool.Open.Past",
                               {"#" + node.id, node.name, file, std::to_string(shape.TriangleCount())})},
          {"file", file}};
}

// Collects what the manager holds on one node, for showing; it changes nothing beyond bringing the
// map up to date. RequireNode comes first, so that an unknown number is refused before the manager
// is asked about it.
nlohmann::json ServedMap::Properties(const nlohmann::json& request) {
  const unsigned n = ParseNumber(Field(request, "node"), "Node");
  UpdateMap();
  RequireNode(ReadMap(MapText()), n, product_);
  VelUnicodeString name, image, description, productId, repId, repTime, imageName, vault;
  bool on = false, isLeaf = false;
  int menu = 0;
  Manager().GetNodeData(static_cast<int>(n), name, image, on, menu, description);
  Manager().GetNodeIdentification(static_cast<int>(n), productId, repId, isLeaf, repTime, imageName, vault);
  return {{"message", ToolText("Tool.Serve.Properties", {"#" + std::to_string(n)})},
          {"node",
           {{"number", n},
            {"name", name.ToUTF8()},
            {"image", image.ToUTF8()},
            {"on", on},
            {"menu", menu},
            {"description", description.ToUTF8()},
            {"productId", productId.ToUTF8()},
            {"product", ProductOfHistoryId(productId.ToUTF8())},
            {"repId", repId.ToUTF8()},
            {"leaf", isLeaf},
            {"repTime", repTime.ToUTF8()},
            {"imageName", imageName.ToUTF8()},
            {"vault", vault.ToUTF8()}}}};
}
