#include "doorkit/platform.h"
#include "game/shell/heap.h"
#include "game/shell/mainmenu.h"
#include "game/shell/sysop.h"

int main(int argc, char** argv) {
  KeepFreedMemory();
  // A sysop's long option ("--check") is a command at a shell, not a door.
  if (IsSysopCommand(argc, argv)) Env().Exit(SysopMain(argc, argv));
  Env().Exit(QgsMain(argc, argv));
}
