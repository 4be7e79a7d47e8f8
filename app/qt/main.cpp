// The program entry: the window framework in Italian, Form1 as the main
// window, and the message loop until the window closes.
#include <QApplication>
#include <cstdlib>

#include "app/qt/desktop.h"
#include "app/qt/translations.h"
#include "app/qt/unit1.h"
#include "form/window_design.h"
#include "text/local_file.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  velmora::LoadQtItalian();
  // No application display name: on Linux the window system would append it
  // to the title ("Velmora — velmora"); the error boxes take the program's
  // title themselves.
  velmora::SystemDesktop desktop;
  velmora::TForm1 form(
      velmora::WorkFolderOf(std::getenv("VELMORA_WORK_DIR"), velmora::ExecutableFolder()), desktop);
  form.show();
  return QApplication::exec();
}
