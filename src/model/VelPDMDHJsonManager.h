// VelPDMDHJsonManager: one design map in memory.
//
// The map is a JSON object whose members are its sections, in this order in a
// new map:
//   "settings"        display and state settings (one record)
//   "nodes"           one record per product state
//   "connections"     parent-to-child links between nodes
//   "rmbmenuitems"    the entries that node context menus can show
//   "rmbmenu"         node context menus: an id and a list of entry ids
//   "people"          users who commented
//   "comments"        comments on nodes
//   "nodeproperties"  product and representation of each node
// All values are quoted texts. The manager owns the tree (a root datum with
// key "root" whose children are the sections) and a text buffer that receives
// the compact map text whenever the map is written out or logged.
//
// Every map operation is a member of this class. Operations return HRESULT
// and deliver values through reference out-parameters; outputs that an
// operation does not reach keep the caller's values. Absence is reported by
// none, the empty text, "0" or 0, never by an exception.
//
// Texts that reach the map from users and the PLM database are stored
// escaped (VelPDMDHString::MakeSafe), so that the map text stays valid
// whatever they hold. Product and representation identifiers and
// representation times travel raw, as the PLM database gives them: every
// operation that takes them matches them in their stored form, and
// GetNodeProperties and GetProduct hand them out raw again. Other texts
// (names, descriptions, image addresses, save time stamps, people, comments)
// are handed out as stored.
//
// A manager is used by one thread at a time. Managers are not copyable: a
// manager owns its tree exclusively.
//
// The sources are split by concern: VelPDMDHJsonManagerDocument.cpp (life,
// loading, output, error, state logging), VelPDMDHJsonManagerQueries.cpp,
// VelPDMDHJsonManagerGrowth.cpp, VelPDMDHJsonManagerComments.cpp (people and
// comments), VelPDMDHJsonManagerMenus.cpp (node context menus) and
// VelPDMDHJsonManagerRefresh.cpp (refresh and status flags).
//
// Answers are those of scans in document order that take the first match.
// The walks over node numbers work from lookups made once from the map and
// kept for later calls while no datum changes, so the image pass after a
// load (a few calls per product) stays linear in the size of the map.
#pragma once

#include "VelPDMDesignMapExport.h"
#include "VelPDMDHDatum.h"
#include "VelPDMDHString.h"

#include "VelHRESULT.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel_pdmdh {
class MapLookups;
}

class DESIGNMAP_API VelPDMDHJsonManager {
 public:
  // ---- Life -------------------------------------------------------------

  // No map; the text buffer is empty.
  VelPDMDHJsonManager();
  // Destroys the tree and the text buffer.
  ~VelPDMDHJsonManager();
  VelPDMDHJsonManager(const VelPDMDHJsonManager&) = delete;
  VelPDMDHJsonManager& operator=(const VelPDMDHJsonManager&) = delete;

  // The process-wide manager, made empty on the first call (safe against
  // concurrent first calls) and destroyed when the library is unloaded.
  static VelPDMDHJsonManager* GetDHJsonManager();

  // ---- Loading ----------------------------------------------------------

  // Replaces the map by the one in mapText (compacted first). When the map
  // has "settings": a non-empty path becomes its "path", a non-empty readonly
  // its "readonly" (both stored escaped), and "error" is emptied. Logs the
  // state before (when a map was loaded) and after.
  void SetToString(const VelPDMDHString& mapText, VelPDMDHString path, VelPDMDHString readonly);
  // The same, taking the text's bytes over instead of copying them: the map
  // keeps them as the text it was read from.
  void SetToString(VelPDMDHString&& mapText, VelPDMDHString path, VelPDMDHString readonly);
  // Whether mapText is a design map that SetToString can load whole. Read as
  // SetToString reads it (after compaction), the whole text must be one
  // JSON object of the map's syntax, nothing cut off and nothing after it
  // (a comma before its closing brace is allowed, as the map text writes one
  // after "settings" and "rmbmenu"), that holds "settings", "nodes",
  // "connections" and "nodeproperties". Each map section present must have
  // the shape that the map text writes back: "settings" one record, the
  // array sections arrays of records, "rmbmenu" an array of menus (an id and
  // a named array of records); a record is an object whose members are all
  // quoted texts. "rmbmenuitems", "rmbmenu", "people" and "comments" may be
  // missing; other members of the root may hold any value; no record member
  // is required. So a truncated document, trailing structure, another
  // program's JSON, the empty text and an array are not maps. One pass over
  // the text, nothing copied; loads nothing.
  static bool IsDesignMapText(const VelPDMDHString& mapText);
  // Replaces the map by the initial map of a product: one leaf node "1" with
  // name, image address and description, its node properties with product
  // id, representation id and time, the eight menu entries and two menus,
  // and "path" set to path (the default image folder address when path is
  // empty). Every argument is stored escaped.
  void SetToInitialString(const VelPDMDHString& name, const VelPDMDHString& imageUrl,
                          const VelPDMDHString& description, const VelPDMDHString& productId,
                          const VelPDMDHString& repId, const VelPDMDHString& repTime,
                          const VelPDMDHString& path);
  // Reads file (at most 10,000,000 bytes; an unreadable file reads as the
  // empty text) and loads it with SetToString(text, path, empty readonly).
  void FromFile(const char* file, const VelPDMDHString& path);

  // ---- Output -----------------------------------------------------------

  // The compact map text, or none when no map is loaded. The text lives in
  // the manager's buffer: it stays valid until the manager next writes that
  // buffer (any load, SetError, any logged change, or the next call).
  char* ToCharacterString();
  // Writes the same compact text into text (replacing its text), in the
  // block text holds when that is large enough: a caller that writes the
  // map again and again into one string keeps one block of the map's size.
  // False, and text empty, when no map is loaded.
  bool WriteCharacterString(VelPDMDHString& text);
  // Writes the map in its multi-line layout (UTF-8) to file; with no map
  // loaded an empty file is written.
  void ToFile(const char* file);

  // ---- Errors -----------------------------------------------------------

  // Sets the "error" setting to the escaped message (nothing when the map has
  // no "settings"); logs the state before and after when a map is loaded.
  void SetError(const VelPDMDHString& message);

  // ---- Queries ------------------------------------------------------------

  // The node's "name", "imageurl", "on", "rmbmenu", "type" and "desc".
  // S_OK, or E_FAIL with every output unchanged when the node is missing.
  HRESULT GetNodeData(const VelPDMDHString& nodeId, VelPDMDHString& name, VelPDMDHString& imageUrl,
                      VelPDMDHString& on, VelPDMDHString& rmbMenu, VelPDMDHString& type,
                      VelPDMDHString& description);
  // The node's "productid", "repid", "reptime" (all three raw) and "vault".
  // S_OK, or E_FAIL with every output unchanged when its node-properties
  // record is missing.
  HRESULT GetNodeProperties(const VelPDMDHString& nodeId, VelPDMDHString& productId,
                            VelPDMDHString& repId, VelPDMDHString& repTime, VelPDMDHString& vault);
  // A node that is not a leaf (a past state): its "productid", "repid" and
  // "reptime", all three raw. Each is a view of the bytes the map holds, or
  // of the manager's own raw copy of a text that the map holds escaped;
  // valid until the map next changes or GetPastStates is called again.
  struct PastState {
    std::string_view productId;
    std::string_view repId;
    std::string_view repTime;
  };
  // The past states of the map in ascending node number: for each number
  // 1 to GetNumNodes() that IsLeafNodeID rejects and that has a
  // node-properties record, what GetNodeProperties gives, in one walk
  // (without a copy of each text: a map of thousands of states has three
  // texts for each).
  void GetPastStates(std::vector<PastState>& states);
  // The id of the node's parent: the "src" of the first connection whose
  // "trg" is the node, when that names an existing node; "0" otherwise.
  VelPDMDHString GetNodeParentID(const VelPDMDHString& nodeId);
  // True exactly when "connections" exists and no connection has nodeId as
  // "src" (the node itself need not exist).
  bool IsLeafNodeID(const VelPDMDHString& nodeId);
  // Record counts; 0 without a map or section.
  unsigned int GetNumNodes();
  unsigned int GetNumPeople();
  // The number of leaves among the node numbers 1 to GetNumNodes().
  unsigned int GetNumProducts();
  // The productNumber-th leaf (1-based, in ascending node number): its node
  // id and, when it has a node-properties record, its "productid", "repid",
  // "reptime" (all three raw) and "vault". Outputs that are not reached stay
  // unchanged.
  void GetProduct(unsigned int productNumber, VelPDMDHString& nodeId, VelPDMDHString& productId,
                  VelPDMDHString& repId, VelPDMDHString& repTime, VelPDMDHString& vault);
  // The lowest-numbered leaf whose "productid" is productId or whose "repid"
  // is repId (both given raw and matched in their stored form); 0 ("0") when
  // none.
  unsigned int GetNodeIDAsInt(const VelPDMDHString& productId, const VelPDMDHString& repId);
  // What the image pass reads of a product's live node, in one look and
  // without copies: the number that GetNodeIDAsInt gives (0 for none),
  // whether GetNodeData and GetNodeProperties find a record for that number,
  // and views of the records' "name" and "reptime" as the map stores them
  // (empty when missing). The views hold until the map next changes.
  struct LiveNode {
    unsigned int number = 0;
    bool hasNode = false;
    bool hasProperties = false;
    std::string_view name;
    std::string_view repTime;
  };
  LiveNode GetLiveNode(const VelPDMDHString& productId, const VelPDMDHString& repId);
  VelPDMDHString GetNodeID(const VelPDMDHString& productId, const VelPDMDHString& repId);

  // ---- Growth -------------------------------------------------------------

  // Freezes the leaf nodeId into a design point with the given title,
  // description, author, date and (when given) representation time; the live
  // product continues in a new leaf below it with the node's previous data
  // and saveTimeStamp. Arguments are stored escaped. S_OK when added; S_FALSE
  // when the product has not changed since its previous concept point;
  // E_FAIL when nodeId is not a leaf or the map has no "connections".
  HRESULT AddDesignPoint(const VelPDMDHString& nodeId, const VelPDMDHString& name,
                         const VelPDMDHString& description, const VelPDMDHString& author,
                         const VelPDMDHString& createdDate, const VelPDMDHString& repTime,
                         const VelPDMDHString& saveTimeStamp);
  // Adds a node for a duplicated product: below nodeId when it is not a leaf
  // or has not changed since its previous concept point, beside it (below its
  // parent) when it is a leaf that changed. Arguments are stored escaped.
  // Always S_OK.
  HRESULT AddBranch(const VelPDMDHString& nodeId, const VelPDMDHString& name,
                    const VelPDMDHString& imageUrl, const VelPDMDHString& description,
                    const VelPDMDHString& repTime, const VelPDMDHString& productId,
                    const VelPDMDHString& repId, const VelPDMDHString& author,
                    const VelPDMDHString& createdDate);
  // True when the node has no parent, or its save time stamp is set and
  // differs from its "reptime".
  bool HasProductChangedAfterPreviousConceptPoint(const VelPDMDHString& nodeId);
  // The node's "savetimestampafterpreviousconceptpoint" as stored (escaped;
  // empty first). S_OK, or E_FAIL when the node has no node-properties
  // record.
  HRESULT GetSaveTimeStampAfterPreviousConceptPoint(VelPDMDHString nodeId, VelPDMDHString& timeStamp);
  // Sets it (escaped). S_OK, or E_FAIL with nothing changed when the node is
  // not a leaf or has no node-properties record.
  HRESULT SetSaveTimeStampAfterPreviousConceptPoint(VelPDMDHString nodeId, VelPDMDHString timeStamp);

  // ---- People and comments ------------------------------------------------

  // Appends a comment on nodeId ("node" is not checked against the nodes) by
  // the person with this login, who is added to "people" with name and
  // image the first time the login comments; later comments reuse that
  // person and leave its name and image as they are. Every argument is stored
  // escaped; "error" is emptied; the state is logged before and after. No
  // result: without "people" the person is not stored (the comment still
  // names the id it received), without "comments" the comment is dropped.
  void AddComment(const VelPDMDHString& nodeId, const VelPDMDHString& login, const VelPDMDHString& name,
                  const VelPDMDHString& imageUrl, const VelPDMDHString& time, const VelPDMDHString& text);
  // Replaces the comment's "text" and "editeddate" by the escaped texts, each
  // only when it is not empty, then reclassifies the nodes. S_OK (also when
  // both are empty and nothing changes), or E_FAIL with nothing changed when
  // the comment does not exist.
  HRESULT EditComment(const VelPDMDHString& commentId, const VelPDMDHString& text,
                      const VelPDMDHString& editDate);
  // The person's "login", "name" and "image" as stored (escaped; empty for a
  // missing member). S_OK, or E_FAIL with every output unchanged when the
  // person does not exist.
  HRESULT GetPersonInfoByID(const VelPDMDHString& personId, VelPDMDHString& login, VelPDMDHString& name,
                            VelPDMDHString& imageUrl);

  // ---- Context menus --------------------------------------------------------

  // Adds a menu item for a host command to "rmbmenuitems", with id "1000" +
  // the number of items before it, "externalcommand" "yes" and "maxnodes"
  // the decimal text of maxNodes; text, icon and uniqueId are stored
  // escaped. Then appends a separator and the item to the leaf menu (the
  // first of "rmbmenu") when toLeafMenu and to the non-leaf menu (the second)
  // when toNonLeafMenu. S_OK when the item reached both menus; E_FAIL with
  // nothing changed when the map has no "rmbmenuitems"; E_FAIL otherwise,
  // the item and the entries already appended staying in the map.
  HRESULT AddRMBMenuItem(VelPDMDHString text, VelPDMDHString icon, VelPDMDHString uniqueId,
                         bool toNonLeafMenu, bool toLeafMenu, int maxNodes);

  // ---- Refresh and status ---------------------------------------------------

  // Gives the first node (by node number) whose properties show exactly this
  // product, representation and representation time (given raw, matched in
  // their stored form), live or frozen, the escaped name, description,
  // modified-by and modification date, each only when it is not empty and
  // differs from the stored value; reclassifies the nodes when something
  // changed. Not logged; "error" is left. S_OK (also when nothing changed),
  // or E_FAIL with nothing changed when no node matches or the matching node
  // record is missing.
  HRESULT RefreshNodeData(const VelPDMDHString& productId, const VelPDMDHString& repId,
                          const VelPDMDHString& repTime, const VelPDMDHString& name,
                          const VelPDMDHString& description, const VelPDMDHString& modifiedBy,
                          const VelPDMDHString& modifiedDate);
  // Updates the first live node (by node number) that shows this product or
  // this representation: its "name" becomes name when that is given; when
  // repTime is given and differs from its "reptime", "reptime" becomes
  // repTime and "imageurl" becomes imageUrl (when given). All texts are given
  // raw, matched in their stored form and stored escaped; the nodes are
  // reclassified, "error" is emptied and the state is logged before and
  // after. When no live node shows the product nothing changes and the
  // failure is only logged.
  void RefreshProductInfo(const VelPDMDHString& productId, const VelPDMDHString& repId,
                          const VelPDMDHString& repTime, const VelPDMDHString& imageUrl, VelPDMDHString name);
  // Sets "status" (stored escaped) of every node, live or frozen, whose
  // properties show this product and representation and, when repTime is
  // given, this representation time; an empty status changes nothing. The
  // identifiers and the time are given raw and matched in their stored form.
  // S_OK when at least one node matched, else E_FAIL with nothing changed.
  // Not logged.
  HRESULT SetStatusFlag(VelPDMDHString productId, VelPDMDHString repId, VelPDMDHString status,
                        VelPDMDHString repTime);

 private:
  // ---- Document -----------------------------------------------------------
  VelPDMDHString InitialString(const VelPDMDHString& name, const VelPDMDHString& imageUrl,
                               const VelPDMDHString& description, const VelPDMDHString& productId,
                               const VelPDMDHString& repId, const VelPDMDHString& repTime);
  void SetErrorPrivate(const VelPDMDHString& message);
  HRESULT FailureReturn(const VelPDMDHString& message);
  // Empties "error" when the map has "settings".
  void ClearError();
  // Section accessors: the section datum, or none.
  VelPDMDHDatum* GetSettingsDatum();
  VelPDMDHDatum* GetNodesDatum();
  VelPDMDHDatum* GetConnectionsDatum();
  VelPDMDHDatum* GetNodePropertiesDatum();
  VelPDMDHDatum* GetPeopleDatum();
  VelPDMDHDatum* GetCommentsDatum();
  // When comment is given and a map is loaded: the compact map into the text
  // buffer, then to the process-wide state log.
  void LogState(char* comment);
  void LogState(const char* comment) { LogState(const_cast<char*>(comment)); }

  // ---- Queries ------------------------------------------------------------
  VelPDMDHDatum* GetNodeByID(const VelPDMDHString& nodeId);
  VelPDMDHDatum* GetNodePropertiesByID(const VelPDMDHString& nodeId);
  void GetNodePropertiesByID(const VelPDMDHString& nodeId, VelPDMDHString& productId,
                             VelPDMDHString& repId);
  VelPDMDHDatum* GetNodeParent(VelPDMDHDatum* node);
  unsigned int GetNumConnections();
  unsigned int GetNumComments();
  VelPDMDHDatum* GetPersonByLogin(const VelPDMDHString& login);

  // ---- Growth -------------------------------------------------------------
  HRESULT AddNode(const VelPDMDHString& parentId, const VelPDMDHString& name,
                  const VelPDMDHString& imageUrl, const VelPDMDHString& description,
                  const VelPDMDHString& repTime, const VelPDMDHString& productId,
                  const VelPDMDHString& repId, const VelPDMDHString& author,
                  const VelPDMDHString& createdDate, const VelPDMDHString& newParentRepTime,
                  const VelPDMDHString& saveTimeStamp);
  HRESULT AddNode(const VelPDMDHString& nodeId, const VelPDMDHString& name,
                  const VelPDMDHString& description, const VelPDMDHString& author,
                  const VelPDMDHString& createdDate, const VelPDMDHString& newRepTime,
                  const VelPDMDHString& saveTimeStamp);
  VelPDMDHDatum* MakeNode(const VelPDMDHString& id, const VelPDMDHString& name,
                          const VelPDMDHString& imageUrl, const VelPDMDHString& description,
                          const VelPDMDHString& author, const VelPDMDHString& createdDate);
  VelPDMDHDatum* MakeNodeProperties(const VelPDMDHString& id, const VelPDMDHString& productId,
                                    const VelPDMDHString& repId, const VelPDMDHString& repTime,
                                    const VelPDMDHString& saveTimeStamp);
  VelPDMDHDatum* MakeConnection(const VelPDMDHString& id, const VelPDMDHString& sourceId,
                                const VelPDMDHString& targetId, const VelPDMDHString& type);
  void UpdateVault();
  // Classifies only the node numbers given, on a map classified but for
  // them (see AddNode).
  void ClassifyNumbers(const std::vector<unsigned int>& numbers);

  // ---- People and comments ------------------------------------------------
  // The first person with this login, or a new person record (id = number of
  // people + 1) appended to "people". Arguments are stored as given. When the
  // map has no "people" the new record is not stored: the caller owns it.
  VelPDMDHDatum* FindOrMakePerson(const VelPDMDHString& login, const VelPDMDHString& name,
                                  const VelPDMDHString& imageUrl);
  VelPDMDHDatum* MakePerson(const VelPDMDHString& id, const VelPDMDHString& login, const VelPDMDHString& name,
                            const VelPDMDHString& imageUrl);
  VelPDMDHDatum* MakeComment(const VelPDMDHString& id, const VelPDMDHString& personId,
                             const VelPDMDHString& time, const VelPDMDHString& nodeId,
                             const VelPDMDHString& text);

  // ---- Context menus --------------------------------------------------------
  // Section accessors: the section datum, or none.
  VelPDMDHDatum* GetRMBMenuItemsDatum();
  VelPDMDHDatum* GetRMBMenuDatum();
  // Appends a separator entry and an entry for itemId to the first node menu
  // when toFirstMenu and to the second when toSecondMenu. S_OK when both
  // menus received them; E_FAIL otherwise (entries already appended stay).
  HRESULT AddMenuToNodeMenuList(VelPDMDHString itemId, bool toSecondMenu, bool toFirstMenu);
  // A menu item record for a host command ("externalcommand" "yes"); texts
  // are stored as given.
  VelPDMDHDatum* MakeMenu(VelPDMDHString id, VelPDMDHString text, VelPDMDHString icon,
                          VelPDMDHString uniqueId, VelPDMDHString maxNodes);
  // A menu entry record naming itemId.
  VelPDMDHDatum* MakeMenuItem(VelPDMDHString itemId);

  // ---- Lookups --------------------------------------------------------------
  // The lookups of the map as it stands: those kept when no datum changed
  // since they were made (and the map is the same), new ones otherwise.
  const vel_pdmdh::MapLookups& Lookups();
  // The kept lookups when they still hold, or none; for single look-ups,
  // which are cheaper as a scan than as new lookups.
  const vel_pdmdh::MapLookups* CurrentLookups() const;
  // SetMemberValue on a record of this map. A member that the lookups do not
  // read (all but "id", "src", "productid" and "repid") leaves kept lookups
  // current, and one that the classification neither reads nor writes (also
  // not "type", "rmbmenu" and "vault") leaves the map classified.
  void SetMember(VelPDMDHDatum* record, const char* key, const VelPDMDHString& value);
  // The same, skipped when the first member with the key holds the value.
  void SetMemberIfChanged(VelPDMDHDatum* record, const char* key, const VelPDMDHString& value);
  bool IsClassified() const;

  std::unique_ptr<VelPDMDHDatum> root_;
  VelPDMDHString text_;
  // The raw copies of escaped texts that GetPastStates hands out.
  std::deque<std::string> pastStateTexts_;
  std::unique_ptr<vel_pdmdh::MapLookups> lookups_;
  unsigned long long lookupsChangeCount_;
  const VelPDMDHDatum* lookupsRoot_;
  // The change count and map right after the last classification: while
  // they stand, classifying again would change nothing.
  unsigned long long classifiedChangeCount_;
  const VelPDMDHDatum* classifiedRoot_;
};
