// The report of an error that nothing else caught: an error box titled "Application Error" and the
// same message on standard error.
#pragma once

#include <QApplication>
#include <string>

namespace quarlo {

// Shows the box when a display can be had (creating the application object if needed); always
// writes the message to standard error.
void ShowApplicationError(const std::string& message);
// Whether errors show a box besides their line on standard error (they do unless told otherwise).
void SetErrorBoxes(bool shown);

// The program's application object. An error that an event handler (timer, activation, input)
// lets out is reported as above and the program goes on, as on the platform the saver was made
// for: a locked run stays locked. While one box is up, further errors go to standard error only.
class SaverApplication final : public QApplication {
 public:
  SaverApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quarlo
