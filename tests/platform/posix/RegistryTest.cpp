/*
 * Drives TRegistry over .reg text to check which keys open and what ReadInteger returns or throws
 * for each layout of the data. A table of cases is written to a scratch user.reg, or replaced by a
 * directory, FIFO or unreadable file. Each case checks OpenKeyReadOnly's result, then
 * ReadInteger's value or exact exception message. Further tests pass a reader callback in place of
 * the file to cover reading before opening and after CloseKey, the root key, the Faulty flag with
 * PasswordInForce, the XDG_CONFIG_HOME default path, random inputs and written dwords read back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "platform/PasswordFlag.h"
#include "platform/Registry.h"

namespace quarlo {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The key every row opens unless it names its own; the Version5 and LeadingBackslash rows show
// that an HKEY_CURRENT_USER prefix in the file or a leading backslash in the request still match
// it.
const std::string kKey = "Control Panel\\Desktop";
const std::string kName = "ScreenSaveUsePassword";
// The exact texts ReadInteger throws: kNoData when the value is absent, removed or its data cannot
// be parsed (an overlong or short dword too), kWrongType when the data parses but is not a dword.
const std::string kNoData = "Failed to get data for 'ScreenSaveUsePassword'";
const std::string kWrongType = "Invalid data type for 'ScreenSaveUsePassword'";

// How a row sets up user.reg: Missing leaves nothing at the path, Text writes the row's text,
// Directory and Fifo put a directory or named pipe there, Unreadable writes the text and then
// removes every permission.
enum class FileKind { Missing, Text, Directory, Fifo, Unreadable };

// The expected result: opens is OpenKeyReadOnly's answer; once it opens, a set value must be what
// ReadInteger returns and an empty one means ReadInteger must throw error.
struct Outcome {
  bool opens = false;
  std::optional<std::int32_t> value;  // read when it opens, or
  std::string error;                  // the message ReadInteger throws
};
// Builders so that table rows read as NotOpened(), Reads(n) or Throws(message).
Outcome NotOpened() { return {false, std::nullopt, ""}; }
Outcome Reads(std::int32_t value) { return {true, value, ""}; }
Outcome Throws(const std::string& error) { return {true, std::nullopt, error}; }

// key and value_name are what the test passes to OpenKeyReadOnly and ReadInteger, so a row can
// spell them differently from the file to test case and path matching.
struct RegistryCase {
  std::string name;
  FileKind kind;
  std::string text;
  Outcome outcome;
  std::string key;
  std::string value_name;
};

// Lets gtest show a failing parameter by its name rather than as a dump of the struct's bytes.
void PrintTo(const RegistryCase& row, std::ostream* out) { *out << row.name; }

// A Text row whose key and value name default to the standard ones.
RegistryCase Row(std::string name, std::string text, Outcome outcome, std::string key = kKey,
                 std::string value_name = kName) {
  return {std::move(name), FileKind::Text, std::move(text),
          outcome,         std::move(key), std::move(value_name)};
}
// A row for the other file kinds, always with the standard key and name.
RegistryCase Special(std::string name, FileKind kind, std::string text, Outcome outcome) {
  return {std::move(name), kind, std::move(text), outcome, kKey, kName};
}

// A file with the header and the key, then the given lines.
std::string Desktop(const std::string& lines) {
  return "REGEDIT4\n\n[Control Panel\\Desktop]\n" + lines;
}
// Desktop with a single flag line, e.g. Flag("dword:1") ends in "ScreenSaveUsePassword"=dword:1
// and a newline.
std::string Flag(const std::string& data) {
  return Desktop("\"ScreenSaveUsePassword\"=" + data + "\n");
}

// ASCII as UTF-16 little-endian behind its byte-order mark: each char is followed by a zero byte,
// so "AB" becomes FF FE 41 00 42 00.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The newer export form: another header line, CRLF ends and the HKEY_CURRENT_USER root inside the
// key path.
const std::string kVersion5 =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
    "\"ScreenSaveUsePassword\"=dword:00000001\r\n";

// The first rows must not open: nothing readable, no header, another key or root, a key removed by
// the later [-Control Panel] line, or a doubled backslash in the request. The rest open and check
// dword and hex forms (ffffffff comes back as signed -1), continuation lines, malformed lines,
// comments, case, line ends, encodings, later lines overriding earlier ones, and the default value
// @ read by an empty name.
const std::vector<RegistryCase> kCases = {
    Special("MissingFile", FileKind::Missing, "", NotOpened()),
    Special("Directory", FileKind::Directory, "", NotOpened()),
    Special("Fifo", FileKind::Fifo, "", NotOpened()),
    Special("Unreadable", FileKind::Unreadable, Flag("dword:00000001"), NotOpened()),
    Row("EmptyFile", "", NotOpened()),
    Row("NoHeader", "[Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=dword:00000001\n",
        NotOpened()),
    Row("MissingKey", "REGEDIT4\n\n[Control Panel\\Colors]\n\"ScreenSaveUsePassword\"=dword:1\n",
        NotOpened()),
    Row("OtherRoot",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Control "
        "Panel\\Desktop]\n\"ScreenSaveUsePassword\"=dword:1\n",
        NotOpened()),
    Row("RemovedKey", Flag("dword:00000001") + "[-Control Panel]\n", NotOpened()),
    Row("EmptyKeyPart", Flag("dword:00000001"), NotOpened(), "Control Panel\\\\Desktop"),
    Row("MissingValue", Desktop("\"Other\"=dword:00000001\n"), Throws(kNoData)),
    Row("DwordZero", Flag("dword:00000000"), Reads(0)),
    Row("DwordOne", Flag("dword:00000001"), Reads(1)),
    Row("DwordShortForm", Flag("dword:2a"), Reads(42)),
    Row("DwordAllOnes", Flag("dword:ffffffff"), Reads(-1)),
    Row("StringOne", Flag("\"1\""), Throws(kWrongType)),
    Row("StringWithEscapes", Flag(R"("a\"b\\")"), Throws(kWrongType)),
    Row("ByteString", Flag("hex:01"), Throws(kWrongType)),
    Row("BinaryFourBytes", Flag("hex:01,00,00,00"), Throws(kWrongType)),
    Row("ExpandString", Flag("hex(2):31,00"), Throws(kWrongType)),
    Row("Qword", Flag("hex(b):01,00,00,00,00,00,00,00"), Throws(kWrongType)),
    Row("TypedDword", Flag("hex(4):01,00,00,00"), Reads(1)),
    Row("TypedDwordTooShort", Flag("hex(4):01,00"), Throws(kNoData)),
    Row("HexContinuation", Flag("hex(4):2a,\\\n  00,00,\\\r\n  00"), Reads(42)),
    Row("StrayContinuation",
        Desktop("\"Other\"=hex:01,\\\n\"ScreenSaveUsePassword\"=dword:00000005\n"), Reads(5)),
    Row("OverlongDword", Flag("dword:000000001"), Throws(kNoData)),
    Row("BadDwordDigits", Flag("dword:0000000g"), Throws(kNoData)),
    Row("TrailingGarbage", Flag("dword:00000001 x"), Throws(kNoData)),
    Row("MalformedLinesAround",
        Desktop("garbage\n\"unterminated=dword:1\n=dword:2\n\"ScreenSaveUsePassword\"=dword:1\n"
                "\"ScreenSaveUsePassword\"=\n"),
        Reads(1)),
    Row("ValueAfterBrokenSection", Desktop("[Other\n\"ScreenSaveUsePassword\"=dword:1\n"),
        Throws(kNoData)),
    Row("Comments",
        "REGEDIT4\n; saver settings\n\n[Control Panel\\Desktop]  \n; the flag\n"
        "\"ScreenSaveUsePassword\"=dword:00000001 ; on\n",
        Reads(1)),
    Row("MixedCase",
        "regedit4\n[CONTROL PANEL\\desktop]\n\"screensaveusepassword\"=DWORD:0000000A\n", Reads(10),
        "control panel\\DESKTOP", "SCREENSAVEUSEPASSWORD"),
    Row("CrLf", "REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n\"ScreenSaveUsePassword\"=dword:1\r\n",
        Reads(1)),
    Row("Version5", kVersion5, Reads(1)),
    Row("Version5Utf16", Utf16Le(kVersion5), Reads(1)),
    Row("Utf8ByteOrderMark", "\xEF\xBB\xBF" + Flag("dword:00000001"), Reads(1)),
    Row("LaterValueWins", Flag("dword:00000000") + "\"ScreenSaveUsePassword\"=dword:00000001\n",
        Reads(1)),
    Row("ValueRemoved", Flag("dword:00000001") + "\"ScreenSaveUsePassword\"=-\n", Throws(kNoData)),
    Row("KeyAboveASubkey", "REGEDIT4\n[Control Panel\\Desktop\\WindowMetrics]\n", Throws(kNoData)),
    Row("LeadingBackslash", Flag("dword:00000001"), Reads(1), "\\Control Panel\\Desktop"),
    Row("DefaultValue", Desktop("@=dword:00000007\n"), Reads(7), kKey, ""),
};

// Each row of kCases runs as its own test instance.
class RegistryFileTest : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryFileTest, OpensAndReads) {
  const RegistryCase& row = GetParam();
  // Permission checks use the effective user, and for root a mode-0 file still opens, so this row
  // cannot fail there.
  if (row.kind == FileKind::Unreadable && ::geteuid() == 0) {
    GTEST_SKIP() << "root reads a file whatever its mode";
  }
  // A fresh directory per run, so one row's file never reaches the next.
  const ScratchDirectory dir;
  const std::filesystem::path file = dir.Path() / "user.reg";
  if (row.kind == FileKind::Directory) std::filesystem::create_directory(file);
  if (row.kind == FileKind::Fifo) {
    // Opening a FIFO for reading waits for a writer, so this row passes only if the registry
    // refuses it without hanging.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  }
  if (row.kind == FileKind::Text || row.kind == FileKind::Unreadable)
    dir.Write("user.reg", row.text);
  if (row.kind == FileKind::Unreadable) {
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  }

  TRegistry registry(file);
  // ASSERT stops the test on a mismatch, since reading from a key that should not have opened
  // proves nothing.
  ASSERT_EQ(registry.OpenKeyReadOnly(row.key), row.outcome.opens);
  if (!row.outcome.opens) return;
  if (row.outcome.value) {
    EXPECT_EQ(registry.ReadInteger(row.value_name), *row.outcome.value);
  } else {
    // The call is wrapped in a lambda so ThrowsMessage can check both the exception type and its
    // exact message.
    EXPECT_THAT([&] { (void)registry.ReadInteger(row.value_name); },
                ThrowsMessage<ERegistryException>(StrEq(row.outcome.error)));
  }
}

// The name generator gives instances such as Rows/RegistryFileTest.OpensAndReads/DwordOne.
INSTANTIATE_TEST_SUITE_P(Rows, RegistryFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& row_info) { return row_info.param.name; });

TEST(RegistryTest, ReadWithoutAnOpenKeyFails) {
  // The second argument stands in for the file read: it gets the path and returns the contents,
  // here a file with the flag at 1. Reading before any open, and again after CloseKey, must throw
  // the same error as an absent value.
  TRegistry registry("unused", [](const auto&) { return Flag("dword:00000001"); });
  EXPECT_THAT([&] { (void)registry.ReadInteger("Flag"); },
              ThrowsMessage<ERegistryException>(StrEq("Failed to get data for 'Flag'")));
  ASSERT_TRUE(registry.OpenKeyReadOnly(kKey));
  EXPECT_EQ(registry.ReadInteger(kName), 1);
  registry.CloseKey();
  EXPECT_THAT([&] { (void)registry.ReadInteger(kName); },
              ThrowsMessage<ERegistryException>(StrEq(kNoData)));
}

// With the same file contents, only kHkeyCurrentUser in RootKey lets the key open.
TEST(RegistryTest, OnlyTheCurrentUserRootIsServed) {
  TRegistry registry("unused", [](const auto&) { return Flag("dword:00000001"); });
  registry.RootKey = 0x80000002U;  // HKEY_LOCAL_MACHINE
  EXPECT_FALSE(registry.OpenKeyReadOnly(kKey));
  registry.RootKey = kHkeyCurrentUser;
  EXPECT_TRUE(registry.OpenKeyReadOnly(kKey));
}

// What a file that cannot be read or parsed says is unknown: Faulty, so that a lock stays shut. A
// missing file, a missing key or value in a sound file are the usual "nothing set".
TEST(RegistryTest, AFileThatIsThereButUnreadableOrDamagedIsFaulty) {
  // All rows share one directory, and each writes its own file named after the row.
  const ScratchDirectory dir;
  const struct {
    const char* name;
    std::optional<std::string> text;  // nullopt: no file; "/": a directory of that name
    bool faulty;
  } kRows[] = {
      {"no file", std::nullopt, false},
      {"sound, with the flag", Desktop("\"ScreenSaveUsePassword\"=dword:00000001\n"), false},
      {"sound, without the key", "REGEDIT4\n\n[Control Panel\\Colors]\n", false},
      {"empty", "", true},
      {"no header", "[Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=dword:00000001\n", true},
      {"a value line it cannot read", Desktop("\"ScreenSaveUsePassword\"=dword:zz\n"), true},
      {"an unterminated name", Desktop("\"ScreenSaveUsePassword=dword:00000001\n"), true},
      {"a directory", "/", true},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path file = dir.Path() / (std::string(row.name) + ".reg");
    if (row.text == "/") {
      std::filesystem::create_directory(file);
    } else if (row.text) {
      dir.Write(file.filename().string(), *row.text);
    }
    TRegistry registry(file);
    // The open result is ignored here; what counts is the Faulty flag and PasswordInForce after
    // the attempt.
    registry.OpenKeyReadOnly(kKey);
    EXPECT_EQ(registry.Faulty(), row.faulty);
    // A faulty file must count as the password being in force; otherwise only the sound file with
    // the flag at 1 does.
    EXPECT_EQ(PasswordInForce(registry),
              row.faulty || row.text == Desktop("\"ScreenSaveUsePassword\"=dword:00000001\n"));
  }
}

// Forces the read failure that chmod cannot produce for root.
TEST(RegistryTest, AFailedReadOpensNothing) {
  // A reader that returns an empty optional is a failed read, and then no key opens, not even the
  // empty one.
  TRegistry registry("unused", [](const auto&) { return std::optional<std::string>(); });
  EXPECT_FALSE(registry.OpenKeyReadOnly(kKey));
  EXPECT_FALSE(registry.OpenKeyReadOnly(""));
}

TEST(RegistryTest, DefaultFileIsUserRegInTheConfigDirectory) {
  const ScratchDirectory dir;
  std::filesystem::create_directory(dir.Path() / "quarlo");
  dir.Write("quarlo/user.reg", Flag("dword:00000003"));
  // The old XDG_CONFIG_HOME is kept and put back before any assertion can return, so a failure
  // does not leave the environment changed for later tests.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1), 0);
  // The default constructor must find $XDG_CONFIG_HOME/quarlo/user.reg, which holds the value 3.
  TRegistry registry;
  const bool opened = registry.OpenKeyReadOnly(kKey);
  if (previous) {
    ::setenv("XDG_CONFIG_HOME", previous->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ASSERT_TRUE(opened);
  EXPECT_EQ(registry.ReadInteger(kName), 3);
}

// Any input gives an answer or an ERegistryException, never a crash (the sanitizers watch).
TEST(RegistryFuzzTest, AnyBytesGiveAnAnswerOrARegistryError) {
  // Fragments of valid and broken syntax, both byte-order marks and a NUL byte; string_view("\0",
  // 1) keeps the NUL, which a plain "\0" view would drop. Joined at random, they reach parser edge
  // cases far more often than random bytes.
  constexpr std::array<std::string_view, 32> kTokens = {
      "REGEDIT4\n",
      "\"ScreenSaveUsePassword\"=dword:00000001\n",
      "@=hex(4):01,00,\\\n 00,00\n",
      "Windows Registry Editor Version 5.00\r\n",
      "[Control Panel\\Desktop]\n",
      "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n",
      "[-Control Panel]\n",
      "[",
      "]",
      "\\",
      "\"ScreenSaveUsePassword\"=",
      "@=",
      "\"",
      "=",
      "-",
      "dword:",
      "00000001\n",
      "hex:",
      "hex(4):",
      "hex(",
      ")",
      ":",
      ",",
      "ff",
      "\\\n",
      "\r\n",
      "\n",
      ";",
      " ",
      "\xFF\xFE",
      "\xEF\xBB\xBF",
      std::string_view("\0", 1)};
  // A fixed seed gives the same inputs on every run, so a failure can be reproduced.
  std::mt19937 random(20240601U);
  std::string input;
  // The reader captures input by reference, so each OpenKeyReadOnly reads the text built in the
  // current round.
  TRegistry registry("fuzz", [&input](const auto&) { return std::optional<std::string>(input); });
  int answers = 0;
  for (int round = 0; round < 20000; ++round) {
    input.clear();
    // Even rounds use up to 200 random bytes; odd rounds join up to 40 tokens, and every other odd
    // round starts with a valid header and key so values can be reached.
    if (round % 2 == 0) {
      const auto length = std::uniform_int_distribution<std::size_t>(0, 200)(random);
      std::uniform_int_distribution<int> byte(0, 255);
      for (std::size_t i = 0; i < length; ++i) input += static_cast<char>(byte(random));
    } else {
      const auto count = std::uniform_int_distribution<std::size_t>(0, 40)(random);
      std::uniform_int_distribution<std::size_t> pick(0, kTokens.size() - 1);
      if (round % 4 == 1) input = "REGEDIT4\n[Control Panel\\Desktop]\n";
      for (std::size_t i = 0; i < count; ++i) input += kTokens[pick(random)];
    }
    // Each input is tried with the standard, empty and parent key, and with the named and default
    // value; only ERegistryException is caught, so any other exception fails the test.
    for (const char* key : {"Control Panel\\Desktop", "", "Control Panel"}) {
      if (!registry.OpenKeyReadOnly(key)) continue;
      for (const char* name : {"ScreenSaveUsePassword", ""}) {
        try {
          (void)registry.ReadInteger(name);
          ++answers;
        } catch (const ERegistryException&) {
        }
      }
    }
  }
  // Without this, inputs that always fail would pass the test while never reaching ReadInteger's
  // success path.
  EXPECT_GT(answers, 100) << "the generator no longer reaches a readable value";
}

// Escapes quote and backslash for a quoted .reg name, e.g. a"b becomes a\"b.
std::string Escaped(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  return result;
}

// Whatever dwords are written, under whatever names, case and line ends, read back as written.
TEST(RegistryPropertyTest, WrittenDwordsReadBack) {
  // Quote, backslash, =, ; and brackets must be taken as part of a quoted name.
  constexpr std::string_view kNameChars = "abcXYZ019 _\"\\=;[]";
  std::mt19937 random(7U);
  for (int round = 0; round < 300; ++round) {
    // Each round picks LF or CRLF ends, one to eight values and sometimes a comment line before a
    // value.
    const bool crlf = random() % 2 == 0;
    const std::string end = crlf ? "\r\n" : "\n";
    std::vector<std::pair<std::string, std::uint32_t>> values;
    // The section is spelled DeskTop and opened as CONTROL PANEL\desktop, so key matching must
    // ignore case.
    std::string text = "REGEDIT4" + end + end + "[Control Panel\\DeskTop]" + end;
    const std::size_t count = 1 + random() % 8;
    for (std::size_t i = 0; i < count; ++i) {
      std::string name;
      for (std::size_t n = random() % 6; n > 0; --n)
        name += kNameChars[random() % kNameChars.size()];
      // Without the index two names could match, and the later line would override the earlier
      // value.
      name += std::to_string(i);  // unique
      const auto value = static_cast<std::uint32_t>(random());
      char digits[9];
      // %08x writes all eight digits; values above 0x7fffffff read back as negative int32, which
      // the cast on the expected side matches.
      std::snprintf(digits, sizeof digits, "%08x", value);
      if (random() % 3 == 0) text += "; note" + end;
      text += "\"" + Escaped(name) + "\"=dword:" + digits + end;
      values.emplace_back(name, value);
    }
    TRegistry registry("unused", [&text](const auto&) { return std::optional<std::string>(text); });
    ASSERT_TRUE(registry.OpenKeyReadOnly("CONTROL PANEL\\desktop")) << text;
    for (const auto& [name, value] : values) {
      EXPECT_EQ(registry.ReadInteger(name), static_cast<std::int32_t>(value)) << text;
    }
  }
}

}  // namespace
}  // namespace quarlo
