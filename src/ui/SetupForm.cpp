/*
 * Implements the setup dialog's rules. SpinEditValue turns the number field's text into a cube
 * count in kMinCubes..kMaxCubes. TForm2 fills its host's controls from the settings on first
 * activation and, on OK, reads them back into the scene and saves.
 */
#include "ui/SetupForm.h"

#include <algorithm>
#include <cctype>

#include "platform/StrToInt.h"
#include "ui/Settings.h"

namespace quarlo {

std::int32_t SpinEditValue(std::string_view text) {
  if (const auto value = TryStrToInt(text)) return std::clamp(*value, kMinCubes, kMaxCubes);
  // Too many digits for 32 bits is still a number: it goes to the nearer bound, not to the minimum.
  std::size_t pos = text.find_first_not_of(' ');
  // Empty or all-space text gives kMinCubes.
  if (pos == std::string_view::npos) return kMinCubes;
  const bool negative = text[pos] == '-';
  if (text[pos] == '-' || text[pos] == '+') ++pos;
  const std::string_view digits = text.substr(pos);
  const bool all_digits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  // E.g. "99999999999" gives kMaxCubes; "-99999999999" or "12a" gives kMinCubes.
  return all_digits && !negative ? kMaxCubes : kMinCubes;
}

void TForm2::FormCreate() { FirstActivate = true; }

void TForm2::FormActivate() {
  if (!FirstActivate) return;
  FirstActivate = false;
  LoadSettings(m_scene);
  m_host.SetSpinEdit1Value(std::clamp(m_scene.NumCubes, kMinCubes, kMaxCubes));
  m_host.SetRadioButton2Checked(m_scene.Rendered);
  // Set opposite to RadioButton2, so exactly one of the two is checked.
  m_host.SetRadioButton1Checked(!m_scene.Rendered);
}

void TForm2::BitBtn1Click() {
  m_scene.NumCubes = SpinEditValue(m_host.SpinEdit1Text());
  m_scene.Rendered = m_host.RadioButton2Checked();
  SaveSettings(m_scene);
  m_host.Close();
}

void TForm2::BitBtn2Click() { m_host.Close(); }

}  // namespace quarlo
