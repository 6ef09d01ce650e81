// The setup dialog as designed: its texts and its controls' places on a 96-dpi screen, shared by
// the dialogs that show it on each platform.
#pragma once

namespace quarlo {

inline constexpr const char* kSetupCaption = "Quarlo Setup";
inline constexpr const char* kNumberCaption = "Number of cubes";
inline constexpr const char* kTypeCaption = "Cube type";
inline constexpr const char* kWireFrameCaption = "Wire-frame";
inline constexpr const char* kRenderedCaption = "Rendered";
inline constexpr const char* kOkCaption = "OK";
inline constexpr const char* kCancelCaption = "Cancel";

// Left, top, width, height relative to the parent, in pixels at kDesignDpi.
struct FormRect {
  int left;
  int top;
  int width;
  int height;
};
inline constexpr int kDesignDpi = 96;
inline constexpr int kFitMargin = 4;  // kept free inside a group box when a control grows
inline constexpr FormRect kClientArea = {0, 0, 264, 137};
inline constexpr FormRect kGroupBox1 = {8, 8, 121, 81};
inline constexpr FormRect kSpinEdit1 = {36, 32, 49, 22};
inline constexpr FormRect kBitBtn1 = {48, 104, 75, 25};
inline constexpr FormRect kBitBtn2 = {144, 104, 75, 25};
inline constexpr FormRect kGroupBox2 = {136, 8, 121, 81};
inline constexpr FormRect kRadioButton1 = {24, 24, 73, 17};
inline constexpr FormRect kRadioButton2 = {24, 48, 73, 17};

}  // namespace quarlo
