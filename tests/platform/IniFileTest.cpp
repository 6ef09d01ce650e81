/*
 * Exercises TIniFile in a fresh scratch folder per test. Table-driven cases cover integer and
 * Boolean parsing, section and key lookup, and the exact bytes a write leaves. Further cases cover
 * file modes, symbolic links, injected system-call failures and a randomized round trip. Writes go
 * through a file-system object, so FailingFileSystem and NoSync can replace single calls. The
 * write tests list the folder afterwards, so a left-over temporary file fails them. Reads are
 * expected to return the given default rather than fail on anything unparsable or unreadable.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ScratchDirectory.h"
#include "platform/IniFile.h"
#include "platform/posix/Files.h"

namespace quarlo {
namespace {

namespace fs = std::filesystem;

// No table row parses to 7, so getting 7 back can only mean the default was used.
constexpr std::int32_t kDefault = 7;

// The message of the EIniFileException that action throws.
template <typename Action>
std::string WriteError(Action action) {
  // Any other exception escapes and fails the test. An action that does not throw yields the
  // sentinel text, which no expected message matches.
  try {
    action();
  } catch (const EIniFileException& error) {
    return error.what();
  }
  return "no EIniFileException";
}

// A fresh folder per test, removed afterwards.
class IniFileTest : public testing::Test {
 protected:
  // Binary streams keep every \r and \n exactly as given, so the tables control line ends byte for
  // byte.
  void Put(const std::string& content) const { std::ofstream(m_file, std::ios::binary) << content; }
  [[nodiscard]] std::string Get() const {
    std::ostringstream content;
    content << std::ifstream(m_file, std::ios::binary).rdbuf();
    return content.str();
  }
  // The folder's entries, so that a left-over temporary file shows.
  [[nodiscard]] std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted because directory_iterator returns entries in no fixed order.
    std::ranges::sort(names);
    return names;
  }

  // Declared before m_dir and m_file, which are initialised from it; members initialise in
  // declaration order, so moving it below them would read a path not yet made.
  ScratchDirectory m_scratch;
  fs::path m_dir = m_scratch.Path();
  fs::path m_file = m_dir / "QuarloSS.INI";
};

// --- Reading integers and Booleans ------------------------------------------------------------

struct IntegerCase {
  const char* name;
  std::string value;
  std::int32_t expected;
};

class ReadIntegerTest : public IniFileTest, public testing::WithParamInterface<IntegerCase> {};

TEST_P(ReadIntegerTest, ConvertsOrKeepsDefault) {
  // Each value sits in a one-key [Sec] section with CRLF ends, so only the value text varies
  // between rows.
  Put("[Sec]\r\nKey=" + GetParam().value + "\r\n");
  EXPECT_EQ(TIniFile(m_file).ReadInteger("Sec", "Key", kDefault), GetParam().expected);
}

// Hex text is read as 32 bits and reinterpreted, so $80000000 gives the minimum and 0xFFFFFFFF
// gives -1. Decimal 2147483648 is out of range and falls back. Blanks and enclosing double quotes
// are removed first. Trailing letters or an inner blank reject the whole value rather than keeping
// its leading digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadIntegerTest,
    testing::Values(
        IntegerCase{"Decimal", "12", 12}, IntegerCase{"Negative", "-12", -12},
        IntegerCase{"Plus", "+12", 12}, IntegerCase{"ZeroX", "0x10", 16},
        IntegerCase{"ZeroUpperX", "0X10", 16}, IntegerCase{"Dollar", "$10", 16},
        IntegerCase{"LowerX", "x10", 16}, IntegerCase{"UpperX", "X10", 16},
        IntegerCase{"LowerHexDigits", "$ff", 255},
        IntegerCase{"HexTopBitIsNegative", "$80000000", std::numeric_limits<std::int32_t>::min()},
        IntegerCase{"HexAllBits", "0xFFFFFFFF", -1}, IntegerCase{"BlanksTrimmed", " \t 12 \t ", 12},
        IntegerCase{"QuotesDropped", "\"12\"", 12},
        IntegerCase{"TrailingLetters", "12abc", kDefault}, IntegerCase{"Empty", "", kDefault},
        IntegerCase{"InnerBlank", "1 2", kDefault},
        IntegerCase{"DecimalTooLarge", "2147483648", kDefault},
        IntegerCase{"HexTooLarge", "$100000000", kDefault}, IntegerCase{"Word", "yes", kDefault}),
    [](const auto& row) { return std::string(row.param.name); });

struct BoolCase {
  const char* name;
  std::string value;
  bool fallback;
  bool expected;
};

class ReadBoolTest : public IniFileTest, public testing::WithParamInterface<BoolCase> {};

// Any integer other than zero reads true, including -1 and 5. Text that is not an integer leaves
// the fallback untouched, which the two "yes" rows check in both directions.
TEST_P(ReadBoolTest, NonZeroIsTrue) {
  Put("[Sec]\r\nRendered1=" + GetParam().value + "\r\n");
  EXPECT_EQ(TIniFile(m_file).ReadBool("Sec", "Rendered1", GetParam().fallback),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBoolTest,
                         testing::Values(BoolCase{"One", "1", false, true},
                                         BoolCase{"Five", "5", false, true},
                                         BoolCase{"MinusOne", "-1", false, true},
                                         BoolCase{"Zero", "0", true, false},
                                         BoolCase{"YesKeepsTrue", "yes", true, true},
                                         BoolCase{"YesKeepsFalse", "yes", false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Finding the key ----------------------------------------------------------------------------

struct LookupCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file
  std::int32_t expected;
};

class LookupTest : public IniFileTest, public testing::WithParamInterface<LookupCase> {};

// A missing file and an empty one both give the default, the same as a missing key.
TEST_P(LookupTest, FindsTheKey) {
  if (GetParam().content) Put(*GetParam().content);
  EXPECT_EQ(TIniFile(m_file).ReadInteger("Screen Saver.Quarlo", "NumCubes1", kDefault),
            GetParam().expected);
}

// Section and key names match ignoring ASCII case and surrounding blanks. The first matching key
// in the section wins and ends the search, so a bare " NumCubes1 " line reads as an empty value
// and yields the default even though NumCubes1=12 follows. The byte order mark is skipped only at
// the very start of the file. A key above any header belongs to no section. "[NumCubes1" with no
// closing bracket is neither a header nor the key, so the section continues to NumCubes1=12.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupTest,
    testing::Values(
        LookupCase{"Plain", "[Screen Saver.Quarlo]\r\nNumCubes1=12\r\n", 12},
        LookupCase{"NamesIgnoreCase", "[screen saver.QUARLO]\r\nnumCUBES1=12\r\n", 12},
        LookupCase{"BlanksAroundNames", "  [ Screen Saver.Quarlo ]  \r\n \t NumCubes1  =  12 \r\n",
                   12},
        LookupCase{"LineFeedsOnly", "[Screen Saver.Quarlo]\nNumCubes1=12\n", 12},
        LookupCase{"NoFinalLineEnd", "[Screen Saver.Quarlo]\r\nNumCubes1=12", 12},
        LookupCase{"AmongOthers",
                   "; c\r\n[A]\r\nNumCubes1=1\r\n[Screen Saver.Quarlo]\r\nX=2\r\n\r\n"
                   "NumCubes1=12\r\n[B]\r\nNumCubes1=3\r\n",
                   12},
        LookupCase{"FirstOfTwoKeys", "[Screen Saver.Quarlo]\r\nNumCubes1=12\r\nNumCubes1=13\r\n",
                   12},
        LookupCase{"NoFile", std::nullopt, kDefault}, LookupCase{"EmptyFile", "", kDefault},
        LookupCase{"OtherSection", "[Screen Saver.Other]\r\nNumCubes1=12\r\n", kDefault},
        LookupCase{"BeforeAnySection", "NumCubes1=12\r\n[Screen Saver.Quarlo]\r\n", kDefault},
        LookupCase{"MissingKey", "[Screen Saver.Quarlo]\r\nRendered1=0\r\n", kDefault},
        LookupCase{"AfterAByteOrderMark", "\xEF\xBB\xBF[Screen Saver.Quarlo]\r\nNumCubes1=12\r\n",
                   12},
        LookupCase{"MarkOnlyAtTheStart",
                   "[A]\r\n\xEF\xBB\xBF[Screen Saver.Quarlo]\r\nNumCubes1=12\r\n", kDefault},
        LookupCase{"BareKeyIsEmpty", "[Screen Saver.Quarlo]\r\n NumCubes1 \r\nNumCubes1=12\r\n",
                   kDefault},
        LookupCase{"HalfAHeaderIsNoKey", "[Screen Saver.Quarlo]\r\n[NumCubes1\r\nNumCubes1=12\r\n",
                   12}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Writing ------------------------------------------------------------------------------------

struct Write {
  std::string section;
  std::string ident;
  std::string value;
};

struct LayoutCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file
  std::vector<Write> writes;
  std::string after;
};

class WriteLayoutTest : public IniFileTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(WriteLayoutTest, ChangesOnlyTheKeyLines) {
  if (GetParam().before) Put(*GetParam().before);
  // One TIniFile serves all writes of a row, so later writes see the file the earlier ones left.
  TIniFile file(m_file);
  for (const Write& write : GetParam().writes)
    file.WriteString(write.section, write.ident, write.value);
  EXPECT_EQ(Get(), GetParam().after);
  // Only the INI itself may remain; a temporary file still in the folder would show up here.
  EXPECT_EQ(Entries(), std::vector<std::string>{"QuarloSS.INI"});
}

// A replaced line becomes name=value with CRLF, keeping the file's own spelling of the name
// (numcubes1) but dropping its blanks. Every other line keeps its bytes and line end. A new key
// goes straight after the section's last key line, ahead of trailing comments and blank lines, so
// Rendered1 lands before "; was=3". A new section goes at the end, after a CRLF is added to an
// unterminated last line. Names and value are trimmed, and a byte order mark at the start
// survives.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteLayoutTest,
    testing::Values(
        LayoutCase{"NewFileInOrderWritten",
                   std::nullopt,
                   {{"S", "NumCubes1", "6"}, {"S", "Rendered1", "1"}},
                   "[S]\r\nNumCubes1=6\r\nRendered1=1\r\n"},
        LayoutCase{"ReplacesInPlaceAndAddsAfterLastKey",
                   "; settings\r\n[Other]\r\nNumCubes1=99\r\n\r\n[ s ]\r\n  numcubes1 =  12 \r\n"
                   "Extra = a b \r\n; was=3\r\n\r\n[Last]\n x=1\n",
                   {{"S", "NumCubes1", "6"}, {"S", "Rendered1", "0"}},
                   "; settings\r\n[Other]\r\nNumCubes1=99\r\n\r\n[ s ]\r\nnumcubes1=6\r\n"
                   "Extra = a b \r\nRendered1=0\r\n; was=3\r\n\r\n[Last]\n x=1\n"},
        LayoutCase{"NewSectionAtEndOfUnterminatedFile",
                   "[Other]\r\nx=1",
                   {{"S", "K", "5"}},
                   "[Other]\r\nx=1\r\n[S]\r\nK=5\r\n"},
        LayoutCase{"KeyAfterBareHeader", "[S]", {{"S", "K", "5"}}, "[S]\r\nK=5\r\n"},
        LayoutCase{"HeaderEndingInCarriageReturn", "[S]\r", {{"S", "K", "5"}}, "[S]\r\nK=5\r\n"},
        LayoutCase{"OtherLineEndsKept", "[S]\nA=1\nB=2\n", {{"S", "A", "3"}}, "[S]\nA=3\r\nB=2\n"},
        LayoutCase{"NamesAndValueTrimmed", std::nullopt, {{" S ", " K ", " 5 "}}, "[S]\r\nK=5\r\n"},
        LayoutCase{"ByteOrderMarkKept",
                   "\xEF\xBB\xBF[S]\r\nK=1\r\n",
                   {{"S", "K", "2"}, {"S", "L", "3"}},
                   "\xEF\xBB\xBF[S]\r\nK=2\r\nL=3\r\n"},
        LayoutCase{"ByteOrderMarkAloneKept",
                   "\xEF\xBB\xBF",
                   {{"S", "K", "2"}},
                   "\xEF\xBB\xBF[S]\r\nK=2\r\n"},
        LayoutCase{"BareKeyLineReplaced",
                   "[S]\r\n  K  \r\nX=1\r\n",
                   {{"S", "K", "5"}, {"S", "Y", "2"}},
                   "[S]\r\nK=5\r\nX=1\r\nY=2\r\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// The minimum is written in full decimal and Booleans as 0 and 1, forms that ReadInteger and
// ReadBool read back.
TEST_F(IniFileTest, WritesIntegersInDecimalAndBooleansAsDigits) {
  TIniFile file(m_file);
  file.WriteInteger("S", "Low", std::numeric_limits<std::int32_t>::min());
  file.WriteBool("S", "Off", false);
  file.WriteBool("S", "On", true);
  EXPECT_EQ(Get(), "[S]\r\nLow=-2147483648\r\nOff=0\r\nOn=1\r\n");
}

// Each text would change the file's structure. A line break in a value or section name would start
// a new line, and '=' in a key would move where the key ends. These throw std::invalid_argument,
// not EIniFileException, before any file is made.
TEST_F(IniFileTest, RejectsTextThatWouldNotReadBack) {
  TIniFile file(m_file);
  EXPECT_THROW(file.WriteString("S", "K", "1\r\n[T]"), std::invalid_argument);
  EXPECT_THROW(file.WriteString("S", "A=B", "1"), std::invalid_argument);
  EXPECT_THROW(file.WriteString("S\n", "K", "1"), std::invalid_argument);
  EXPECT_FALSE(fs::exists(m_file));
}

// A newly made file gets owner read and write only. After the mode is widened by hand, the next
// write keeps group read, so the mode carries over to the file that replaces the old one.
TEST_F(IniFileTest, KeepsTheModeOfTheOldFileAndGivesANewOneOwnerOnly) {
  TIniFile file(m_file);
  file.WriteInteger("S", "K", 1);
  EXPECT_EQ(fs::status(m_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  file.WriteInteger("S", "K", 2);
  EXPECT_EQ(fs::status(m_file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The write must land in the link's target and leave the link itself a symbolic link. A relative
// link resolves against the link's folder, and a dangling one gets its target created.
TEST_F(IniFileTest, WritesThroughASymbolicLinkWhichStays) {
  const struct {
    const char* name;
    bool relative;
    bool target_exists;
  } kRows[] = {
      {"absolute link", false, true},
      {"relative link", true, true},
      {"link to a file not made yet", true, false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const fs::path dotfiles = m_dir / "dotfiles";
    fs::create_directories(dotfiles);
    const fs::path target = dotfiles / "QuarloSS.INI";
    // Each row starts clean, because the previous row left both the target and the link.
    fs::remove(target);
    fs::remove(m_file);
    if (row.target_exists) std::ofstream(target, std::ios::binary) << "[S]\r\nK=1\r\n";
    fs::create_symlink(row.relative ? fs::path("dotfiles") / "QuarloSS.INI" : target, m_file);

    TIniFile(m_file).WriteInteger("S", "K", 2);
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(Get(), "[S]\r\nK=2\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"QuarloSS.INI", "dotfiles"}));
    // The target's folder must hold only the target afterwards, so no temporary file is left
    // beside it either.
    EXPECT_EQ(fs::directory_iterator(dotfiles)->path().filename(), "QuarloSS.INI");
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);
  }
}

// --- Failed writes ------------------------------------------------------------------------------

enum class Call { kOpenExisting, kOpenTemp, kFchmod, kWrite, kFsync, kClose, kRename };

// Fails every call of one kind with the given error; the rest go to the system.
class FailingFileSystem : public PosixFileSystem {
 public:
  // Holds which kind of call to fail and the errno to report; every call of that kind fails, not
  // just the first.
  FailingFileSystem(Call call, int error) : m_call(call), m_error(error) {}

  int Open(const char* path, int flags, mode_t mode) override {
    // Opens that pass O_CREAT count as the temporary file, and all others as opening the existing
    // file.
    const bool temp = (flags & O_CREAT) != 0;
    return Fails(temp ? Call::kOpenTemp : Call::kOpenExisting)
               ? -1
               : PosixFileSystem::Open(path, flags, mode);
  }
  int Fchmod(int fd, mode_t mode) override {
    return Fails(Call::kFchmod) ? -1 : PosixFileSystem::Fchmod(fd, mode);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    return Fails(Call::kWrite) ? -1 : PosixFileSystem::Write(fd, buffer, count);
  }
  int Fsync(int fd) override { return Fails(Call::kFsync) ? -1 : PosixFileSystem::Fsync(fd); }
  int Close(int fd) override {
    const int result = PosixFileSystem::Close(fd);  // the descriptor goes in any case
    return Fails(Call::kClose) ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    return Fails(Call::kRename) ? -1 : PosixFileSystem::Rename(from, to);
  }

 private:
  // Sets errno as a failing system call would, so the code under test sees the chosen error code.
  bool Fails(Call call) const {
    if (call != m_call) return false;
    errno = m_error;
    return true;
  }

  Call m_call;
  int m_error;
};

struct FailureCase {
  const char* name;
  Call call;
  int error;
};

class FailedWriteTest : public IniFileTest,
                        public testing::WithParamInterface<std::tuple<FailureCase, bool>> {};

// Runs with and without an existing file for each failing call. The message names only the file.
// Either the old bytes stay and nothing else appears, or the folder stays empty.
TEST_P(FailedWriteTest, ReportsAndLeavesTheFileAsItWas) {
  const auto& [failure, file_exists] = GetParam();
  const std::string before = "[S]\r\nK=1\r\n";
  if (file_exists) Put(before);
  FailingFileSystem failing(failure.call, failure.error);
  // An empty display name ({}) makes the message use the file's own name, QuarloSS.INI.
  TIniFile file(m_file, {}, failing);
  EXPECT_EQ(WriteError([&] { file.WriteInteger("S", "K", 2); }), "Unable to write to QuarloSS.INI");
  if (file_exists) {
    EXPECT_EQ(Get(), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"QuarloSS.INI"});
  } else {
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedWriteTest,
    testing::Combine(testing::Values(FailureCase{"UnreadableFile", Call::kOpenExisting, EACCES},
                                     FailureCase{"ReadOnlyFolder", Call::kOpenTemp, EACCES},
                                     FailureCase{"NoRoomForTemp", Call::kOpenTemp, ENOSPC},
                                     FailureCase{"Chmod", Call::kFchmod, EPERM},
                                     FailureCase{"DiskFull", Call::kWrite, ENOSPC},
                                     FailureCase{"Fsync", Call::kFsync, EIO},
                                     FailureCase{"Close", Call::kClose, EIO},
                                     FailureCase{"Rename", Call::kRename, EACCES}),
                     testing::Bool()),
    [](const auto& row) {
      // Names such as DiskFullExisting or RenameMissing join the failure with whether the file
      // existed.
      return std::string(std::get<0>(row.param).name) +
             (std::get<1>(row.param) ? "Existing" : "Missing");
    });

// A folder or a FIFO where the file should be: reads give the default (without blocking), writes
// fail and leave it in place.
class NotAFileTest : public IniFileTest, public testing::WithParamInterface<bool> {};

TEST_P(NotAFileTest, CannotBeWritten) {
  const bool fifo = GetParam();
  if (fifo) {
    ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0);
  } else {
    fs::create_directory(m_file);
  }
  TIniFile file(m_file);
  EXPECT_EQ(file.ReadInteger("S", "K", kDefault), kDefault);
  EXPECT_EQ(WriteError([&] { file.WriteInteger("S", "K", 2); }), "Unable to write to QuarloSS.INI");
  // The non-file must still be there and of the same kind after the failed write.
  EXPECT_EQ(fs::is_fifo(m_file), fifo);
  EXPECT_EQ(fs::is_directory(m_file), !fifo);
  EXPECT_EQ(Entries(), std::vector<std::string>{"QuarloSS.INI"});
}

INSTANTIATE_TEST_SUITE_P(FolderOrFifo, NotAFileTest, testing::Bool(),
                         [](const auto& row) { return row.param ? "Fifo" : "Folder"; });

TEST_F(IniFileTest, AMissingFolderCannotBeWritten) {
  // The parent folder does not exist, so nothing can be made there; the second argument is the
  // name the error message shows.
  TIniFile file(m_dir / "missing" / "QuarloSS.INI", "Shown.INI");
  EXPECT_EQ(WriteError([&] { file.WriteInteger("S", "K", 2); }), "Unable to write to Shown.INI");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// --- Any input ----------------------------------------------------------------------------------

// Random files built from pieces of the syntax, random bytes and long lines: every read gives a
// value, a write reads back, and keys other than the written one read as before.
TEST_F(IniFileTest, AnyContentReadsAndWritesCleanly) {
  using namespace std::string_literals;
  // "\0"s keeps the NUL as a one-character string, while the plain literal would convert as empty.
  // Half headers, a bare '=' and a lone \r reach the parser's edge cases.
  const std::vector<std::string> pieces = {
      "[S]", "[s ]", "[T]", "[S", "]", "[",   "K=", " k =", "L=",  "=",     ";",   " ",
      "\t",  "\r\n", "\n",  "\r", "1", "$10", "0x", "-",    "yes", "\"7\"", "\0"s, "\xff\xfe"};
  // Default for every read; a key absent before the write must still give it afterwards.
  constexpr std::int32_t kUnset = -99;
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"S", "K"}, {"S", "L"}, {"T", "K"}, {"T", "L"}, {"S", "M"}};
  // Durability is not under test here, and hundreds of fsyncs are slow on a busy disk.
  struct NoSync : PosixFileSystem {
    int Fsync(int) override { return 0; }
  } no_sync;
  // A fixed seed makes each round's content repeatable, so a failing round number can be replayed.
  std::mt19937 random(424242);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<std::size_t> key(0, keys.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> count(0, 60);
  for (int round = 0; round < 250; ++round) {
    std::string content;
    for (int n = count(random); n > 0; --n) {
      // About one step in eight adds a random byte and one in eight a 300000-byte run of 'A', but
      // the long run comes only on every 25th round and adds nothing otherwise. The remaining
      // steps add a syntax piece.
      switch (random() % 8) {
        case 0:
          content += static_cast<char>(byte(random));
          break;
        case 1:
          if (round % 25 == 0) content += std::string(300000, 'A');  // a very long line
          break;
        default:
          content += pieces[piece(random)];
      }
    }
    Put(content);
    // no_sync replaces only Fsync; every other call reaches the system.
    TIniFile file(m_file, {}, no_sync);
    std::vector<std::int32_t> before;
    for (const auto& [section, ident] : keys)
      before.push_back(file.ReadInteger(section, ident, kUnset));

    const std::size_t written = key(random);
    // byte(random) - 128 spans -128 to 127, so both signs get written.
    const std::int32_t value = byte(random) - 128;
    file.WriteInteger(keys[written].first, keys[written].second, value);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Only the written key may change; every other key, found or not, must read exactly as
      // before the write.
      const std::int32_t expected = i == written ? value : before[i];
      ASSERT_EQ(file.ReadInteger(keys[i].first, keys[i].second, kUnset), expected)
          << "round " << round << ", key " << keys[i].first << "/" << keys[i].second;
    }
  }
}

}  // namespace
}  // namespace quarlo
