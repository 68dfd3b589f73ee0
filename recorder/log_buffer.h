// The recorder's log in memory: whole lines gathered in one fixed buffer and
// handed to the file only when the buffer is full, at Dispose and at unload,
// so that a frame costs a copy of its lines and, now and then, one write.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace cabguard::rec {

// Where the bytes go: the log file, or a test's stand-in.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Writes all of it; false when that failed, with why() saying why. A
  // write that fails midway is taken back, so the file ends where the last
  // good write ended, at the end of a line.
  virtual bool write(const char* data, std::size_t size) = 0;
  virtual std::string why() const = 0;
};

class LogBuffer {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  explicit LogBuffer(LogSink& sink) : sink_(sink) {}

  // Adds text and a line break; writes out what is gathered first when the
  // line would not fit. Once a write has failed, nothing more is kept.
  void line(const char* text, std::size_t size);
  // Writes out what is gathered. False once a write has failed.
  bool flush();

  bool failed() const { return failed_; }
  // Bytes the sink has taken so far.
  std::size_t written() const { return written_; }

 private:
  LogSink& sink_;
  std::array<char, kCapacity> data_{};
  std::size_t used_ = 0;
  std::size_t written_ = 0;
  bool failed_ = false;
};

}  // namespace cabguard::rec
