// Kept only for the includes in metronome/ until its files move; new code includes menu_bars.h,
// menu_bar_pocket.h or menu_bar_smartphone.h.
#pragma once

#include "menus/menu_bar_pocket.h"
#include "menus/menu_bar_smartphone.h"
#include "menus/menu_bars.h"
