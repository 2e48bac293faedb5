#include "VelMsgCatalog.h"

#include "VelEnvironment.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

typedef std::map<std::string, VelUnicodeString> Catalog;

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The installed catalog folder: the path from the library's folder to the
// catalogs comes from the build (DESIGNMAP_CATALOG_RELATIVE_DIR), and the
// library's folder from the loader. Empty when the library is not installed
// (tests link the objects into their own executable).
std::string InstalledFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&VelMsgCatalog::CatalogFolder), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  const std::string library(info.dli_fname);
  const std::size_t slash = library.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
  const std::string catalogs = folder + "/" + DESIGNMAP_CATALOG_RELATIVE_DIR;
  return IsFolder(catalogs) ? catalogs : std::string();
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      const char plain = next == 'n' ? '\n' : next == 't' ? '\t' : next == '"' || next == '\\' ? next : '\0';
      if (plain != '\0') {
        out.push_back(plain);
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ParseLine(std::string line, std::string& key, std::string& text) {
  line = Trim(line);
  if (line.empty() || line[0] == '#') return false;
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  key = Trim(line.substr(0, equals));
  if (key.empty()) return false;
  text = Trim(line.substr(equals + 1));
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  text = Unescape(text);
  return true;
}

// Null when the file cannot be read; a missing catalog is looked for again
// next time, so that a catalog installed later is found.
std::shared_ptr<const Catalog> Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  auto catalog = std::make_shared<Catalog>();
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // byte order mark
    first = false;
    std::string key;
    std::string text;
    // The last line for a key wins.
    if (ParseLine(line, key, text)) (*catalog)[key] = VelUnicodeString(text.c_str());
  }
  return catalog;
}

std::shared_ptr<const Catalog> Cached(const std::string& file) {
  // Never destroyed, so that messages can still be built while the process
  // shuts down.
  static auto* mutex = new std::mutex;
  static auto* cache = new std::map<std::string, std::shared_ptr<const Catalog>>;
  {
    std::lock_guard<std::mutex> lock(*mutex);
    const auto found = cache->find(file);
    if (found != cache->end()) return found->second;
  }
  std::shared_ptr<const Catalog> catalog = Load(file);  // read without holding the lock
  if (catalog == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(*mutex);
  return cache->emplace(file, catalog).first->second;  // the first reader's copy stays
}

// A catalog name is a plain file name: it may not reach outside the folder.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (!plain) return false;
  }
  return true;
}

// Replaces /P<n> by parameter n, for n in 1..count, in one left-to-right
// pass, so that a parameter holding "/P2" is not replaced again.
VelUnicodeString Substitute(const VelUnicodeString& text, const VelUnicodeString* parameters, int count) {
  if (parameters == nullptr || count <= 0) return text;
  const std::u32string& chars = text.Characters();
  VelUnicodeString result;
  std::size_t copied = 0;
  for (std::size_t i = 0; i + 2 < chars.size(); ++i) {
    if (chars[i] != U'/' || chars[i + 1] != U'P') continue;
    std::size_t end = i + 2;
    long number = 0;
    while (end < chars.size() && chars[end] >= U'0' && chars[end] <= U'9' && number <= count) {
      number = number * 10 + static_cast<long>(chars[end] - U'0');
      ++end;
    }
    if (end == i + 2 || number < 1 || number > count) continue;
    result += text.SubString(static_cast<int>(copied), static_cast<int>(i - copied));
    result += parameters[number - 1];
    copied = end;
    i = end - 1;
  }
  result += text.SubString(static_cast<int>(copied), static_cast<int>(chars.size() - copied));
  return result;
}

}  // namespace

std::string VelMsgCatalog::CatalogFolder() {
  const char* setting = VelGetEnv("DESIGNMAP_CATALOG");
  if (setting != nullptr && *setting != '\0') return setting;
  static const std::string installed = InstalledFolder();
  if (!installed.empty()) return installed;
  return DESIGNMAP_SOURCE_CATALOG_DIR;
}

VelUnicodeString VelMsgCatalog::BuildMessage(const VelString& catalog, const VelString& key,
                                             const VelUnicodeString* parameters, int count,
                                             const VelUnicodeString& defaultText) {
  try {
    if (IsPlainName(catalog.Bytes())) {
      const std::shared_ptr<const Catalog> texts = Cached(CatalogFolder() + "/" + catalog.Bytes() + ".catalog");
      if (texts != nullptr) {
        const auto found = texts->find(key.Bytes());
        if (found != texts->end()) return Substitute(found->second, parameters, count);
      }
    }
  } catch (...) {
    // A catalog that cannot be read (or memory running out) gives the
    // default text, as a missing key does.
  }
  return Substitute(defaultText, parameters, count);
}
