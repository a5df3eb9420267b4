#include "editor/views/Fine.h"
#include "gui/EditorLookAndFeel.h"
#include "persistence/CCMapper.h"
