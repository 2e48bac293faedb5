// Every fault point of the PLM session, armed through the list: one row per
// point makes the service call that checks it, on a session prepared so that
// the call succeeds while nothing is armed. The first test proves that the
// table has exactly one row for each point of the list.
#include "PLMSessionFixture.h"

#include "PLMIPosAccessService.h"
#include "PLMIPosPerson.h"
#include "PLMIPosPersonQueryService.h"
#include "PLMPSISessionHelpers.h"
#include "VelAdpErrorMonitorFactory.h"
#include "VelAdpOpenSaveServices.h"
#include "VelAdpProtectedCompletionParametersFactory.h"
#include "VelAdpProtectedOpener.h"
#include "VelAfrCommandHeaderArgs.h"
#include "VelAuthCmdRefresh.h"
#include "VelBoxing.h"
#include "VelCallbackManager.h"
#include "VelCkeObjectAttrReadServices.h"
#include "VelCkeObjectAttrWriteServices.h"
#include "VelCommandHeader.h"
#include "VelComponentId.h"
#include "VelICkeObject.h"
#include "VelILinkableObject.h"
#include "VelIPLMCompConnectionInstance.h"
#include "VelIPLMCompConnectionService.h"
#include "VelIPLMDmtDocument.h"
#include "VelIPLMDocumentedReference.h"
#include "VelIPLMNavRepInstance.h"
#include "VelIPLMNavRepReference.h"
#include "VelIPLMNavReference.h"
#include "VelIPLMSecurityContext.h"
#include "VelIPsiRepresentationReference.h"
#include "VelImmPLMScopeServices.h"
#include "VelImmSearchEngine.h"
#include "VelOmbLifeCycleRootsBag.h"
#include "VelOmbLoadingModeRuleSet.h"
#include "VelPLM2DCompareServices.h"
#include "VelPLMAttrModifEventManager.h"
#include "VelPLMAttrModifNotif.h"
#include "VelPLMComponentData.h"
#include "VelPLMComponentInterfacesServices.h"
#include "VelPLMComponentServices.h"
#include "VelPLMDocManager.h"
#include "VelPLMFaults.h"
#include "VelPLMFixture.h"
#include "VelPLMGenericServices.h"
#include "VelPLMIDSet.h"
#include "VelPLMIterationServices.h"
#include "VelPLMIterationWebServices.h"
#include "VelPLMMngtDuplicateServices.h"
#include "VelPLMUIManagementServices.h"
#include "VelPixelImage.h"
#include "VelZebNavConnectionServices.h"
#include "VelZebNavMetadataServices.h"
#include "VelZebNavSearchServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The result every point is armed with; no call of the table gives it of its
// own on the prepared session.
constexpr HRESULT kArmed = E_OUTOFMEMORY;
// What a row answers for a call that gives no result (a pointer, a handle, a
// state) when the call answered its failure form: null, the empty handle,
// connected state 1.
constexpr HRESULT kFailureForm = E_POINTER;

// Turns a yes or no into an HRESULT, so that the test can compare calls without a result in the
// same way as the others. Pointers convert to bool on the way in: null gives E_POINTER.
// GetConnectedState is compared with 0 first, so state 1 becomes false and also gives E_POINTER.
HRESULT Answered(bool answered) { return answered ? S_OK : kFailureForm; }

// An out-parameter that releases what the call handed out in it.
template <class T>
struct Out {
  // Starts null because an armed call may return before it writes the out-parameter; the
  // destructor then has nothing to release.
  T* p = nullptr;
  Out() = default;
  // A copy would hold the same pointer without a reference of its own, and the two destructors
  // would release it twice.
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  ~Out() {
    if (p) p->Release();
  }
};

// A list out-parameter whose entries carry one reference each.
template <class T>
struct OutList {
  VelListPtr<T> list;
  OutList() = default;
  OutList(const OutList&) = delete;
  OutList& operator=(const OutList&) = delete;
  ~OutList() {
    // Runs before the member list itself is destroyed, so the entries can still be read here. A
    // list left empty by a failed call releases nothing.
    for (T* entry : list) entry->Release();
  }
};

// A list that the call allocates, whose entries carry one reference each.
template <class T>
struct OutNewList {
  VelListPtr<T>* p = nullptr;
  OutNewList() = default;
  OutNewList(const OutNewList&) = delete;
  OutNewList& operator=(const OutNewList&) = delete;
  ~OutNewList() {
    // The call may fail before it allocates the list, and the loop below would then dereference
    // null.
    if (!p) return;
    for (T* entry : *p) entry->Release();
    // Only after the loop, which still reads the entries out of this list.
    delete p;
  }
};

// What the calls work on: a product "Bracket" with its 3D shape and the
// document "Notes" attached, the product loaded and opened; the shape saved
// once more, so that its former state is an iteration; the document reserved
// by the current user; and the service objects that are reached through
// others.
struct Prepared {
  std::string folder;  // holds new.txt and edited.txt
  std::string productId;
  std::string shapeId;
  std::string iteration;  // the stamp of the shape's former state
  VelIPLMComponent_var product;
  VelIPLMComponent_var shape;
  VelIPLMComponent_var document;
  VelIAdpPLMIdentificator_var shapeIdentity;

  // Members are destroyed in reverse order of declaration, so bag and opened, which
  // CompleteAndOpen fills, go before the opener that filled them. Keep that in mind when moving
  // members.
  VelAdpProtectedOpener opener{VelAdpProtectedCompletionParametersFactory::Authoring(), nullptr};
  VelPLMComponentData opened;
  VelOmbLifeCycleRootsBag bag;
  VelVar<VelImmSearchEngine> engine;  // finds the product by its name
  PLMPSISessionHelpers* helpers = nullptr;  // the process's; not counted
  VelBaseUnknown_var environment;
  VelIPLMNavRepInstance_var instance;  // the shape's instance under the product
  VelPLMIterationServices iterations;  // the shape selected

  VelIPLMCompConnectionService_var connections;
  VelIPLMCompConnectionInstance_var connection;
  VelIPLMSecurityContext_var security;
  PLMIPosAccessService_var people;
  PLMIPosPersonQueryService_var persons;
  PLMIPosPerson_var person;  // the current user's

  // A plain pointer that is valid only until RemoveAllFromList runs, which is why TearDown
  // destroys this struct first.
  VelCommandHeader* header = nullptr;  // refreshes the product; the process's list holds it
  VelAfrCommandHeaderArgs_var args;    // the header's
  VelPLMAttrModifEventManager_var events;
  VelPLMAttrModifNotif_var notification;  // about the shape

  // Builds a path inside the test's folder, so "new.txt" becomes folder + "/new.txt". It must not
  // be called before Prepare has set folder, or the path would start at the root.
  VelUnicodeString Local(const char* name) const { return VelUnicodeString((folder + "/" + name).c_str()); }
  VelIPLMDmtDocument_var Document() const { return VelIPLMDmtDocument_var(document); }
  // A new list on each call, with the product as its one entry. The entry is the pointer that
  // product holds, so the list is to be used only while this struct lives.
  VelListPtrVelBaseUnknown Items() const {
    VelListPtrVelBaseUnknown items;
    items.Append(product.Get());
    return items;
  }
};

// MakeHeader registers the header under this name and the GetHeaderFromList row looks it up by the
// same name, so both have to use this constant.
constexpr const char* kHeaderName = "SweepRefresh";

// Shared by Prepare and the CompleteAndOpen row, so that the row opens with the very rules that
// already worked during preparation.
VelOmbLoadingModeRuleSet AuthoringRules() {
  return VelOmbLoadingModeRuleSet(VelUnicodeString(VelOmbDefaultLoadingModeRule::kAuthoringVisuMode));
}

// Used by Prepare and again by the CreateCmdHdrArgs row, where the cleared call makes a second
// header of the same name. Callers don't release the result; TearDown empties the list that holds
// it.
VelCommandHeader* MakeHeader() {
  return CreateCmdHdrArgs(kHeaderName, "designmap", VelAuthCmdRefresh::kCommandClass, nullptr, "Refresh",
                          "designmap", 1);
}

// One entry of the sweep. The call is a plain function pointer, so a row's lambda can't capture
// anything and has to reach all it needs through Prepared. That keeps rows copyable and lets one
// table serve sessions that are created later.
struct Row {
  VelPLMFaultPoint point;
  HRESULT (*call)(Prepared&);
  HRESULT whenArmed;  // kArmed, or kFailureForm for a call that gives no result
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it, a failing row would be printed as raw bytes instead of by its point's name.
void PrintTo(const Row& row, std::ostream* os) { *os << VelPLMFaults::Name(row.point); }

// For calls that return an HRESULT: the armed value has to come back unchanged, so a service that
// maps it to another error fails its row.
Row Result(VelPLMFaultPoint point, HRESULT (*call)(Prepared&)) { return {point, call, kArmed}; }
// For calls whose lambda goes through Answered: the armed value can't be seen by the caller, so
// the row expects E_POINTER in its place.
Row Form(VelPLMFaultPoint point, HRESULT (*call)(Prepared&)) { return {point, call, kFailureForm}; }

using P = VelPLMFaultPoint;

// Built on the first call and then shared by the parameter generator, RowName and the coverage
// test, so a row has the same index for all of them. The test runs each lambda twice on one
// Prepared, first armed and then cleared. A row must therefore still be able to succeed after its
// own armed failure, and must return S_OK while nothing is armed.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // session
      Result(P::GetPLMComponentsInSession, [](Prepared&) {
        VelListValVelBaseUnknown_var components;
        return VelPLMComponentInterfacesServices::GetPLMComponentsInSession(components);
      }),
      Result(P::CheckObjectWindow, [](Prepared& p) {
        int status = -1;
        return VelPLMUIManagementServices::CheckObjectWindow(p.product, status);
      }),
      Result(P::DetectDirtyComponents, [](Prepared& p) {
        VelRawCollint flags{-1};
        return VelImmPLMScopeServices::DetectDirtyComponents(p.Items(), flags, nullptr);
      }),
      Result(P::GetTodoStatus, [](Prepared& p) {
        int status = -1;
        return VelComponentId::Get(p.product).GetTodoStatus(0, status);
      }),
      // opening and saving
      Result(P::CreateErrorMonitor, [](Prepared&) {
        Out<VelAdpErrorMonitor> monitor;
        return VelAdpErrorMonitorFactory::CreateErrorMonitor(VelUuid(), monitor.p);
      }),
      Result(P::AddElements, [](Prepared& p) { return p.opener.AddElements(VelPLMIDSet({VelPLMID(p.productId)})); }),
      Result(P::CompleteAndOpen, [](Prepared& p) {
        // The opener already has the product from Prepare. The results go into locals, so this
        // second opening doesn't write into p.opened or p.bag.
        VelPLMComponentData data;
        VelOmbLifeCycleRootsBag bag;
        return p.opener.CompleteAndOpen(data, bag, AuthoringRules());
      }),
      Result(P::GetComponent, [](Prepared& p) {
        Out<VelIPLMComponent> component;
        // Reads from p.opened, which is filled only because Prepare has already run
        // CompleteAndOpen for this product.
        return p.opened.GetComponent(VelPLMID(p.productId), IID_VelIPLMComponent, component.p);
      }),
      Result(P::Save, [](Prepared& p) { return VelAdpOpenSaveServices::Save(p.Items()); }),
      // attributes
      Result(P::GetValueAsString, [](Prepared& p) {
        VelUnicodeString value;
        return VelCkeObjectAttrReadServices::GetValueAsString(VelICkeObject_var(p.product), "name", value);
      }),
      Result(P::SetValueWithString, [](Prepared& p) {
        return VelCkeObjectAttrWriteServices::SetValueWithString(VelICkeObject_var(p.product), "title", "Revised");
      }),
      // search
      Form(P::GetKweTypeFromType,
           [](Prepared&) { return Answered(VelZebNavMetadataServices::GetKweTypeFromType("DmProduct").Get()); }),
      Form(P::BuildPLMSearchMetadataEnv, [](Prepared&) {
        // Adopt takes over the reference that the call returns, so the environment is released at
        // the end of the lambda. When armed, the pointer is null and Answered reports the failure
        // form.
        const VelVar<VelImmMetadataEnv> env = VelVar<VelImmMetadataEnv>::Adopt(
            VelZebNavSearchServices::BuildPLMSearchMetadataEnv(VelZebNavSearchServices::kPLMSearch));
        return Answered(env.Get());
      }),
      Result(P::SubmitQuery, [](Prepared& p) {
        OutNewList<VelIZebNavObjAttrRead> results;
        return p.engine->SubmitQuery(results.p);
      }),
      // documents
      Result(P::ListDocuments, [](Prepared& p) {
        OutList<VelIPLMComponent> documents;
        return VelIPLMDocumentedReference_var(p.product)->ListDocuments(documents.list);
      }),
      Result(P::AttachDocument, [](Prepared& p) {
        Out<VelBaseUnknown> link;
        // Prepare has already attached this document to the product, so the cleared call attaches
        // it a second time and is still expected to return S_OK.
        return VelIPLMDocumentedReference_var(p.product)->AttachDocument(VelILinkableObject_var(p.document),
                                                                         p.environment, link.p);
      }),
      Result(P::DetachDocument, [](Prepared& p) {
        // Uses up the attachment made by Prepare. The armed call has to leave it in place, or the
        // cleared call would find nothing to detach.
        return VelIPLMDocumentedReference_var(p.product)->DetachDocument(
            VelILinkableObject_var(p.document)->GetLinkableObject(0));
      }),
      Result(P::GetAttributeValues, [](Prepared& p) {
        VelListValVelUnicodeString values;
        return p.Document()->GetAttributeValues({"name"}, values);
      }),
      Result(P::GetFileName, [](Prepared& p) {
        VelUnicodeString name;
        return p.Document()->GetFileName(name);
      }),
      Result(P::CopyFileTo, [](Prepared& p) { return p.Document()->CopyFileTo(p.Local("copy.txt"), true); }),
      Result(P::ReserveAndCopyFileTo,
             [](Prepared& p) { return p.Document()->ReserveAndCopyFileTo(p.Local("again.txt"), true, false, false); }),
      Result(P::Reserve, [](Prepared& p) {
        // The current user already holds the reservation from Prepare, so the cleared call expects
        // S_OK for a repeated reservation by the same holder.
        VelUnicodeString stamp;
        return p.Document()->Reserve(stamp);
      }),
      Result(P::PutBackFileFrom,
             [](Prepared& p) { return p.Document()->PutBackFileFrom(p.Local("edited.txt"), false); }),
      Result(P::PutBackFileBytes, [](Prepared& p) {
        VelUnicodeString stamp;
        return p.Document()->PutBackFileBytes("edited notes", false, stamp);
      }),
      Result(P::CreatePLMDmtDocumentFromFile, [](Prepared& p) {
        // Attribute names and values are parallel lists: "name" gets "New". The content comes from
        // new.txt, which Prepare writes.
        Out<VelIPLMDmtDocument> created;
        return VelPLMDocManager::CreatePLMDmtDocumentFromFile({"name"}, {"New"}, created.p, "PLMDmtDocument",
                                                              p.Local("new.txt"), "txt", nullptr, 0, nullptr);
      }),
      Result(P::ModifyAttributes, [](Prepared& p) {
        return VelPLMDocManager::ModifyAttributes(p.Document(), {"V_description"}, {"Revised"});
      }),
      Result(P::SaveDocument, [](Prepared& p) { return VelPLMDocManager::SaveDocument(p.Document()); }),
      Result(P::GetSessionHelpers, [](Prepared&) {
        // No Out here, because this pointer isn't counted and must not be released. The
        // environment in the next row is counted and does need it.
        PLMPSISessionHelpers* helpers = nullptr;
        return PLMPSISessionHelpers::GetSessionHelpers(helpers);
      }),
      Result(P::GetCurrentEnvironment, [](Prepared& p) {
        Out<VelBaseUnknown> environment;
        return p.helpers->GetCurrentEnvironment(environment.p);
      }),
      // representations
      Result(P::ListAggregatedEntities, [](Prepared& p) {
        OutList<VelIPLMNavEntity> entities;
        return VelIPLMNavReference_var(p.product)->ListAggregatedEntities(entities.list, 1, 3);
      }),
      Result(P::GetRepReference, [](Prepared& p) {
        Out<VelBaseUnknown> reference;
        return p.instance->GetRepReference(reference.p);
      }),
      Result(P::IsAccompanying, [](Prepared& p) {
        bool yes = true;
        return VelIPLMNavRepReference_var(p.shape)->IsAccompanying(yes);
      }),
      Result(P::IsPhysical, [](Prepared& p) {
        bool yes = false;
        return VelIPsiRepresentationReference_var(p.shape)->IsPhysical(yes);
      }),
      Result(P::GetRepresentationType, [](Prepared& p) {
        VelUnicodeString type;
        return VelIPsiRepresentationReference_var(p.shape)->GetRepresentationType(type);
      }),
      // iterations and duplication
      Result(P::SetRepresentation, [](Prepared& p) { return p.iterations.SetRepresentation(p.shapeIdentity); }),
      Result(P::OpenIteration, [](Prepared& p) { return p.iterations.OpenIteration(p.iteration.c_str()); }),
      Result(P::RestoreIteration, [](Prepared& p) { return p.iterations.RestoreIteration(p.iteration.c_str()); }),
      Result(P::GetIterationPreview, [](Prepared& p) {
        Out<VelPixelImage> image;
        return p.iterations.GetIterationPreview(p.iteration.c_str(), 8, 8, image.p);
      }),
      Result(P::MakeManual, [](Prepared& p) {
        return VelPLMIterationWebServices::MakeManual(p.shapeId.c_str(), p.iteration.c_str());
      }),
      Result(P::DoesUserHaveAccess, [](Prepared& p) {
        bool granted = false;
        return VelPLMIterationWebServices::DoesUserHaveAccess(p.productId.c_str(), "read", granted);
      }),
      Result(P::RunDuplicateOperation, [](Prepared& p) {
        // Passes the product together with its shape. The duplicates come back with one reference
        // each, which OutList releases.
        VelListPtrVelIPLMComponent objects;
        objects.Append(p.product);
        objects.Append(p.shape);
        OutList<VelIPLMComponent> duplicates;
        return VelPLMMngtDuplicateServices::RunDuplicateOperation(objects, "Branch", duplicates.list, 0);
      }),
      // connection, users and people
      Result(P::GetConnectionService, [](Prepared&) {
        Out<VelIPLMCompConnectionService> service;
        return VelPLMComponentServices::GetConnectionService(service.p);
      }),
      Result(P::GetConnections, [](Prepared& p) {
        OutNewList<VelIPLMCompConnectionInstance> connections;
        // The same default-constructed repository name as in Prepare, where it yields exactly one
        // connection.
        return p.connections->GetConnections(VelPLMRepositoryName(), connections.p);
      }),
      Form(P::GetConnectedState, [](Prepared& p) { return Answered(p.connection->GetConnectedState() == 0); }),
      Result(P::GetSecurityContext, [](Prepared& p) {
        Out<VelIPLMSecurityContext> context;
        return p.connection->GetSecurityContext(context.p);
      }),
      Result(P::GetSecurityTexts, [](Prepared& p) {
        VelString role, organization, space, context;
        return p.security->GetSecurityTexts(role, organization, space, context);
      }),
      Result(P::GetCurrentUserId, [](Prepared&) {
        VelUnicodeString login;
        return VelZebNavConnectionServices::GetCurrentUserId(login);
      }),
      Result(P::GetPosAccessService, [](Prepared&) {
        Out<PLMIPosAccessService> service;
        return GetPosAccessService(service.p);
      }),
      Result(P::GetPersonQueryService, [](Prepared& p) {
        Out<PLMIPosPersonQueryService> query;
        return p.people->GetPersonQueryService(query.p);
      }),
      Result(P::QueryPersons, [](Prepared& p) {
        VelListValVelBaseUnknown_var answers;
        VelOmbLifeCycleRootsBag bag;
        // Asks for the login that Prepare added with AddPerson. The bag is a local, so nothing in
        // Prepared depends on this second query.
        return p.persons->QueryPersons({"ada"}, answers, bag);
      }),
      Result(P::GetPersonName, [](Prepared& p) {
        VelUnicodeString name;
        return p.person->GetName(name);
      }),
      Result(P::GetPersonImage, [](Prepared& p) {
        VelUnicodeString image;
        return p.person->GetImage(image);
      }),
      // commands and notifications
      Form(P::GetHeaderFromList,
           [](Prepared&) { return Answered(VelCommandHeader::GetHeaderFromList(kHeaderName, 0)); }),
      Form(P::GetArgs, [](Prepared& p) {
        // GetArgs hands out a counted reference, so it is stored in Out to be released. Passing
        // the call's result straight to Answered would leak it.
        Out<VelAfrCommandHeaderArgs> args;
        args.p = p.header->GetArgs();
        return Answered(args.p);
      }),
      Result(P::StartCommand, [](Prepared& p) { return p.header->StartCommand(); }),
      Form(P::CreateCmdHdrArgs, [](Prepared&) { return Answered(MakeHeader()); }),
      Result(P::SetCommandArg, [](Prepared& p) { return p.args->Set("Silent", VelBoxingOfint::Box(1), 0); }),
      Result(P::RemoveAllCommandArgs, [](Prepared& p) { return p.args->RemoveAll(); }),
      Result(P::VelAuthCmdRefresh, [](Prepared& p) { return VelAuthCmdRefresh::Run(*p.args); }),
      Result(P::DispatchCallbacks, [](Prepared& p) {
        return VelCallbackManager::DispatchCallbacks(p.events->GetCallbackManager(), p.notification, p.events);
      }),
      Result(P::GetAttrModifEventManager, [](Prepared&) {
        Out<VelPLMAttrModifEventManager> manager;
        return VelPLMGenericServices::GetAttrModifEventManager(manager.p);
      }),
      // pictures
      Result(P::GetBest2DComparePreview, [](Prepared& p) {
        Out<VelPixelImage> image;
        return VelPLM2DCompareServices::GetBest2DComparePreview(p.product, nullptr, 72, 8, 8, image.p);
      }),
  };
  return rows;
}

// The point's name; a point given twice gets its row number too, so that the
// suite still starts and the coverage test can name the point.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  // GoogleTest needs a different name for each parameter of a suite, and this is the base of it.
  const std::string name = VelPLMFaults::Name(info.param.point);
  // Looks only at earlier rows, so the first use of a point keeps the plain name. If Save stood at
  // indexes 8 and 20, the names would be "Save" and "Save_20". The index is unique, so a third use
  // would differ as well. This relies on the generator handing out the rows in table order.
  for (std::size_t i = 0; i < info.index; ++i) {
    if (Rows()[i].point == info.param.point) return name + "_" + std::to_string(info.index);
  }
  return name;
}

// Gives each row a session and a Prepared of its own, so a row may detach, restore, put back or
// clear arguments without any effect on the other rows.
class FaultPointSweep : public PLMSessionTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    // Has to come first, because Prepare uses the session and the folder that the base class
    // provides.
    PLMSessionTest::SetUp();
    // A fatal assertion only leaves the function it is in, so a failed base SetUp would otherwise
    // run on into Prepare without a usable session. The same holds for a failure inside Prepare:
    // GoogleTest then skips the test body but still calls TearDown.
    if (HasFatalFailure()) return;
    prepared_ = std::make_unique<Prepared>();
    Prepare(*prepared_);
    // The preparation made service calls of its own.
    VelPLMFaults::Clear();
  }

  // Also runs when SetUp stopped early. prepared_ may then still be null, and resetting a null
  // unique_ptr does nothing.
  void TearDown() override {
    // Everything that holds live objects goes while the session is open.
    prepared_.reset();
    // Comes after the reset above, because Prepared holds a plain pointer to a header of this list
    // and the arguments taken from it. It also clears the header added by the CreateCmdHdrArgs
    // row, so that no header reaches the next test.
    VelCommandHeader::RemoveAllFromList();
    // The manager is shared by the whole process, so without this call the next row would start
    // with the one used here. The reference in Prepared is already gone by now.
    VelPLMGenericServices::ResetAttrModifEventManager();
    PLMSessionTest::TearDown();
  }

  // Builds the state that the rows start from by calling many of the same services while nothing
  // is armed. The steps depend on one another: identifiers come before bindings, the selected
  // shape before iterations, the folder before files. It returns void because the ASSERT macros
  // need that. A failure leaves the remaining members empty.
  void Prepare(Prepared& p) {
    VelPLMFixture authoring;
    VelPLMNewProduct bracket;
    bracket.name = "Bracket";
    bracket.shape = VelTriangleMesh::Box(1, 2, 3);
    VelPLMProductIds ids;
    ASSERT_EQ(authoring.CreateProduct(bracket, ids), S_OK) << authoring.LastError();
    std::string documentId;
    ASSERT_EQ(authoring.CreateDocument("Notes", "notes.txt", "first notes", ids.product, documentId), S_OK)
        << authoring.LastError();
    // "ada" is the key that the person query uses, here and in the QueryPersons row; without this
    // entry, the query below would not find its one person.
    ASSERT_EQ(authoring.AddPerson("ada", "Ada", "ada.png"), S_OK) << authoring.LastError();
    ASSERT_EQ(authoring.LoadProduct(ids.product), S_OK) << authoring.LastError();
    p.productId = ids.product;
    p.shapeId = ids.shape;
    ASSERT_EQ(Session().Bind(p.productId, p.product), S_OK);
    ASSERT_EQ(Session().Bind(p.shapeId, p.shape), S_OK);
    ASSERT_EQ(Session().Bind(documentId, p.document), S_OK);

    // Has to be read before the save below. That save turns the present state into an iteration,
    // and a stamp read afterwards would name the new state instead of the former one.
    p.iteration = ObjectStamp(p.shape);
    VelListPtrVelBaseUnknown shape;
    shape.Append(p.shape.Get());
    ASSERT_EQ(VelAdpOpenSaveServices::Save(shape), S_OK);
    Out<VelIAdpPLMIdentificator> identity;
    ASSERT_EQ(p.shape->GetAdpIdentificator(identity.p), S_OK);
    // The member takes a reference of its own, because identity releases its reference when
    // Prepare ends. The other Out values below are passed on to members in the same way, while
    // pointers returned directly go through Adopt.
    p.shapeIdentity = identity.p;
    // Selects the shape on the service object. The rows that open, restore or preview an iteration
    // pass only a stamp and rely on this selection.
    ASSERT_EQ(p.iterations.SetRepresentation(p.shapeIdentity), S_OK);

    ASSERT_EQ(p.opener.AddElements(VelPLMIDSet({VelPLMID(p.productId)})), S_OK);
    ASSERT_EQ(p.opener.CompleteAndOpen(p.opened, p.bag, AuthoringRules()), S_OK);

    const VelVar<VelImmMetadataEnv> env = VelVar<VelImmMetadataEnv>::Adopt(
        VelZebNavSearchServices::BuildPLMSearchMetadataEnv(VelZebNavSearchServices::kPLMSearch));
    ASSERT_NE(env.Get(), nullptr);
    env->SetType(VelZebNavMetadataServices::GetKweTypeFromType(VelPLMFixtureTypes::kProduct));
    // Three parallel lists that form one condition: name LIKE Bracket. SubmitQuery in the table
    // takes no criteria, so all of them have to be set here.
    env->SetData({"name"}, {"LIKE"}, {"Bracket"});
    // The new object's first reference goes to engine through Adopt; no separate release is
    // needed.
    p.engine = VelVar<VelImmSearchEngine>::Adopt(new VelImmSearchEngine(env));

    // Must be set before the first use of Local, a few lines below.
    p.folder = dir.Path();
    // The two source files of the table: new.txt for creating a document and edited.txt for
    // putting one back. Other file names in the rows are targets that the calls write.
    dir.Write("new.txt", "new notes");
    dir.Write("edited.txt", "edited notes");
    // Leaves the document reserved by the current user, which is the state in which the Reserve
    // and put-back rows start. The target name differs from those in the rows, so no row meets
    // this copy.
    ASSERT_EQ(p.Document()->ReserveAndCopyFileTo(p.Local("reserved.txt"), true, false, false), S_OK);
    ASSERT_EQ(PLMPSISessionHelpers::GetSessionHelpers(p.helpers), S_OK);
    Out<VelBaseUnknown> environment;
    ASSERT_EQ(p.helpers->GetCurrentEnvironment(environment.p), S_OK);
    p.environment = environment.p;

    OutList<VelIPLMNavEntity> entities;
    ASSERT_EQ(VelIPLMNavReference_var(p.product)->ListAggregatedEntities(entities.list, 1, 3), S_OK);
    // Exactly one entity is expected, the shape's instance. Anything more would make the choice
    // below ambiguous.
    ASSERT_EQ(entities.list.Size(), 1);
    // These lists count from 1: with a size of 1, the only entry is [1], not [0]. The same goes
    // for the connections and the persons below.
    p.instance = VelIPLMNavRepInstance_var(entities.list[1]);
    // Stops here if the entity doesn't offer this interface, so that the GetRepReference row never
    // calls through null.
    ASSERT_NE(p.instance.Get(), nullptr);

    Out<VelIPLMCompConnectionService> service;
    ASSERT_EQ(VelPLMComponentServices::GetConnectionService(service.p), S_OK);
    p.connections = service.p;
    OutNewList<VelIPLMCompConnectionInstance> connections;
    ASSERT_EQ(p.connections->GetConnections(VelPLMRepositoryName(), connections.p), S_OK);
    ASSERT_EQ(connections.p->Size(), 1);
    // Takes its own reference before connections goes out of scope, which releases the entries and
    // deletes the list.
    p.connection = (*connections.p)[1];
    Out<VelIPLMSecurityContext> security;
    ASSERT_EQ(p.connection->GetSecurityContext(security.p), S_OK);
    p.security = security.p;

    Out<PLMIPosAccessService> people;
    ASSERT_EQ(GetPosAccessService(people.p), S_OK);
    p.people = people.p;
    Out<PLMIPosPersonQueryService> persons;
    ASSERT_EQ(p.people->GetPersonQueryService(persons.p), S_OK);
    p.persons = persons.p;
    VelListValVelBaseUnknown_var answers;
    VelOmbLifeCycleRootsBag unused;
    ASSERT_EQ(p.persons->QueryPersons({"ada"}, answers, unused), S_OK);
    ASSERT_EQ(answers.Size(), 1);
    p.person = PLMIPosPerson_var(answers[1]);
    ASSERT_NE(p.person.Get(), nullptr);

    p.header = MakeHeader();
    ASSERT_NE(p.header, nullptr);
    // GetArgs returns a counted reference, which Adopt takes over. A plain assignment would add
    // another one that nobody releases.
    p.args = VelAfrCommandHeaderArgs_var::Adopt(p.header->GetArgs());
    ASSERT_NE(p.args.Get(), nullptr);
    // Sets the product as the thing to refresh. The VelAuthCmdRefresh row passes these arguments
    // straight to Run, while StartCommand goes through the header they belong to. Both need them
    // set beforehand.
    ASSERT_EQ(p.args->Set("ToRefresh",
                          VelBoxingOfVelListValVelBaseUnknown_var::Box({VelBaseUnknown_var(p.product.Get())}), 0),
              S_OK);
    ASSERT_EQ(p.args->Set("Silent", VelBoxingOfint::Box(1), 0), S_OK);
    Out<VelPLMAttrModifEventManager> events;
    ASSERT_EQ(VelPLMGenericServices::GetAttrModifEventManager(events.p), S_OK);
    p.events = events.p;
    VelListPtrVelIPLMComponent changed;
    changed.Append(p.shape);
    // Built once around the shape and then reused by both calls of the DispatchCallbacks row.
    p.notification = VelPLMAttrModifNotif_var::Adopt(new VelPLMAttrModifNotif(changed));
  }

  // A pointer rather than a plain member, so that TearDown can destroy the contents while the
  // session is open. A plain member would live until the fixture's destructor, which runs after
  // TearDown.
  std::unique_ptr<Prepared> prepared_;
};

}  // namespace

// Needs no session, since it reads only the table and the list of points. A point added to the
// list without a row fails here.
TEST(FaultPointSweepTable, HasOneRowForEveryPointOfTheList) {
  // Catches a row whose point isn't in the list, which the loop below can't see because it walks
  // only the list.
  EXPECT_EQ(Rows().size(), VelPLMFaults::AllPoints().size());
  for (VelPLMFaultPoint point : VelPLMFaults::AllPoints()) {
    // The sizes alone aren't enough: two rows for Save and none for Reserve would still match in
    // number. Counting per point reports 2 for the one and 0 for the other, each by name.
    const auto rows = std::count_if(Rows().begin(), Rows().end(), [&](const Row& row) { return row.point == point; });
    EXPECT_EQ(rows, 1) << "rows for the fault point " << VelPLMFaults::Name(point);
  }
}

// Runs one row twice on the same prepared session. The first call shows that the armed fault
// reaches the caller, the second that the fault alone caused the failure and that it left the
// session usable.
TEST_P(FaultPointSweep, ArmedPointFailsItsCallAndTheClearedCallSucceeds) {
  const Row& row = GetParam();
  VelPLMFaults::Arm(row.point, kArmed);
  EXPECT_EQ(row.call(*prepared_), row.whenArmed);
  // Proves that the call really passed the fault point. Without this, a null returned for some
  // other reason would look just like the expected E_POINTER. The check is "at least 1" because a
  // call may pass its point more than once.
  EXPECT_GE(VelPLMFaults::Calls(row.point), 1);

  // Comes after the count has been read and before the second call, which has to run with nothing
  // armed.
  VelPLMFaults::Clear();
  EXPECT_EQ(row.call(*prepared_), S_OK);
}

// Makes one test per row, in table order, which is the order RowName relies on when it looks up
// earlier rows by index.
INSTANTIATE_TEST_SUITE_P(EveryPoint, FaultPointSweep, ::testing::ValuesIn(Rows()), RowName);
