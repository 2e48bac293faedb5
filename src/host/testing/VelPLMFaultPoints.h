// VelPLMFaultPoints: every point at which the PLM session can be made to fail,
// each with its one-line meaning.
//
// A fault point is one service call of the session. The call asks
// VelPLMFaults whether its point is armed before it does any work; an armed
// point makes it fail with the armed result and change nothing. The list
// below is the only place where points are named: the enumerator
// VelPLMFaultPoint::<Name>, the name "<Name>" (what the tool and
// VelPLMFaults::Arm take by name) and the meaning come from one line each.
// A point's name is the name of the service call it fails.
#pragma once

// X(Name, "meaning"), grouped by family of the session.
#define VEL_PLM_FAULT_POINTS(X)                                                                            \
  /* session */                                                                                            \
  X(GetPLMComponentsInSession, "VelPLMComponentInterfacesServices::GetPLMComponentsInSession: the loaded components") \
  X(CheckObjectWindow, "VelPLMUIManagementServices::CheckObjectWindow: whether an editor window shows a component") \
  X(DetectDirtyComponents, "VelImmPLMScopeServices::DetectDirtyComponents: which components changed since their save") \
  X(GetTodoStatus, "VelComponentId::GetTodoStatus: what a component still has to save")                   \
  /* opening and saving */                                                                                 \
  X(CreateErrorMonitor, "VelAdpErrorMonitorFactory::CreateErrorMonitor: the error monitor of an opening")   \
  X(AddElements, "VelAdpProtectedOpener::AddElements: the identifiers to open")                             \
  X(CompleteAndOpen, "VelAdpProtectedOpener::CompleteAndOpen: opening the objects into the session")        \
  X(GetComponent, "VelPLMComponentData::GetComponent: a component that an opening loaded")                  \
  X(Save, "VelAdpOpenSaveServices::Save: saving components to the database")                                \
  /* attributes */                                                                                         \
  X(GetValueAsString, "VelCkeObjectAttrReadServices::GetValueAsString: reading an attribute")              \
  X(SetValueWithString, "VelCkeObjectAttrWriteServices::SetValueWithString: writing an attribute")          \
  /* search */                                                                                             \
  X(GetKweTypeFromType, "VelZebNavMetadataServices::GetKweTypeFromType: the dictionary type of a type name") \
  X(BuildPLMSearchMetadataEnv, "VelZebNavSearchServices::BuildPLMSearchMetadataEnv: a search environment")  \
  X(SubmitQuery, "VelImmSearchEngine::SubmitQuery: running a search")                                       \
  /* documents */                                                                                          \
  X(ListDocuments, "VelIPLMDocumentedReference::ListDocuments: the documents attached to a product")        \
  X(AttachDocument, "VelIPLMDocumentedReference::AttachDocument: attaching a document to a product")        \
  X(DetachDocument, "VelIPLMDocumentedReference::DetachDocument: detaching a document from a product")      \
  X(GetAttributeValues, "VelIPLMDmtDocument::GetAttributeValues: a document's attributes")                  \
  X(GetFileName, "VelIPLMDmtDocument::GetFileName: the name of a document's file")                          \
  X(CopyFileTo, "VelIPLMDmtDocument::CopyFileTo: copying a document's file to a local path")                \
  X(ReserveAndCopyFileTo, "VelIPLMDmtDocument::ReserveAndCopyFileTo: reserving a document and copying its file") \
  X(Reserve, "VelIPLMDmtDocument::Reserve: reserving a document without copying its file")                \
  X(PutBackFileFrom, "VelIPLMDmtDocument::PutBackFileFrom: putting a document's file back")                 \
  X(PutBackFileBytes, "VelIPLMDmtDocument::PutBackFileBytes: putting bytes back as a document's file")     \
  X(CreatePLMDmtDocumentFromFile, "VelPLMDocManager::CreatePLMDmtDocumentFromFile: a new document from a file") \
  X(ModifyAttributes, "VelPLMDocManager::ModifyAttributes: changing a document's attributes")               \
  X(SaveDocument, "VelPLMDocManager::SaveDocument: saving a document")                                      \
  X(GetSessionHelpers, "PLMPSISessionHelpers::GetSessionHelpers: the session helpers")                      \
  X(GetCurrentEnvironment, "PLMPSISessionHelpers::GetCurrentEnvironment: the environment of an attach")     \
  /* representations */                                                                                    \
  X(ListAggregatedEntities, "VelIPLMNavReference::ListAggregatedEntities: the representation instances of a product") \
  X(GetRepReference, "VelIPLMNavRepInstance::GetRepReference: the representation an instance names")       \
  X(IsAccompanying, "VelIPLMNavRepReference::IsAccompanying: whether a representation is accompanying")     \
  X(IsPhysical, "VelIPLMNavRepReference::IsPhysical: whether a representation is physical")                 \
  X(GetRepresentationType, "VelIPsiRepresentationReference::GetRepresentationType: a representation's type text") \
  /* iterations and duplication */                                                                         \
  X(SetRepresentation, "VelPLMIterationServices::SetRepresentation: the representation whose iterations are asked") \
  X(OpenIteration, "VelPLMIterationServices::OpenIteration: opening an iteration")                          \
  X(RestoreIteration, "VelPLMIterationServices::RestoreIteration: restoring a representation to an iteration") \
  X(GetIterationPreview, "VelPLMIterationServices::GetIterationPreview: the picture of an iteration")       \
  X(MakeManual, "VelPLMIterationWebServices::MakeManual: making an iteration manual")                       \
  X(DoesUserHaveAccess, "VelPLMIterationWebServices::DoesUserHaveAccess: the user's right on an object")    \
  X(RunDuplicateOperation, "VelPLMMngtDuplicateServices::RunDuplicateOperation: duplicating products")      \
  /* connection, users and people */                                                                       \
  X(GetConnectionService, "VelPLMComponentServices::GetConnectionService: the connection service")          \
  X(GetConnections, "VelIPLMCompConnectionService::GetConnections: the connections to a repository")        \
  X(GetConnectedState, "VelPLMConnection::GetConnectedState: whether the session is connected")             \
  X(GetSecurityContext, "VelPLMConnection::GetSecurityContext: the security context of the connection")     \
  X(GetSecurityTexts, "VelIPLMSecurityContext::GetSecurityTexts: role, organization, space and context")    \
  X(GetCurrentUserId, "VelZebNavConnectionServices::GetCurrentUserId: the login of the current user")       \
  X(GetPosAccessService, "GetPosAccessService: the people directory")                                       \
  X(GetPersonQueryService, "PLMIPosAccessService::GetPersonQueryService: the person query")                 \
  X(QueryPersons, "PLMIPosPersonQueryService::QueryPersons: the persons of some logins")                   \
  X(GetPersonName, "PLMIPosPerson::GetName: a person's name")                                              \
  X(GetPersonImage, "PLMIPosPerson::GetImage: a person's picture")                                         \
  /* commands and notifications */                                                                         \
  X(GetHeaderFromList, "VelCommandHeader::GetHeaderFromList: a command header by name")                     \
  X(GetArgs, "VelCommandHeader::GetArgs: a command's arguments")                                            \
  X(StartCommand, "VelCommandHeader::StartCommand: running a command")                                      \
  X(CreateCmdHdrArgs, "CreateCmdHdrArgs: new command arguments")                                           \
  X(SetCommandArg, "VelAfrCommandHeaderArgs::Set: setting a command argument")                              \
  X(RemoveAllCommandArgs, "VelAfrCommandHeaderArgs::RemoveAll: clearing command arguments")                 \
  X(VelAuthCmdRefresh, "VelAuthCmdRefresh::Run: the refresh command reloading components")                  \
  X(DispatchCallbacks, "VelCallbackManager::DispatchCallbacks: handing a notification to its listeners")    \
  X(GetAttrModifEventManager, "VelPLMGenericServices::GetAttrModifEventManager: the attribute-change notifier") \
  /* pictures */                                                                                           \
  X(GetBest2DComparePreview, "VelPLM2DCompareServices::GetBest2DComparePreview: the picture of a product's 3D shape")

// Values run from 0 in the order of the list without gaps, because no enumerator has an
// initialiser: GetPLMComponentsInSession is 0, CheckObjectWindow 1, and Save, the ninth entry, 8.
// VelPLMFaults.cpp relies on this and uses the value directly as an array index, so an explicit
// value here would break its lookups. A point added in the middle shifts the values after it. That
// is harmless while all users are compiled from the same list, but the numbers are no lasting
// identifiers; the names serve for that. The enum is scoped, so common words such as Save or
// Reserve do not clash with other names.
enum class VelPLMFaultPoint {
// Turns one entry into an enumerator and its comma, and drops the meaning: X(Save, "...") becomes
// "Save,". The meaning must still be a parameter, since the list hands two arguments to whatever
// macro it is given. A comma inside a meaning, as in "role, organization, space and context", does
// not split the arguments because it stands within a string literal. The comma left after the last
// enumerator is allowed in C++. The macro is undefined right after its use, so it does not reach
// the files that include this header.
#define VEL_PLM_FAULT_POINT_ENUMERATOR(name, meaning) name,
  VEL_PLM_FAULT_POINTS(VEL_PLM_FAULT_POINT_ENUMERATOR)
#undef VEL_PLM_FAULT_POINT_ENUMERATOR
};
