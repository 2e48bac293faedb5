/*
 * Prints the summary tables of a benchmark run from the samples recorded under the row keys. Print
 * runs the four tables in turn; they share no state beyond the sample store, so it has to be
 * called after the benchmarks. A table looks up the row it depends on, skips sizes or shapes
 * without it, and prints its heading at the first line it has, so a partial run shows no empty
 * tables. Commands describes which steps make up a command, and Allowance computes the limit the
 * design point is held against.
 */
#include "DesignSummary.h"

#include "BenchSamples.h"
#include "DesignRows.h"

#include <cstdio>
#include <string>

namespace {

using designrows::Key;

// The text is cut to 47 characters if it is longer; the times and ratios printed here stay far
// below that.
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Takes seconds and gives fewer decimals to larger values: 0.0004567 s is "0.457 ms", 0.0123456 s
// is "12.35 ms" and 0.25 s is "250.0 ms".
std::string Milliseconds(double seconds) {
  const double ms = seconds * 1e3;
  return Fixed(ms, ms < 1 ? 3 : ms < 100 ? 2 : 1) + " ms";
}

// The median under key as text; "-" when it did not run.
std::string Cell(const std::string& key) { return samples::Has(key) ? Milliseconds(samples::Median(key)) : "-"; }

// How many times the baseline a row takes: medians of 30 ms and 12 ms give "2.5x". A missing row
// or a baseline of zero gives "-", so there is no division by zero.
std::string Ratio(const std::string& key, const std::string& baseline) {
  if (!samples::Has(key) || !samples::Has(baseline) || samples::Median(baseline) <= 0) return "-";
  return Fixed(samples::Median(key) / samples::Median(baseline), 1) + "x";
}

// Puts in the commas from the right, so that the positions further left stay valid: 1500000
// becomes 1500,000 and then 1,500,000. For 15000 the one position is 5 - 3 = 2, giving 15,000; up
// to three digits the loop does not run.
std::string NodesText(unsigned int nodes) {
  std::string digits = std::to_string(nodes);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

void MapTable(const std::vector<unsigned int>& sizes) {
  bool header = false;
  for (unsigned int nodes : sizes) {
    // The round trip decides whether a size is listed. Other rows that are missing only show "-"
    // in their column.
    if (!samples::Has(Key("RoundTrip", nodes))) continue;
    if (!header) {
      std::printf("\nThe map, each operation run alone (medians)\n");
      std::printf("%-7s %9s %11s %11s %11s %11s %11s %11s %11s %11s\n", "nodes", "document", "round trip", "raw write",
                  "raw read", "map read", "map save", "add point", "add branch", "image pass");
      header = true;
    }
    double bytes = 0;
    samples::Value(Key("MapBytes", nodes), bytes);
    std::printf("%-7u %6.2f MB %11s %11s %11s %11s %11s %11s %11s %11s\n", nodes, bytes / 1e6,
                Cell(Key("RoundTrip", nodes)).c_str(), Cell(Key("RawBlobWrite", nodes)).c_str(),
                Cell(Key("RawBlobRead", nodes)).c_str(), Cell(Key("MapRead", nodes)).c_str(),
                Cell(Key("MapSave", nodes)).c_str(), Cell(Key("AddDesignPoint", nodes)).c_str(),
                Cell(Key("AddBranch", nodes)).c_str(), Cell(Key("ImagePass", nodes)).c_str());
  }
  // Without a line above, the legend would explain a table that was not printed.
  if (!header) return;
  std::printf(
      "map read = ReadMapDocument, map save = SaveMapDocument of the map text; add point / add branch =\n"
      "AddDesignPoint / AddBranch on a loaded map; image pass = UpdateCurrentMap with the map held current\n"
      "and no picture to draw (the stamp read and the look-up of every product of the map).\n");
}

void ShapeTable(const std::vector<unsigned int>& sizes, const std::vector<unsigned int>& shapes) {
  bool header = false;
  for (unsigned int nodes : sizes) {
    for (unsigned int triangles : shapes) {
      if (!samples::Has(Key("Iteration", nodes, triangles))) continue;
      if (!header) {
        std::printf(
            "\nThe work product, each operation run alone (medians), beside a plain copy of its mesh's bytes\n");
        std::printf("%-7s %-5s %11s %12s %11s %11s %14s %14s\n", "nodes", "shape", "iteration", "duplication",
                    "picture", "mesh copy", "dup / copy", "picture / copy");
        header = true;
      }
      // The key has no map size, so lines of the same shape are compared with one and the same
      // copy, whatever their nodes.
      const std::string copy = designrows::ShapeKey("MeshCopy", triangles);
      std::printf("%-7u %-5s %11s %12s %11s %11s %14s %14s\n", nodes, designrows::ShapeName(triangles).c_str(),
                  Cell(Key("Iteration", nodes, triangles)).c_str(), Cell(Key("Duplication", nodes, triangles)).c_str(),
                  Cell(Key("Picture", nodes, triangles)).c_str(), Cell(copy).c_str(),
                  Ratio(Key("Duplication", nodes, triangles), copy).c_str(),
                  Ratio(Key("Picture", nodes, triangles), copy).c_str());
    }
  }
  if (!header) return;
  std::printf(
      "iteration = the host save of the shape and MakeManual; duplication = RunDuplicateOperation of the\n"
      "product and its shape; picture = the preview of the product drawn into a node picture.\n");
}

// A step of a command: the keys of the rows alone it is made of.
struct Step {
  // The column heading. Names are printed from the first command that has samples, so the same
  // position has to mean the same step in all commands.
  const char* name;
  std::vector<std::string> keys;  // empty: the command does not run it
};

// row is the first part of the sample key, name the text printed in the table.
struct CommandLine {
  const char* row;
  const char* name;
  std::vector<Step> steps;
};

// The commands list the same eight steps in the same order, and a step a command does not run
// stays in the list with no keys. Leaving it out would shift the later values under the wrong
// headings.
std::vector<CommandLine> Commands(unsigned int nodes, unsigned int triangles) {
  const std::string read = Key("MapRead", nodes), text = Key("RoundTrip", nodes), pass = Key("ImagePass", nodes),
                    picture = Key("Picture", nodes, triangles), iteration = Key("Iteration", nodes, triangles),
                    point = Key("AddDesignPoint", nodes), branch = Key("AddBranch", nodes),
                    duplication = Key("Duplication", nodes, triangles), save = Key("MapSave", nodes);
  // A step with two keys counts as the sum of both: a branch from the current state first adds a
  // design point and then the branch, so its change is AddDesignPoint plus AddBranch.
  return {
      {"DesignPoint",
       "design point",
       {{"read", {read}},
        {"text", {text}},
        {"pass", {pass}},
        {"picture", {picture}},
        {"iteration", {iteration}},
        {"change", {point}},
        {"dupl.", {}},
        {"save", {save}}}},
      {"BranchFromCurrent",
       "branch, current state",
       {{"read", {read}},
        {"text", {text}},
        {"pass", {pass}},
        {"picture", {picture}},
        {"iteration", {iteration}},
        {"change", {point, branch}},
        {"dupl.", {duplication}},
        {"save", {save}}}},
      {"BranchFromPoint",
       "branch, earlier point",
       {{"read", {read}},
        {"text", {text}},
        {"pass", {pass}},
        {"picture", {}},
        {"iteration", {}},
        {"change", {branch}},
        {"dupl.", {duplication}},
        {"save", {save}}}},
  };
}

void CommandTable(const std::vector<unsigned int>& sizes, const std::vector<unsigned int>& shapes) {
  bool header = false;
  for (unsigned int nodes : sizes) {
    for (unsigned int triangles : shapes) {
      for (const CommandLine& command : Commands(nodes, triangles)) {
        const std::string key = Key(command.row, nodes, triangles);
        if (!samples::Has(key)) continue;
        if (!header) {
          std::printf(
              "\nThe commands: median, and each step's share of it (the step's median alone / the command's"
              " median)\n");
          std::printf("%-7s %-5s %-22s %11s", "nodes", "shape", "command", "median");
          for (const Step& step : command.steps) std::printf(" %9s", step.name);
          std::printf(" %9s %8s\n", "rest", "pictures");
          header = true;
        }
        const double median = samples::Median(key);
        std::printf("%-7u %-5s %-22s %11s", nodes, designrows::ShapeName(triangles).c_str(), command.name,
                    Milliseconds(median).c_str());
        double rest = median;
        for (const Step& step : command.steps) {
          // Starts as false for a step without keys, so steps the command does not run and steps
          // whose row is missing both end as "-".
          bool all = !step.keys.empty();
          double sum = 0;
          for (const std::string& part : step.keys) {
            // One missing part is enough to drop the whole step; a sum of the remaining parts
            // would be too low and look complete.
            all = all && samples::Has(part);
            sum += samples::Median(part);
          }
          if (!all) {
            std::printf(" %9s", "-");
            continue;
          }
          // Reached only for complete steps, so the time of a step with missing samples stays in
          // rest. Example: a median of 200 ms with steps of 50 ms and 30 ms gives 25.0% and 15.0%,
          // and a rest of 120 ms or 60.0%. The steps were measured in other runs of the code than
          // the command, so rest can also come out negative.
          rest -= sum;
          std::printf(" %8.1f%%", median > 0 ? 100 * sum / median : 0.0);
        }
        // The count is recorded under the command's own key with "/pictures" added.
        double pictures = 0;
        samples::Value(key + "/pictures", pictures);
        std::printf(" %8.1f%% %8.1f\n", median > 0 ? 100 * rest / median : 0.0, pictures);
      }
    }
  }
  if (!header) return;
  std::printf(
      "Each command starts with the map document stored anew since the manager read it, so that it reads\n"
      "and loads the map; the product's shape was saved changed before a design point and a branch from the\n"
      "current state. read = map read, text = map text load and write (the round trip), pass = image pass,\n"
      "picture = one picture drawn, change = AddDesignPoint / AddBranch, dupl. = duplication, save = map\n"
      "save; \"-\": not a step of that command. rest = the command less its steps (conversions of the map\n"
      "text, look-ups, the restore and restore back of a branch from an earlier point). pictures = picture\n"
      "files the command added (a branch copies the picture of its source for the duplicate).\n");
}

// The design point's allowance on a map: twice its map text round trip and a
// raw write and raw read of its document's bytes, plus the iteration.
bool Allowance(unsigned int nodes, unsigned int triangles, double& value) {
  // The order matters below: the first three parts count twice, the fourth once.
  const std::string parts[] = {Key("RoundTrip", nodes), Key("RawBlobWrite", nodes), Key("RawBlobRead", nodes),
                               Key("Iteration", nodes, triangles)};
  for (const std::string& part : parts) {
    // Without one of the parts there is no allowance; value is then left as it was, and the
    // callers skip the line.
    if (!samples::Has(part)) return false;
  }
  // With a round trip of 20 ms, a raw write of 5 ms, a raw read of 3 ms and an iteration of 40 ms,
  // this is 2 * 28 + 40 = 96 ms.
  value = 2 * (samples::Median(parts[0]) + samples::Median(parts[1]) + samples::Median(parts[2])) +
          samples::Median(parts[3]);
  return true;
}

void TargetTable(const std::vector<unsigned int>& sizes, const std::vector<unsigned int>& shapes) {
  // The map size the target is stated for. It decides which results stand without brackets and
  // which size the closing sentences use.
  const unsigned int named = 15000;
  bool header = false;
  for (unsigned int nodes : sizes) {
    for (unsigned int triangles : shapes) {
      const std::string key = Key("DesignPoint", nodes, triangles);
      double allowance = 0;
      if (!samples::Has(key) || !Allowance(nodes, triangles, allowance)) continue;
      if (!header) {
        std::printf(
            "\nTarget: a design point costs at most 2 x (map text round trip + raw write + raw read of the\n"
            "map document's bytes) + the iteration's own database write (the iteration row alone)\n");
        std::printf("%-7s %-5s %12s %10s %10s %10s %10s %12s %8s %9s\n", "nodes", "shape", "design point", "round trip",
                    "raw write", "raw read", "iteration", "target", "ratio", "result");
        header = true;
      }
      const double point = samples::Median(key);
      // Equality counts as met, in line with the 1.00x of the legend; the closing sentences use
      // the same comparison.
      const bool met = point <= allowance;
      std::string result = met ? "met" : "not met";
      if (nodes != named) result = "(" + result + ")";
      std::printf("%-7u %-5s %12s %10s %10s %10s %10s %12s %7.2fx %9s\n", nodes,
                  designrows::ShapeName(triangles).c_str(), Milliseconds(point).c_str(),
                  Cell(Key("RoundTrip", nodes)).c_str(), Cell(Key("RawBlobWrite", nodes)).c_str(),
                  Cell(Key("RawBlobRead", nodes)).c_str(), Cell(Key("Iteration", nodes, triangles)).c_str(),
                  Milliseconds(allowance).c_str(), allowance > 0 ? point / allowance : 0.0, result.c_str());
    }
  }
  if (!header) return;
  std::printf(
      "ratio = design point / target (met at 1.00x or below). The target is that of the %s-node map;\n"
      "the other sizes show it in brackets.\n",
      NodesText(named).c_str());
  // Repeats the result of the named size as a sentence with its numbers filled in, one for each
  // shape. The size is looked up directly and not through sizes, so when it was not run the loop
  // prints nothing.
  for (unsigned int triangles : shapes) {
    const std::string key = Key("DesignPoint", named, triangles);
    double allowance = 0;
    if (!samples::Has(key) || !Allowance(named, triangles, allowance)) continue;
    std::printf("%s nodes, %s shape: design point %s; target 2 x (%s + %s + %s) + %s = %s: %s\n",
                NodesText(named).c_str(), designrows::ShapeName(triangles).c_str(),
                Milliseconds(samples::Median(key)).c_str(), Cell(Key("RoundTrip", named)).c_str(),
                Cell(Key("RawBlobWrite", named)).c_str(), Cell(Key("RawBlobRead", named)).c_str(),
                Cell(Key("Iteration", named, triangles)).c_str(), Milliseconds(allowance).c_str(),
                samples::Median(key) <= allowance ? "met" : "NOT met");
  }
}

}  // namespace

namespace designsummary {

// The tables go from single operations to whole commands to the target, so a reader meets the
// parts before the sums made of them.
void Print(const std::vector<unsigned int>& nodes, const std::vector<unsigned int>& shapes) {
  std::printf("\nSummary: medians of this run; every step and baseline measured in this run\n");
  MapTable(nodes);
  ShapeTable(nodes, shapes);
  CommandTable(nodes, shapes);
  TargetTable(nodes, shapes);
  // Pushes out what stdout still buffers, so that the summary is complete before anything that
  // follows.
  std::fflush(stdout);
}

}  // namespace designsummary
