// The settings reader: the profile lookups on file contents, the number
// conversions, the file source, and what Initialize puts into the Controller.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/settings_file.h"
#include "rig.h"
#include "settings/profile_file.h"

namespace cabguard::test {
namespace {

using namespace std::string_literals;

// The contents are a std::string because some cases hold NUL bytes: those literals carry the s
// suffix, without which the conversion would stop at the first NUL. For a case that is not found,
// value is left unchecked.
struct LookupCase {
  const char* what;
  std::string contents;
  const char* section;
  const char* key;
  bool found;
  std::string value;
};

TEST(ProfileLookup, FindsValuesAsThePlatformDoes) {
  // Some literals are split in two after an escape on purpose. "\x015" would be read as one hex
  // escape and "\01" as one octal escape, so the digit has to start a new literal to stay a
  // character of its own.
  const LookupCase cases[] = {
      {"plain", "[S]\nK=v\n", "S", "K", true, "v"},
      {"names without case", "[setSPEC]\nmaxspd=1\n", "SetSpec", "MaxSpd", true, "1"},
      {"blanks around names and value", "  [ S ]  \n \t K \t= \v 5 \f\x1a\n", "S", "K", true, "5"},
      {"inner blanks kept", "[S]\nK=1 2 ;x\n", "S", "K", true, "1 2 ;x"},
      {"control characters are not blanks",
       "[S]\nK=\x01"
       "5\n",
       "S", "K", true,
       "\x01"
       "5"},
      {"value up to the line end only", "[S]\nK=1=2\nL=3\n", "S", "K", true, "1=2"},
      {"missing key", "[S]\nK=1\n", "S", "L", false, ""},
      {"missing section", "[S]\nK=1\n", "T", "K", false, ""},
      {"key of another section", "[T]\nK=1\n[S]\nL=2\n", "S", "K", false, ""},
      {"key before any section", "K=1\n[S]\nL=2\n", "S", "K", false, ""},
      {"empty value is found", "[S]\nK=\n", "S", "K", true, ""},
      {"line without '=' hides a later key", "[S]\nK\nK=1\n", "S", "K", false, ""},
      {"first key counts", "[S]\nK=1\nk=2\n", "S", "K", true, "1"},
      {"only the first section", "[S]\nL=1\n[s]\nK=2\n", "S", "K", false, ""},
      {"first section found again", "[S]\nK=1\n[T]\n[S]\nK=2\n", "S", "K", true, "1"},
      {"UTF-8 mark skipped", "\xEF\xBB\xBF[S]\nK=1\n", "S", "K", true, "1"},
      {"only one UTF-8 mark", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nK=1\n", "S", "K", false, ""},
      {"CR ends a line", "[S]\rK=1\rL=2", "S", "L", true, "2"},
      {"CR LF ends a line", "[S]\r\nK=1\r\n", "S", "K", true, "1"},
      {"mixed line ends", "[S]\n\rK=1\r\n\nL=2\r", "S", "L", true, "2"},
      {"last line without end", "[S]\nK=last", "S", "K", true, "last"},
      {"double quotes", "[S]\nK=\"12\"\n", "S", "K", true, "12"},
      {"single quotes after blanks", "[S]\nK=  ' 1 '  \n", "S", "K", true, " 1 "},
      {"empty quotes", "[S]\nK=\"\"\n", "S", "K", true, ""},
      {"unmatched quotes kept", "[S]\nK=\"1'\n", "S", "K", true, "\"1'"},
      {"a lone quote kept", "[S]\nK=\"\n", "S", "K", true, "\""},
      {"only the outer pair", "[S]\nK=\"\"1\"\"\n", "S", "K", true, "\"1\""},
      {"NUL ends a value",
       "[S]\nK=9\0"
       "1\nL=2\n"s,
       "S", "K", true, "9"},
      {"NUL ends a key name", "[S]\nK\0x=5\n"s, "S", "K", true, "5"},
      {"NUL ends a section name", "[S\0junk]\nK=5\n"s, "S", "K", true, "5"},
      {"NUL before a section", "\0[S]\nK=5\n"s, "S", "K", false, ""},
      {"section up to the last bracket", "[[S]]\nK=1\n", "[S]", "K", true, "1"},
      {"text after the bracket ignored", "[S]K=1\nL=2\n", "S", "L", true, "2"},
      {"no closing bracket: line ignored", "[S]\n[T\nK=1\n", "S", "K", true, "1"},
      {"comment line is no key of ours", "[S]\n;K=1\nK=2\n", "S", "K", true, "2"},
  };
  for (const LookupCase& c : cases) {
    // Each case gets its own lookup on the raw contents, with no file involved, so a failure here
    // lies in the line and name matching and not in loading or decoding.
    const ProfileLookup got = lookupProfileValue(c.contents, c.section, c.key);
    EXPECT_EQ(got.found, c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(std::string(got.value), c.value) << c.what;
    }
  }
}

TEST(ProfileLookup, LongLinesAndBinaryJunkAreHarmless) {
  // 131 is odd, so the formula runs through all 256 byte values before it repeats, 16 times in
  // 4096 bytes; the junk therefore contains NULs, line ends, quotes and '='. The '[' has to go
  // because the second copy lies between K and L, and a section opened there could take L out of
  // S.
  std::string junk;
  for (int i = 0; i < 4096; ++i)
    junk.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  std::replace(junk.begin(), junk.end(), '[', 'x');  // junk opens no section
  const std::string contents = std::string(100000, 'x') + "\n" + junk +
                               "\n[S]\nK=" + std::string(200000, '7') + "\n" + junk + "\nL=2\n";
  // K must come back whole, all 200000 digits: the lookup itself has no length limit, and cutting
  // is left to the caller that copies into a buffer.
  const ProfileLookup k = lookupProfileValue(contents, "S", "K");
  ASSERT_TRUE(k.found);
  EXPECT_EQ(k.value.size(), 200000U);
  EXPECT_EQ(std::string(lookupProfileValue(contents, "S", "L").value), "2");
}

// A text that does not start with a number converts to 0.0 here, the same as a real "0". The value
// alone can't tell the two apart; leadingDecimalLength, checked at the end, reports how much of
// the text was used.
TEST(LeadingDouble, TakesTheLongestDecimalPrefix) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"95.1234", 95.1234},
      {"  -.5e1x", -5.0},
      {"+.5", 0.5},
      {"1.", 1.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"2E-3", 2e-3},
      {"1,5", 1.0},
      {"1d5", 1.0},  // no Fortran exponent
      {"\t\n\v\f\r 7", 7.0},
      {".", 0.0},
      {"-", 0.0},
      {"", 0.0},
      {"abc", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"0x10", 0.0},
      {"+-1", 0.0},
      {"\x1a"
       "5",
       0.0},
      {"1e-400", 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseLeadingDouble(c.text), c.value) << '"' << c.text << '"';
  }
  // Values outside the range of a double follow the sign to infinity, while "1e-400" in the table
  // above shrinks to 0.0. The parser reports neither as an error, so a caller that needs a finite
  // value has to check for itself.
  EXPECT_EQ(parseLeadingDouble("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parseLeadingDouble("-1e400"), -std::numeric_limits<double>::infinity());
  // The sign needs signbit, since -0.0 == 0.0 and EXPECT_EQ would accept either one.
  EXPECT_FALSE(std::signbit(parseLeadingDouble("0")));
  EXPECT_TRUE(std::signbit(parseLeadingDouble("-0")));
  // The length includes the skipped blanks: two of them plus the five characters of "-.5e1" make
  // 7. In "1e+x" the exponent has no digits, so it is given back whole and only the "1" counts.
  EXPECT_EQ(leadingDecimalLength("  -.5e1x"), 7U);
  EXPECT_EQ(leadingDecimalLength("1e+x"), 1U);
}

// 77 is the fallback, chosen so that no row expects it. Text without usable digits, such as "x5"
// or "-", gives 0 and not the fallback. Numbers too large wrap instead of saturating: 99999999999
// - 23 * 4294967296 = 1215752191, and 4294967295 has all 32 bits set, which is -1 as an int32.
TEST(ProfileInt, ConvertsAsThePlatformDoes) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"42", 42},
      {"42abc", 42},
      {"+7", 7},
      {"-12", -12},
      {"012", 12},  // leading zero is not octal
      {"0x1A", 26},
      {"0xff", 255},
      {"-0x10", -16},
      {"0b101", 5},
      {"0o17", 15},
      {"0X10", 0},  // only the lower-case prefix
      {"0x", 0},
      {"0x1g", 1},
      {"0o9", 0},
      {"0b2", 0},
      {"1e3", 1},
      {"-", 0},
      {"--5", 0},
      {"- 5", 0},
      {"x5", 0},
      {"\x01 12", 12},              // control characters before the number skipped
      {"99999999999", 1215752191},  // modulo 2^32
      {"4294967295", -1},
      {"2147483648", INT32_MIN},
      {"-2147483649", INT32_MAX},
      {"0x1FFFFFFFF", -1},
      {"000000000000000000000000000001", 0},  // only 29 characters are read
      {"00000000000000000000000000001", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseProfileInt(c.text, 77), c.value) << '"' << c.text << '"';
  }
  // Only an empty text yields the fallback.
  EXPECT_EQ(parseProfileInt("", 77), 77);
}

// The helpers open the file anew on each call, so a test may rewrite a.ini and the next call sees
// the new contents. The opened object is a temporary that lives until the end of the full
// expression, long enough for the one read made on it.
class FileSourceTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (dir.path() / name).string(); }
  // size counts the terminating NUL, so 8 leaves room for 7 characters; it must lie between 1 and
  // the 32 bytes of buf. The return copies up to the first NUL and so relies on readString to
  // write one. The '#' filling makes characters left unwritten before it show up in the
  // comparison.
  std::string text(const char* key, std::uint32_t size, const char* file = "a.ini") const {
    char buf[32];
    std::fill(std::begin(buf), std::end(buf), '#');
    source.open(path(file).c_str())->readString("S", key, "DEFAULT", buf, size);
    return buf;
  }
  // The default is 5, so a test that wants to prove a value was read must put some other number
  // into the file.
  std::int32_t integer(const char* section, const char* key, const char* file = "a.ini") const {
    return source.open(path(file).c_str())->readInt(section, key, 5);
  }
  TempDir dir;
  FileProfileSource source{platform::loadRegularFile};
};

TEST_F(FileSourceTest, CutsValuesAndDefaultsToTheBuffer) {
  dir.write("a.ini", "[S]\nK=95.123456\nQ=\"1234567\"\nE=\n");
  EXPECT_EQ(text("K", 8), "95.1234");
  EXPECT_EQ(text("K", 16), "95.123456");
  EXPECT_EQ(text("K", 1), "");
  // With the quotes the value has 9 characters. A cut made first would leave the opening quote and
  // six digits, and the quote would stay for want of its partner.
  EXPECT_EQ(text("Q", 8), "1234567");  // quotes dropped before the cut
  // A key that is present but empty gives an empty string; the default is only for a key or file
  // that is missing, and it is cut to the buffer like any value.
  EXPECT_EQ(text("E", 8), "");
  EXPECT_EQ(text("Missing", 8), "DEFAULT");
  EXPECT_EQ(text("Missing", 4), "DEF");
  EXPECT_EQ(text("K", 8, "absent.ini"), "DEFAULT");
}

// Unlike strings, integers take the default for an empty value too. Q and B become empty only
// after the quotes and the blanks are removed, so the test for emptiness has to come after that.
TEST_F(FileSourceTest, IntegersDefaultWhenMissingOrEmpty) {
  dir.write("a.ini", "[S]\nN=0x10\nE=\nQ=\"\"\nB=  \n");
  EXPECT_EQ(integer("S", "N"), 16);
  EXPECT_EQ(integer("s", "n"), 16);
  EXPECT_EQ(integer("S", "E"), 5);
  EXPECT_EQ(integer("S", "Q"), 5);
  EXPECT_EQ(integer("S", "B"), 5);
  EXPECT_EQ(integer("S", "Missing"), 5);
  EXPECT_EQ(integer("S", "N", "absent.ini"), 5);
}

TEST_F(FileSourceTest, ReadsUtf16Files) {
  std::string utf16le = "\xFF\xFE"s;
  // The s suffix matters in this loop: iterating over a plain literal would also visit its
  // terminating NUL and add one more character to the file.
  for (const char ch : "[S]\r\nK=7.5\r\nL=\xE9"s) {
    utf16le.push_back(ch);
    utf16le.push_back('\0');
  }
  dir.write("le.ini", utf16le);
  std::string utf16be = "\xFE\xFF"s;
  for (const char ch : "[S]\nK=8\n"s) {
    utf16be.push_back('\0');
    utf16be.push_back(ch);
  }
  dir.write("be.ini", utf16be);
  // An odd byte count: the lone last byte is no character.
  dir.write("odd.ini", utf16le.substr(0, 18) + "5");
  // The 18 bytes kept are the two-byte mark and eight characters, "[S]", CR, LF and "K=7", so the
  // value stops just before the '.'.
  EXPECT_EQ(text("K", 16, "odd.ini"), "7");
  EXPECT_EQ(text("K", 16, "le.ini"), "7.5");
  // The character 0xE9 lies outside ASCII and comes back as a single '?', not as its low byte.
  EXPECT_EQ(text("L", 16, "le.ini"), "?");
  EXPECT_EQ(text("K", 16, "be.ini"), "8");
}

TEST_F(FileSourceTest, ReadsToTheLastByteWhateverTheFilesSize) {
  // The file is read in chunks of 16 KiB: sizes around their bounds.
  for (const std::size_t size : {16383U, 16384U, 16385U, 16386U, 32769U}) {
    // "[S]\n" takes 4 bytes and the tail 5, so the filling of size - 9 makes the file exactly size
    // bytes long. With 16385 the final '2' is alone in the second chunk, and with 32769 alone in
    // the third; a lost last chunk would give "1".
    const std::string tail = "\nK=12";
    dir.write("a.ini", "[S]\n" + std::string(size - 4 - tail.size(), 'x') + tail);
    EXPECT_EQ(text("K", 8), "12") << size;
  }
}

TEST_F(FileSourceTest, ReadsAtMostFourMebibytes) {
  const std::size_t cap = std::size_t{4} << 20;
  std::string contents = "[S]\nK=1\n";
  // The 3 bytes held back are for "\nL=", which brings the contents to exactly 4194304 bytes. L is
  // then found with an empty value, while M lies past the bound and gives the default.
  contents += std::string(cap - contents.size() - 3, 'x');
  contents += "\nL=";      // ends at the bound: the value is cut off
  contents += "2\nM=3\n";  // beyond it: missing
  dir.write("a.ini", contents);
  EXPECT_EQ(text("K", 8), "1");
  EXPECT_EQ(text("L", 8), "");
  EXPECT_EQ(text("M", 8), "DEFAULT");
}

// What Initialize puts into the Controller from the two files.
struct Settings {
  // The order of the fields is part of the contract: read, kDefaults and the full-files test all
  // fill this struct by position, and two doubles swapped in one of them would still compile.
  double maxSpd, decelerationB7, decelerationEB, rTimeB4, rTimeB5, rTimeB6, rTimeB7, rTimeEB;
  std::int32_t secNum, stpSecNum, crssNum;
  bool spd5k;
  double patternSpeed, patternDeceleration, patternRTime;
};

// Takes a snapshot of the values, so that they can be compared field by field. All come from the
// Controller except spd5k, which the Boundary holds.
Settings read(Rig& rig) {
  const Controller& c = rig.c();
  return {c.maxSpd,         c.decelerationB7,
          c.decelerationEB, c.rTimeB4,
          c.rTimeB5,        c.rTimeB6,
          c.rTimeB7,        c.rTimeEB,
          c.secNum,         c.stpSecNum,
          c.crssNum,        rig.boundary().spd5k,
          c.patternSpeed,   c.patternDeceleration,
          c.patternRTime};
}

// EXPECT rather than ASSERT lets one run list every field that differs. The doubles are compared
// exactly: a decimal in a file must convert to the same double as the literal in the test.
void expectSettings(const Settings& got, const Settings& want, const std::string& what) {
  EXPECT_EQ(got.maxSpd, want.maxSpd) << what;
  EXPECT_EQ(got.decelerationB7, want.decelerationB7) << what;
  EXPECT_EQ(got.decelerationEB, want.decelerationEB) << what;
  EXPECT_EQ(got.rTimeB4, want.rTimeB4) << what;
  EXPECT_EQ(got.rTimeB5, want.rTimeB5) << what;
  EXPECT_EQ(got.rTimeB6, want.rTimeB6) << what;
  EXPECT_EQ(got.rTimeB7, want.rTimeB7) << what;
  EXPECT_EQ(got.rTimeEB, want.rTimeEB) << what;
  EXPECT_EQ(got.secNum, want.secNum) << what;
  EXPECT_EQ(got.stpSecNum, want.stpSecNum) << what;
  EXPECT_EQ(got.crssNum, want.crssNum) << what;
  EXPECT_EQ(got.spd5k, want.spd5k) << what;
  EXPECT_EQ(got.patternSpeed, want.patternSpeed) << what;
  EXPECT_EQ(got.patternDeceleration, want.patternDeceleration) << what;
  EXPECT_EQ(got.patternRTime, want.patternRTime) << what;
}

// Several defaults are equal, such as the 2.0 of rTimeB7, rTimeEB and patternRTime, so this set
// can't reveal keys that were mixed up; the test with full files does that.
constexpr Settings kDefaults{100.0, 3.6, 3.8, 4.6,   3.5,   3.0,  2.0, 2.0,
                             20,    50,  50,  false, 120.0, 3.08, 2.0};

TEST(InitializeSettings, MissingOrEmptyFilesGiveTheDefaults) {
  Rig none;
  expectSettings(read(none), kDefaults, "no files");
  Rig empty(files("", ""));
  expectSettings(read(empty), kDefaults, "empty files");
  // Neither file opens a section: "[" and "[MaxSpd" lack the closing bracket, and "]=" is a key
  // line outside any section.
  Rig junk(files("\x01\x02\xFF\n[\n]=\n", "[MaxSpd"));
  expectSettings(read(junk), kDefaults, "junk");
}

TEST(InitializeSettings, EachKeyReachesItsDestination) {
  // All the numbers differ from one another and from the defaults, so a key that is ignored or
  // lands in the wrong field shows up. SetSpec occurs in both files, but Deceleration and RTime
  // count only in TOVRIK.
  Rig rig({.zemka = "[SetSpec]\nMaxSpd=110\nDecelerationB7=3.2\nDecelerationEB=4.1\n"
                    "RTimeB4=5.5\nRTimeB5=4.25\nRTimeB6=2.75\nRTimeB7=1.5\nRTimeEB=0.125\n"
                    "[Disp]\nZM_Sec_num=25\nZM_StpSec_num=40\nZM_Crss_num=30\nSpd5k=1\n",
           .tovrik = "[MaxSpd]\nSpeed=130\n[SetSpec]\nDeceleration=2.9\nRTime=1.75\n"});
  expectSettings(read(rig),
                 {110.0, 3.2, 4.1, 5.5, 4.25, 2.75, 1.5, 0.125, 25, 40, 30, true, 130.0, 2.9, 1.75},
                 "full files");
}

TEST(InitializeSettings, SingleValues) {
  // The text is cut before it is converted, which can change the magnitude and not just the
  // precision: "2.25e+12" keeps 7 characters, "2.25e+1", and becomes 22.5.
  const struct {
    const char* what;
    const char* zemka;
    const char* tovrik;
    double Settings::*member;
    double value;
  } cases[] = {
      {"7 characters in ZEMKA", "[SetSpec]\nMaxSpd=95.123456\n", "", &Settings::maxSpd, 95.1234},
      {"15 characters in TOVRIK", "", "[MaxSpd]\nSpeed=95.123456\n", &Settings::patternSpeed,
       95.123456},
      {"15 characters cut", "", "[SetSpec]\nRTime=1.2345678901234567\n", &Settings::patternRTime,
       1.2345678901234},
      {"not a number: the default", "[SetSpec]\nMaxSpd=abc\n", "", &Settings::maxSpd, 100.0},
      {"empty value: the default", "[SetSpec]\nMaxSpd=\n", "", &Settings::maxSpd, 100.0},
      {"no line", "[SetSpec]\nRTimeB4=1\n", "", &Settings::maxSpd, 100.0},
      {"number prefix", "[SetSpec]\nRTimeB5=2.5s\n", "", &Settings::rTimeB5, 2.5},
      {"cut exponent", "[SetSpec]\nRTimeB6=2.25e+12\n", "", &Settings::rTimeB6, 22.5},
      {"Speed under SetSpec", "", "[SetSpec]\nSpeed=80\n", &Settings::patternSpeed, 120.0},
      {"MaxSpd under Disp", "[Disp]\nMaxSpd=80\n", "", &Settings::maxSpd, 100.0},
      {"TOVRIK keys not in ZEMKA", "[SetSpec]\nDeceleration=9\n", "",
       &Settings::patternDeceleration, 3.08},
  };
  for (const auto& c : cases) {
    Rig rig(files(c.zemka, c.tovrik));
    EXPECT_EQ(read(rig).*c.member, c.value) << c.what;
  }
}

TEST(InitializeSettings, Spd5kIsAnyNonZeroInteger) {
  // The value goes through the integer conversion first: "0.5" stops at the '.' and "x" has no
  // digits, so both are 0 and false, while "0x1" is read as hexadecimal 1.
  const struct {
    const char* disp;
    bool spd5k;
  } cases[] = {{"Spd5k=2\n", true},  {"Spd5k=-1\n", true},  {"Spd5k=0x1\n", true},
               {"Spd5k=0\n", false}, {"", false},           {"Spd5k=x\n", false},
               {"spd5k=1\n", true},  {"Spd5k=0.5\n", false}};
  for (const auto& c : cases) {
    Rig rig(files("[Disp]\n"s + c.disp));
    EXPECT_EQ(rig.boundary().spd5k, c.spd5k) << c.disp;
  }
  Rig emptyValue(files("[Disp]\nSpd5k=\nZM_Sec_num=\n"));
  EXPECT_FALSE(emptyValue.boundary().spd5k);
  EXPECT_EQ(emptyValue.c().secNum, 20);  // an empty integer gives the default
}

TEST(InitializeSettings, ASecondInitializeRereadsTheEditedFiles) {
  Rig rig({.zemka = "[SetSpec]\nMaxSpd=90\n[Disp]\nSpd5k=1\nZM_Sec_num=5\n",
           .tovrik = "[MaxSpd]\nSpeed=70\n"});
  EXPECT_EQ(rig.c().maxSpd, 90.0);
  EXPECT_EQ(rig.c().patternSpeed, 70.0);
  // The new ZEMKA.ini drops Spd5k and TOVRIK.ini disappears, so the second Initialize must put
  // both settings back to their defaults, false and 120, instead of keeping the true and 70 of the
  // first.
  rig.dir().write("ZEMKA.ini", "[SetSpec]\nMaxSpd=80.5\n[Disp]\nZM_Sec_num=6\n");
  rig.dir().remove("TOVRIK.ini");
  EXPECT_EQ(rig.c().maxSpd, 90.0);  // nothing is read between Initialize calls
  rig.initialize();
  EXPECT_EQ(rig.c().maxSpd, 80.5);
  EXPECT_EQ(rig.c().secNum, 6);
  EXPECT_FALSE(rig.boundary().spd5k);
  EXPECT_EQ(rig.c().patternSpeed, 120.0);
  EXPECT_EQ(rig.c().entryTargetSpeed[0].at(1), 80.5);  // the reset used the new value
}

}  // namespace
}  // namespace cabguard::test
