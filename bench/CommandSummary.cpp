/*
 * Turns the recorded samples into a printed table with a verdict per row. Lines holds the table as
 * data, Figures looks up and compares the figures of one line, and Print lays them out with the
 * target from TargetText. The benchmarks have to run first, because the samples are read at the
 * moment of printing. Keys are plain strings that must equal the recorded names: a key that
 * matches nothing drops its line silently.
 */
#include "CommandSummary.h"

#include "BenchSamples.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The kind selects where Figures looks (single values for Copies and Memory, medians of times for
// the others), how it compares, and how TargetText words the target. Under and Copies must stay
// strictly below the target, while Ratio and Memory may equal it.
enum class Kind {
  Ratio,     // project time / baseline time, at most the target
  Under,     // project time below the target (seconds); the baseline shown beside it
  Copies,    // bytes a save adds / content bytes, below the target: a tenth, since the
             // record of the kept iteration itself may take a page or two
  Memory,    // project peak bytes / baseline peak bytes, at most the target
  Info,      // no target
};

// The unit of target follows the kind: seconds for Under, a factor for Ratio and Memory, a share
// of the content for Copies; Info ignores it. Copies and Memory read just the first baseline key
// and need one, whereas a timed line may have none.
struct Line {
  std::string row;
  std::string project;                // sample (or value) key
  std::vector<std::string> baseline;  // keys whose medians add up to the baseline
  Kind kind;
  double target;
  bool named;  // the target is one of the road's; other lines show it in brackets
};

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Milliseconds(double seconds) {
  const double ms = seconds * 1e3;
  return Fixed(ms, ms < 1 ? 3 : ms < 100 ? 2 : 1) + " ms";
}

std::string MiB(double bytes) { return Fixed(bytes / (1024.0 * 1024.0), 1) + " MiB"; }

std::string TargetText(const Line& line) {
  std::string text;
  switch (line.kind) {
    case Kind::Ratio:
    case Kind::Memory:
      text = "<= " + Fixed(line.target, 1) + "x";
      break;
    case Kind::Under:
      text = "< " + Milliseconds(line.target);
      break;
    case Kind::Copies:
      // The numeric limit is not shown here; Figures still applies it.
      text = "no new copy";
      break;
    case Kind::Info:
      // Returns early so that the dash never gets brackets.
      return "-";
  }
  return line.named ? text : "(" + text + ")";
}

// Sets project, baseline and ratio texts and met; false when the line's
// figures are missing.
bool Figures(const Line& line, std::string& project, std::string& baseline, std::string& ratio, bool& met) {
  if (line.kind == Kind::Copies || line.kind == Kind::Memory) {
    double mine = 0, theirs = 0;
    // A baseline of zero counts as missing, which also keeps the divisions below defined.
    if (!samples::Value(line.project, mine) || line.baseline.empty() || !samples::Value(line.baseline[0], theirs) ||
        theirs <= 0)
      return false;
    project = MiB(mine);
    baseline = MiB(theirs);
    if (line.kind == Kind::Copies) {
      // A save that adds 8192 bytes to a content of 500000 shows "0.02 copies" and meets a target
      // of 0.1.
      ratio = Fixed(mine / theirs, 2) + " copies";
      met = mine / theirs < line.target;
    } else {
      ratio = Fixed(mine / theirs, 2) + "x";
      met = mine / theirs <= line.target;
    }
    return true;
  }
  if (!samples::Has(line.project)) return false;
  const double mine = samples::Median(line.project);
  double theirs = 0;
  for (const std::string& key : line.baseline) {
    // One missing part drops the whole line, since a partial sum would make the project look
    // slower against its baseline than it is.
    if (!samples::Has(key)) return false;
    // Adds medians, not samples: parts of 30, 20 and 10 ms make a baseline of 60 ms, so a project
    // median of 90 ms shows "1.50x".
    theirs += samples::Median(key);
  }
  project = Milliseconds(mine);
  baseline = line.baseline.empty() ? "-" : Milliseconds(theirs);
  ratio = theirs > 0 ? Fixed(mine / theirs, 2) + "x" : "-";
  // The verdict rests on the project's time alone; the ratio is still printed.
  if (line.kind == Kind::Under) {
    met = mine < line.target;
  } else {
    // Info ends up false here, which Print does not show.
    met = line.kind == Kind::Ratio && theirs > 0 && mine / theirs <= line.target;
  }
  return true;
}

// The order here is the printed order, and a row text with leading spaces continues the row above
// it. Keys with a third part, such as "SaveShape/1M/added_bytes", name single values, so they suit
// Copies and Memory; the other kinds need keys with recorded times.
std::vector<Line> Lines() {
  const Kind R = Kind::Ratio;
  return {
      {"save a 10 MB map document (SaveMapDocument) | raw blob write", "SaveMapDocument/10MB",
       {"RawBlobWrite/10MB"}, R, 1.5, true},
      {"read it (ReadMapDocument) | raw blob read", "ReadMapDocument/10MB", {"RawBlobRead/10MB"}, R, 2, true},
      {"save a 1 MB map document | raw blob write", "SaveMapDocument/1MB", {"RawBlobWrite/1MB"}, R, 1.5, false},
      {"read it | raw blob read", "ReadMapDocument/1MB", {"RawBlobRead/1MB"}, R, 2, false},
      {"design command, 15,000 nodes | round trip + raw write + raw read", "DesignCommand/15000nodes",
       {"MapTextRoundTrip/15000nodes", "RawBlobWrite/15000nodes", "RawBlobRead/15000nodes"}, R, 2, true},
      {"design command, 1,500 nodes | the same", "DesignCommand/1500nodes",
       {"MapTextRoundTrip/1500nodes", "RawBlobWrite/1500nodes", "RawBlobRead/1500nodes"}, R, 2, false},
      {"save a 1M-triangle shape (session save) | raw blob write", "SaveShape/1M", {"RawBlobWrite/1M"}, Kind::Info,
       0, false},
      {"  database bytes that save adds | its content", "SaveShape/1M/added_bytes", {"SaveShape/1M/content_bytes"},
       Kind::Copies, 0.1, true},
      {"save a 10k-triangle shape | raw blob write", "SaveShape/10k", {"RawBlobWrite/10k"}, Kind::Info, 0, false},
      {"  database bytes that save adds | its content", "SaveShape/10k/added_bytes", {"SaveShape/10k/content_bytes"},
       Kind::Copies, 0.1, true},
      {"make an iteration manual, 1M triangles | one-row update", "MakeManual/1M", {"RawFlagUpdate/1M"}, Kind::Under,
       1e-3, true},
      {"make an iteration manual, 10k triangles | one-row update", "MakeManual/10k", {"RawFlagUpdate/10k"},
       Kind::Under, 1e-3, true},
      {"preview of a 1M-triangle part (1200x960, crop) | one pass over its triangles", "Preview/1M",
       {"TrianglePass/1M"}, R, 10, true},
      {"  render and crop alone (mesh in memory) | the same pass", "RenderAndCrop/1M", {"TrianglePass/1M"},
       Kind::Info, 0, false},
      {"preview of a 10k-triangle part | one pass over its triangles", "Preview/10k", {"TrianglePass/10k"},
       Kind::Info, 0, false},
      {"encode the 320x240 PNG of the 1M part | render and crop of the 10k part", "WritePNG/1M",
       {"RenderAndCrop/10k"}, Kind::Info, 0, false},
      {"encode the 320x240 PNG of the 10k part | render and crop of the 10k part", "WritePNG/10k",
       {"RenderAndCrop/10k"}, Kind::Info, 0, false},
      {"import a 1M-triangle binary STL, time | plain reader", "ImportStl/1M", {"PlainStlRead/1M"}, R, 2, true},
      {"  peak of allocated bytes | plain reader", "ImportStl/1M/peak_allocated", {"PlainStlRead/1M/peak_allocated"},
       Kind::Memory, 2, true},
      {"  growth of resident memory | plain reader", "ImportStl/1M/peak_resident", {"PlainStlRead/1M/peak_resident"},
       Kind::Memory, 2, true},
      {"import a 10k-triangle binary STL, time | plain reader", "ImportStl/10k", {"PlainStlRead/10k"}, R, 2, false},
      {"  peak of allocated bytes | plain reader", "ImportStl/10k/peak_allocated",
       {"PlainStlRead/10k/peak_allocated"}, Kind::Memory, 2, false},
  };
}

// Splits the summed baseline of the largest design command into its parts, then compares the
// meshes of the two STL readers, as their times compare fairly only if both built the same mesh.
// Each note is left out unless all its figures exist.
void PrintNotes() {
  const char* parts[] = {"MapTextRoundTrip/15000nodes", "RawBlobWrite/15000nodes", "RawBlobRead/15000nodes"};
  bool all = true;
  for (const char* key : parts) all = all && samples::Has(key);
  if (all) {
    std::printf("design command baseline, 15,000 nodes: round trip %s + raw write %s + raw read %s\n",
                Milliseconds(samples::Median(parts[0])).c_str(), Milliseconds(samples::Median(parts[1])).c_str(),
                Milliseconds(samples::Median(parts[2])).c_str());
  }
  double mine = 0, theirs = 0, mineTriangles = 0, theirTriangles = 0;
  if (samples::Value("ImportStl/1M/vertices", mine) && samples::Value("PlainStlRead/1M/vertices", theirs) &&
      samples::Value("ImportStl/1M/triangles", mineTriangles) &&
      samples::Value("PlainStlRead/1M/triangles", theirTriangles)) {
    std::printf("STL import, 1M triangles: %.0f vertices and %.0f triangles; plain reader %.0f and %.0f%s\n", mine,
                mineTriangles, theirs, theirTriangles,
                mine == theirs && mineTriangles == theirTriangles ? "" : " (NOT the same mesh)");
  }
}

}  // namespace

namespace summary {

void Print() {
  const std::vector<Line> lines = Lines();
  bool any = false;
  for (const Line& line : lines) {
    std::string project, baseline, ratio;
    bool met = false;
    if (!Figures(line, project, baseline, ratio, met)) continue;
    // The heading waits for the first line that has figures, so a run whose filter left no summary
    // row prints nothing at all.
    if (!any) {
      std::printf("\nSummary: medians of this run; each project row beside its baseline (after the \"|\")\n");
      // The widths repeat those of the row format below and must change with them; a row text over
      // 78 characters is not cut but pushes its columns right.
      std::printf("%-78s %12s %12s %13s %14s %9s\n", "row | baseline", "project", "baseline", "ratio", "target",
                  "result");
      any = true;
    }
    std::string result = "-";
    if (line.kind != Kind::Info) result = met ? "met" : "not met";
    // A size without a target of its own shows "(met)" or "(not met)", matching the brackets
    // around its target.
    if (line.kind != Kind::Info && !line.named) result = "(" + result + ")";
    std::printf("%-78s %12s %12s %13s %14s %9s\n", line.row.c_str(), project.c_str(), baseline.c_str(),
                ratio.c_str(), TargetText(line).c_str(), result.c_str());
  }
  if (!any) return;
  std::printf("Targets in brackets are those of the named sizes, shown for the other sizes.\n");
  PrintNotes();
  std::fflush(stdout);
}

}  // namespace summary
