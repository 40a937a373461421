// Fails when files of src/ include each other in a circle. A file and its header count as one
// unit (src/app/shell.cpp and src/app/shell.h are "app/shell"), so a circle is any chain of
// includes that leads from a unit back to itself: such files can only be understood together.
//
//   check_file_circles SOURCE_DIR [STAMP]
//
// Prints every circle (each group of units that reach one another) and exits 1 if there is one.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string UnitOf(const fs::path& relative) {
  fs::path unit = relative;
  unit.replace_extension();
  return unit.generic_string();
}

// Tarjan's strongly connected components; returns those of more than one unit or with a self loop.
std::vector<std::vector<std::string>> Circles(
    const std::map<std::string, std::set<std::string>>& edges) {
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> circles;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    index[unit] = low[unit] = next++;
    stack.push_back(unit);
    on_stack.insert(unit);
    auto found = edges.find(unit);
    if (found != edges.end()) {
      for (const std::string& to : found->second) {
        if (!index.contains(to)) {
          visit(to);
          low[unit] = std::min(low[unit], low[to]);
        } else if (on_stack.contains(to)) {
          low[unit] = std::min(low[unit], index[to]);
        }
      }
    }
    if (low[unit] != index[unit]) return;
    std::vector<std::string> group;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      on_stack.erase(member);
      group.push_back(member);
    } while (member != unit);
    if (group.size() > 1) {
      std::sort(group.begin(), group.end());
      circles.push_back(group);
    }
  };
  for (const auto& [unit, to] : edges)
    if (!index.contains(unit)) visit(unit);
  return circles;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: check_file_circles SOURCE_DIR [STAMP]\n";
    return 2;
  }
  const fs::path src = fs::path(argv[1]) / "src";
  std::error_code error;
  if (!fs::is_directory(src, error)) {
    std::cerr << "check_file_circles: no folder " << src << "\n";
    return 2;
  }
  std::set<std::string> units;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
      continue;
    files.push_back(path);
    units.insert(UnitOf(fs::relative(path, src)));
  }
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::map<std::string, std::set<std::string>> edges;
  for (const fs::path& path : files) {
    const std::string from = UnitOf(fs::relative(path, src));
    edges[from];
    std::ifstream in(path);
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, include)) continue;
      const std::string to = UnitOf(fs::path(match[1].str()));
      if (to != from && units.contains(to)) edges[from].insert(to);
    }
  }
  const auto circles = Circles(edges);
  for (const auto& group : circles) {
    std::cerr << "Files that include each other in a circle:";
    for (const std::string& unit : group) std::cerr << " " << unit;
    std::cerr << "\n";
  }
  if (!circles.empty()) return 1;
  if (argc > 2) std::ofstream(argv[2]) << "no circles\n";
  return 0;
}
