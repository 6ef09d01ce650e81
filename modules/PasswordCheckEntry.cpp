// CheckScreenSavePwd: a given password checked with PAM, with no dialog, for a saver that asks for
// the password on its own surface.
#include "platform/PasswordCheckEntry.h"

#include <cstdio>
#include <string>

#include "PamCheck.h"
#include "Wipe.h"

extern "C" __attribute__((visibility("default"))) bool CheckScreenSavePwd(const char* password,
                                                                          std::size_t length) {
  try {
    std::string typed;
    typed.reserve(length + 1);  // one allocation, wiped by the check
    typed.append(password, length);
    const quarlo::PamResult result =
        quarlo::CheckPassword(quarlo::kPamService, quarlo::CurrentUserName(), typed);
    quarlo::Wipe(typed);
    if (result.outcome == quarlo::PamOutcome::Unavailable) {
      std::fprintf(stderr, "quarlo: the password cannot be checked: %s\n", result.reason.c_str());
    }
    return result.outcome == quarlo::PamOutcome::Accepted;
  } catch (...) {
    return false;  // no verdict is no unlock
  }
}
