// A host in miniature for behaviour tests: one Boundary of its own (fresh
// construction values in every test), settings files in a private folder,
// and panel and sound arrays pre-filled with a marker so that an element the
// plug-in leaves alone is visible.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "plugin/boundary.h"

namespace cabguard::test {

inline constexpr std::int32_t kUntouched = 0x5A5A5A5A;

// A folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes name with exactly these bytes.
  void write(const std::string& name, const std::string& contents) const;
  void remove(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RigOptions {
  std::int32_t brakeNotches = 8;
  // false: no SetVehicleSpec at all, so the host's notch counts stay 0.
  bool vehicleSpec = true;
  // Contents of ZEMKA.ini and TOVRIK.ini; no file when empty.
  std::optional<std::string> zemka;
  std::optional<std::string> tovrik;
  bool initialize = true;
};

// Options with the two settings files (no file for nullopt).
inline RigOptions files(std::optional<std::string> zemka,
                        std::optional<std::string> tovrik = std::nullopt) {
  RigOptions options;
  options.zemka = std::move(zemka);
  options.tovrik = std::move(tovrik);
  return options;
}

class Rig {
 public:
  explicit Rig(RigOptions options = {});

  // Initialize with the settings files as they now are in dir().
  void initialize();

  // One frame of dtMs at speed; the host clock advances by dtMs first.
  Handles frame(float speed, std::int32_t dtMs = 100);
  // Frames until the given time has passed, at a constant speed.
  Handles run(float speed, std::int32_t totalMs, std::int32_t dtMs = 100);

  void driver(std::int32_t brake, std::int32_t power, std::int32_t reverser = 1);
  void key(std::int32_t index) { boundary().keyDown(index); }
  void keyUp(std::int32_t index) { boundary().keyUp(index); }
  void signal(std::int32_t aspect) { boundary().setSignal(aspect); }
  void beacon(std::int32_t type, std::int32_t aspect, float distance, std::int32_t data) {
    boundary().setBeaconData(BeaconData{type, aspect, distance, data});
  }

  Boundary& boundary() { return *boundary_; }
  Controller& c() { return boundary_->controller; }
  const TempDir& dir() const { return dir_; }

  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
  Handles out{};
  std::int32_t timeMs = 0;

 private:
  TempDir dir_;
  std::unique_ptr<Boundary> boundary_;
};

}  // namespace cabguard::test
