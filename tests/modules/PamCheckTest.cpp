/*
 * Tests the PAM password check and the Wipe helpers. PamConversation answers a batch of PAM
 * messages from a ConversationData that points at the user and password, and it records the info
 * and error texts. ClassifyPamStatus and ClassifyAccountStatus turn PAM return codes into
 * Accepted, Rejected or Unavailable, and CheckPassword runs the check and empties the password it
 * was given. The Wipe tests read the old buffers through pointers taken beforehand, to show that
 * each secret byte was overwritten in place and the memory was not simply released.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "PamCheck.h"
#include "Wipe.h"

namespace quarlo {
namespace {

const std::string kUser = "alice";
const std::string kPassword = "s3cret pass";

// Calls the conversation with these messages; the responses as texts (nullopt for none).
struct Conversation {
  int status = -1;
  std::vector<std::optional<std::string>> answers;
  std::vector<std::string> messages;
  bool responses_set = false;
};

// Passes the messages by pointer as the PAM API expects, then takes over the response array.
// Following the PAM convention, the caller frees each resp string and then the array with
// std::free.
Conversation Converse(const std::vector<pam_message>& batch) {
  std::vector<const pam_message*> pointers;
  for (const pam_message& message : batch) pointers.push_back(&message);
  ConversationData data{&kUser, &kPassword, {}};
  pam_response* responses = nullptr;
  Conversation result;
  result.status =
      PamConversation(static_cast<int>(batch.size()), pointers.data(), &responses, &data);
  result.messages = data.messages;
  result.responses_set = responses != nullptr;
  if (responses != nullptr) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      EXPECT_EQ(responses[i].resp_retcode, 0);
      result.answers.push_back(responses[i].resp != nullptr
                                   ? std::optional<std::string>(responses[i].resp)
                                   : std::nullopt);
      // Freeing a null resp is a no-op, so the info and error entries need no special case.
      std::free(responses[i].resp);
    }
    std::free(responses);
  }
  return result;
}

// Each answer keeps the position of its message: the info and error entries get no text, the
// echoed prompt gets the user and the hidden prompt gets the password, while the two display texts
// are collected in order.
TEST(PamConversationTest, AnswersEachPromptInOrder) {
  const Conversation result = Converse({
      {PAM_TEXT_INFO, "Welcome"},
      {PAM_PROMPT_ECHO_ON, "login:"},
      {PAM_PROMPT_ECHO_OFF, "Password: "},
      {PAM_ERROR_MSG, "Caps Lock is on"},
  });
  EXPECT_EQ(result.status, PAM_SUCCESS);
  const std::vector<std::optional<std::string>> expected = {std::nullopt, kUser, kPassword,
                                                            std::nullopt};
  EXPECT_EQ(result.answers, expected);
  EXPECT_EQ(result.messages, (std::vector<std::string>{"Welcome", "Caps Lock is on"}));
}

// A single bad message fails the whole batch, even after a prompt that was answered, and no
// partial response array comes back; an empty batch is rejected the same way.
TEST(PamConversationTest, UnknownStylesAndBadCallsAreErrorsWithNoResponses) {
  const struct {
    const char* name;
    std::vector<pam_message> batch;
  } kRows[] = {
      {"binary prompt", {{PAM_BINARY_PROMPT, "\x01"}}},
      {"unknown after a password", {{PAM_PROMPT_ECHO_OFF, "Password: "}, {99, "?"}}},
      {"no messages", {}},
  };
  for (const auto& row : kRows) {
    const Conversation result = Converse(row.batch);
    EXPECT_EQ(result.status, PAM_CONV_ERR) << row.name;
    EXPECT_FALSE(result.responses_set) << row.name;
  }
}

TEST(PamConversationTest, NoPasswordGivenIsAnError) {
  ConversationData data{&kUser, nullptr, {}};
  const pam_message message{PAM_PROMPT_ECHO_OFF, "Password: "};
  const pam_message* pointer = &message;
  pam_response* responses = nullptr;
  EXPECT_EQ(PamConversation(1, &pointer, &responses, &data), PAM_CONV_ERR);
  EXPECT_EQ(responses, nullptr);
}

// PAM_CONV_ERR and PAM_NEW_AUTHTOK_REQD count as rejections here, while errors from the PAM setup
// or the system mean no verdict.
TEST(ClassifyPamStatusTest, OnlyAStatusAboutThePasswordOrTheAccountIsAVerdict) {
  const struct {
    int status;
    PamOutcome outcome;
  } kRows[] = {
      {PAM_SUCCESS, PamOutcome::Accepted},
      {PAM_AUTH_ERR, PamOutcome::Rejected},
      {PAM_USER_UNKNOWN, PamOutcome::Rejected},
      {PAM_MAXTRIES, PamOutcome::Rejected},
      {PAM_PERM_DENIED, PamOutcome::Rejected},
      {PAM_ACCT_EXPIRED, PamOutcome::Rejected},
      {PAM_NEW_AUTHTOK_REQD, PamOutcome::Rejected},
      {PAM_CONV_ERR, PamOutcome::Rejected},
      {PAM_AUTHINFO_UNAVAIL, PamOutcome::Unavailable},
      {PAM_OPEN_ERR, PamOutcome::Unavailable},
      {PAM_SYMBOL_ERR, PamOutcome::Unavailable},
      {PAM_SERVICE_ERR, PamOutcome::Unavailable},
      {PAM_SYSTEM_ERR, PamOutcome::Unavailable},
      {PAM_BUF_ERR, PamOutcome::Unavailable},
      {PAM_ABORT, PamOutcome::Unavailable},
      {PAM_MODULE_UNKNOWN, PamOutcome::Unavailable},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(ClassifyPamStatus(row.status), row.outcome) << "status " << row.status;
  }
}

// Unlike ClassifyPamStatus, the account step takes PAM_NEW_AUTHTOK_REQD as Accepted.
TEST(ClassifyAccountStatusTest, AnExpiredPasswordStillProvesTheUser) {
  const struct {
    int status;
    PamOutcome outcome;
  } kRows[] = {
      {PAM_SUCCESS, PamOutcome::Accepted},      {PAM_NEW_AUTHTOK_REQD, PamOutcome::Accepted},
      {PAM_ACCT_EXPIRED, PamOutcome::Rejected}, {PAM_PERM_DENIED, PamOutcome::Rejected},
      {PAM_USER_UNKNOWN, PamOutcome::Rejected}, {PAM_SYSTEM_ERR, PamOutcome::Unavailable},
      {PAM_ABORT, PamOutcome::Unavailable},     {PAM_MODULE_UNKNOWN, PamOutcome::Unavailable},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(ClassifyAccountStatus(row.status), row.outcome) << "status " << row.status;
  }
}

// An empty user name gives no verdict; the password's original bytes are read through the pointer
// saved before the call.
TEST(CheckPasswordTest, AnUnknownUserIsUnavailableAndThePasswordIsWiped) {
  std::string password = kPassword;
  const char* buffer = password.data();
  const PamResult result = CheckPassword(kPamService, "", password);
  EXPECT_EQ(result.outcome, PamOutcome::Unavailable);
  EXPECT_TRUE(password.empty());
  for (std::size_t i = 0; i < kPassword.size(); ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

// Every byte the object owned, read through the pointer taken before the wipe.
template <typename Char>
void ExpectZeros(const Char* bytes, std::size_t count, const char* name) {
  for (std::size_t i = 0; i < count; ++i) {
    // A fatal assertion inside this helper ends only the helper, so the test reports just the
    // first nonzero byte.
    ASSERT_EQ(bytes[i], Char{0}) << name << " at " << i;
  }
}

TEST(WipeTest, StandardStringsAreZeroedOverTheirCapacity) {
  const struct {
    const char* name;
    std::string text;
  } kRows[] = {
      {"short (in the object)", "abc"},
      {"long (on the heap)", std::string(100, 'x')},
  };
  for (const auto& row : kRows) {
    std::string text = row.text;
    text.erase(1);  // a shorter string keeps the old characters in its spare capacity
    const char* buffer = text.data();
    // The capacity is saved first because the wipe must cover the spare bytes beyond the shortened
    // size.
    const std::size_t capacity = text.capacity();
    Wipe(text);
    EXPECT_TRUE(text.empty()) << row.name;
    EXPECT_EQ(text.data(), buffer) << row.name << ": the buffer is kept, not freed";
    ExpectZeros(buffer, capacity, row.name);
  }
}

TEST(WipeTest, QtStringsAreZeroedForEveryHolder) {
  QString text = QString::fromUtf8("pässwörd").repeated(4);
  // The copy shares the buffer, so Wipe must zero the shared data for every holder and not detach
  // a private copy.
  const QString shared = text;  // as a widget's copy would be
  const char16_t* buffer = reinterpret_cast<const char16_t*>(text.constData());
  // Eight characters repeated four times give 32 UTF-16 units to check.
  const auto length = static_cast<std::size_t>(text.size());
  Wipe(text);
  EXPECT_TRUE(text.isEmpty());
  ExpectZeros(reinterpret_cast<const char16_t*>(shared.constData()), length, "shared QString");
  EXPECT_EQ(reinterpret_cast<const char16_t*>(shared.constData()), buffer);

  // Seven bytes repeated eight times give 56; chopping 40 leaves 16 in use, but all 56 are
  // checked.
  QByteArray bytes = QByteArray("hunter2").repeated(8);
  bytes.chop(40);  // the chopped bytes stay in the capacity
  const char* byte_buffer = bytes.constData();
  Wipe(bytes);
  EXPECT_TRUE(bytes.isEmpty());
  EXPECT_EQ(bytes.constData(), byte_buffer);
  ExpectZeros(byte_buffer, 56, "QByteArray");
}

// The literal's data is static, so Wipe only empties the variable; a fresh literal still compares
// equal to the original text, and null or empty objects simply stay empty.
TEST(WipeTest, LiteralsAndEmptyObjectsAreLeftAlone) {
  QString literal = QStringLiteral("not a secret");
  Wipe(literal);
  EXPECT_TRUE(literal.isEmpty());
  EXPECT_EQ(QStringLiteral("not a secret"), QString::fromUtf8("not a secret"));
  QString null_string;
  QByteArray null_bytes;
  std::string empty;
  Wipe(null_string);
  Wipe(null_bytes);
  Wipe(empty);
  EXPECT_TRUE(null_string.isEmpty() && null_bytes.isEmpty() && empty.empty());
}

}  // namespace
}  // namespace quarlo
