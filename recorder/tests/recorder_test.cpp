// The recorder as a host loads it: a copy in a folder of its own, with or
// without the plug-in and its settings beside it.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "call_executor.h"
#include "call_log.h"
#include "common/protocol.h"
#include "plugin_library.h"
#include "results_line.h"

namespace cabguard::rec {
namespace {

namespace fs = std::filesystem;
using host::Call;
using host::CallExecutor;
using host::PluginLibrary;

// A temporary folder that lives as long as the object. Tests read logs and problem files while it
// is in scope, since the destructor removes everything in it.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "cabguard-rec-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
    path_ = mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the same folder when it went out of scope, under the feet of the first.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const fs::path& path() const { return path_; }
  // Throws when the target exists already, so a test cannot lay two files under one name
  // unnoticed.
  fs::path copy(const char* from, const std::string& as) const {
    fs::copy_file(from, path_ / as);
    return path_ / as;
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  fs::path logs() const { return path_ / "cabguard-logs"; }
  // Gives the logs in no set order. With the error code, a missing folder gives an empty list
  // instead of an exception, and the extension check keeps the problem file out.
  std::vector<fs::path> logFiles() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(logs(), ec)) {
      if (e.path().extension() == ".log") out.push_back(e.path());
    }
    return out;
  }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as empty text, so a missing problem file shows up as a line
// count of 0.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts line breaks, so a last line without its break is not counted.
std::size_t lineCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text)
    n += c == '\n' ? 1 : 0;
  return n;
}

// Lines that are not calls are passed over, malformed ones too; a damaged call therefore shows
// only as a missing one, which the callers catch by comparing counts.
std::vector<Call> readCalls(const fs::path& log) {
  std::vector<Call> calls;
  std::ifstream in(log);
  std::string line;
  std::string error;
  Call call;
  while (std::getline(in, line)) {
    if (host::parseCallLine(line, call, error) == host::LineKind::Call) calls.push_back(call);
  }
  return calls;
}

// EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. The
// caller gets null after a failure and has to check for it before using the exports.
std::unique_ptr<PluginLibrary> open(const fs::path& file) {
  std::string error;
  auto library = PluginLibrary::openFile(file.string(), error);
  EXPECT_NE(library, nullptr) << error;
  return library;
}

// A drive in section mode: many frames, beacons, keys and the driver's
// notches.
std::vector<Call> sectionDrive() {
  return readCalls(fs::path(CABGUARD_LOGS_DIR) / "section" / "call.log");
}

// The outputs of every call, one line each, as the replayer prints them.
std::vector<std::string> outputs(const host::PluginExports& e, const std::vector<Call>& calls) {
  // Only calls for which execute returns true add a line, so an index into the result counts
  // outputs, not calls.
  CallExecutor executor(e);
  std::vector<std::string> out;
  for (const Call& call : calls) {
    if (executor.execute(call)) out.push_back(executor.output());
  }
  return out;
}

// A recorder that cannot reach the plug-in stops the train: every frame
// gives the vehicle's emergency notch with power cut, whatever the driver
// does, and the problem file says why.
TEST(Recorder, WithoutThePluginEveryFrameBrakesAtTheEmergencyNotchAndTheReasonIsWrittenOnce) {
  struct Case {
    const char* what;
    const char* recorderName;
    const char* pluginFile;  // laid beside the recorder as the plug-in, or none
    const char* reason;
  };
  const Case cases[] = {
      {"missing", "libcabguard-rec.so", nullptr, "cannot load"},
      {"lacking exports", "libcabguard-rec.so", CABGUARD_PARTIAL_PLUGIN, "does not export"},
      // As a host that copies the plug-in under its own name would lay it.
      {"the recorder itself", "libcabguard.so", nullptr, "is the recorder itself"},
  };
  // The vehicle as the host describes it, in order, and the emergency notch
  // each frame after it must give: 9 (of 8 service notches) until a
  // description with at least one service notch.
  struct Vehicle {
    bool described;
    std::int32_t serviceNotches;
    std::int32_t emergency;
  };
  const Vehicle vehicles[] = {
      {false, 0, 9}, {true, 5, 6}, {true, 0, 9},
      {true, -3, 9}, {true, 1, 2}, {true, INT32_MAX, INT32_MAX},
      {true, 8, 9},
  };
  for (const Case& c : cases) {
    Folder dir;
    const fs::path recorder = dir.copy(CABGUARD_RECORDER, c.recorderName);
    if (c.pluginFile != nullptr) dir.copy(c.pluginFile, "libcabguard.so");
    {
      auto library = open(recorder);
      ASSERT_NE(library, nullptr);
      const host::PluginExports& e = library->exports();
      e.load();
      EXPECT_EQ(e.getPluginVersion(), kPluginInterfaceVersion) << c.what;
      e.initialize(0);
      e.setReverser(-1);
      e.setBeaconData({kBeaconRestrictionStep, 0, 10.0f, kStepSpeed});
      std::vector<std::int32_t> panel(256, 77);
      std::vector<std::int32_t> sound(32, 77);
      for (const Vehicle& v : vehicles) {
        if (v.described) e.setVehicleSpec({v.serviceNotches, 0, 0, 0, 0});
        // The driver releases and takes power, then brakes past the
        // emergency notch: the train gets the emergency brake all the same.
        for (const auto& [brake, power] : {std::pair{0, 5}, std::pair{3, 2}, std::pair{12, 0}}) {
          e.setBrake(brake);
          e.setPower(power);
          for (float speed : {0.0f, 60.0f, 200.0f}) {
            const Handles h = e.elapse({0.0, speed, 1000, {}}, panel.data(), sound.data());
            const std::string at = std::string(c.what) + ", " + std::to_string(v.serviceNotches) +
                                   " notches, driver " + std::to_string(brake);
            EXPECT_EQ(h.brake, v.emergency) << at;
            EXPECT_EQ(h.power, 0) << at;
            EXPECT_EQ(h.reverser, -1) << at;
            EXPECT_EQ(h.fourth, 0) << at;
          }
        }
      }
      EXPECT_EQ(panel, std::vector<std::int32_t>(256, 77)) << c.what;
      EXPECT_EQ(sound, std::vector<std::int32_t>(32, 77)) << c.what;
      e.dispose();
    }
    const std::string problem = readFile(dir.logs() / "cabguard-rec-problem.txt");
    EXPECT_EQ(lineCount(problem), 1u) << c.what << ": " << problem;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    EXPECT_NE(problem.find("libcabguard.so"), std::string::npos) << problem;
    EXPECT_NE(problem.find("emergency brake"), std::string::npos) << problem;
    EXPECT_TRUE(dir.logFiles().empty()) << c.what;
  }
}

class RecordedDrive : public ::testing::Test {
 protected:
  // Runs the drive through the recorder and directly on a copy of the
  // plug-in of its own; both must give the same outputs.
  // With a file-size limit, the drive runs under it once the folders are
  // laid out.
  void drive(const Folder& dir, const fs::path& recorder, rlim_t fileSizeLimit = RLIM_INFINITY) {
    const std::vector<Call> calls = sectionDrive();
    // Without this, a missing or empty call log would compare nothing with nothing and pass.
    ASSERT_GT(calls.size(), 1000u);
    // A second file, not the same one opened twice: the loader would hand out one image for one
    // file, and both runs would share its state.
    Folder direct;
    direct.copy(CABGUARD_PLUGIN, "libcabguard.so");
    for (const char* ini : {"ZEMKA.ini", "TOVRIK.ini"}) {
      fs::copy_file(fs::path(CABGUARD_LOGS_DIR) / "section" / ini, direct.path() / ini);
      fs::copy_file(fs::path(CABGUARD_LOGS_DIR) / "section" / ini, dir.path() / ini,
                    fs::copy_options::skip_existing);
    }
    if (fileSizeLimit != RLIM_INFINITY) {
      // The default action of this signal ends the process. Ignored, it lets the write past the
      // limit fail with an error, which is what the recorder has to cope with.
      signal(SIGXFSZ, SIG_IGN);
      // The hard limit is lowered too, and an ordinary process cannot raise it again; hence a
      // limited drive belongs in a child process.
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    std::vector<std::string> through;
    {
      auto library = open(recorder);
      ASSERT_NE(library, nullptr);
      through = outputs(library->exports(), calls);
    }
    auto plugin = open(direct.path() / "libcabguard.so");
    ASSERT_NE(plugin, nullptr);
    const std::vector<std::string> plain = outputs(plugin->exports(), calls);
    // Equal counts first, so that the loop below may index both lists.
    ASSERT_EQ(through.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
      ASSERT_EQ(through[i], plain[i]) << "output " << i;
    recordedCalls = calls;
  }
  std::vector<Call> recordedCalls;
};

TEST_F(RecordedDrive, TheLogHoldsEveryCallAndNeverReplacesAnEarlierOne) {
  Folder dir;
  const fs::path recorder = dir.copy(CABGUARD_RECORDER, "libcabguard-rec.so");
  dir.copy(CABGUARD_PLUGIN, "libcabguard.so");
  // Logs of this second and the next few exist already: the new one takes
  // another name and leaves them be.
  fs::create_directory(dir.logs());
  std::vector<fs::path> earlier;
  const std::time_t now = std::time(nullptr);
  // The recorder names its log by the second in which it starts, which may come a little after
  // now. With now at 12:00:00 the names up to 12:00:04 are taken, so a start within those five
  // seconds meets an existing file.
  for (int s = 0; s < 5; ++s) {
    const std::time_t at = now + s;
    std::tm t{};
    localtime_r(&at, &t);
    char name[64];
    std::strftime(name, sizeof name, "cabguard-%Y%m%d-%H%M%S.log", &t);
    earlier.push_back(dir.logs() / name);
    std::ofstream(earlier.back()) << "earlier\n";
  }
  drive(dir, recorder);
  // The five earlier logs and a single new one.
  ASSERT_EQ(dir.logFiles().size(), earlier.size() + 1);
  for (const fs::path& e : earlier)
    EXPECT_EQ(readFile(e), "earlier\n");
  fs::path log;
  for (const fs::path& f : dir.logFiles()) {
    // The folder's order says nothing about age, so the new log is the one that was not there
    // before.
    if (std::find(earlier.begin(), earlier.end(), f) == earlier.end()) log = f;
  }
  // The suffix proves that the name was taken and the recorder moved on; a log named after a free
  // second would not test this.
  EXPECT_NE(log.filename().string().find("-2.log"), std::string::npos) << log;
  const std::vector<Call> logged = readCalls(log);
  ASSERT_EQ(logged.size(), recordedCalls.size());
  // Compares the calls as the text they are logged in, which also gives a readable message when
  // two differ.
  for (std::size_t i = 0; i < logged.size(); ++i)
    ASSERT_EQ(host::formatCall(logged[i]), host::formatCall(recordedCalls[i])) << i;
  EXPECT_FALSE(fs::exists(dir.logs() / "cabguard-rec-problem.txt"));
}

TEST_F(RecordedDrive, ThePluginTheSettingsNameIsLoaded) {
  Folder dir;
  const fs::path recorder = dir.copy(CABGUARD_RECORDER, "libcabguard-rec.so");
  // No libcabguard.so lies in this folder, so a recorder that ignored the settings would find no
  // plug-in.
  dir.copy(CABGUARD_PLUGIN, "protection.so");
  dir.write("cabguard-rec.ini", "; the vehicle's own name\nPlugin = protection.so\n");
  drive(dir, recorder);
  ASSERT_EQ(dir.logFiles().size(), 1u);
  EXPECT_NE(readFile(dir.logFiles()[0]).find("recording protection.so"), std::string::npos);
}

TEST_F(RecordedDrive, APathInTheSettingsIsRefusedAndTheDefaultLoaded) {
  Folder dir;
  Folder elsewhere;
  // The refused path leads to a real file that lacks exports. Had the recorder followed it, the
  // problem would be a different one and the drive could not match the direct run.
  elsewhere.copy(CABGUARD_PARTIAL_PLUGIN, "libcabguard.so");
  const fs::path recorder = dir.copy(CABGUARD_RECORDER, "libcabguard-rec.so");
  dir.copy(CABGUARD_PLUGIN, "libcabguard.so");
  dir.write("cabguard-rec.ini",
            "Plugin = " + (elsewhere.path() / "libcabguard.so").string() + "\n");
  drive(dir, recorder);
  const std::string problem = readFile(dir.logs() / "cabguard-rec-problem.txt");
  EXPECT_EQ(lineCount(problem), 1u) << problem;
  EXPECT_NE(problem.find("not a plain file name"), std::string::npos) << problem;
  // The refused setting is reported, but the recording still takes place.
  EXPECT_EQ(dir.logFiles().size(), 1u);
}

TEST_F(RecordedDrive, WithoutALogFolderTheDriveGoesOnAndTheReasonLiesBesideTheRecorder) {
  Folder dir;
  const fs::path recorder = dir.copy(CABGUARD_RECORDER, "libcabguard-rec.so");
  dir.copy(CABGUARD_PLUGIN, "libcabguard.so");
  // A file under the folder's name makes creating the folder fail even for a privileged user, whom
  // missing permissions would not stop.
  dir.write("cabguard-logs", "a file where the folder would be\n");
  drive(dir, recorder);
  const std::string problem = readFile(dir.path() / "cabguard-rec-problem.txt");
  EXPECT_EQ(lineCount(problem), 1u) << problem;
  EXPECT_NE(problem.find("cannot make the log folder"), std::string::npos) << problem;
}

// The settings files go into the log as the plug-in finds them, text and
// all, except the text of a link, which may lead to any file.
TEST(Recorder, RecordsTheSettingsFilesAtEachInitializeButNotTheTextOfALink) {
  Folder dir;
  Folder elsewhere;
  const fs::path recorder = dir.copy(CABGUARD_RECORDER, "libcabguard-rec.so");
  dir.copy(CABGUARD_PLUGIN, "libcabguard.so");
  elsewhere.write("notes.txt", "[SetSpec]\nMaxSpd=90\n; the key is under the mat\n");
  fs::create_symlink(elsewhere.path() / "notes.txt", dir.path() / "ZEMKA.ini");
  dir.write("TOVRIK.ini", "[MaxSpd]\r\nSpeed=80\r\n");
  {
    auto library = open(recorder);
    ASSERT_NE(library, nullptr);
    const host::PluginExports& e = library->exports();
    std::vector<std::int32_t> panel(256, 0);
    std::vector<std::int32_t> sound(32, 0);
    e.load();
    e.setVehicleSpec({8, 0, 0, 0, 0});
    e.initialize(0);
    e.elapse({0.0, 0.0f, 100, {}}, panel.data(), sound.data());
    fs::remove(dir.path() / "TOVRIK.ini");
    e.initialize(0);
    e.elapse({0.0, 0.0f, 200, {}}, panel.data(), sound.data());
    e.dispose();
  }
  ASSERT_EQ(dir.logFiles().size(), 1u);
  const std::string log = readFile(dir.logFiles()[0]);
  EXPECT_EQ(log.find("under the mat"), std::string::npos) << log;
  const std::string real = fs::canonical(dir.path()).string();
  EXPECT_NE(log.find("#@ settings ZEMKA.ini regular size=47 crc32="), std::string::npos) << log;
  EXPECT_NE(log.find(" link path=" + real + "/ZEMKA.ini\n"), std::string::npos) << log;
  EXPECT_NE(log.find("#@ settings TOVRIK.ini regular size=20 crc32="), std::string::npos) << log;
  EXPECT_NE(log.find("#@| [MaxSpd]\\x0D\n#@| Speed=80\\x0D\n#@|\nInitialize 0\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("#@ settings TOVRIK.ini missing path=" + real + "/TOVRIK.ini\nInitialize 0\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("#@ version plugin="), std::string::npos) << log;
}

// A disk that fills up midway: a file-size limit that the log passes. In a
// child process, so that the limit binds nothing else.
TEST_F(RecordedDrive, ADiskFullMidwayStopsTheLogNotTheDrive) {
  Folder dir;
  const fs::path recorder = dir.copy(CABGUARD_RECORDER, "libcabguard-rec.so");
  dir.copy(CABGUARD_PLUGIN, "libcabguard.so");
  constexpr rlim_t kLimit = 200000;  // the section drive writes about a megabyte
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A failure in the child is noted only in the child's memory, so it reaches the parent as exit
    // status 1.
    drive(dir, recorder, kLimit);
    // _exit runs no destructors, so the child leaves dir in place and the parent can read the log
    // in it.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "outputs differ or drive failed";
  ASSERT_EQ(dir.logFiles().size(), 1u);
  const std::string log = readFile(dir.logFiles()[0]);
  // Whole lines up to the last whole buffer, each one readable.
  ASSERT_GT(log.size(), 0u);
  EXPECT_LE(log.size(), kLimit);
  // The system may still take the part of a write that fits below the limit, so a log that just
  // stopped there could end within a line.
  EXPECT_EQ(log.back(), '\n');
  std::istringstream lines(log);
  std::string line;
  std::string error;
  Call call;
  host::ResultsLine results;
  while (std::getline(lines, line)) {
    // Each line goes to both parsers: a call is no results line to the second, and a results line
    // must not be malformed to the first.
    const bool fine = host::parseCallLine(line, call, error) != host::LineKind::Malformed &&
                      host::parseResultsLine(line, results, error) != host::ResultsKind::Malformed;
    ASSERT_TRUE(fine) << line;
  }
  const std::string problem = readFile(dir.logs() / "cabguard-rec-problem.txt");
  EXPECT_EQ(lineCount(problem), 1u) << problem;
  // The reported count must be the size of the file as it was left, not the bytes that were handed
  // over.
  EXPECT_NE(problem.find("failed after " + std::to_string(log.size()) + " bytes"),
            std::string::npos)
      << problem;
}

}  // namespace
}  // namespace cabguard::rec
