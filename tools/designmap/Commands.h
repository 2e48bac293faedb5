// The tool's subcommands, one source per group. Each group adds its
// subcommands to the application and says what each runs; main runs the
// one the command line chose, after the whole line was parsed.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>

// What sub runs when the command line chooses it.
void OnRun(CLI::App* sub, std::function<void()> action);
// The action of the subcommand the line chose (null when it has none).
std::function<void()> ChosenAction(CLI::App& app);

void AddSetupCommands(CLI::App& app);    // init
void AddPersonCommands(CLI::App& app);   // person add, person list
void AddProductCommands(CLI::App& app);  // product add, product edit, product list
void AddMapCommands(CLI::App& app);      // map show, map node, map open, map export
void AddDesignCommands(CLI::App& app);   // point, branch
void AddCommentCommands(CLI::App& app);  // comment add, comment edit
void AddDemoCommand(CLI::App& app);      // demo
void AddServeCommand(CLI::App& app);     // serve (ServeCommand.cpp)
void AddExportCommand(CLI::App& app);    // export --html (ExportCommand.cpp)
