// The program entry: the window framework, Form1 as the main window, and the
// message loop until the window closes.
#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/desktop.h"
#include "app/unit1.h"
#include "text/local_file.h"

namespace {

// The folder of the executable, or the one VELMORA_WORK_DIR names (for the
// demo and the tests).
std::string WorkFolder() {
  const char* chosen = std::getenv("VELMORA_WORK_DIR");
  if (chosen == nullptr || *chosen == '\0') return velmora::ExecutableFolder();
  return velmora::WithTrailingSeparator(chosen);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // No application display name: on Linux the window system would append it
  // to the title ("Velmora — velmora"); the error boxes take the program's
  // title themselves.
  velmora::SystemDesktop desktop;
  velmora::TForm1 form(WorkFolder(), desktop);
  form.show();
  return QApplication::exec();
}
