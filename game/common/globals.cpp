/*
 * Holds the one session state and puts it back to its defaults.
 */
#include "game/common/globals.h"

TCommonState CommonState;

void CommonStateReset() { CommonState = {}; }
