// The web view's files, as `designmap serve` serves them and `designmap
// export --html` inlines them: web/index.html, the scripts and style sheet
// of web/src/ (scripts.txt lists the scripts in the order the page loads
// them), and d3-hierarchy's browser build that `npm ci` puts under
// web/node_modules.
//
// The web folder is the DESIGNMAP_WEB_ROOT setting, else the source tree's
// web/ for a tool run from its build tree, else share/designmap/web beside
// the installed tool (bin/../share/designmap/web), else the source tree's
// web/ when it is still there.
#pragma once

#include "ToolText.h"

#include <initializer_list>
#include <string>
#include <vector>

class WebPage {
 public:
  // Finds the web folder and checks that the page, its script list, every
  // script it names and the d3-hierarchy build are there. Throws
  // ToolFailure naming what is missing (for the d3-hierarchy build: run
  // `npm ci` in web/).
  static WebPage Load();

  const std::string& Root() const { return root_; }

  // web/index.html with the token put in place of @TOKEN@ (read again on
  // each call, so that a changed page is served as it is now). Throws
  // ToolFailure when it cannot be read.
  std::string Served(const std::string& token) const;
  // The bytes of the file of web/src/ called name, false when name is not a
  // plain file name of that folder or the file cannot be read.
  bool SourceFile(const std::string& name, std::string& bytes) const;
  // The d3-hierarchy build; false when it cannot be read.
  bool D3Hierarchy(std::string& bytes) const;

  // The page that opens from disk: index.html with the empty token, the
  // data script holding data (a JSON document, written with every "<" as
  // \u003c), d3-hierarchy and the scripts inlined in their order, and the
  // style sheets of web/src/ it links inlined; no element of it names a
  // server. Throws ToolFailure when a file cannot be read.
  std::string Exported(const std::string& data) const;

 private:
  std::string root_;
  std::vector<std::string> scripts_;
};

// A plain file name: not empty, not "." or "..", without "/", "\", ":" or
// NUL, and not starting with a dot.
bool IsPlainFileName(const std::string& name);
// text in base64 (RFC 4648, with padding).
std::string Base64(const std::string& bytes);

// Throws the failure of the web view's commands: the text of key
// "Tool.Serve.Error.<name>" and the hint of "Tool.Serve.Hint.<hint>" (none
// when hint is null).
[[noreturn]] void FailServe(const char* name, std::initializer_list<std::string> parameters = {},
                            const char* hint = nullptr, std::initializer_list<std::string> hintParameters = {},
                            int exitCode = ToolExit::kFailure);
