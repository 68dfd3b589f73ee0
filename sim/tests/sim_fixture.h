// Helpers for running cabguard-sim in-process on scenarios written by tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"

namespace cabguard::sim::test {

// Owns one directory for its lifetime: the destructor deletes it with everything in it, so a path
// from write() is good only while the object lives.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp overwrites the six X's in the buffer it is given, so the pattern must be a mutable
    // local string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cabguard-sim-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    // With an error_code a failed removal is dropped; an exception leaving a destructor would end
    // the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    auto file = path_ / name;
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // Bare names in no particular order, without descending into subdirectories; sort them before
  // comparing with a list.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// argv points into the strings of args, so args must not change once the pointers are taken.
inline CliResult cli(std::vector<std::string> args) {
  args.insert(args.begin(), "cabguard-sim");
  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = cliMain(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

// A small valid scenario; tests splice their faults into it.
inline std::string scenarioText(const std::string& vehicle = "", const std::string& route = "",
                                const std::string& driver = "", const std::string& end = "",
                                const std::string& extra = "") {
  // An empty argument selects the default body, while extra goes in as it stands before "vehicle"
  // and so must bring its own trailing comma.
  const std::string v = vehicle.empty() ? R"("brake_notches": 2, "brake_decelerations": [1.0, 2.0],
      "emergency_deceleration": 3.0, "power_accelerations": [1.5])"
                                        : vehicle;
  const std::string r = route.empty() ? R"("signals": [{"position": 500, "aspect": 0}])" : route;
  const std::string d = driver.empty() ? R"("profile": [{"from": 0, "speed": 30}])" : driver;
  const std::string e = end.empty() ? R"("time": 20)" : end;
  return "{" + extra + "\"vehicle\": {" + v + "},\n\"route\": {" + r + "},\n\"driver\": {" + d +
         "},\n\"end\": {" + e + "}}\n";
}

}  // namespace cabguard::sim::test
