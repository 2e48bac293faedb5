// designmap: the design map of CAD products from the command line.
#include "Commands.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include "VelError.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPLMSession.h"

#include <exception>
#include <map>

namespace {

// Runs one subcommand per process: the command line picks an action, the action runs, and its
// outcome becomes the exit code. The action table lives in a function-local static, built on first
// use, and OnRun fills it under the subcommand's pointer. main declares the options and
// subcommands before parsing, then looks up the deepest parsed subcommand here. Failures thrown by
// the action are reported through Out(), and the session is closed afterwards.
std::map<CLI::App*, std::function<void()>>& Actions() {
  static std::map<CLI::App*, std::function<void()>> actions;
  return actions;
}

// Ends the run's session: the manager and the session's objects go before
// the database is closed.
void CloseSession() {
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  VelPLMSession::Get().Close();
}

// The deepest subcommand the line chose.
CLI::App* Chosen(CLI::App& app) {
  // Starts at the app itself, so a line without a subcommand yields &app; for a nested line such
  // as "a b" it steps from the app to a, then to b.
  CLI::App* at = &app;
  for (;;) {
    const std::vector<CLI::App*> subs = at->get_subcommands();
    if (subs.empty()) return at;
    at = subs.front();
  }
}

}  // namespace

// Registering the same subcommand again replaces its earlier action.
void OnRun(CLI::App* sub, std::function<void()> action) { Actions()[sub] = std::move(action); }

// Returns an empty function when nothing is registered for the chosen subcommand; main tests for
// that before calling it.
std::function<void()> ChosenAction(CLI::App& app) {
  const auto found = Actions().find(Chosen(app));
  return found == Actions().end() ? std::function<void()>() : found->second;
}

int main(int argc, char** argv) {
  CLI::App app(ToolText("Tool.Help.Tool"), "designmap");
  app.set_help_all_flag("--help-all", ToolText("Tool.Help.HelpAll"));
  // Options of the tool are taken after a subcommand's name as well.
  app.fallthrough();
  app.require_subcommand(1);
  GlobalOptions& options = Options();
  app.add_option("--db", options.database, ToolText("Tool.Help.Db"))->type_name("FILE");
  app.add_option("--user", options.user, ToolText("Tool.Help.User"))->type_name("LOGIN");
  app.add_flag("--json", options.json, ToolText("Tool.Help.Json"));
  app.add_flag("--no-color", options.noColor, ToolText("Tool.Help.NoColor"));
  app.footer(ToolText("Tool.Help.Footer"));

  AddSetupCommands(app);
  AddPersonCommands(app);
  AddProductCommands(app);
  AddMapCommands(app);
  AddDesignCommands(app);
  AddCommentCommands(app);
  AddDemoCommand(app);
  AddServeCommand(app);
  AddExportCommand(app);

  // The help exceptions derive from CLI::ParseError, so they must be caught first, or a request
  // for help would be reported as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // A parse error skips the Configure call below, so output is set up here before the failure is
    // written.
    Out().Configure(options.json, options.noColor);
    Out().Failure("Usage", e.what(), ToolText("Tool.Hint.Usage"));
    return ToolExit::kUsage;
  }
  Out().Configure(options.json, options.noColor);

  const std::function<void()> action = ChosenAction(app);
  int code = ToolExit::kSuccess;
  try {
    if (!action) FailUsage("NoCommand", {}, "Usage");
    action();
  } catch (const ToolFailure& failure) {
    Out().Failure(failure.Code(), failure.Message(), failure.Hint());
    code = failure.ExitCode();
  } catch (const VelError& error) {
    Out().Failure("HostError", ToolText("Tool.Error.Unexpected", {error.what()}), ToolText("Tool.Hint.Report"));
    code = ToolExit::kFailure;
  } catch (const std::exception& error) {
    Out().Failure("Unexpected", ToolText("Tool.Error.Unexpected", {error.what()}), ToolText("Tool.Hint.Report"));
    code = ToolExit::kFailure;
  }
  // Reached after success and after each handled failure, since the handlers only set code.
  CloseSession();
  return code;
}
