/*
 * Finds the folder of the tool's web page and hands the page out in two ways: piece by piece, or
 * as one HTML text with its scripts and style sheets inlined. Load comes first: it picks the
 * folder, reads the list of scripts and checks that each of them and the layout library exist.
 * Served, SourceFile and D3Hierarchy read from disk at each call, so an edited file shows at the
 * next one. Exported builds on these three, gathers its changes to the HTML as edits by position
 * and applies them in one pass.
 */
#include "WebPage.h"

#include "Terminal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char kD3Build[] = "node_modules/d3-hierarchy/dist/d3-hierarchy.min.js";

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Leaves the message to the caller. The bytes count only when the result is true, as a read may
// fail partway.
bool ReadWhole(const fs::path& path, std::string& bytes) {
  std::error_code error;
  // Only regular files: a folder or a device of that name is no page file.
  if (!fs::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// An empty root is ruled out first, since it would make this look for index.html in the working
// folder.
bool HasPage(const fs::path& root) {
  std::error_code error;
  return !root.empty() && fs::is_regular_file(root / "index.html", error);
}

// The folder of the running executable; empty when it cannot be told.
fs::path ToolFolder() {
  std::error_code error;
  // Linux's link to the running program, which does not depend on how the tool was called or on
  // the working folder.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
}

// Compares the paths as text and wants a slash right after the folder's name, so that
// /src/build2/x is not inside /src/build. The folder must come without a trailing slash, which
// normalizing would keep. Links are not resolved, and a folder is not inside itself.
bool Inside(const fs::path& path, const fs::path& folder) {
  const std::string a = path.lexically_normal().string();
  const std::string b = folder.lexically_normal().string();
  return !b.empty() && a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/';
}

// The first folder with a page wins: the setting, the source tree for a tool in its build tree,
// the installed copy placed relative to the executable, and the source tree again as a last
// resort. A setting without a page is a failure, not passed over, so that a wrong one does not
// quietly lead to another page.
fs::path FindRoot() {
  const std::string setting = Setting("DESIGNMAP_WEB_ROOT");
  if (!setting.empty()) {
    std::error_code error;
    const fs::path root = fs::absolute(setting, error).lexically_normal();
    if (!HasPage(root)) FailServe("NoWebPage", {(root / "index.html").string()}, "WebRoot");
    return root;
  }
  const fs::path source(DESIGNMAP_SOURCE_WEB);
  const fs::path tool = ToolFolder();
  // A tool run from its build tree serves the page of its source tree, so
  // that a change of the page shows without an install.
  if (Inside(tool, fs::path(DESIGNMAP_BUILD_ROOT)) && HasPage(source)) return source;
  if (!tool.empty()) {
    const fs::path installed = (tool / DESIGNMAP_INSTALLED_WEB).lexically_normal();
    if (HasPage(installed)) return installed;
  }
  if (HasPage(source)) return source;
  FailServe("NoWebFolder", {}, "WebRoot");
}

// Works byte by byte, so the result is as long as the text and a position found in it holds in the
// original too. Exported relies on this.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The next start tag <name at or after from in lower (the page in lower
// case); npos when there is none.
std::size_t FindTag(const std::string& lower, const char* name, std::size_t from) {
  // The character after the name has to end it: for "link", both "<link>" and "<link rel" are
  // found, "<linked>" is not.
  const std::string open = std::string("<") + name;
  for (std::size_t at = lower.find(open, from); at != std::string::npos; at = lower.find(open, at + 1)) {
    const std::size_t next = at + open.size();
    if (next < lower.size() && (Blank(lower[next]) || lower[next] == '>' || lower[next] == '/')) return at;
  }
  return std::string::npos;
}

// The value of the attribute name (lower case) of the start tag tag; false
// when the tag has no such attribute.
bool Attribute(const std::string& tag, const char* name, std::string& value) {
  // Starts past the '<'. The tag comes in its original case, so that values such as file names
  // keep theirs; only the keys are lowered for comparing.
  std::size_t at = 1;
  while (at < tag.size() && !Blank(tag[at]) && tag[at] != '>' && tag[at] != '/') ++at;  // the tag's name
  while (at < tag.size()) {
    while (at < tag.size() && (Blank(tag[at]) || tag[at] == '/')) ++at;
    if (at >= tag.size() || tag[at] == '>') return false;
    const std::size_t start = at;
    while (at < tag.size() && !Blank(tag[at]) && tag[at] != '=' && tag[at] != '>' && tag[at] != '/') ++at;
    const std::string key = Lower(tag.substr(start, at - start));
    while (at < tag.size() && Blank(tag[at])) ++at;
    // Stays empty for an attribute without '=', which still counts as present, like async in
    // <script async>.
    std::string given;
    if (at < tag.size() && tag[at] == '=') {
      ++at;
      while (at < tag.size() && Blank(tag[at])) ++at;
      // A quoted value ends at the same kind of quote and may hold blanks; if that quote is
      // missing, it takes the rest of the tag. An unquoted one ends at a blank or '>', so the
      // slashes of src=/app/a.js stay in it.
      if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
        const char quote = tag[at++];
        const std::size_t end = tag.find(quote, at);
        given = tag.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? tag.size() : end + 1;
      } else {
        const std::size_t valueStart = at;
        while (at < tag.size() && !Blank(tag[at]) && tag[at] != '>') ++at;
        given = tag.substr(valueStart, at - valueStart);
      }
    }
    if (key == name) {
      value = given;
      return true;
    }
  }
  return false;
}

// Taking off '\r' as well lets a script list with Windows line ends work.
std::string WithoutBlanks(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const std::size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // Goes on behind the inserted text, so a replacement that contains what it replaces is not
  // replaced again. The searched text must not be empty, or the loop would not end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// text with every "</" + tag (any case) written "<\/" + tag, so that a
// script or style sheet inlined into the page cannot end its element early.
std::string Inlined(std::string text, const char* tag) {
  // The tag has to be given in lower case, as only the text's side is lowered. Inside a JavaScript
  // string "<\/script" means the same as "</script", so the script's strings keep their value.
  const std::string end = std::string("</") + tag;
  for (std::size_t at = 0; at + end.size() <= text.size(); ++at) {
    bool match = text[at] == '<' && text[at + 1] == '/';
    for (std::size_t i = 2; match && i < end.size(); ++i) {
      match = std::tolower(static_cast<unsigned char>(text[at + i])) == end[i];
    }
    if (match) text.insert(at + 1, 1, '\\');
  }
  return text;
}

}  // namespace

void FailServe(const char* name, std::initializer_list<std::string> parameters, const char* hint,
               std::initializer_list<std::string> hintParameters, int exitCode) {
  // Unlike Fail, looks its texts up under "Tool.Serve.", and the caller can choose the exit code.
  const std::string message = ToolText((std::string("Tool.Serve.Error.") + name).c_str(), parameters);
  const std::string advice = hint ? ToolText((std::string("Tool.Serve.Hint.") + hint).c_str(), hintParameters)
                                  : std::string();
  throw ToolFailure(name, message, advice, exitCode);
}

// Without separators and a leading dot, which rules out "..", a name joined to the src folder can
// only be an entry of that folder itself.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return true;
}

// Three bytes make 24 bits, written as four digits of six bits each. One or two bytes left over
// are filled up with zero bits and '=': "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives
// "TQ==".
std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    text += kDigits[n >> 18 & 63];
    text += kDigits[n >> 12 & 63];
    text += kDigits[n >> 6 & 63];
    text += kDigits[n & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                       (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
    text += kDigits[n >> 18 & 63];
    text += kDigits[n >> 12 & 63];
    text += two ? kDigits[n >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

// The scripts keep the order of the list, which becomes the order they run in on the exported
// page. Blank lines and lines starting with '#' are skipped.
WebPage WebPage::Load() {
  WebPage page;
  const fs::path root = FindRoot();
  page.root_ = root.string();
  const fs::path list = root / "src" / "scripts.txt";
  std::string names;
  if (!ReadWhole(list, names)) FailServe("MissingWebFile", {list.string()}, "WebRoot");
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find('\n', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = WithoutBlanks(names.substr(start, end - start));
    start = end + 1;
    if (name.empty() || name[0] == '#') continue;
    // The name is not plain and may hold control characters, so it is made printable for the
    // message.
    if (!IsPlainFileName(name)) FailServe("BadScriptName", {list.string(), Printable(name)});
    std::error_code error;
    if (!fs::is_regular_file(root / "src" / name, error)) {
      FailServe("MissingWebFile", {(root / "src" / name).string()}, "WebRoot");
    }
    page.scripts_.push_back(name);
  }
  std::error_code error;
  if (!fs::is_regular_file(root / kD3Build, error)) {
    // npm installs it where web/package.json is: in the source tree, not in
    // an installed copy.
    if (fs::is_regular_file(root / "package.json", error)) {
      FailServe("NoLayoutLibrary", {(root / kD3Build).string()}, "RunNpm", {root.string()});
    }
    FailServe("NoLayoutLibrary", {(root / kD3Build).string()}, "RunNpmThenInstall");
  }
  return page;
}

std::string WebPage::Served(const std::string& token) const {
  std::string html;
  if (!ReadWhole(fs::path(root_) / "index.html", html)) {
    FailServe("MissingWebFile", {(fs::path(root_) / "index.html").string()}, "WebRoot");
  }
  ReplaceAll(html, "@TOKEN@", token);
  return html;
}

// The name is tested before the disk is touched; a bad name and a missing file give the same
// false.
bool WebPage::SourceFile(const std::string& name, std::string& bytes) const {
  return IsPlainFileName(name) && ReadWhole(fs::path(root_) / "src" / name, bytes);
}

bool WebPage::D3Hierarchy(std::string& bytes) const { return ReadWhole(fs::path(root_) / kD3Build, bytes); }

std::string WebPage::Exported(const std::string& data) const {
  std::string html = Served(std::string());

  std::string d3;
  if (!D3Hierarchy(d3)) FailServe("NoLayoutLibrary", {(fs::path(root_) / kD3Build).string()});
  // The data and the layout library go in ahead of the listed scripts, so both are there when
  // those run.
  std::string scripts = "<script type=\"application/json\" id=\"designmap-data\">";
  std::string safe = data;
  ReplaceAll(safe, "<", "\\u003c");
  scripts += safe + "</script>\n<script>" + Inlined(d3, "script") + "</script>\n";
  for (const std::string& name : scripts_) {
    std::string bytes;
    if (!SourceFile(name, bytes)) FailServe("MissingWebFile", {(fs::path(root_) / "src" / name).string()});
    scripts += "<script>" + Inlined(bytes, "script") + "</script>\n";
  }

  // The page's own script elements that load a file make way for the
  // inlined ones, which take the place of the first. Style sheets of
  // web/src/ come inlined; any other link to the server is left out, as
  // there is none.
  struct Edit {
    // The span runs from begin up to, but not including, end; equal values make a pure insertion.
    std::size_t begin, end;
    std::string with;
  };
  std::vector<Edit> edits;
  const std::string lower = Lower(html);
  bool placed = false;
  // Steps from one element's end tag to the next start tag, so text inside a script is not taken
  // for another script. A script without src stays as it is, and an element that is never closed
  // ends the search.
  for (std::size_t open = FindTag(lower, "script", 0); open != std::string::npos;) {
    const std::size_t close = lower.find('>', open);
    const std::size_t endTag = close == std::string::npos ? close : lower.find("</script", close);
    const std::size_t endClose = endTag == std::string::npos ? endTag : lower.find('>', endTag);
    if (endClose == std::string::npos) break;
    std::size_t after = endClose + 1;
    std::string source;
    if (Attribute(html.substr(open, close + 1 - open), "src", source)) {
      // Takes the line break along, so that a removed element leaves no blank line.
      if (after < html.size() && html[after] == '\n') ++after;
      edits.push_back({open, after, placed ? std::string() : scripts});
      placed = true;
    }
    open = FindTag(lower, "script", after);
  }
  for (std::size_t open = FindTag(lower, "link", 0); open != std::string::npos;) {
    const std::size_t close = lower.find('>', open);
    if (close == std::string::npos) break;
    std::string address;
    if (Attribute(html.substr(open, close + 1 - open), "href", address) && !address.empty() &&
        address[0] == '/') {
      // "/app/map.css" gives "map.css", which is inlined; "/icon.png" gives an empty name, and its
      // link is dropped. Addresses that do not start with a slash never get here and stay in the
      // page.
      const std::string name = address.compare(0, 5, "/app/") == 0 ? address.substr(5) : std::string();
      std::string css;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".css") == 0) {
        if (!SourceFile(name, css)) FailServe("MissingWebFile", {(fs::path(root_) / "src" / name).string()});
        edits.push_back({open, close + 1, "<style>" + Inlined(css, "style") + "</style>"});
      } else {
        edits.push_back({open, close + 1, std::string()});
      }
    }
    open = FindTag(lower, "link", close + 1);
  }
  // A page that loads no script by src gets the inlined ones just before its last "</body", or at
  // its very end when it has none.
  if (!placed) {
    const std::size_t body = lower.rfind("</body");
    const std::size_t at = body == std::string::npos ? html.size() : body;
    edits.push_back({at, at, scripts});
  }
  // Scripts and links were collected in separate passes, while the copying below only moves
  // forward and needs the edits in page order.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string page;
  std::size_t copied = 0;
  // With edits for 10 to 20 and 30 to 35, this copies 0 to 9, the first text, 20 to 29 and the
  // second text; the rest from 35 on follows after the loop.
  for (const Edit& edit : edits) {
    if (edit.begin < copied) continue;  // inside an element already replaced
    page += html.substr(copied, edit.begin - copied) + edit.with;
    copied = edit.end;
  }
  page += html.substr(copied);
  return page;
}
