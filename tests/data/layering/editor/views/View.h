#include "editor/views/Fine.h"
#include "gui/tosk_gui.h"
#include "persistence/CCMapper.h"
