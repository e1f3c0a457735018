// ZVdbFunctions: the library's translation unit that every build has; its classes live in the
// subsystem folders beside this file and are declared there with ZV_COM_CLASS.
#include "com/Server.h"

ZV_COM_SERVER()
