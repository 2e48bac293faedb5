// VelPDMDHUtils: the static services of the design map over the PLM session.
//
// A class of static operations without state (its constructor is private):
// the scratch folder and its file names, design-history identifiers, PLM
// attributes, the 3D shape and other representations, session components
// and database look-ups, access rights, locks and component state, the map
// document's attach, detach and create, and the preview images of nodes.
//
// Every operation returns HRESULT unless said otherwise; a value below 0 is
// a failure. Outputs that an operation does not reach keep the caller's
// values. Host calls on an empty handle raise the host's null-handle error
// (VelError); no operation here catches it.
//
// The sources are split by concern:
//   VelPDMDHUtilsPaths.cpp           scratch folder, map file and image names
//   VelPDMDHUtilsIdentifiers.cpp     design-history identifiers
//   VelPDMDHUtilsMapDocuments.cpp    attach, detach and create documents, and
//                                    the three map-document entry points
//   VelPDMDHUtilsAttributes.cpp      attributes, maturity, person data
//   VelPDMDHUtilsRepresentations.cpp the 3D shape and other representations
//   VelPDMDHUtilsComponents.cpp      session components, look-ups, opening
//   VelPDMDHUtilsState.cpp           rights, locks, user, space, refresh
//   VelPDMDHUtilsPreviews.cpp        node preview images
#pragma once

#include "VelPDMDesignMapExport.h"

#include "VelFilePath.h"
#include "VelHRESULT.h"
#include "VelIAdpPLMIdentificator.h"
#include "VelIPLMComponent.h"
#include "VelIPLMDmtDocument.h"
#include "VelIPLMNavRepInstance.h"
#include "VelLists.h"
#include "VelOmbLifeCycleRootsBag.h"
#include "VelPLMID.h"
#include "VelPLMLists.h"
#include "VelUnicodeString.h"

class VelIPLMCompConnectionInstance;

class DESIGNMAP_API VelPDMDHUtils {
 public:
  virtual ~VelPDMDHUtils();

  // ---- Scratch folder and map file paths --------------------------------

  // folder = the scratch root ("HSK_PRB_TMP" when set, else "VelTemp", else
  // the per-user default folder), created with its parents. Always S_OK.
  static HRESULT GetTempPathW(VelFilePath& folder);
  // The design map folder: the scratch root with "DesignMap" appended,
  // created if missing.
  static VelUnicodeString GetDesignMapFilePath();
  // "file:///" + the design map folder with every backslash made a slash.
  static VelUnicodeString GetDesignMapFilePath_WebFormat();
  // repId + "_" + repTime + ".png".
  static VelUnicodeString GetDesignMapImageFileName(VelUnicodeString repId, VelUnicodeString repTime);
  // prefix + the decimal form of seconds - 3600 x hours of the host clock.
  static VelUnicodeString GetUniqueName(VelUnicodeString prefix);

  // ---- Design-history identifiers ---------------------------------------

  // id = type + "@@" + name + "@@" + revision when all three are not empty
  // (S_OK); otherwise E_FAIL with id unchanged.
  static HRESULT MakeDesignHistoryId(VelUnicodeString& type, VelUnicodeString& name,
                                     VelUnicodeString& revision, VelUnicodeString& id);
  // Splits id into its three fields. S_OK for three non-empty fields without
  // "@"; E_FAIL otherwise (the fields reached stay set).
  static HRESULT UnmakeDesignHistoryId(VelUnicodeString& id, VelUnicodeString& type,
                                       VelUnicodeString& name, VelUnicodeString& revision);
  // The identifier, modification stamp and title of a PLM object, read
  // through the knowledge services and, when that fails, through the
  // object's navigation reader.
  static HRESULT GetDesignMapIDParams(const VelIPLMComponent_var& object, VelUnicodeString& id,
                                      VelUnicodeString& stamp, VelUnicodeString& title);
  // The same for the product's 3D shape representation reference.
  static HRESULT GetDesignMapProductRepRefIDParams(const VelIPLMComponent_var& product, VelUnicodeString& id,
                                                   VelUnicodeString& stamp, VelUnicodeString& title);

  // ---- PLM attributes ----------------------------------------------------

  static HRESULT GetPLMAttribute(const VelIPLMComponent_var& component, const VelUnicodeString& name,
                                 VelUnicodeString& value);
  static HRESULT SetPLMAttribute(const VelIPLMComponent_var& component, VelUnicodeString name,
                                 VelUnicodeString value);
  static HRESULT GetProductMaturity(const VelIPLMComponent_var& product, VelUnicodeString& maturity);
  static VelUnicodeString GetProductDisplayName(VelIPLMComponent_var& product);
  static HRESULT GetPLMPosInfo(const VelUnicodeString& login, VelUnicodeString& name, VelUnicodeString& image);

  // ---- 3D shape and other representations --------------------------------

  static VelIPLMNavRepInstance_var Get3DShapeRepInstance(VelIPLMComponent* product);
  static VelBaseUnknown_var Get3DShapeRepRef(VelIPLMComponent* product);
  static HRESULT GetProduct3DShapeRepReference(const VelIPLMComponent_var& product, VelIPLMComponent_var& rep);
  static HRESULT GetProductNon3DShapeAggregatedRepReferences(VelIPLMComponent_var product,
                                                             VelListValVelIPLMComponent_var& reps);

  // ---- Session components and identifiers --------------------------------

  static HRESULT GetInSessionProduct(const VelIPLMComponent_var& product, VelIPLMComponent_var& component);
  static HRESULT GetInSessionProduct(VelUnicodeString id, VelUnicodeString unused, VelIPLMComponent_var& component);
  static HRESULT GetComponentAndAdpID(VelUnicodeString& id, VelIPLMComponent_var& component,
                                      VelIAdpPLMIdentificator*& identificator);
  static HRESULT GetListOfComponents(VelListValVelUnicodeString& ids, VelListValVelIPLMComponent_var& components);
  static HRESULT GetOpenComponent(VelOmbLifeCycleRootsBag& bag, VelPLMID& id, VelIPLMComponent** component);
  static HRESULT GetOpenComponent(VelOmbLifeCycleRootsBag& bag, VelIAdpPLMIdentificator* identificator,
                                  VelIPLMComponent** component);
  static HRESULT OpenObjectsFromUnopenedComponentList(VelOmbLifeCycleRootsBag& bag,
                                                      VelListValVelIPLMComponent_var& unopened,
                                                      VelListValVelIPLMComponent_var& opened);
  static HRESULT GetPhysicalId(VelIAdpPLMIdentificator* identificator, VelUnicodeString& text);
  static HRESULT SearchForDocument(const VelListValVelUnicodeString& values, VelListPtrVelIZebNavObjAttrRead& results,
                                   const VelUnicodeString& typeName, const VelUnicodeString& attributeName);
  // Releases every element once; the list keeps its entries.
  static void CleanList(VelListPtrVelIZebNavObjAttrRead& list);

  // ---- Access rights, locks and component state ---------------------------

  static HRESULT AreComponentsDirty(VelListValVelBaseUnknown_var& items, VelListValVelBoolean& flags);
  static HRESULT DoesUserHaveAccess(VelIPLMComponent_var component, VelUnicodeString access, bool& granted);
  static HRESULT GetCurrentUserInfo(VelUnicodeString& login, VelUnicodeString& name, VelUnicodeString& image);
  static HRESULT IsComponentNew(VelIPLMComponent* component, bool& isNew);
  static HRESULT IsCurrentCollabSpaceWriteable(bool& writable);
  static HRESULT IsItemLocked(const VelBaseUnknown_var& item, bool& byMe, bool& byOther, VelUnicodeString& reservedBy);
  static HRESULT IsPrdAuthorizedInCurrentCS(VelIPLMComponent_var product, bool& authorized);
  static void RefreshPLMComponent(const VelListValVelBaseUnknown_var& components);

  // ---- Map document in the PLM database ---------------------------------

  static HRESULT AttachDocumentToProduct(const VelIPLMComponent_var& product, VelIPLMComponent* document, bool save);
  static HRESULT DetachDocumentFromProduct(const VelIPLMComponent_var& product, const VelIPLMDmtDocument_var& document);
  static HRESULT CreateAndSaveDocumentFromFiles(const VelUnicodeString& path, const VelUnicodeString& title,
                                                const VelUnicodeString& unused, const VelUnicodeString& format,
                                                const VelUnicodeString& description, VelIPLMDmtDocument** document);
  static bool DoesDesignMapExist(const VelIPLMComponent_var& product);
  static HRESULT IsDesignedMapLockedByOther(const VelIPLMComponent_var& product, bool& locked);
  static HRESULT RemoveProductMap(const VelIPLMComponent_var& product);

  // ---- Preview images ----------------------------------------------------

  // Writes the product's preview (320 x 240 PNG) to folder joined with
  // fileName unless a file is there already.
  static HRESULT CreateDesignMapPreviewImage(const VelIPLMComponent_var& product, VelUnicodeString& folder,
                                             VelUnicodeString& fileName, bool& created);

 private:
  VelPDMDHUtils();
  static HRESULT GetSecurityInformation(VelUnicodeString& text1, VelUnicodeString& text2, VelUnicodeString& text3,
                                        VelUnicodeString& text4);
  static HRESULT GetCurrentCollabSpaceName(VelUnicodeString& name);
  static HRESULT GetConnectedInstance(VelIPLMCompConnectionInstance** instance);
};
