// The setup dialog's rules without a toolkit: the first activation fills the controls from the
// settings file, OK takes the controls back into the scene and saves them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "juggle/Scene.h"

namespace quarlo {

// The number field's value: its text read as an integer, brought into kMinCubes..kMaxCubes by the
// nearer bound; a text that is no integer (empty, a lone sign, letters) counts as kMinCubes.
[[nodiscard]] std::int32_t SpinEditValue(std::string_view text);

// The controls and the window that TForm2 works on.
class TForm2Host {
 public:
  virtual ~TForm2Host() = default;
  [[nodiscard]] virtual std::string SpinEdit1Text() const = 0;
  virtual void SetSpinEdit1Value(std::int32_t value) = 0;
  [[nodiscard]] virtual bool RadioButton2Checked() const = 0;
  virtual void SetRadioButton1Checked(bool checked) = 0;
  virtual void SetRadioButton2Checked(bool checked) = 0;
  virtual void Close() = 0;
};

class TForm2 {
 public:
  TForm2(Scene& scene, TForm2Host& host) : m_scene(scene), m_host(host) {}

  void FormCreate();
  // Loads the settings into the controls on the first call only.
  void FormActivate();
  // OK: the controls into the scene, SaveSettings, Close. A failed save throws before Close.
  void BitBtn1Click();
  // Cancel: Close, nothing saved.
  void BitBtn2Click();

  bool FirstActivate = false;

 private:
  Scene& m_scene;
  TForm2Host& m_host;
};

}  // namespace quarlo
