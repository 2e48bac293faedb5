// designmap export --html: the design map as one page that opens from disk,
// to send to someone without the system: the map text, its people and
// comments, every node picture and the page's scripts in one file.
#include "Commands.h"
#include "CurrentProduct.h"
#include "MapView.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"
#include "WebPage.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char kPage[] = "index.html";

bool ReadPicture(const std::string& path, std::string& bytes) {
  std::error_code error;
  if (path.empty() || !fs::is_regular_file(fs::symlink_status(path, error))) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes the page as folder/index.html: beside it first, then moved there,
// so that the page appears whole and a link of that name is replaced, never
// written through.
void WritePage(const fs::path& folder, const std::string& html) {
  const fs::path page = folder / kPage;
  const fs::path part = folder / (std::string(".") + kPage + "." + std::to_string(::getpid()) + ".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    out.close();
    if (!out) {
      const std::string why = std::strerror(errno);
      std::error_code ignored;
      fs::remove(part, ignored);
      Fail("CannotWrite", {page.string(), why});
    }
  }
  std::error_code error;
  fs::rename(part, page, error);
  if (error) {
    std::error_code ignored;
    fs::remove(part, ignored);
    Fail("CannotWrite", {page.string(), error.message()});
  }
}

nlohmann::json RunExportHtml(const std::string& reference, const std::string& given) {
  const fs::path folder(UserPath(given));
  const WebPage web = WebPage::Load();
  std::error_code error;
  if (fs::exists(fs::symlink_status(folder, error)) && !fs::is_directory(folder, error)) {
    Fail("ExportNotAFolder", {given});
  }
  OpenSession(false);
  const CurrentProduct product = SelectProduct(reference);
  const std::string text = CurrentMapText();
  MapView map;
  if (!map.Read(text)) Fail("NoMapLoaded");

  // Every node's picture as a data: address, by the name the map gives it.
  nlohmann::json pictures = nlohmann::json::object();
  nlohmann::json missing = nlohmann::json::array();
  for (const MapNode& node : map.Nodes()) {
    std::string bytes;
    if (!ReadPicture(NodePicturePath(node), bytes)) {
      missing.push_back(std::atoi(node.id.c_str()));
      Out().Warning(ToolText("Tool.Export.NoPicture", {"#" + node.id}));
      continue;
    }
    pictures[node.imageUrl] = "data:image/png;base64," + Base64(bytes);
  }
  nlohmann::json user = nlohmann::json::parse(Manager().LoginDataOfCurrentUser().ToUTF8(), nullptr, false);
  if (user.is_discarded()) user = nullptr;
  const nlohmann::json data = {{"map", text}, {"user", user}, {"pictures", pictures}};
  const std::string html =
      web.Exported(data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));

  fs::create_directories(folder, error);
  if (error) Fail("CannotMakeFolder", {folder.string(), error.message()});
  // What else the folder holds stays as it is.
  bool others = false, replaced = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename() == kPage) {
      replaced = true;
    } else {
      others = true;
    }
  }
  WritePage(folder, html);
  const std::string page = (folder / kPage).string();
  Out().Line(ToolText("Tool.Export.Page", {Printable(page), std::to_string(map.Nodes().size()),
                                           std::to_string(pictures.size())}));
  if (others) Out().Line(ToolText("Tool.Export.OthersKept", {Printable(folder.string())}));
  else if (replaced) Out().Line(ToolText("Tool.Export.Replaced", {Printable(page)}));
  return {{"product", ProductLabel(product.info)}, {"folder", folder.string()}, {"page", page},
          {"nodes", map.Nodes().size()},           {"pictures", pictures.size()}, {"missing", missing},
          {"replaced", replaced},                  {"othersKept", others}};
}

}  // namespace

void AddExportCommand(CLI::App& app) {
  static std::string product, folder;
  CLI::App* exported = app.add_subcommand("export", ToolText("Tool.Export.Help"));
  exported->add_option("--html", folder, ToolText("Tool.Export.HelpHtml"))->required()->type_name("FOLDER");
  exported->add_option("product", product, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  OnRun(exported, [] { Out().Document(RunExportHtml(product, folder)); });
}
