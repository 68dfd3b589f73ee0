#include "log_buffer.h"

#include <cstring>

namespace cabguard::rec {

void LogBuffer::line(const char* text, std::size_t size) {
  if (failed_) return;
  if (used_ + size + 1 > data_.size() && !flush()) return;
  if (size + 1 > data_.size()) {
    // Longer than the whole buffer (no line of the log is): written alone.
    failed_ = !sink_.write(text, size) || !sink_.write("\n", 1);
    if (!failed_) written_ += size + 1;
    return;
  }
  std::memcpy(data_.data() + used_, text, size);
  used_ += size;
  data_[used_++] = '\n';
}

bool LogBuffer::flush() {
  if (failed_) return false;
  if (used_ == 0) return true;
  if (!sink_.write(data_.data(), used_)) {
    failed_ = true;
    return false;
  }
  written_ += used_;
  used_ = 0;
  return true;
}

}  // namespace cabguard::rec
