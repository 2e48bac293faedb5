// designmap product add | edit | list: products with their 3D shapes, as
// the host application's user makes and edits them.
#include "CommandSteps.h"
#include "Commands.h"
#include "ShapeEdits.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include "VelIPLMComponent.h"
#include "VelPDMDHUtils.h"
#include "VelPLMSession.h"

namespace {

// Bytes are compared as unsigned, so the parts of a UTF-8 character (0x80 and up) pass; only the
// ASCII controls and DEL are caught.
bool HasControl(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A name or revision joins the design-history id with "@@", and the tool's
// product references with "@".
void CheckNamePart(const std::string& text, const char* what) {
  // The text must be non-empty and free of '@'. With one inside, "pump@2" as a name could not be
  // told from revision 2 of "pump" in a product reference.
  if (text.empty() || text.find('@') != std::string::npos || HasControl(text)) {
    FailUsage("BadProductName", {ToolText((std::string("Tool.Word.") + what).c_str()), Printable(text)});
  }
}

std::string Count(std::size_t triangles) { return std::to_string(triangles); }

// A product that cannot be bound counts as having no map, so one bad entry does not stop the whole
// list.
bool HasDesignMap(const VelPLMProductInfo& product) {
  VelIPLMComponent_var component;
  if (FAILED(VelPLMSession::Get().Bind(product.id, component)) || component.Get() == nullptr) return false;
  return VelPDMDHUtils::DoesDesignMapExist(component);
}

}  // namespace

nlohmann::json RunProductAdd(const ProductAddRequest& request) {
  CheckNamePart(request.name, "Name");
  CheckNamePart(request.revision, "Revision");
  // Exactly one source is wanted. The two empty() results are equal both when neither --shape nor
  // --sample is given and when both are, so this one test refuses both cases.
  if (request.shapeFile.empty() == request.sample.empty()) FailUsage("OneShape", {}, "ShapeChoices");
  OpenSession(false);
  std::vector<VelPLMProductInfo> same;
  if (FAILED(Authoring().FindProducts(request.name, same))) {
    Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  }
  // The search goes by name alone, so the revision is compared here: "pump" revision B can be
  // added beside A, a second A cannot.
  for (const VelPLMProductInfo& product : same) {
    if (product.revision == request.revision) Fail("ProductExists", {ProductLabel(product)}, "EditInstead");
  }

  VelPLMNewProduct product;
  product.name = request.name;
  product.revision = request.revision;
  product.title = request.title;
  product.description = request.description;
  // The shape is built before CreateProduct is called, so nothing is stored until there is a mesh
  // to store with it.
  product.shape = request.sample.empty() ? ReadShapeFile(request.shapeFile, request.up) : SampleShape(request.sample);
  VelPLMProductIds ids;
  if (FAILED(Authoring().CreateProduct(product, ids))) {
    Fail("CannotAddProduct", {request.name, Authoring().LastError()}, "CheckDatabase");
  }
  const std::string triangles = Count(product.shape.TriangleCount());
  const std::string source =
      request.sample.empty() ? request.shapeFile : ToolText("Tool.Product.Sample", {request.sample});
  // CreateProduct gives back ids and no product record, so a record with just the name and
  // revision is filled in to get the label.
  VelPLMProductInfo made;
  made.name = request.name;
  made.revision = request.revision;
  // The name stands in for a missing title in the message and the result; CreateProduct was given
  // the title as requested, empty or not.
  const std::string title = request.title.empty() ? request.name : request.title;
  Out().Line(ToolText("Tool.Product.Added", {Out().Bold(ProductLabel(made)), Printable(title), triangles,
                                             Printable(source)}));
  return {{"product", ProductLabel(made)}, {"name", request.name}, {"revision", request.revision},
          {"title", title}, {"id", ids.product}, {"shape", ids.shape},
          {"triangles", product.shape.TriangleCount()}};
}

// Shape and texts are saved by separate calls, the shape first. The result names the product and,
// beyond that, holds only what this run changed.
nlohmann::json RunProductEdit(const ProductEditRequest& request) {
  // The up axis is not among these conditions: it only says how to read a shape file, so --up
  // alone ends in NothingToEdit.
  const bool shapeChange = !request.shapeFile.empty() || request.scale || !request.feature.empty();
  if (!shapeChange && !request.title && !request.description) FailUsage("NothingToEdit", {}, "EditChoices");
  if (request.title && HasControl(*request.title)) FailUsage("BadTitle", {Printable(*request.title)});
  OpenSession(false);
  const VelPLMProductInfo product = FindProduct(request.product);
  const std::string label = ProductLabel(product);
  nlohmann::json result = {{"product", label}};

  if (shapeChange) {
    // This concerns shape edits only; the title and description of a product without a shape can
    // still be changed, as such a request skips this block.
    if (product.shape.empty()) Fail("ProductHasNoShape", {label}, "AddShape", {label});
    VelTriangleMesh shape;
    if (!request.shapeFile.empty()) {
      shape = ReadShapeFile(request.shapeFile, request.up);
    } else {
      if (FAILED(Authoring().GetProductShape(product.id, std::string(), shape))) {
        Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
      }
    }
    // The order matters: scaling comes first, so the factor applies to the loaded shape and not to
    // the feature added after it. With --scale 2 and --add boss the body doubles and the boss is
    // left unscaled.
    if (request.scale) ScaleShape(shape, *request.scale);
    if (!request.feature.empty()) AddFeature(shape, request.feature);
    std::string stamp;
    if (FAILED(Authoring().SaveProductShape(product.id, shape, stamp))) {
      Fail("CannotSaveShape", {label, Authoring().LastError()}, "CheckDatabase");
    }
    Out().Line(ToolText("Tool.Product.ShapeSaved", {Out().Bold(label), Count(shape.TriangleCount())}));
    result["triangles"] = shape.TriangleCount();
    result["shapeStamp"] = stamp;
  }
  if (request.title || request.description) {
    // Both optionals are passed on as they are, which keeps "not given" apart from "given as
    // empty".
    if (FAILED(Authoring().SetProductTexts(product.id, request.title, request.description))) {
      Fail("CannotSaveProduct", {label, Authoring().LastError()}, "CheckDatabase");
    }
    if (request.title) {
      Out().Line(ToolText("Tool.Product.Titled", {Out().Bold(label), Printable(*request.title)}));
      result["title"] = *request.title;
    }
    if (request.description) {
      Out().Line(ToolText("Tool.Product.Described", {Out().Bold(label)}));
      result["description"] = *request.description;
    }
  }
  return result;
}

// An empty directory prints a notice and still returns a "products" array, so a reader of the JSON
// needs no special case.
nlohmann::json RunProductList() {
  OpenSession(false);
  std::vector<VelPLMProductInfo> products;
  if (FAILED(Authoring().ListProducts(products))) {
    Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  }
  nlohmann::json list = nlohmann::json::array();
  if (products.empty()) Out().Line(ToolText("Tool.Product.None"));
  for (const VelPLMProductInfo& product : products) {
    const bool mapped = HasDesignMap(product);
    std::string line = Out().Bold(Printable(ProductLabel(product))) + "  " + Printable(product.title);
    if (product.shape.empty()) line += "  " + Out().Dim(ToolText("Tool.Product.NoShape"));
    if (mapped) line += "  " + Out().Cyan(ToolText("Tool.Product.HasMap"));
    Out().Line(line);
    list.push_back({{"product", ProductLabel(product)}, {"name", product.name}, {"revision", product.revision},
                    {"title", product.title}, {"description", product.description}, {"id", product.id},
                    {"hasShape", !product.shape.empty()}, {"shapeStamp", product.shapeStamp},
                    {"hasDesignMap", mapped}});
  }
  return {{"products", list}};
}

void AddProductCommands(CLI::App& app) {
  CLI::App* product = app.add_subcommand("product", ToolText("Tool.Help.Product"));
  product->require_subcommand(1);

  // The options write into these objects during parsing and the callbacks read them after that,
  // both after this function has returned; hence static storage.
  static ProductAddRequest added;
  // The axis is kept as text and parsed when the command runs. The default must be set before
  // capture_default_str, which copies the current value for the help.
  static std::string addUp = "z";
  CLI::App* add = product->add_subcommand("add", ToolText("Tool.Help.ProductAdd"));
  add->add_option("name", added.name, ToolText("Tool.Help.ProductName"))->required()->type_name("NAME");
  add->add_option("--revision", added.revision, ToolText("Tool.Help.Revision"))->capture_default_str();
  add->add_option("--title", added.title, ToolText("Tool.Help.Title"));
  add->add_option("--description", added.description, ToolText("Tool.Help.Description"));
  add->add_option("--shape", added.shapeFile, ToolText("Tool.Help.ShapeFile"))->type_name("FILE");
  add->add_option("--sample", added.sample, ToolText("Tool.Help.Sample"))->type_name("bracket|box|cylinder");
  add->add_option("--up", addUp, ToolText("Tool.Help.Up"))->type_name("z|y")->capture_default_str();
  OnRun(add, [] {
    added.up = ParseUpAxis(addUp);
    Out().Document(RunProductAdd(added));
  });

  static ProductEditRequest edited;
  static std::string editUp = "z";
  static std::string scale;
  static std::string title, description;
  CLI::App* edit = product->add_subcommand("edit", ToolText("Tool.Help.ProductEdit"));
  edit->add_option("product", edited.product, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  edit->add_option("--shape", edited.shapeFile, ToolText("Tool.Help.NewShapeFile"))->type_name("FILE");
  edit->add_option("--up", editUp, ToolText("Tool.Help.Up"))->type_name("z|y")->capture_default_str();
  // The options for scale, title and description are kept because their count tells whether the
  // user gave them, which the strings alone cannot.
  CLI::Option* scaleOption = edit->add_option("--scale", scale, ToolText("Tool.Help.Scale"))->type_name("F|X,Y,Z");
  edit->add_option("--add", edited.feature, ToolText("Tool.Help.Feature"))->type_name("boss|tab");
  CLI::Option* titleOption = edit->add_option("--title", title, ToolText("Tool.Help.NewTitle"));
  CLI::Option* descriptionOption = edit->add_option("--description", description, ToolText("Tool.Help.NewDescription"));
  // A given option fills its optional and an absent one leaves it unset. So --title "" asks for an
  // empty title, while leaving out --title keeps the title out of the edit.
  OnRun(edit, [scaleOption, titleOption, descriptionOption] {
    edited.up = ParseUpAxis(editUp);
    if (scaleOption->count() > 0) edited.scale = ParseScale(scale);
    if (titleOption->count() > 0) edited.title = title;
    if (descriptionOption->count() > 0) edited.description = description;
    Out().Document(RunProductEdit(edited));
  });

  CLI::App* list = product->add_subcommand("list", ToolText("Tool.Help.ProductList"));
  OnRun(list, [] { Out().Document(RunProductList()); });
}
