#include "ui/win32/SetupDialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/StrToInt.h"
#include "ui/SetupForm.h"
#include "ui/SetupLayout.h"
#include "ui/win32/ButtonGlyphs.h"

namespace quarlo {
namespace {

// The title of the box that shows an error raised by a handler: the program's name.
const char* const kErrorTitle = "Quarlo";

// The form's font: "MS Sans Serif", height -11 at 96 dpi; Windows maps the dialog face to it.
constexpr int kFontHeight = -11;
const wchar_t* const kFontFace = L"MS Shell Dlg";
constexpr int kGlyphSize = 16;
// The number field's arrows take this much of its width, on the right.
constexpr int kArrowsWidth = 16;
// Between a radio button's circle and its text.
constexpr int kCheckGap = 4;

// A child of a group box stands where the group box puts it: in the dialog, both offsets add up.
constexpr FormRect InGroup(const FormRect& group, const FormRect& child) {
  return {group.left + child.left, group.top + child.top, child.width, child.height};
}

enum ControlIndex : std::size_t {
  kGroupBox1Index,
  kSpinEdit1Index,
  kUpDownIndex,
  kBitBtn1Index,
  kBitBtn2Index,
  kGroupBox2Index,
  kRadioButton1Index,
  kRadioButton2Index,
  kControlCount
};

constexpr int kSpinEdit1Id = 100;
constexpr int kUpDownId = 101;
constexpr int kRadioButton1Id = 102;
constexpr int kRadioButton2Id = 103;
constexpr int kGroupBox1Id = 104;
constexpr int kGroupBox2Id = 105;
// Posted from WM_INITDIALOG: the first activation for a dialog that Windows shows unactivated.
constexpr UINT kLateActivate = WM_APP + 1;

struct ControlSpec {
  int id;
  const wchar_t* window_class;
  const char* text;
  DWORD style;
  DWORD ex_style;
  FormRect rect;  // in the dialog's client area at 96 dpi; the edit and its arrows share one
};

// Created in this order, which is the tab order: the number field (with its arrows), OK, Cancel,
// the two radio buttons. WS_GROUP starts each group that Tab moves between; the arrows move
// within a group, which makes the radio buttons' pair one choice.
const std::array<ControlSpec, kControlCount> kControls = {{
    {kGroupBox1Id, WC_BUTTONW, kNumberCaption, BS_GROUPBOX | WS_GROUP, 0, kGroupBox1},
    {kSpinEdit1Id, WC_EDITW, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE,
     InGroup(kGroupBox1, kSpinEdit1)},
    {kUpDownId, UPDOWN_CLASSW, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
     InGroup(kGroupBox1, kSpinEdit1)},
    {IDOK, WC_BUTTONW, kOkCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, kBitBtn1},
    {IDCANCEL, WC_BUTTONW, kCancelCaption, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, kBitBtn2},
    {kGroupBox2Id, WC_BUTTONW, kTypeCaption, BS_GROUPBOX | WS_GROUP, 0, kGroupBox2},
    {kRadioButton1Id, WC_BUTTONW, kWireFrameCaption, BS_AUTORADIOBUTTON | WS_GROUP, 0,
     InGroup(kGroupBox2, kRadioButton1)},
    {kRadioButton2Id, WC_BUTTONW, kRenderedCaption, BS_AUTORADIOBUTTON, 0,
     InGroup(kGroupBox2, kRadioButton2)},
}};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

std::wstring Widened(const char* text) {
  return {text, text + std::char_traits<char>::length(text)};
}

// Scales the edges rather than the sizes, so that neighbours stay as far apart as designed.
RECT Scaled(const FormRect& rect, UINT dpi) {
  const auto scale = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), kDesignDpi); };
  return {scale(rect.left), scale(rect.top), scale(rect.left + rect.width),
          scale(rect.top + rect.height)};
}

template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  const FARPROC address = GetProcAddress(GetModuleHandleW(module), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// The window's own DPI where Windows knows per-monitor DPI (Windows 10), else the system's.
UINT WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window =
      SystemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi_for_window != nullptr) {
    if (const UINT dpi = get_dpi_for_window(window); dpi != 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

// The window rectangle around a client area, with the frame drawn at that DPI where Windows can.
void AdjustForFrame(RECT& rect, UINT dpi) {
  using AdjustFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi =
      SystemFunction<AdjustFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust_for_dpi == nullptr ||
      adjust_for_dpi(&rect, kDialogStyle, FALSE, kDialogExStyle, dpi) == FALSE) {
    AdjustWindowRectEx(&rect, kDialogStyle, FALSE, kDialogExStyle);
  }
}

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The number field's keys: digits and signs, as an integer field takes; editing keys pass.
LRESULT CALLBACK SpinEditKeys(HWND window, UINT message, WPARAM w_param, LPARAM l_param,
                              UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  if (message == WM_CHAR && w_param >= L' ' && !(w_param >= L'0' && w_param <= L'9') &&
      w_param != L'+' && w_param != L'-') {
    MessageBeep(MB_OK);
    return 0;
  }
  return DefSubclassProc(window, message, w_param, l_param);
}

// An in-memory dialog template with no controls: they are made from the table at run time.
struct DialogTemplate {
  DLGTEMPLATE header;
  WORD menu = 0;
  WORD window_class = 0;
  std::array<WCHAR, 13> title{};  // "Quarlo Setup" and its terminator
};
// A longer caption would be copied past the array.
static_assert(std::char_traits<char>::length(kSetupCaption) <
                  std::tuple_size_v<decltype(DialogTemplate::title)>,
              "the dialog template's title array is too small for the caption");

class SetupDialog final : private TForm2Host {
 public:
  explicit SetupDialog(Scene& scene) : m_form(scene, *this) {}

  void Run(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param);
  INT_PTR Dispatch(UINT message, WPARAM w_param, LPARAM l_param);

  BOOL OnInitDialog();
  void OnActivate(UINT state);
  void OnCommand(int id, UINT code);
  void OnDpiChanged(UINT dpi, const RECT& suggested);

  void CreateControls();
  // Sizes the client area and every control for dpi; the font and glyphs go with it.
  void LayOut(UINT dpi);
  // The platform's font may be wider than the one the form was drawn with: a radio button too
  // narrow for its text grows from its designed left edge, never past its group box.
  void FitRadioButton(ControlIndex index, const FormRect& group, UINT dpi);
  // The checked radio button is the one that Tab enters the group at.
  void UpdateRadioTabStops();
  HWND Control(ControlIndex index) const { return m_controls[index]; }

  // Runs a handler; an error it raises goes to an error box, as for any event handler.
  template <typename Handler>
  void Handle(Handler handler);

  [[nodiscard]] std::string SpinEdit1Text() const override;
  void SetSpinEdit1Value(std::int32_t value) override;
  [[nodiscard]] bool RadioButton2Checked() const override;
  void SetRadioButton1Checked(bool checked) override;
  void SetRadioButton2Checked(bool checked) override;
  void Close() override;

  HWND m_window = nullptr;
  std::array<HWND, kControlCount> m_controls{};
  OwnedFont m_font;
  OwnedIcon m_ok_glyph;
  OwnedIcon m_cancel_glyph;
  TForm2 m_form;
};

void SetupDialog::Run(HWND owner) {
  DialogTemplate dialog_template{};
  dialog_template.header.style = kDialogStyle;
  // The main form stands on the taskbar; a dialog owned by the control panel does not.
  dialog_template.header.dwExtendedStyle =
      kDialogExStyle | (owner == nullptr ? WS_EX_APPWINDOW : 0);
  const std::wstring title = Widened(kSetupCaption);
  std::copy(title.begin(), title.end(), dialog_template.title.begin());

  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog_template.header, owner,
                              &SetupDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  if (result == -1) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "the setup dialog");
  }
}

INT_PTR CALLBACK SetupDialog::DialogProc(HWND window, UINT message, WPARAM w_param,
                                         LPARAM l_param) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<SetupDialog*>(l_param);
    SetWindowLongPtrW(window, DWLP_USER, l_param);
    dialog->m_window = window;
  }
  auto* dialog = reinterpret_cast<SetupDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  return dialog != nullptr ? dialog->Dispatch(message, w_param, l_param) : FALSE;
}

INT_PTR SetupDialog::Dispatch(UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_ACTIVATE:
      OnActivate(LOWORD(w_param));
      return FALSE;
    case kLateActivate:
      Handle([this] { m_form.FormActivate(); });
      return TRUE;
    case WM_COMMAND:
      OnCommand(GET_WM_COMMAND_ID(w_param, l_param), GET_WM_COMMAND_CMD(w_param, l_param));
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(w_param), *reinterpret_cast<const RECT*>(l_param));
      return TRUE;
    case WM_DESTROY:
      // Windows does not free what a button was given with BM_SETIMAGE.
      SendMessageW(Control(kBitBtn1Index), BM_SETIMAGE, IMAGE_ICON, 0);
      SendMessageW(Control(kBitBtn2Index), BM_SETIMAGE, IMAGE_ICON, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL SetupDialog::OnInitDialog() {
  CreateControls();
  LayOut(WindowDpi(m_window));

  RECT frame{};
  GetWindowRect(m_window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(m_window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  Handle([this] { m_form.FormCreate(); });
  PostMessageW(m_window, kLateActivate, 0, 0);
  SetFocus(Control(kSpinEdit1Index));
  Edit_SetSel(Control(kSpinEdit1Index), 0, -1);
  return FALSE;  // the focus is set
}

void SetupDialog::OnActivate(UINT state) {
  if (state != WA_INACTIVE) Handle([this] { m_form.FormActivate(); });
}

void SetupDialog::OnCommand(int id, UINT code) {
  switch (id) {
    case IDOK:
      if (code == BN_CLICKED) Handle([this] { m_form.BitBtn1Click(); });
      break;
    case IDCANCEL:
      // Cancel, Esc, the close box and Alt+F4 all arrive here.
      if (code == BN_CLICKED) Handle([this] { m_form.BitBtn2Click(); });
      break;
    case kSpinEdit1Id:
      // Leaving the field brings its text into range, as an integer field does.
      if (code == EN_KILLFOCUS) SetSpinEdit1Value(SpinEditValue(SpinEdit1Text()));
      break;
    case kRadioButton1Id:
    case kRadioButton2Id:
      if (code == BN_CLICKED) UpdateRadioTabStops();
      break;
    default:
      break;
  }
}

void SetupDialog::OnDpiChanged(UINT dpi, const RECT& suggested) {
  LayOut(dpi);
  SetWindowPos(m_window, nullptr, suggested.left, suggested.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetupDialog::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlSpec& control = kControls[i];
    const RECT rect = Scaled(control.rect, kDesignDpi);
    m_controls[i] = CreateWindowExW(
        control.ex_style, control.window_class, Widened(control.text).c_str(),
        WS_CHILD | WS_VISIBLE | control.style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
        instance, nullptr);
    if (m_controls[i] == nullptr) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "a control of the setup dialog");
    }
  }
  SendMessageW(Control(kUpDownIndex), UDM_SETBUDDY,
               reinterpret_cast<WPARAM>(Control(kSpinEdit1Index)), 0);
  SendMessageW(Control(kUpDownIndex), UDM_SETRANGE32, kMinCubes, kMaxCubes);
  SetWindowSubclass(Control(kSpinEdit1Index), &SpinEditKeys, 0, 0);
  SetSpinEdit1Value(kDefaultCubes);
  Button_SetCheck(Control(kRadioButton2Index), BST_CHECKED);
  UpdateRadioTabStops();
}

void SetupDialog::LayOut(UINT dpi) {
  RECT frame = Scaled(kClientArea, dpi);
  AdjustForFrame(frame, dpi);
  SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The new font and glyphs go to the controls before the old ones are freed.
  OwnedFont font(CreateFontW(MulDiv(kFontHeight, static_cast<int>(dpi), kDesignDpi), 0, 0, 0,
                             FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             kFontFace));
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    RECT rect = Scaled(kControls[i].rect, dpi);
    // The field and its arrows side by side fill the field's rectangle exactly.
    const int arrows_left = rect.right - MulDiv(kArrowsWidth, static_cast<int>(dpi), kDesignDpi);
    if (i == kSpinEdit1Index) rect.right = arrows_left;
    if (i == kUpDownIndex) rect.left = arrows_left;
    SetWindowPos(m_controls[i], nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(m_controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  }
  m_font = std::move(font);
  FitRadioButton(kRadioButton1Index, kGroupBox2, dpi);
  FitRadioButton(kRadioButton2Index, kGroupBox2, dpi);

  const auto glyph_size = MulDiv(kGlyphSize, static_cast<int>(dpi), kDesignDpi);
  OwnedIcon ok_glyph = MakeButtonGlyph(GlyphKind::kOk, glyph_size);
  OwnedIcon cancel_glyph = MakeButtonGlyph(GlyphKind::kCancel, glyph_size);
  SendMessageW(Control(kBitBtn1Index), BM_SETIMAGE, IMAGE_ICON,
               reinterpret_cast<LPARAM>(ok_glyph.get()));
  SendMessageW(Control(kBitBtn2Index), BM_SETIMAGE, IMAGE_ICON,
               reinterpret_cast<LPARAM>(cancel_glyph.get()));
  m_ok_glyph = std::move(ok_glyph);
  m_cancel_glyph = std::move(cancel_glyph);
}

void SetupDialog::FitRadioButton(ControlIndex index, const FormRect& group, UINT dpi) {
  const HWND button = Control(index);
  const std::wstring text = Widened(kControls[index].text);
  HDC dc = GetDC(button);
  const HGDIOBJ old_font = SelectObject(dc, m_font.get());
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old_font);
  ReleaseDC(button, dc);

  const auto scale = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), kDesignDpi); };
  const RECT designed = Scaled(kControls[index].rect, dpi);
  const int needed = GetSystemMetrics(SM_CXMENUCHECK) + scale(kCheckGap) + extent.cx;
  const int room = scale(group.left + group.width - kFitMargin) - designed.left;
  const int width = std::max<int>(designed.right - designed.left, std::min<int>(needed, room));
  SetWindowPos(button, nullptr, 0, 0, width, designed.bottom - designed.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetupDialog::UpdateRadioTabStops() {
  for (const ControlIndex index : {kRadioButton1Index, kRadioButton2Index}) {
    const HWND button = Control(index);
    auto style = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE));
    style = Button_GetCheck(button) == BST_CHECKED ? style | WS_TABSTOP
                                                   : style & ~static_cast<DWORD>(WS_TABSTOP);
    SetWindowLongPtrW(button, GWL_STYLE, static_cast<LONG_PTR>(style));
  }
}

template <typename Handler>
void SetupDialog::Handle(Handler handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    MessageBoxA(m_window, error.what(), kErrorTitle, MB_OK | MB_ICONERROR);
  }
}

std::string SetupDialog::SpinEdit1Text() const {
  const HWND edit = Control(kSpinEdit1Index);
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

void SetupDialog::SetSpinEdit1Value(std::int32_t value) {
  const HWND edit = Control(kSpinEdit1Index);
  SetWindowTextA(edit, std::to_string(value).c_str());
  SendMessageW(Control(kUpDownIndex), UDM_SETPOS32, 0, value);
  if (GetFocus() == edit) Edit_SetSel(edit, 0, -1);
}

bool SetupDialog::RadioButton2Checked() const {
  return Button_GetCheck(Control(kRadioButton2Index)) == BST_CHECKED;
}

void SetupDialog::SetRadioButton1Checked(bool checked) {
  Button_SetCheck(Control(kRadioButton1Index), checked ? BST_CHECKED : BST_UNCHECKED);
  UpdateRadioTabStops();
}

void SetupDialog::SetRadioButton2Checked(bool checked) {
  Button_SetCheck(Control(kRadioButton2Index), checked ? BST_CHECKED : BST_UNCHECKED);
  UpdateRadioTabStops();
}

void SetupDialog::Close() { EndDialog(m_window, IDOK); }

}  // namespace

HWND SetupDialogOwner(std::string_view mode_param) {
  const std::size_t colon = mode_param.find(':');
  if (colon == std::string_view::npos) return nullptr;
  const auto handle = TryStrToInt(mode_param.substr(colon + 1));
  if (!handle) return nullptr;
  // Window handles are 32-bit values that 64-bit Windows sign-extends.
  const auto window = reinterpret_cast<HWND>(static_cast<INT_PTR>(*handle));
  return IsWindow(window) ? window : nullptr;
}

void RunSetupDialog(Scene& scene, HWND owner) {
  INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&classes);
  SetupDialog dialog(scene);
  dialog.Run(owner);
}

}  // namespace quarlo
