#include "PamCheck.h"

#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Wipe.h"

namespace quarlo {
namespace {

// PAM frees the responses with free(), so they are allocated with malloc.
char* CopyForPam(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void FreeResponses(pam_response* responses, int count) {
  if (responses == nullptr) return;
  for (int i = 0; i < count; ++i) {
    if (char* text = responses[i].resp; text != nullptr) {
      WipeBytes(text, std::strlen(text));
      std::free(text);
    }
  }
  std::free(responses);
}

// Wipes the password however CheckPassword leaves.
class PasswordWiper {
 public:
  explicit PasswordWiper(std::string& password) : m_password(password) {}
  ~PasswordWiper() { Wipe(m_password); }
  PasswordWiper(const PasswordWiper&) = delete;
  PasswordWiper& operator=(const PasswordWiper&) = delete;

 private:
  std::string& m_password;
};

std::string StatusText(pam_handle_t* handle, int status) {
  const char* text = pam_strerror(handle, status);
  return text != nullptr ? text : "PAM status " + std::to_string(status);
}

}  // namespace

int PamConversation(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0 || messages == nullptr || responses == nullptr || data == nullptr) {
    return PAM_CONV_ERR;
  }
  auto& conversation = *static_cast<ConversationData*>(data);
  auto* answers = static_cast<pam_response*>(
      std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;

  for (int i = 0; i < count; ++i) {
    const pam_message& message = *messages[i];
    const std::string* answer = nullptr;
    switch (message.msg_style) {
      case PAM_PROMPT_ECHO_OFF:
        answer = conversation.password;
        break;
      case PAM_PROMPT_ECHO_ON:
        answer = conversation.user;
        break;
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO:
        conversation.messages.emplace_back(message.msg != nullptr ? message.msg : "");
        continue;
      default:
        FreeResponses(answers, count);
        return PAM_CONV_ERR;
    }
    if (answer == nullptr || (answers[i].resp = CopyForPam(*answer)) == nullptr) {
      FreeResponses(answers, count);
      return answer == nullptr ? PAM_CONV_ERR : PAM_BUF_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

PamOutcome ClassifyPamStatus(int status) {
  switch (status) {
    case PAM_SUCCESS:
      return PamOutcome::Accepted;
    // PAM could not look at the password: broken or missing set-up, a module that does not load
    // or gives up, an authentication service out of reach. No verdict either way.
    case PAM_OPEN_ERR:
    case PAM_SYMBOL_ERR:
    case PAM_SERVICE_ERR:
    case PAM_SYSTEM_ERR:
    case PAM_BUF_ERR:
    case PAM_ABORT:
    case PAM_MODULE_UNKNOWN:
    case PAM_AUTHINFO_UNAVAIL:
      return PamOutcome::Unavailable;
    default:
      return PamOutcome::Rejected;
  }
}

PamOutcome ClassifyAccountStatus(int status) {
  // Locking out a user who has just typed the right password would not make the account safer.
  if (status == PAM_NEW_AUTHTOK_REQD) return PamOutcome::Accepted;
  return ClassifyPamStatus(status);
}

std::string CurrentUserName() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

PamResult CheckPassword(const char* service, const std::string& user, std::string& password) {
  const PasswordWiper wiper(password);
  if (user.empty()) {
    return {PamOutcome::Unavailable, "the user who runs the saver is not in the password database"};
  }
  ConversationData conversation{&user, &password, {}};
  const pam_conv conv{&PamConversation, &conversation};
  pam_handle_t* handle = nullptr;
  int status = pam_start(service, user.c_str(), &conv, &handle);
  if (status != PAM_SUCCESS) {
    // pam_start fails only on a missing or broken configuration, never on a wrong password.
    PamResult result{PamOutcome::Unavailable, "pam_start: " + StatusText(handle, status)};
    if (handle != nullptr) pam_end(handle, status);
    return result;
  }
  // Modules such as pam_securetty look at the terminal; a screen locker names its display.
  if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
    pam_set_item(handle, PAM_TTY, display);
    pam_set_item(handle, PAM_XDISPLAY, display);
  }
  status = pam_authenticate(handle, 0);
  Wipe(password);  // PAM keeps its own copy from here on
  PamResult result{ClassifyPamStatus(status), "pam_authenticate: " + StatusText(handle, status)};
  if (status == PAM_SUCCESS) {
    status = pam_acct_mgmt(handle, 0);
    result = {ClassifyAccountStatus(status), "pam_acct_mgmt: " + StatusText(handle, status),
              status == PAM_NEW_AUTHTOK_REQD};
  }
  pam_end(handle, status);
  for (const std::string& message : conversation.messages) {
    std::fprintf(stderr, "quarlo: PAM: %s\n", message.c_str());
  }
  if (result.expired) {
    std::fprintf(stderr, "quarlo: the password of %s has expired (%s); change it soon\n",
                 user.c_str(), result.reason.c_str());
  }
  return result;
}

}  // namespace quarlo
