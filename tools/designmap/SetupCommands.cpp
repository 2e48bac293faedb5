// designmap init: sets up the PLM database.
#include "CommandSteps.h"
#include "Commands.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include <filesystem>
#include <system_error>

nlohmann::json RunInit() {
  const std::string path = DatabasePath();
  std::error_code error;
  // Asked before OpenSession(true), so the answer shows whether the file was there before this
  // run; the message and "created" both rest on it. Through error, a failed check counts as absent
  // instead of throwing.
  const bool existed = !path.empty() && std::filesystem::exists(path, error);
  OpenSession(true);
  Out().Line(ToolText(existed ? "Tool.Init.Ready" : "Tool.Init.Made", {path}));
  return {{"database", path}, {"created", !existed}};
}

void AddSetupCommands(CLI::App& app) {
  CLI::App* init = app.add_subcommand("init", ToolText("Tool.Help.Init"));
  OnRun(init, [] { Out().Document(RunInit()); });
}
