#include "PasswordDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <exception>

#include "Wipe.h"

namespace quarlo {

PasswordDialog::PasswordDialog(Check check, QWidget* parent)
    : QDialog(parent),
      m_check(std::move(check)),
      m_prompt(new QLabel(QString::fromUtf8(kDialogPrompt), this)),
      m_field(new QLineEdit(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(QString::fromUtf8(kDialogTitle));
  setModal(true);
  // The saver blanks the pointer; over the dialog it must show.
  setCursor(Qt::ArrowCursor);

  m_field->setEchoMode(QLineEdit::Password);
  // Nothing may copy the password elsewhere or offer another way in: no menu (copy, paste, an
  // input method's choices), no input method, no undo history that keeps what was erased.
  m_field->setContextMenuPolicy(Qt::NoContextMenu);
  m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
  connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Setting the text clears the field's undo history.
    const QSignalBlocker quiet(m_field);
    m_field->setText(text);
  });
  m_field->setMinimumWidth(260);
  m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);  // Enter

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_prompt);
  layout->addWidget(m_field);
  layout->addWidget(m_buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(m_buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::Submit);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &PasswordDialog::reject);
  m_field->setFocus();
}

PasswordDialog::~PasswordDialog() {
  if (m_worker.joinable()) m_worker.join();
  Wipe(m_password);
}

void PasswordDialog::reject() {
  if (m_worker.joinable()) return;
  QDialog::reject();
}

void PasswordDialog::Submit() {
  if (m_worker.joinable()) return;
  QString text = m_field->text();
  // The field lets go of its copy, so the one left is ours to wipe.
  m_field->setText(QString());
  QByteArray utf8 = text.toUtf8();
  Wipe(text);
  m_password.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  Wipe(utf8);

  m_result.reset();
  m_field->setEnabled(false);
  m_buttons->setEnabled(false);
  m_prompt->setText(QString::fromUtf8(kDialogChecking));
  m_worker = std::thread([this] {
    PamResult result;
    try {
      result = m_check(m_password);
    } catch (const std::exception& error) {
      result = {PamOutcome::Unavailable, error.what()};
    }
    Wipe(m_password);
    // Back on the dialog's thread; posting is safe from here.
    QMetaObject::invokeMethod(
        this, [this, result] { Finish(result); }, Qt::QueuedConnection);
  });
}

void PasswordDialog::Finish(const PamResult& result) {
  m_worker.join();
  m_result = result;
  if (result.outcome == PamOutcome::Unavailable) {
    // Saying "wrong password" would be a lie; the user may try again once PAM is mended.
    m_prompt->setText(QString::fromUtf8(kDialogNotChecked));
    m_field->setEnabled(true);
    m_buttons->setEnabled(true);
    m_field->setFocus();
    return;
  }
  done(result.outcome == PamOutcome::Accepted ? Accepted : Rejected);
}

}  // namespace quarlo
