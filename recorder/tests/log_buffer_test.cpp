/*
 * Puts the recorder's log buffer over a sink that runs out of room, and its settings reader
 * through a table of settings texts. The buffer tests feed lines of a known length and then look
 * at the sink's text and write count, so they see both when a write happens and what it holds. The
 * settings test takes a name and a possible problem from each text.
 */
#include "log_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "recorder_settings.h"

namespace cabguard::rec {
namespace {

// Takes bytes until its room is spent, then fails, as a full disk does.
class FillingSink : public LogSink {
 public:
  explicit FillingSink(std::size_t room) : room_(room) {}
  // A write that does not fit is refused whole, so text only ever holds complete writes; the
  // attempt still counts in writes.
  bool write(const char* data, std::size_t size) override {
    ++writes;
    if (size > room_) return false;
    room_ -= size;
    text.append(data, size);
    return true;
  }
  std::string why() const override { return "No space left on device"; }

  std::string text;
  int writes = 0;

 private:
  std::size_t room_;
};

TEST(LogBuffer, WritesOnlyWhenFullOrFlushedAndKeepsLinesWhole) {
  FillingSink sink(1 << 30);
  LogBuffer log(sink);
  const std::string line(99, 'x');  // 100 bytes with its break
  const std::size_t perBuffer = LogBuffer::kCapacity / 100;
  for (std::size_t i = 0; i < perBuffer; ++i)
    log.line(line.data(), line.size());
  EXPECT_EQ(sink.writes, 0);
  // This line no longer fits, so the gathered ones go out first and it waits in the buffer for the
  // flush.
  log.line(line.data(), line.size());
  EXPECT_EQ(sink.writes, 1);
  EXPECT_EQ(sink.text.size(), perBuffer * 100);  // whole lines only
  EXPECT_TRUE(log.flush());
  EXPECT_EQ(sink.text.size(), (perBuffer + 1) * 100);
  EXPECT_EQ(log.written(), sink.text.size());
  EXPECT_TRUE(log.flush());  // nothing gathered: no write
  EXPECT_EQ(sink.writes, 2);
}

TEST(LogBuffer, AFailedWriteStopsTheLogForGood) {
  // Room for one buffer, not for two: the disk fills up midway.
  FillingSink sink(LogBuffer::kCapacity + 10);
  LogBuffer log(sink);
  // 64 bytes with its break: 3000 lines make 192000 bytes, enough to bring on the second write,
  // which fails.
  const std::string line(63, 'y');
  for (int i = 0; i < 3000; ++i)
    log.line(line.data(), line.size());
  EXPECT_TRUE(log.failed());
  const int writes = sink.writes;
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(log.written(), LogBuffer::kCapacity);
  log.line(line.data(), line.size());
  EXPECT_FALSE(log.flush());
  EXPECT_EQ(sink.writes, writes);  // nothing is tried again
}

TEST(RecorderSettings, TakesAPlainFileNameOnly) {
  struct Case {
    const char* settings;
    const char* name;
    // Needed beside name, because a refused setting gives the same default name as an absent one.
    bool problem;
  };
  const Case cases[] = {
      {"", "cabguard.dll", false},
      {"; nothing\n[Recorder]\n", "cabguard.dll", false},
      {"Plugin = other.dll\r\n", "other.dll", false},
      {"\xEF\xBB\xBFplugin=other.dll", "other.dll", false},
      {"  PLUGIN\t=\tmy plug-in.dll  \n", "my plug-in.dll", false},
      {"Plugin = a.dll\nPlugin = b.dll\n", "b.dll", false},
      {"Plugins = other.dll\n", "cabguard.dll", false},
      {"Plugin = ..\\cabguard.dll\n", "cabguard.dll", true},
      {"Plugin = ../cabguard.dll\n", "cabguard.dll", true},
      {"Plugin = sub/cabguard.dll\n", "cabguard.dll", true},
      {"Plugin = C:cabguard.dll\n", "cabguard.dll", true},
      {"Plugin = \\\\server\\share\\x.dll\n", "cabguard.dll", true},
      {"Plugin = ..\n", "cabguard.dll", true},
      {"Plugin = \n", "cabguard.dll", true},
  };
  for (const Case& c : cases) {
    const PluginChoice choice = choosePlugin(c.settings, "cabguard.dll");
    EXPECT_EQ(choice.name, c.name) << c.settings;
    EXPECT_EQ(!choice.problem.empty(), c.problem) << c.settings << ": " << choice.problem;
  }
}

}  // namespace
}  // namespace cabguard::rec
