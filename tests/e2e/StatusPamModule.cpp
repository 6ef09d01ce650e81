// A PAM module for the lock tests: answers every call with the status named by its argument
// ("success", "system_err", "buf_err", "abort", "new_authtok_reqd", ...), so that a test can make
// PAM fail in the ways a real machine's modules do. "segv_once FILE" crashes the process the first
// time (while FILE is there, which it removes) and is ignored after that.
#include <security/pam_modules.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

struct NamedStatus {
  const char* name;
  int status;
};

constexpr NamedStatus kStatuses[] = {
    {"success", PAM_SUCCESS},
    {"auth_err", PAM_AUTH_ERR},
    {"system_err", PAM_SYSTEM_ERR},
    {"buf_err", PAM_BUF_ERR},
    {"abort", PAM_ABORT},
    {"authinfo_unavail", PAM_AUTHINFO_UNAVAIL},
    {"new_authtok_reqd", PAM_NEW_AUTHTOK_REQD},
    {"acct_expired", PAM_ACCT_EXPIRED},
};

int Named(int argc, const char** argv) {
  if (argc > 1 && std::strcmp(argv[0], "segv_once") == 0) {
    if (unlink(argv[1]) == 0) std::raise(SIGSEGV);
    return PAM_IGNORE;
  }
  for (const NamedStatus& entry : kStatuses) {
    if (argc > 0 && std::strcmp(argv[0], entry.name) == 0) return entry.status;
  }
  return PAM_SERVICE_ERR;  // a test that names no status is a broken test
}

}  // namespace

extern "C" {

PAM_EXTERN int pam_sm_authenticate(pam_handle_t*, int, int argc, const char** argv) {
  return Named(argc, argv);
}

PAM_EXTERN int pam_sm_setcred(pam_handle_t*, int, int, const char**) { return PAM_SUCCESS; }

PAM_EXTERN int pam_sm_acct_mgmt(pam_handle_t*, int, int argc, const char** argv) {
  return Named(argc, argv);
}

}  // extern "C"
