// The program: the units have registered their classes; start the server
// module and serve until the operator stops the process.
#include "platform/web/app/application.h"

int main() {
  ReportMemoryLeaksOnShutdown = true;
  Application.Initialize();
  Application.CreateServerModule();
  Application.Title("Tramonda");
  return Application.Run() ? 0 : 1;
}
