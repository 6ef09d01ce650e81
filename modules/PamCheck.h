// The password check of the password component: PAM decides whether the typed password is the
// one of the user who runs the saver. No toolkit here, so the check can be tested alone.
#pragma once

#include <security/pam_appl.h>

#include <string>
#include <vector>

namespace quarlo {

inline constexpr const char* kPamService = "quarlo";

enum class PamOutcome {
  Accepted,     // authenticated, and the account may log in now
  Rejected,     // a wrong password or an account that may not log in: the run goes on
  Unavailable,  // PAM cannot check at all (no configuration, broken module): the run must end
};

struct PamResult {
  PamOutcome outcome = PamOutcome::Rejected;
  std::string reason;  // PAM's words for the last status; never the password
};

// What the conversation answers with. The password is read, never copied anywhere but into the
// responses that PAM owns and frees.
struct ConversationData {
  const std::string* user = nullptr;
  const std::string* password = nullptr;
  std::vector<std::string> messages;  // PAM_ERROR_MSG and PAM_TEXT_INFO texts, in order
};

// A pam_conv function: PAM_PROMPT_ECHO_OFF gets the password, PAM_PROMPT_ECHO_ON the user name,
// PAM_ERROR_MSG and PAM_TEXT_INFO are kept in ConversationData::messages with no response.
// Anything else is PAM_CONV_ERR, and then no responses are left behind.
int PamConversation(int count, const pam_message** messages, pam_response** responses, void* data);

// What a status of pam_start, pam_authenticate or pam_acct_mgmt means for the run.
[[nodiscard]] PamOutcome ClassifyPamStatus(int status);

// The name of the user who runs the saver (from the password database); empty when unknown.
[[nodiscard]] std::string CurrentUserName();

// pam_start(service, user), pam_authenticate, then pam_acct_mgmt. The password is wiped as soon as
// pam_authenticate has returned, on every path. PAM's messages go to standard error.
[[nodiscard]] PamResult CheckPassword(const char* service, const std::string& user,
                                      std::string& password);

}  // namespace quarlo
