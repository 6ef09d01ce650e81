// The password check of the password component: PAM decides whether the typed password is the
// one of the user who runs the saver. No toolkit here, so the check can be tested alone.
#pragma once

#include <security/pam_appl.h>

#include <string>
#include <vector>

namespace quarlo {

inline constexpr const char* kPamService = "quarlo";

enum class PamOutcome {
  Accepted,     // authenticated; the account may log in now, or only its password has expired
  Rejected,     // a wrong password or an account that may not log in
  Unavailable,  // no verdict: PAM could not check (no configuration, a broken or missing module)
};

struct PamResult {
  PamOutcome outcome = PamOutcome::Rejected;
  std::string reason;    // PAM's words for the last status; never the password
  bool expired = false;  // accepted although the password has to be changed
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

// What a status of pam_start or pam_authenticate means. Only a status that says something about
// the password or the account is a verdict; the others say that PAM could not check.
[[nodiscard]] PamOutcome ClassifyPamStatus(int status);
// The same for pam_acct_mgmt, after pam_authenticate accepted the password: an expired password
// (PAM_NEW_AUTHTOK_REQD) has still proved the user.
[[nodiscard]] PamOutcome ClassifyAccountStatus(int status);

// The name of the user who runs the saver (from the password database); empty when unknown.
[[nodiscard]] std::string CurrentUserName();

// pam_start(service, user), pam_authenticate, then pam_acct_mgmt. The password is wiped as soon as
// pam_authenticate has returned, on every path. PAM's messages go to standard error, and so does
// a line when an expired password is accepted.
[[nodiscard]] PamResult CheckPassword(const char* service, const std::string& user,
                                      std::string& password);

}  // namespace quarlo
