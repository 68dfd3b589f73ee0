// End-to-end run of the real cabguard.dll as a host drives it: the DLL is
// copied into a folder of its own with settings files beside it, loaded by
// full path (through the host kit) while the program works in another
// folder, and every export is resolved by its plain name. Checks only what
// holds however the protection logic decides: the interface version, the
// driver's notches on the first frame, the fixed elements, and that no
// element outside the output tables is touched.
//   harness.exe <path of cabguard.dll>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cabguard_version.h"
#include "common/host_records.h"
#include "common/protocol.h"
#include "plugin_library.h"
#include "wide_win32.h"

namespace {

using namespace cabguard;  // the protocol names

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAIL: %s\n", what.c_str());
  }
}

// Wine hands the program the Unix path that CTest gives; Z: is the root.
std::string windowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool writeFile(const std::string& path, const std::string& contents) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == contents.size();
}

bool writeFileW(const std::wstring& path, const std::string& contents) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == contents.size();
}

// Creates every folder of path (which ends with a separator).
bool makeFolders(const std::string& path) {
  for (std::size_t i = 3; i < path.size(); ++i) {
    if (path[i] != '\\') continue;
    const std::string part = path.substr(0, i);
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}

void removeTree(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring full = path + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(full);
      } else {
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(h, &entry));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

// The sixteen exports resolve by their plain names, and no decorated twin of
// them is exported.
std::unique_ptr<host::PluginLibrary> openPlugin(const std::string& dll) {
  std::string error;
  std::unique_ptr<host::PluginLibrary> library = host::PluginLibrary::openFile(dll, error);
  check(library != nullptr, "LoadLibraryW " + dll + ", the sixteen exports by their plain names" +
                                (library == nullptr ? ": " + error : std::string()));
  if (library == nullptr) return nullptr;
  for (const char* twin : {"_Elapse@52", "Elapse@52", "_Elapse@48", "Elapse@48", "_Load@0"}) {
    check(library->module().find(twin) == nullptr, std::string("no decorated export ") + twin);
  }
  return library;
}

constexpr std::int32_t kMarker = 0x5A5A5A5A;
constexpr const auto& kPanelWritten = cabguard::kPanelElementsWritten;
constexpr const auto& kSoundWritten = cabguard::kSoundElementsWritten;
constexpr std::array<int, 21> kPanelLamps = {2,  3,  4,  5,  6,  7,  8,  36, 37, 52, 53,
                                             54, 56, 57, 58, 59, 70, 71, 77, 78, 30};

template <std::size_t N>
bool listed(const std::array<int, N>& list, int i) {
  for (int v : list)
    if (v == i) return true;
  return false;
}

// A host's arrays, one element longer than the highest index the plug-in
// may write, prefilled so that an element left alone is visible.
struct Frame {
  std::array<std::int32_t, 256> panel;
  std::array<std::int32_t, 32> sound;
  Handles out{};
};

Frame runFrame(const host::PluginExports& p, float speed, std::int32_t timeMs) {
  Frame f;
  f.panel.fill(kMarker);
  f.sound.fill(kMarker);
  VehicleState state{};
  state.location = 100.0;
  state.speed = speed;
  state.timeMs = timeMs;
  f.out = p.elapse(state, f.panel.data(), f.sound.data());
  return f;
}

// What every frame shows, whatever the protection decided.
void checkTables(const Frame& f, const std::string& when) {
  bool untouched = true;
  bool written = true;
  for (int i = 0; i < static_cast<int>(f.panel.size()); ++i) {
    const bool isMarker = f.panel[i] == kMarker;
    if (listed(kPanelWritten, i) ? isMarker : !isMarker) {
      (listed(kPanelWritten, i) ? written : untouched) = false;
      std::printf("  panel[%d] = %d\n", i, static_cast<int>(f.panel[i]));
    }
  }
  for (int i = 0; i < static_cast<int>(f.sound.size()); ++i) {
    const bool isMarker = f.sound[i] == kMarker;
    if (listed(kSoundWritten, i) ? isMarker : !isMarker) {
      (listed(kSoundWritten, i) ? written : untouched) = false;
      std::printf("  sound[%d] = %d\n", i, static_cast<int>(f.sound[i]));
    }
  }
  check(written, when + ": every listed panel and sound element is written");
  check(untouched, when + ": no unlisted panel or sound element is touched");
  check(f.panel[kPanelDark] == 0, when + ": panel 30 is 0");
  bool lamps = true;
  for (int i : kPanelLamps)
    lamps = lamps && (f.panel[i] == 0 || f.panel[i] == 1);
  check(lamps, when + ": lamps are 0 or 1");
  check(f.panel[kPanelActiveMode] >= 0 && f.panel[kPanelActiveMode] <= 3,
        when + ": panel 254 is a mode 0..3");
  bool sounds = true;
  for (int i : kSoundWritten) {
    const std::int32_t s = f.sound[i];
    sounds = sounds &&
             (s == kSoundStart || s == kSoundNoCommand || s == kSoundLoopOn || s == kSoundSilence);
  }
  check(sounds, when + ": sound elements hold 1, 2, 0 or -10000");
  check(f.out.fourth == 0, when + ": fourth handle field is 0");
}

// lineSpeed: the line speed the settings beside the DLL give (TOVRIK.ini
// [MaxSpd] Speed, 120 by default), which pattern mode supervises from the
// first frames on.
void run(const host::PluginExports& p, int lineSpeed) {
  check(p.getPluginVersion() == 131072, "GetPluginVersion before Load is 131072");
  p.load();
  p.setVehicleSpec(VehicleSpec{8, 5, 1, 7, 10});
  p.initialize(0);
  p.setReverser(1);
  p.setPower(3);
  p.setBrake(0);

  std::int32_t t = 40000;
  Frame f = runFrame(p, 0.0F, t);
  check(f.out.brake == 0 && f.out.power == 3 && f.out.reverser == 1,
        "first frame passes the driver's notches (0, 3, 1)");
  check(f.panel[kPanelPatternOn] == 1, "first frame: pattern-on lamp (panel 2) is lit");
  checkTables(f, "first frame");

  // At 70 km/h a line speed of 60 brings the full service brake (the
  // vehicle's 8 notches) within a few frames; 120 lets the driver's notches
  // pass. This shows which TOVRIK.ini the DLL has read.
  for (int i = 0; i < 10; ++i)
    f = runFrame(p, 70.0F, t += 100);
  const std::string at70 = "70 km/h on a line speed of " + std::to_string(lineSpeed);
  if (lineSpeed < 70) {
    check(f.out.brake == 8 && f.out.power == 0, at70 + ": full service brake");
  } else {
    check(f.out.brake == 0 && f.out.power == 3, at70 + ": the driver's notches pass");
  }
  checkTables(f, at70);

  // With the driver at the emergency notch, no demand can give another
  // notch; the reverser always passes. Keys, signals and beacons between the
  // frames exercise every entry point.
  p.setBrake(9);
  const std::vector<std::int32_t> keys = {0, 3, 12, 14, 2, 99, -1, 12};
  for (int i = 0; i < 12; ++i) {
    t += 100;
    const std::int32_t key = keys[static_cast<std::size_t>(i) % keys.size()];
    p.keyDown(key);
    if (i % 2 == 1) p.keyUp(key);
    if (i == 3) p.setSignal(4);
    if (i == 5) p.setBeaconData(BeaconData{kBeaconRestriction1, 4, 50.0F, 600 * 1000 + 45});
    if (i == 7) p.setBeaconData(BeaconData{-5, 0, -1.0F, -1});
    if (i == 9) p.setReverser(-1);
    p.hornBlow(1);
    p.doorOpen();
    p.doorClose();
    f = runFrame(p, 30.0F + static_cast<float>(i), t);
    const std::int32_t reverser = i >= 9 ? -1 : 1;
    const std::string when = "frame " + std::to_string(i + 2);
    check(f.out.brake == 9 && (f.out.power == 3 || f.out.power == 0) && f.out.reverser == reverser,
          when + ": emergency notch held, reverser passes");
    checkTables(f, when);
  }

  // A restart with the same object, then a time step backwards.
  p.initialize(0);
  f = runFrame(p, 0.0F, 500);
  check(f.out.brake == 9 && f.out.reverser == -1, "after a second Initialize the handles pass");
  checkTables(f, "after a second Initialize");
  f = runFrame(p, 0.0F, 200);
  checkTables(f, "time going backwards");
  check(p.getPluginVersion() == 131072, "GetPluginVersion after a run is 131072");
  p.dispose();
}

// A short run of a DLL at dllPath; the settings files lie beside it.
void loadAndRun(const std::string& dllPath, const std::string& label, int lineSpeed) {
  std::printf("-- %s\n", label.c_str());
  const std::unique_ptr<host::PluginLibrary> library = openPlugin(dllPath);
  if (library == nullptr) return;
  run(library->exports(), lineSpeed);
  check(library->module().close(), "FreeLibrary");
}

std::string versionString(const std::string& file, const char* key) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return {};
  const std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
  char* value = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &len) ||
      value == nullptr) {
    return {};
  }
  return std::string(value);
}

// Eight threads calling the exports at once for about two seconds: frames,
// beacons that grow the track lists, Initialize that rebuilds them, keys
// and handles. The exports' lock must serialize them, so that afterwards an
// Initialize leaves the DLL driving exactly as a fresh copy does.
struct Storm {
  const host::PluginExports* p;
  unsigned seed;
  DWORD until;
  volatile LONG* clock;
};

void sectionBeacons(const host::PluginExports& p) {
  p.setBeaconData(BeaconData{kBeaconSectionArmToggle, 0, 0.0F, 0});
  p.setBeaconData(BeaconData{kBeaconSegmentRestart, 0, 800.0F, 1});
  p.setBeaconData(BeaconData{kBeaconSegmentBoundary, 0, 800.0F, 0});
  p.setBeaconData(BeaconData{kBeaconAuthority, 0, 0.0F, 2000});
}

void restriction(const host::PluginExports& p) {
  p.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, 45 * 10 + kStepSpeed});
  p.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, 300 * 10 + kStepDistance});
  p.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, 200 * 10 + kStepLength});
  p.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, kStepCommit});
}

DWORD WINAPI stormThread(LPVOID arg) {
  const Storm& s = *static_cast<const Storm*>(arg);
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
  unsigned r = s.seed;
  for (int round = 0; round < 2000 || GetTickCount() < s.until; ++round) {
    r = r * 1103515245u + 12345u;
    switch ((r >> 16) % 10) {
      case 0:
        s.p->initialize(0);
        break;
      case 1:
        sectionBeacons(*s.p);
        break;
      case 2:
        restriction(*s.p);
        break;
      case 3:
        s.p->setBeaconData(BeaconData{kBeaconRestriction1, 3, 900.0F, 600 * 1000 + 45});
        break;
      case 4:
        s.p->keyDown(kKeySelectSection);
        s.p->keyUp(kKeySelectSection);
        s.p->setSignal(round % 2 == 0 ? kAspectSegmentBase + 1 : kAspectNone);
        break;
      case 5:
        s.p->setPower(static_cast<std::int32_t>(r % 4));
        s.p->setBrake(static_cast<std::int32_t>(r % 3));
        break;
      default: {
        VehicleState state{};
        state.speed = static_cast<float>(r % 80);
        state.timeMs = InterlockedExchangeAdd(s.clock, 20);
        s.p->elapse(state, panel.data(), sound.data());
        break;
      }
    }
  }
  return 0;
}

// The same start and drive on a DLL: into section mode, then 30 s at 60 km/h
// towards a 45 km/h restriction. The first frame and the second Initialize
// bring both copies to the same mode and the same last frame.
std::vector<Frame> drive(const host::PluginExports& p) {
  p.setVehicleSpec(VehicleSpec{8, 5, 1, 7, 10});
  for (std::int32_t key = 0; key < 16; ++key)
    p.keyUp(key);
  p.setReverser(1);
  p.setBrake(0);
  p.setPower(3);
  p.initialize(0);
  runFrame(p, 0.0F, 0);
  p.initialize(0);
  std::vector<Frame> frames;
  frames.push_back(runFrame(p, 0.0F, 0));
  sectionBeacons(p);
  p.setSignal(kAspectSegmentBase + 1);
  p.keyDown(kKeySelectSection);
  frames.push_back(runFrame(p, 60.0F, 0));
  p.keyUp(kKeySelectSection);
  frames.push_back(runFrame(p, 60.0F, 0));
  restriction(p);
  for (std::int32_t i = 1; i <= 300; ++i)
    frames.push_back(runFrame(p, 60.0F, i * 100));
  return frames;
}

bool sameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].panel != b[i].panel || a[i].sound != b[i].sound || a[i].out.brake != b[i].out.brake ||
        a[i].out.power != b[i].out.power || a[i].out.reverser != b[i].out.reverser) {
      std::printf("  frame %u differs: brake %d, a fresh copy %d\n", static_cast<unsigned>(i),
                  static_cast<int>(a[i].out.brake), static_cast<int>(b[i].out.brake));
      return false;
    }
  }
  return true;
}

void overlappingCalls(const std::string& dll, const std::string& freshCopy) {
  std::printf("-- calls from eight threads at once\n");
  const std::unique_ptr<host::PluginLibrary> library = openPlugin(dll);
  const std::unique_ptr<host::PluginLibrary> freshLibrary = openPlugin(freshCopy);
  if (library != nullptr && freshLibrary != nullptr) {
    const host::PluginExports& p = library->exports();
    const host::PluginExports& fresh = freshLibrary->exports();
    p.setVehicleSpec(VehicleSpec{8, 5, 1, 7, 10});
    p.initialize(0);
    volatile LONG clock = 0;
    std::array<Storm, 8> storms{};
    std::array<HANDLE, 8> threads{};
    bool started = true;
    for (std::size_t i = 0; i < threads.size(); ++i) {
      storms[i] = Storm{&p, static_cast<unsigned>(i + 1), GetTickCount() + 2000, &clock};
      threads[i] = CreateThread(nullptr, 0, stormThread, &storms[i], 0, nullptr);
      started = started && threads[i] != nullptr;
    }
    check(started, "eight calling threads start");
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE h : threads)
      if (h != nullptr) CloseHandle(h);
    check(sameFrames(drive(p), drive(fresh)),
          "after overlapping calls and Initialize the DLL drives as a fresh copy");
  }
  for (const host::PluginLibrary* l : {library.get(), freshLibrary.get()})
    if (l != nullptr) check(l->module().close(), "FreeLibrary");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: harness <cabguard.dll>\n0 passed, 1 failed\n");
    return 2;
  }
  const std::string source = windowsPath(argv[1]);

  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  const std::string root =
      std::string(tmp) + "cabguard-harness-" + std::to_string(GetCurrentProcessId()) + "\\";
  const std::string pluginDir = root + "plugin\\";
  const std::string workDir = root + "work\\";
  check(makeFolders(pluginDir) && makeFolders(workDir), "temporary folders");

  const std::string dll = pluginDir + "cabguard.dll";
  check(CopyFileA(source.c_str(), dll.c_str(), FALSE) != 0, "copy " + source);
  check(
      writeFile(pluginDir + "ZEMKA.ini", "[SetSpec]\r\nMaxSpd=95.123456\r\n[Disp]\r\nSpd5k=1\r\n"),
      "ZEMKA.ini beside the DLL");
  check(writeFile(pluginDir + "TOVRIK.ini", "[MaxSpd]\r\nSpeed=60\r\n"), "TOVRIK.ini");
  // Settings that must not be read: the working directory is not the DLL's.
  check(writeFile(workDir + "ZEMKA.ini", "[SetSpec]\r\nMaxSpd=abc\r\n"), "decoy ZEMKA.ini");
  check(writeFile(workDir + "TOVRIK.ini", "[MaxSpd]\r\nSpeed=200\r\n"), "decoy TOVRIK.ini");
  check(SetCurrentDirectoryA(workDir.c_str()) != 0, "work in another folder");

  check(versionString(dll, "ProductName") == "cabguard", "version resource names cabguard");
  check(versionString(dll, "FileVersion") == CABGUARD_VERSION_TEXT,
        "version resource carries the project's version " CABGUARD_VERSION_TEXT);

  loadAndRun(dll, "DLL beside its settings, host in another folder", 60);
  const std::string freshCopy = pluginDir + "fresh.dll";
  check(CopyFileA(dll.c_str(), freshCopy.c_str(), FALSE) != 0, "copy " + freshCopy);
  overlappingCalls(dll, freshCopy);

  // A folder so deep that the settings paths no longer fit their 260-byte
  // buffers beside a short DLL name: loading and running stay sound, the
  // settings take their defaults.
  std::string deep = root + "deep\\";
  while (deep.size() + 10 < MAX_PATH)
    deep += "d\\";
  if (makeFolders(deep) && CopyFileA(dll.c_str(), (deep + "c.dll").c_str(), FALSE) != 0) {
    writeFile(deep + "TOVRIK.ini", "[MaxSpd]\r\nSpeed=60\r\n");
    writeFile(workDir + "TOVRIK.ini", "[MaxSpd]\r\nSpeed=60\r\n");
    loadAndRun(deep + "c.dll", "settings paths too long (" + std::to_string(deep.size()) + ")",
               120);
  } else {
    check(false, "deep folder for the long-path run");
  }

  // Folders named in scripts outside the ANSI code page, the last one
  // outside the Basic Multilingual Plane (U+10348, a surrogate pair): the DLL
  // finds its own folder and reads the line speed of 60 there.
  for (const char* name : {"Lok \u0142 \u0416", "\u039b", "\u8eca\u4e21", "\U00010348 Zug"}) {
    const std::wstring folder = host::widen(root + name + "\\");
    const std::wstring copy = folder + L"cabguard.dll";
    const bool laid = CreateDirectoryW(folder.c_str(), nullptr) != 0 &&
                      CopyFileW(host::widen(dll).c_str(), copy.c_str(), FALSE) != 0 &&
                      writeFileW(folder + L"TOVRIK.ini", "[MaxSpd]\r\nSpeed=60\r\n");
    check(laid, std::string("DLL and TOVRIK.ini in the folder ") + name);
    if (laid) loadAndRun(host::narrow(copy), std::string("DLL in the folder ") + name, 60);
  }

  // The path limit counts UTF-16 units, not UTF-8 bytes: three folders of 50
  // CJK characters are 450 bytes of UTF-8 but some 200 units, and are read.
  std::string wideDeep = root;
  bool wideLaid = true;
  for (int level = 0; level < 3 && wideLaid; ++level) {
    for (int i = 0; i < 50; ++i)
      wideDeep += "\u8eca";
    wideDeep += "\\";
    wideLaid = CreateDirectoryW(host::widen(wideDeep).c_str(), nullptr) != 0;
  }
  wideLaid = wideLaid &&
             CopyFileW(host::widen(dll).c_str(), host::widen(wideDeep + "c.dll").c_str(), FALSE) &&
             writeFileW(host::widen(wideDeep + "TOVRIK.ini"), "[MaxSpd]\r\nSpeed=60\r\n");
  check(wideLaid, "three folders of 50 CJK characters");
  if (wideLaid) {
    loadAndRun(wideDeep + "c.dll",
               "a path of " + std::to_string(wideDeep.size()) + " bytes of UTF-8 in CJK", 60);
  }

  SetCurrentDirectoryA(tmp);
  removeTree(host::widen(root.substr(0, root.size() - 1)));
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
