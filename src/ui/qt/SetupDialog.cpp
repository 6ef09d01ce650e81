#include "ui/qt/SetupDialog.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <array>
#include <exception>

#include "platform/StrToInt.h"
#include "ui/SetupLayout.h"
#include "ui/qt/SetupDialogWidget.h"

namespace quarlo {
namespace {

// Scales the edges rather than the sizes, so that neighbours stay as far apart as designed.
QRect Scaled(const FormRect& rect, qreal scale) {
  const int left = qRound(rect.left * scale);
  const int top = qRound(rect.top * scale);
  return {left, top, qRound((rect.left + rect.width) * scale) - left,
          qRound((rect.top + rect.height) * scale) - top};
}

// The platform's font may be wider than the one the form was drawn with: a control too narrow for
// its text grows to its size hint, about its designed centre or from its designed left edge, but
// never past its parent's edges.
void FitWidth(QWidget* control, QRect designed, bool centred, int margin) {
  const int parent_width = control->parentWidget()->width();
  const int room = centred ? parent_width - 2 * margin : parent_width - margin - designed.left();
  const int width = std::max(designed.width(), std::min(control->sizeHint().width(), room));
  const int left = centred ? std::clamp(designed.center().x() + 1 - width / 2, margin,
                                        std::max(margin, parent_width - margin - width))
                           : designed.left();
  control->setGeometry(left, designed.top(), width, designed.height());
}

bool IsSpinEditChar(QChar c) { return c.isDigit() || c == u'+' || c == u'-'; }

}  // namespace

CubeSpinBox::CubeSpinBox(QWidget* parent) : QSpinBox(parent) {
  setRange(kMinCubes, kMaxCubes);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State CubeSpinBox::validate(QString& input, int& /*pos*/) const {
  for (const QChar c : input) {
    if (!IsSpinEditChar(c) || c.unicode() > 0x7F) return QValidator::Invalid;
  }
  const auto value = TryStrToInt(input.toStdString());
  return value && *value >= minimum() && *value <= maximum() ? QValidator::Acceptable
                                                             : QValidator::Intermediate;
}

void CubeSpinBox::fixup(QString& input) const {
  input = textFromValue(SpinEditValue(input.toStdString()));
}

int CubeSpinBox::valueFromText(const QString& text) const {
  return SpinEditValue(text.toStdString());
}

QString CubeSpinBox::textFromValue(int value) const { return QString::number(value); }

void CubeSpinBox::focusInEvent(QFocusEvent* event) {
  QSpinBox::focusInEvent(event);
  // As a dialog's edit field: entered by the keyboard or on activation, its text is selected.
  if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason) {
    selectAll();
  }
}

template <typename Handler>
void Form2Dialog::Handle(Handler handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
  }
}

Form2Dialog::Form2Dialog(Scene& scene, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_form(scene, *this) {
  QScreen* const screen =
      this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  m_scale = screen != nullptr ? screen->logicalDotsPerInch() / kDesignDpi : 1.0;

  setWindowTitle(QString::fromUtf8(kSetupCaption));
  setFixedSize(Scaled(kClientArea, m_scale).size());

  const int margin = qRound(kFitMargin * m_scale);
  GroupBox1 = new QGroupBox(QString::fromUtf8(kNumberCaption), this);
  GroupBox1->setGeometry(Scaled(kGroupBox1, m_scale));
  SpinEdit1 = new CubeSpinBox(GroupBox1);
  SpinEdit1->setValue(kDefaultCubes);
  FitWidth(SpinEdit1, Scaled(kSpinEdit1, m_scale), true, margin);

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                            QString::fromUtf8(kOkCaption), this);
  BitBtn1->setGeometry(Scaled(kBitBtn1, m_scale));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                            QString::fromUtf8(kCancelCaption), this);
  BitBtn2->setGeometry(Scaled(kBitBtn2, m_scale));

  GroupBox2 = new QGroupBox(QString::fromUtf8(kTypeCaption), this);
  GroupBox2->setGeometry(Scaled(kGroupBox2, m_scale));
  RadioButton1 = new QRadioButton(QString::fromUtf8(kWireFrameCaption), GroupBox2);
  FitWidth(RadioButton1, Scaled(kRadioButton1, m_scale), false, margin);
  RadioButton2 = new QRadioButton(QString::fromUtf8(kRenderedCaption), GroupBox2);
  FitWidth(RadioButton2, Scaled(kRadioButton2, m_scale), false, margin);
  RadioButton2->setChecked(true);

  setTabOrder(SpinEdit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, RadioButton1);
  setTabOrder(RadioButton1, RadioButton2);
  // Only the checked button is a tab stop: Tab enters the group at the choice, and the arrow keys
  // move it from there.
  const auto tab_stop_on_checked = [this] {
    for (QRadioButton* button : {RadioButton1, RadioButton2}) {
      button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
  };
  connect(RadioButton1, &QRadioButton::toggled, this, tab_stop_on_checked);
  connect(RadioButton2, &QRadioButton::toggled, this, tab_stop_on_checked);
  tab_stop_on_checked();
  RadioButton1->installEventFilter(this);
  RadioButton2->installEventFilter(this);
  SpinEdit1->setFocus();

  connect(BitBtn1, &QPushButton::clicked, this,
          [this] { Handle([this] { m_form.BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this,
          [this] { Handle([this] { m_form.BitBtn2Click(); }); });

  if (screen != nullptr) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  Handle([this] { m_form.FormCreate(); });
}

bool Form2Dialog::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Handle([this] { m_form.FormActivate(); });
  return QDialog::event(event);
}

// In a group of radio buttons every arrow key moves the choice, Up and Left to the previous one,
// Down and Right to the next, going round at either end, as Windows dialogs do; Qt moves only in
// the arrow's direction on the screen, and not round.
bool Form2Dialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
  if (!back && key != Qt::Key_Down && key != Qt::Key_Right) {
    return QDialog::eventFilter(watched, event);
  }
  const std::array<QRadioButton*, 2> group = {RadioButton1, RadioButton2};
  const auto at = std::find(group.begin(), group.end(), watched);
  if (at == group.end()) return QDialog::eventFilter(watched, event);
  const auto index = static_cast<std::size_t>(at - group.begin());
  QRadioButton* const next = group[(index + (back ? group.size() - 1 : 1)) % group.size()];
  next->setChecked(true);
  next->setFocus(Qt::TabFocusReason);
  return true;
}

std::string Form2Dialog::SpinEdit1Text() const { return SpinEdit1->text().toStdString(); }

void Form2Dialog::SetSpinEdit1Value(std::int32_t value) {
  SpinEdit1->setValue(value);
  if (SpinEdit1->hasFocus()) SpinEdit1->selectAll();
}

bool Form2Dialog::RadioButton2Checked() const { return RadioButton2->isChecked(); }

void Form2Dialog::SetRadioButton1Checked(bool checked) { RadioButton1->setChecked(checked); }

void Form2Dialog::SetRadioButton2Checked(bool checked) { RadioButton2->setChecked(checked); }

void Form2Dialog::Close() { close(); }

void RunSetupDialog(Scene& scene) {
  Form2Dialog dialog(scene);
  QObject::connect(&dialog, &QDialog::finished, &QCoreApplication::quit);
  dialog.show();
  // Without a window manager nothing else would give the new main form the focus.
  dialog.activateWindow();
  QApplication::exec();
}

}  // namespace quarlo
