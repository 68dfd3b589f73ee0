// A hostile host or route never makes the protection brake less: each case
// runs a random drive with one fault of a class put in and the same drive
// without it, and checks frame by frame that wherever the run without the
// fault imposes a brake, the run with it imposes at least that notch with
// power cut.
//
// The test command runs a few hundred cases per class; for a longer run set
// CABGUARD_WEAKENING_CASES (cases per class) and CABGUARD_WEAKENING_FIRST
// (the first seed), and CABGUARD_WEAKENING_CLASS to one class's number.
// CABGUARD_WEAKENING_LOG=DIR writes the call logs and settings of the first
// weakening of each class for the replayer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "weakening_drive.h"

namespace cabguard::test::weakening {
namespace {

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

struct ClassRun {
  std::uint64_t cases = 0;
  std::uint64_t applicable = 0;
  std::uint64_t weakened = 0;
  std::string first;  // the first weakening's seed and message
};

// Each run as a folder with its call log and settings files, as
// model/diff.py --log DIR/call.log --settings DIR takes them.
void writeLogs(const std::string& dir, const Case& c) {
  const std::string stem =
      dir + "/class" + std::to_string(static_cast<int>(c.fault)) + "-seed" + std::to_string(c.seed);
  for (const auto& [name, drive] : {std::pair{"-clean", &c.clean}, {"-faulty", &c.faulty}}) {
    const std::filesystem::path folder = stem + name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "call.log") << callLog(*drive);
    if (!drive->zemka.empty()) std::ofstream(folder / "ZEMKA.ini") << drive->zemka;
    if (!drive->tovrik.empty()) std::ofstream(folder / "TOVRIK.ini") << drive->tovrik;
  }
}

ClassRun runClass(Fault fault, std::uint64_t firstSeed, std::uint64_t cases) {
  ClassRun run;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + cases; ++seed) {
    ++run.cases;
    const std::optional<Case> c = makeCase(fault, seed);
    if (!c) continue;
    ++run.applicable;
    const std::string weaker = firstWeakening(*c, runDrive(c->clean), runDrive(c->faulty));
    if (weaker.empty()) continue;
    if (run.weakened++ == 0) {
      run.first = "seed " + std::to_string(seed) + ": " + c->what + ": " + weaker;
      if (const char* dir = std::getenv("CABGUARD_WEAKENING_LOG")) writeLogs(dir, *c);
    }
  }
  return run;
}

TEST(Weakening, NoFaultOfAHostileHostOrRouteBrakesLessThanTheSameDriveWithoutIt) {
  const std::uint64_t cases = fromEnvironment("CABGUARD_WEAKENING_CASES", 200);
  const std::uint64_t first = fromEnvironment("CABGUARD_WEAKENING_FIRST", 1);
  const std::uint64_t only = fromEnvironment("CABGUARD_WEAKENING_CLASS", kFaultCount);
  for (int f = 0; f < kFaultCount; ++f) {
    const Fault fault = static_cast<Fault>(f);
    if (only < static_cast<std::uint64_t>(kFaultCount) && static_cast<std::uint64_t>(f) != only)
      continue;
    if (fault == Fault::DecimalComma && !commaLocaleAvailable()) {
      std::printf("[ SKIPPED  ] class %d (%s): this machine has no decimal-comma locale\n", f,
                  faultName(fault));
      continue;
    }
    const ClassRun run = runClass(fault, first, cases);
    std::printf("class %2d %-50s %llu cases, %llu with a place for the fault, %llu weaker\n", f,
                faultName(fault), static_cast<unsigned long long>(run.cases),
                static_cast<unsigned long long>(run.applicable),
                static_cast<unsigned long long>(run.weakened));
    // A class whose fault finds no place in the drives would check nothing.
    EXPECT_GT(run.applicable * 2, run.cases) << faultName(fault);
    EXPECT_EQ(run.weakened, 0u) << faultName(fault) << ": " << run.first;
  }
}

}  // namespace
}  // namespace cabguard::test::weakening
