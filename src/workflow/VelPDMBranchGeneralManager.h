// VelPDMBranchGeneralManager: the design map workflow, one object per
// process, through which the host's design-map panel and its node commands
// work.
//
// The manager holds the product the user works on (its design-history id,
// title and 3D shape identifiers as last given, and its PLM handle), that
// product's design map (a VelPDMDHJsonManager it owns), the modification
// stamp of the map document the map was last read from or saved as, a
// cache of the current user's identity, its own iteration services and a
// message mailbox for the host (ErrorText, written only by SetError and
// ResetError).
//
// Lifetime: made by the first GetBranchGeneralManager, deleted by
// ReleaseBranchGeneralManager; nothing else makes or deletes one. It lives
// on the host's command thread; nothing here is guarded against a second
// thread.
//
// Results: every operation that reports an outcome returns an HRESULT;
// below 0 is a failure. Texts for the user are messages of the catalog
// "VelPLMNexavo", handed back through an out-parameter: "CorruptMap",
// "CannotRetrieveMap" (SetCurrentProduct) and "CannotSaveProductMap" (the
// commands that store the map). A save that the map document services
// refuse because another user stored a newer document since this map was
// read is such a failure: the user is told, and the next command reloads.
// Outputs that an operation does not reach keep the caller's values.
//
// Identifiers travel raw, as the PLM database gives them; the map model
// escapes them where it stores them and compares stored and given forms
// alike.
//
// The sources are split by concern:
//   VelPDMBranchGeneralManager.cpp              lifetime, map access, mailbox,
//                                               time text
//   VelPDMBranchGeneralManagerCurrentMap.cpp    SetCurrentProduct, UpdateCurrentMap
//   VelPDMBranchGeneralManagerImages.cpp        the image pass
//   VelPDMBranchGeneralManagerNodeData.cpp      node data and navigation
//   VelPDMBranchGeneralManagerComments.cpp      comments and the user identity
//   VelPDMBranchGeneralManagerDesignPoint.cpp   design points
//   VelPDMBranchGeneralManagerDesignBranch.cpp  design branches
#pragma once

#include "VelPDMDesignMapExport.h"

#include "VelHRESULT.h"
#include "VelIPLMComponent.h"
#include "VelOmbLifeCycleRootsBag.h"
#include "VelPLMLists.h"
#include "VelUnicodeString.h"

class VelPDMDHJsonManager;
class VelPDMBranchIterationServices;
class VelPDMBranchPictureDrawer;

class DESIGNMAP_API VelPDMBranchGeneralManager {
 public:
  // ---- Lifetime -----------------------------------------------------------

  // The single manager, made on the first call.
  static VelPDMBranchGeneralManager* GetBranchGeneralManager();
  // Deletes the manager if there is one and forgets it; the next
  // GetBranchGeneralManager makes a new one (empty map, empty user cache).
  static void ReleaseBranchGeneralManager();

  // ---- Map access ---------------------------------------------------------

  // text = the compact map text (empty when no map is loaded yet),
  // stamp = MapStamp. S_OK; E_FAIL with both empty without a map object.
  HRESULT GetCurrentMap(VelUnicodeString& text, VelUnicodeString& stamp);
  // Attaches the source product's map document to the target product too
  // (and saves the target when save is true); the map document services'
  // result.
  HRESULT AttachExistingDesignMap(const VelIPLMComponent_var& source, const VelIPLMComponent_var& target,
                                  bool save);
  // The number of nodes, and of leaf nodes (live products), of the map.
  // S_OK; E_FAIL without a map object.
  HRESULT GetTotalNumNodes(int& count);
  HRESULT GetNumProducts(int& count);

  // ---- Message mailbox (for the host; the manager never writes it) ------
  void SetError(const VelUnicodeString& text);
  VelUnicodeString GetError();
  void ResetError();

  // ---- Current product and map --------------------------------------------

  // Selects the product in the editor and loads its map: keeps the map held
  // when its document is unchanged, else reads the map document (read-only
  // when another user holds it or the collaborative space is not
  // writeable), else builds the initial map; then runs the image pass.
  // known: the product is the one given before or a node of the map held.
  // changed: the map was rebuilt or a node picture renewed. message:
  // "CorruptMap" when the stored text could not be loaded (the initial map
  // replaces it, the stored document is untouched), "CannotRetrieveMap" when
  // the call ends with E_FAIL and no other message.
  HRESULT SetCurrentProduct(VelUnicodeString& id, VelUnicodeString& title, VelUnicodeString& repId,
                            VelUnicodeString& repTime, bool& known, bool& changed, VelUnicodeString& message);
  // Reloads the map when the document's stamp differs from MapStamp, then
  // runs the image pass. product may be null (the current product is used;
  // E_FAIL when there is none). changed: reloaded or a picture renewed;
  // second: always true.
  HRESULT UpdateCurrentMap(const VelIPLMComponent_var& product, bool& changed, bool& second);
  HRESULT UpdateCurrentMap(bool& changed, bool& second);

  // ---- Node data and navigation -------------------------------------------

  // A node's name, picture address, on flag ("on" is "y"), menu number and
  // description; the map query's result (outputs written either way).
  HRESULT GetNodeData(int number, VelUnicodeString& name, VelUnicodeString& image, bool& on, int& menu,
                      VelUnicodeString& description);
  // A node's PLM identity, whether it is a leaf, and its picture file name.
  HRESULT GetNodeIdentification(int number, VelUnicodeString& productId, VelUnicodeString& repId, bool& isLeaf,
                                VelUnicodeString& repTime, VelUnicodeString& imageName, VelUnicodeString& vault);
  // The number of the product's live (leaf) node; 0 when none.
  int GetProductNodeNumber(VelUnicodeString productId, VelUnicodeString repId);
  // out = the node's "reptime" when it has one (else unchanged).
  HRESULT GetRepDateTimeString(VelUnicodeString& id, VelUnicodeString& repTime);
  // The node's product, found in the session or opened into bag.
  HRESULT GetOpenedProductFromNodeID(int number, VelOmbLifeCycleRootsBag& bag, VelIPLMComponent_var& product);
  // Opens the past state a frozen node records; S_FALSE (nothing opened)
  // for a live node.
  HRESULT OpenNonLeafNode(VelUnicodeString& id);
  HRESULT OpenNonLeafNodeByDateTime(VelUnicodeString& dateTime);
  // Writes the product's new name and description into its node (and, with
  // markModified, who changed it and when) and stores the map;
  // "CannotSaveProductMap" unless that ends with S_OK.
  HRESULT UpdateNodeData(VelUnicodeString productId, VelUnicodeString repId, VelUnicodeString repTime,
                         VelUnicodeString name, VelUnicodeString& message, VelUnicodeString description,
                         bool markModified);

  // ---- Comments and user identity -----------------------------------------

  // Adds a comment by the current user to a node and stores the map.
  HRESULT AddComment(int node, const VelUnicodeString& text, VelUnicodeString& message);
  // Replaces a comment's text and stores the map.
  HRESULT EditComment(VelUnicodeString commentId, VelUnicodeString text, bool& changed, bool& second,
                      VelUnicodeString& message);
  // {"login":"..","name":"..","image":"..","on" : "y"} for the web view.
  VelUnicodeString LoginDataOfCurrentUser();

  // ---- Design points and branches -------------------------------------------

  // Freezes the product's live state as a design point (a manual iteration
  // of its 3D shape) and stores the map.
  HRESULT CreateDesignPoint(VelUnicodeString& productId, VelUnicodeString& title, bool proceed,
                            VelUnicodeString& repId, VelUnicodeString& repTime, VelUnicodeString& description,
                            bool& created, bool& mapChanged, bool& second, bool& unchanged, bool& isLeaf,
                            VelUnicodeString& errorText);
  // Whether the product's live node changed since its previous design point;
  // changed = true with E_FAIL when there is no live node.
  HRESULT HasProductChangedAfterPreviousConceptPoint(VelUnicodeString productId, VelUnicodeString repId,
                                                     VelUnicodeString unused, bool& changed);
  // A design branch of the product from its current state.
  HRESULT CreateDesignBranch(VelUnicodeString& productId, bool proceed, VelUnicodeString& fallbackTitle,
                             VelUnicodeString& repId, VelUnicodeString& description, VelUnicodeString branchName,
                             bool& branched, bool& mapChanged, bool& second, bool& previousPoint,
                             VelUnicodeString& errorText);
  // A design branch from a node: its current state or an earlier design point.
  HRESULT CreateDesignBranch(VelUnicodeString& nodeId, bool proceed, bool currentState,
                             VelUnicodeString& fallbackTitle, VelUnicodeString& description,
                             VelUnicodeString branchName, bool& branched, bool& mapChanged, bool& second,
                             bool& previousPoint, VelUnicodeString& errorText);

 private:
  VelPDMBranchGeneralManager();
  virtual ~VelPDMBranchGeneralManager();
  VelPDMBranchGeneralManager(const VelPDMBranchGeneralManager&) = delete;
  VelPDMBranchGeneralManager& operator=(const VelPDMBranchGeneralManager&) = delete;

  HRESULT GetOpenedLeafComponentFromUnopened(VelOmbLifeCycleRootsBag& bag, const VelIPLMComponent_var& product,
                                             VelIPLMComponent_var& opened);
  VelUnicodeString GetCurrentTimeString();

  // The image pass.
  HRESULT UpdateAllImages(bool& changed);
  HRESULT UpdateLeafAndIterationImages(const VelListValVelIPLMComponent_var& products,
                                       const VelListValVelIPLMComponent_var& reps, bool& changed, bool opened);
  HRESULT UpdateOpenedLeafNodeDateAndImage(const VelIPLMComponent_var& product, VelUnicodeString& productId,
                                           VelUnicodeString& repId, VelUnicodeString& repTime, bool& changed,
                                           bool& made);
  // The same two with the live pictures drawn by drawer, which may draw
  // them on a thread of its own while the pass goes on.
  HRESULT UpdateLeafAndIterationImages(const VelListValVelIPLMComponent_var& products,
                                       const VelListValVelIPLMComponent_var& reps, bool& changed, bool opened,
                                       VelPDMBranchPictureDrawer& drawer);
  HRESULT UpdateOpenedLeafNodeDateAndImage(const VelIPLMComponent_var& product, VelUnicodeString& productId,
                                           VelUnicodeString& repId, VelUnicodeString& repTime, bool& changed,
                                           VelPDMBranchPictureDrawer& drawer);
  HRESULT UpdateIterationImages(VelIPLMComponent_var& representation, VelUnicodeString productId,
                                bool& changed);
  HRESULT UpdateProductNodeTitle(const VelIPLMComponent_var& product, VelUnicodeString productId,
                                 VelUnicodeString repId, VelUnicodeString title, bool& changed);

  // The user identity, asked once per manager.
  HRESULT GetCurrentUserInfo(VelUnicodeString& login, VelUnicodeString& name, VelUnicodeString& picture);
  VelUnicodeString GetKIVAURL();
  VelUnicodeString FixURL(const VelUnicodeString& address);

  // Design points and branches.
  HRESULT CreateManualIteration(VelIPLMComponent_var product, VelUnicodeString repTime);
  HRESULT CreateDesignBranch(VelUnicodeString& nodeId, VelUnicodeString& productId, bool proceed,
                             VelUnicodeString& fallbackTitle, VelUnicodeString& repId, VelUnicodeString& repTime,
                             bool currentState, VelUnicodeString& description, VelUnicodeString branchName,
                             bool& branched, bool& mapChanged, bool& second, bool& previousPoint,
                             VelUnicodeString& errorText);
  HRESULT DuplicateForDesignBranch(VelUnicodeString nodeId, VelUnicodeString branchName,
                                   VelUnicodeString& title, VelUnicodeString& productId, VelUnicodeString& repId,
                                   VelUnicodeString& repTime);

  VelUnicodeString ProductId;
  VelUnicodeString ProductTitle;
  VelUnicodeString RepId;
  VelUnicodeString RepTime;
  VelUnicodeString MapStamp;
  VelUnicodeString UserLogin;
  VelUnicodeString UserName;
  VelUnicodeString UserImage;
  bool UserInfoCached;
  VelPDMDHJsonManager* JsonManager;
  VelIPLMComponent_var CurrentProduct;
  VelPDMBranchIterationServices* IterationServices;
  VelUnicodeString ErrorText;
};
