// The password dialog of the password component: one hidden-text field with OK and Cancel. The
// check runs on a worker thread while the dialog's own event loop goes on, so the juggling behind
// it never stops, not even for PAM's delay after a wrong password.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "PamCheck.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace quarlo {

inline constexpr const char* kDialogTitle = "Quarlo";
inline constexpr const char* kDialogPrompt = "Enter your password to end the screen saver:";
inline constexpr const char* kDialogChecking = "Checking...";
inline constexpr const char* kDialogNotChecked =
    "The password could not be checked. Try again, or press Esc:";

class PasswordDialog : public QDialog {
 public:
  // Gets the typed password on a worker thread and must wipe it before it returns.
  using Check = std::function<PamResult(std::string& password)>;

  explicit PasswordDialog(Check check, QWidget* parent = nullptr);
  ~PasswordDialog() override;
  PasswordDialog(const PasswordDialog&) = delete;
  PasswordDialog& operator=(const PasswordDialog&) = delete;

  // After exec(): the last check's result; nullopt when Cancel or Esc came before any check. A
  // check that gave no verdict keeps the dialog up for another try.
  [[nodiscard]] const std::optional<PamResult>& Result() const { return m_result; }
  [[nodiscard]] bool Checking() const { return m_worker.joinable() && !m_result; }

  // Cancel and Esc do nothing while a check runs: the dialog ends with the check.
  void reject() override;

 private:
  void Submit();
  void Finish(const PamResult& result);

  Check m_check;
  QLabel* m_prompt;
  QLineEdit* m_field;
  QDialogButtonBox* m_buttons;
  std::string m_password;  // the one copy the worker reads; wiped by the check
  std::thread m_worker;
  std::optional<PamResult> m_result;
};

}  // namespace quarlo
